# DESCLINK: the 4DOS descriptions of FBB/USERS/PACKET appended to FBB/SYSTEM/YAPPLBL.SYS.
cp "$BIN/desclink" "$BBS/FBB/SYSTEM/desclink"  # YAPPLBL.SYS is kept beside the program
cd "$BBS/FBB/USERS/PACKET"
TZ=CET-1 touch -d '1994-06-15 12:30:40' fbb514.zip 7plus.zip lees.me
echo "DESCRIPT.ION:"
tr -d '\r' < DESCRIPT.ION | sed 's/^/    /'
echo "-- desclink c:\\fbb\\users\\packet   (TZ=CET-1; a pipe gets the screen's text only)"
set +e
TZ=CET-1 "$BBS/FBB/SYSTEM/desclink" 'c:\fbb\users\packet' </dev/null | iconv -f CP437 -t UTF-8 | tr -d '\r' | sed 's/^/    /'
echo "   (exit code ${PIPESTATUS[0]})"
set -e
echo "YAPPLBL.SYS: $(wc -c < "$BBS/FBB/SYSTEM/YAPPLBL.SYS") bytes; the first label:"
head -c 128 "$BBS/FBB/SYSTEM/YAPPLBL.SYS" | od -A d -c | sed 's/^/    /'
echo "-- desclink c:\\fbb\\nergens"
set +e
"$BBS/FBB/SYSTEM/desclink" 'c:\fbb\nergens' </dev/null | iconv -f CP437 -t UTF-8 | tr -d '\r' | sed -n '2,3p' | sed 's/^/    /'
echo "   (exit code ${PIPESTATUS[0]})"
set -e
