# TALIX: one visit to the call-list service in FBB/PG, line by line as FBB starts it.
cd "$BBS/FBB/PG"
echo "== TALIX: the call list TALIX.TXT ($(wc -l < TALIX.TXT) lines) and the help texts TALIX.CFG"
level=0
say() {
  # FBB's words: CALL-SSID, level, flags, record number; then the user's line
  # with its CR still on the last word.
  local line="$*"
  local -
  set -f +e  # the user's words are data: no globbing of "?"
  if [ "$level" -eq 0 ]; then
    echo "-- PA3ABC connects (level 0):"
    out=$("$BIN/talix" PA3ABC-0 0 0 0)
  else
    echo "-- PA3ABC types: $line"
    out=$("$BIN/talix" PA3ABC-0 "$level" 0 "$level" $line$'\r')
  fi
  code=$?
  set -e
  printf '%s\n' "$out" | tr -d '\r' | sed 's/^/    /'
  echo "   (exit code $code)"
  level=$((level + 1))
}
say
say C PA3ABC
say N jan
say A Zaandam
say L JO22AB
say @ NLAMS1
say V
say '?'
say '?' C
say Q
say F
