# DESCLINK on FBB for Linux: file areas of 1,000 and 10,000 lower-case files
# described in upper case (the DOS habit) and in the disk's own case, and
# 1,000 files added to a yapplbl.dat of 100,000 labels.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
def tree(name, files, upper, labels=0):
    root = os.path.join(work, name)
    area = os.path.join(root, "fbbdos", "packet")
    os.makedirs(area)
    with open(os.path.join(root, "fbb.conf"), "w") as f:
        f.write("data = %s\nfbbdos = *,*,%s/fbbdos,*,*,*,*,*\nyapp = %s/fbbdos/yapp\n" % (root, root, root))
    lines = []
    for i in range(files):
        n = "file%04d.zip" % i
        open(os.path.join(area, n), "wb").close()
        lines.append(b"%s Omschrijving van bestand %d\r\n" % ((n.upper() if upper else n).encode(), i))
    with open(os.path.join(area, "DESCRIPT.ION"), "wb") as f:
        f.write(b"".join(lines))
    # Labels of other areas, 168 bytes each, as the 64-bit xfbbd keeps them.
    with open(os.path.join(root, "labels.orig"), "wb") as f:
        for i in range(labels):
            r = bytearray(168)
            p = b"C:\\\\old\\f%07d.txt" % i
            r[0:len(p)] = p
            t = b"Oud label %d" % i
            r[80:80 + len(t)] = t
            r[120:126] = b"F6FBB\0"
            f.write(bytes(r))
tree("upper10k", 10000, True)
tree("exact10k", 10000, False)
tree("upper1k", 1000, True)
tree("over100k", 1000, True, labels=100000)
PY
run() { echo "env FBBCONF=$work/$1/fbb.conf TZ=UTC $BIN/desclink $work/$1/fbbdos/packet"; }
fresh="rm -f $work/upper10k/yapplbl.dat $work/exact10k/yapplbl.dat $work/upper1k/yapplbl.dat"
bench_ratio "desclink 10,000 files described in upper case vs in the disk's case" 2 \
  "$(run upper10k)" "$(run exact10k)" --prepare "$fresh" --output null
bench_ratio "desclink 10,000 files vs 1,000 files (upper case)" 15 \
  "$(run upper10k)" "$(run upper1k)" --prepare "$fresh" --output null
cd "$work/over100k"
bench_ratio "desclink 1,000 files over 100,000 labels vs cp+sync of that yapplbl.dat" 4 \
  "$(run over100k)" "sh -c 'cp labels.orig copy.dat && sync copy.dat'" \
  --prepare "cp labels.orig yapplbl.dat; rm -f copy.dat" --output null
cp labels.orig yapplbl.dat
kb=$( { /usr/bin/time -f %M env FBBCONF="$work/over100k/fbb.conf" "$BIN/desclink" "$work/over100k/fbbdos/packet" >/dev/null; } 2>&1 | tail -1)
file_mb=$(( $(stat -c %s labels.orig) / 1000000 ))
echo "desclink 1,000 files over 100,000 labels ($file_mb MB): peak $((kb / 1024)) MB (target <= 50 MB)" \
  "$([ "$kb" -le $((50 * 1024)) ] && echo ok || echo OVER TARGET)"
