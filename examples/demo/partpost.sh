# PARTPOST: the real 7PLUS parts medium.p01 .. medium.p03 in FBB/7PLUS become 7P.DAT.
cd "$BBS/FBB/7PLUS"
echo "Part files: $(ls medium.p* | tr '\n' ' ')"
echo "Answers typed: MEDIUM / SP 7PLUS @ WW / medium.bin 7PLUS"
printf 'MEDIUM\nSP 7PLUS @ WW\nmedium.bin 7PLUS\n' | "$BIN/partpost" | iconv -f CP437 -t UTF-8 | tr -d '\r' | sed 's/^/    /'
echo "Exit code: ${PIPESTATUS[1]}"
echo "7P.DAT: $(wc -c < 7P.DAT) bytes; its send commands, titles and end markers:"
tr -d '\r' < 7P.DAT | grep -a -E '^(SP |medium\.bin |\*\*\*END)' | sed 's/^/    /'
echo "With parts that are not there:"
set +e
printf 'NOSUCH\n' | "$BIN/partpost" | tr -d '\r' | tail -n 1 | sed 's/^/    /'
echo "Exit code: ${PIPESTATUS[1]}"
set -e
