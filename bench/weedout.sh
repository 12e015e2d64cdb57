# WEEDOUT: a list of 65,535 active users (23.6 MB INF.SYS) in random order,
# against cp + sync of the same file (read once, write once, make it durable)
# and against the plain program that walks the list for every record.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, random, struct, sys, time
work = sys.argv[1]
random.seed(1993)
now = int(time.time())
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
prefixes = ["PA", "PE", "PD", "ON", "DL", "DK", "G", "F", "EA", "I", "OH", "SM", "W", "K", "VE"]
calls = set()
while len(calls) < 65535:
    call = random.choice(prefixes) + str(random.randint(0, 9)) + "".join(random.choice(letters) for _ in range(random.randint(1, 3)))
    calls.add(call[:7])
calls = sorted(calls)
random.shuffle(calls)
with open(os.path.join(work, "pristine"), "wb") as f:
    for call in calls:
        r = bytearray(random.getrandbits(8) for _ in range(360))
        r[0:8] = call.encode().ljust(7, b"\0") + bytes([random.choice([0, 0, 0, 1, 2, 5])])
        r[80:84] = struct.pack("<I", now - random.randint(0, 60 * 86400))
        f.write(r)
with open(os.path.join(work, "INIT.SRV"), "w") as f:
    f.write("# sysopkit bench\n5.15\nN0BBS\n1\n%s/\n" % work)
PY
cd "$work"
# Every run starts from the same list; a hard link costs no writing.
prepare="sh -c 'rm -f INF.OLD INF.BAK INF.\$\$\$ COPY; ln -f pristine INF.SYS'"
eval "$prepare"

bench_ratio "weedout 65,535 users vs cp + sync of INF.SYS" 4 \
  "$BIN/weedout 13" "sh -c 'cp INF.SYS COPY && sync COPY'" --prepare "$prepare"

# The plain program takes seconds a run: a few runs, then the ratio.
if [ -x "$BIN/weedout_plain" ]; then
  json=$(mktemp)
  hyperfine -N --warmup 1 --runs 3 --prepare "$prepare" --export-json "$json" \
    "$BIN/weedout 13" "$BIN/weedout_plain $work $(( $(date +%s) - 91 * 86400 ))" >/dev/null
  python3 - "$json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, plain = r[0]["median"], r[1]["median"]
speedup = plain / ours
verdict = "ok" if speedup >= 20 else "UNDER TARGET"
print(f"weedout vs the plain insertion: {speedup:.0f}x faster (ours {ours*1000:.0f} ms, plain {plain*1000:.0f} ms; target >= 20x) {verdict}")
PY
  rm -f "$json"
else
  echo "weedout vs the plain insertion: $BIN/weedout_plain missing (build with the tests)"
fi

# One lower-case call sign early in the list makes the key order inconsistent:
# the insertions are then replayed through the index, which must stay within
# 2x of the consistent list.
python3 - <<'PY2'
d = bytearray(open("pristine", "rb").read())
d[360 * 100:360 * 100 + 6] = b"pa3abc"
open("mixed", "wb").write(d)
PY2
mixed_prepare="sh -c 'rm -f INF.OLD INF.BAK INF.\$\$\$; ln -f mixed INF.SYS'"
bench_ratio "weedout with one lower-case call sign among 65,535 vs all upper case" 2 \
  "$BIN/weedout 13" "$BIN/weedout 13" --prepare "$mixed_prepare" --prepare "$prepare"
eval "$prepare"
peak=$(/usr/bin/time -f %M "$BIN/weedout" 13 2>&1 >/dev/null | tail -1)
python3 -c "
kb = $peak
print(f'weedout peak memory: {kb/1024:.1f} MB (target < 16 MB) ' + ('ok' if kb < 16 * 1024 else 'OVER TARGET'))"
