# DAYSTAMP: the date setter as FBB starts it from FBB/PG, never able to set this machine's clock.
cd "$BBS/FBB/PG"
echo "== DAYSTAMP: run without the right to set the clock"
no_clock=(setpriv --bounding-set=-sys_time --inh-caps=-sys_time --)
if ! command -v setpriv >/dev/null || ! "${no_clock[@]}" true 2>/dev/null; then
  echo "-- skipped: setpriv cannot take the right to set the clock away here"
  return 0
fi
fake=()
if [ -n "$faketime_lib" ]; then
  fake=(at_time "@1994-06-15 12:00:00")
  echo "   (on a faked date of 15 June 1994)"
fi
stamp() {
  # FBB's words: CALL-SSID, level, flags, record number; then the user's line.
  echo "-- PA3ABC types: PG DAYSTAMP $*"
  set +e
  out=$("${fake[@]}" "${no_clock[@]}" "$BIN/daystamp" PA3ABC-0 0 0 0 "$@")
  code=$?
  set -e
  printf '%s\n' "$out" | tr -d '\r' | sed 's/^/    /'
  echo "   (exit code $code)"
}
stamp
stamp 31/12/94
stamp 941231
stamp 1/1/94
stamp 15/13/94
stamp 31/2/94
echo "   (the date stays as it was: these runs may not set the clock, and show it unchanged)"
