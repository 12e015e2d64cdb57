# PARTPOST in a file area of 100,000 other files: its three parts are found
# by one listing of the area, against `ls -f` (one listing, no stat) of the
# same directory, and against the same three parts in a directory of their own.
# Measured on 2027-01-01 (15 cores shared): with a listing that fetched every
# entry's size and time, 338 ms (9.0x ls -f, 127x alone), 100,172 newfstatat,
# 25.5 MB; with the listing of the part names only, 58 ms (1.5x, 15.5x), 166
# newfstatat, 1.9 MB, 7P.DAT byte for byte the same.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/partpost/data/three" <<'PY'
import os, shutil, sys
work, parts = sys.argv[1], sys.argv[2]
for d in ("area", "alone"):
    os.mkdir(os.path.join(work, d))
    for n in range(1, 4):
        shutil.copy(os.path.join(parts, "medium.p%02x" % n), os.path.join(work, d))
for i in range(100000):
    open(os.path.join(work, "area", "other%06d.txt" % i), "w").close()
with open(os.path.join(work, "answers"), "wb") as f:
    f.write(b"medium\r\nsp 7PLUS @ WW\r\nmedium.bin\r\n")
PY
cd "$work/area"
bench_ratio "partpost, 3 parts among 100,000 other files vs ls -f of that directory" 3 \
  "sh -c '$BIN/partpost < ../answers > /dev/null'" "sh -c 'ls -f > /dev/null'"
bench_ratio "partpost, 3 parts among 100,000 other files vs the same parts alone" 25 \
  "sh -c '$BIN/partpost < ../answers > /dev/null'" "sh -c 'cd ../alone && $BIN/partpost < ../answers > /dev/null'"
