# Shared by the benchmarks: side-by-side medians with hyperfine, printed as ratios.
# Source it; BIN is the directory of the built programs.
set -euo pipefail
BIN=${BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/bin}
# The benchmarks change directory; a relative BIN must still name the programs.
BIN=$(cd "$BIN" && pwd)
command -v hyperfine >/dev/null || { echo "bench: hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

# bench_ratio LABEL TARGET OURS BASELINE [hyperfine options...]
# Times both commands in one hyperfine run and prints OURS/BASELINE of the medians.
bench_ratio() {
  local label=$1 target=$2 ours=$3 base=$4
  shift 4
  local json
  json=$(mktemp)
  hyperfine -N --warmup 3 --min-runs 20 "$@" --export-json "$json" "$ours" "$base" >/dev/null 2>&1 ||
    hyperfine --warmup 3 --min-runs 20 "$@" --export-json "$json" "$ours" "$base" >/dev/null
  python3 - "$json" "$label" "$target" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, base = r[0]["median"], r[1]["median"]
ratio = ours / base
target = float(sys.argv[3])
verdict = "ok" if ratio <= target else "OVER TARGET"
print(f"{sys.argv[2]}: {ratio:.2f}x (ours {ours*1000:.2f} ms, baseline {base*1000:.2f} ms; target <= {target}x) {verdict}")
PY
  rm -f "$json"
}
