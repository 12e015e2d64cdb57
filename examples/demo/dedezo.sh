# DEDEZO: a saying from FBB/SPREUKEN.TXT becomes the whole of FBB/SYSTEM/LANG/NEDERLAN.ENT.
cd "$BBS/FBB"
echo "SPREUKEN.TXT: $(($(wc -c < SPREUKEN.TXT) / 60)) sayings of 60 bytes; NEDERLAN.ENT before:"
tr -d '\r\032' < SYSTEM/LANG/NEDERLAN.ENT | sed 's/^/    /'
for when in "1994-06-15 12:00:00" "1994-06-15 13:00:00" "1994-06-15 14:00:00"; do
  echo "-- at $when:"
  at_time "$when" "$BIN/dedezo" | tr -d '\r' | iconv -f CP437 -t UTF-8 | sed 's/^/    /'
  echo "   NEDERLAN.ENT now ($(wc -c < SYSTEM/LANG/NEDERLAN.ENT) bytes, one line):"
  tr -d '\r' < SYSTEM/LANG/NEDERLAN.ENT | iconv -f CP437 -t UTF-8 | sed 's/^/    /'
done
mv SYSTEM/LANG SYSTEM/LANG.away
set +e
screen=$("$BIN/dedezo")
code=$?
set -e
mv SYSTEM/LANG.away SYSTEM/LANG
echo "-- with the language directory gone, the error screen (exit code $code):"
printf '%s\n' "$screen" | tr -d '\r' | iconv -f CP437 -t UTF-8 | sed 's/^/    /'
