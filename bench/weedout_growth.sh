# WEEDOUT's growth table: lists of four kinds from 1,000 to 1,000,000 users,
# each timed against cp + sync of the same file and against the all-upper-case
# list of the same size (medians of several runs, all in this one run).
# Targets: at 65,535 users every kind within 2x the upper-case list; at
# 1,000,000 within 8x cp + sync, 64 MB, growth from 65,535 within n log n,
# and the stray lower-case call (lower100) within 3x the upper-case list.
# Kinds: see weedout_list.py; random-case is shown beside the four kinds
# that the targets are for. SIZES overrides the sizes ("1000 65535").
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '# sysopkit bench\n5.15\nN0BBS\n1\n%s/\n' "$work" > INIT.SRV
sizes=${SIZES:-"1000 10000 65535 250000 1000000"}
kinds="upper lower100 half-lower both-cases random-case"
results=$work/results.txt
: > "$results"

for n in $sizes; do
  runs=$(( n >= 65535 ? 3 : 5 ))
  for kind in $kinds; do
    python3 "$here/weedout_list.py" "$kind" "$n" list
    prepare="sh -c 'rm -f INF.OLD INF.BAK INF.\$\$\$; ln -f list INF.SYS'"
    # Each kind against its own baseline in the same invocation (read the list
    # once, write it once, make it durable), in three rounds that take turns:
    # the machine's I/O speed drifts within a minute.
    for round in 1 2 3; do
      hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/h$round.json" \
        --prepare "$prepare" "$BIN/weedout 13" \
        --prepare "rm -f COPY" "sh -c 'cp list COPY && sync COPY'" >/dev/null
    done
    rm -f COPY
    eval "$prepare"
    peak=$(/usr/bin/time -f %M "$BIN/weedout" 13 2>&1 >/dev/null | tail -1)
    read -r median base < <(python3 - "$work"/h[123].json <<'PY'
import json, statistics, sys
times = [[], []]
for path in sys.argv[1:]:
    for i, r in enumerate(json.load(open(path))["results"]):
        times[i] += r["times"]
print(statistics.median(times[0]), statistics.median(times[1]))
PY
)
    echo "$n $kind $median $base $peak" >> "$results"
  done
  rm -f list INF.SYS INF.OLD INF.BAK 'INF.$$$'
done

python3 - "$results" <<'PY'
import math, sys
rows = [l.split() for l in open(sys.argv[1])]
t = {(int(n), k): (float(m), float(b), int(p)) for n, k, m, b, p in rows}
sizes = sorted({n for n, _ in t})
kinds = ["upper", "lower100", "half-lower", "both-cases"]
shown = kinds + ["random-case"]
print(f"{'users':>9} {'list':<11} {'median':>9} {'vs cp+sync':>10} {'vs upper':>9} {'peak MB':>8}")
for n in sizes:
    for k in shown:
        if (n, k) not in t: continue
        m, b, p = t[(n, k)]
        print(f"{n:>9} {k:<11} {m*1000:>7.1f}ms {m/b:>9.2f}x {m/t[(n,'upper')][0]:>8.2f}x {p/1024:>8.1f}")
ok = True
def verdict(text, good):
    global ok
    ok &= good
    print(f"{text} {'ok' if good else 'OVER TARGET'}")
if 65535 in sizes:
    worst = max(t[(65535, k)][0] / t[(65535, 'upper')][0] for k in kinds)
    verdict(f"65,535 users, slowest kind against the upper-case list: {worst:.2f}x (target <= 2x)", worst <= 2)
big = max(sizes)
if 65535 in sizes and big > 65535:
    allowed = big * math.log2(big) / (65535 * math.log2(65535))
    for k in kinds:
        g = t[(big, k)][0] / t[(65535, k)][0]
        verdict(f"{k}: 65,535 to {big:,} users took {g:.1f}x longer (n log n: {allowed:.1f}x)", g <= allowed)
for k in kinds:
    m, b, p = t[(big, k)]
    if big >= 1000000:
        verdict(f"{k} at {big:,} users: {m/b:.2f}x cp + sync (target <= 8x)", m / b <= 8)
    verdict(f"{k} at {big:,} users: peak memory {p/1024:.1f} MB (target <= 64 MB)", p <= 64 * 1024)
if big >= 1000000:
    r = t[(big, "lower100")][0] / t[(big, "upper")][0]
    verdict(f"lower100 at {big:,} users: {r:.2f}x the upper-case list (target <= 3x)", r <= 3)
if 65535 in sizes and big > 65535 and (big, "random-case") in t:
    m, b, p = t[(big, "random-case")]
    g = m / t[(65535, "random-case")][0]
    print(f"random-case (beside the targets): 65,535 to {big:,} users took {g:.1f}x longer; "
          f"at {big:,} users {m/b:.2f}x cp + sync, {m/t[(big, 'upper')][0]:.2f}x the upper-case list, peak {p/1024:.1f} MB")
PY
