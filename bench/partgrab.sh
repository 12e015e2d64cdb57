# PARTGRAB: a 5 MB message without a marker line, scanned to its end.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/M_BIG.MES" <<'PY'
import sys
# Bulletin text with CR LF lines: "go" and "go_" appear, but never at a line's start after one blank.
words = b"the quick brown fox go_ jumps over the lazy dog near the go-kart track and goes home".split()
out = bytearray()
i = 0
while len(out) < 5 * 1024 * 1024:
    n = 8 + (i * 7) % 9
    line = b" ".join(words[(i + k) % len(words)] for k in range(n))
    if i % 5 == 0:
        line = b"  go_" + line  # two blanks: a near miss
    out += line + b"\r\n"
    i += 1
open(sys.argv[1], "wb").write(bytes(out[: 5 * 1024 * 1024]))
PY
printf 'exit 0\n' > "$work/EXTRACT.BAT"
cd "$work"
bench_ratio "partgrab 5 MB message without a marker vs grep -c -i" 2 \
  "$BIN/partgrab M_BIG.MES B N0CALL ALL 1" "grep -c -i '^ go_' M_BIG.MES" -i
