# PARTPOST: 255 parts of 36,025 bytes each into 7P.DAT, against cat of the same parts into one file.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
line = b"".join(bytes([33 + (i * 7 + j) % 90 for j in range(69)]) + b"\r\n" for i in range(507))[:36025]
for n in range(1, 256):
    # Lower-case names, as the 7PLUS encoder writes them, and typed as they are.
    with open(os.path.join(work, "big.p%02x" % n), "wb") as f:
        f.write(line)
with open(os.path.join(work, "answers"), "wb") as f:
    f.write(b"big\r\nsp 7PLUS @ WW\r\nbig.bin\r\n")
PY
cd "$work"
bench_ratio "partpost 255 parts of 36,025 bytes vs cat into one file" 3 \
  "sh -c '$BIN/partpost < answers'" "sh -c 'cat big.p* > all.dat'"
