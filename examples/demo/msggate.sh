# MSGGATE: a few messages through the filter table in FBB/FILTER/MSGGATE.CFG.
cd "$BBS/FBB/FILTER"
echo "MSGGATE.CFG:"
tr -d '\r' < MSGGATE.CFG | sed 's/^/    /'
verdict() {
  set +e
  "$BIN/msggate" MSG.TXT "$1" "$2" "$3" "$4"
  local code=$?
  set -e
  case $code in
    0) word=accepted ;; 1) word=killed ;; 2) word=archived ;; *) word="error $code" ;;
  esac
  printf '  %-2s from %-7s to %-7s -> exit %d, %s\n' "$1" "$2" "$3" "$code" "$word"
}
verdict B PA3ABC ALL 101
verdict P N0SPAM PA3ABC 102
verdict P pe1xyz PA3ABC 103
verdict P PD0NEW PA3ABC 104
verdict P PB0ZZZ PC1AAA 105
echo "With fewer than four words MSGGATE shows its help:"
"$BIN/msggate" | tr -d '\r' | sed 's/^/    /'
