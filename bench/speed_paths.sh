# The code paths kept or once kept for speed alone, each timed with and
# without it at the size a BBS has, in one run: a path stays only where it
# buys at least 1.5x (bench/speed_paths.md holds the table and the verdicts).
#
# "with" and "without" are two builds of msggate and talix made here:
# - the text reader's 64-byte block search and MSGGATE's shortcuts (the table
#   of last bytes, the walk over the non-empty lines) are gone from this tree;
#   their build is the tree of SPEED_PATHS_BEFORE, the last commit that had them;
# - TALIX's SSE2 search and the spelling-by-spelling name look-up are kept;
#   their "without" build is this tree with the path cut out below.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
before=${SPEED_PATHS_BEFORE:-66f4e4d6b68071c995ded3bc1ec77955013206ea}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build NAME: configures and builds the tree in $work/NAME/src into $work/NAME/bin.
build() {
  cmake -S "$work/$1/src" -B "$work/$1/build" -DCMAKE_BUILD_TYPE=Release -DSYSOPKIT_TESTS=OFF >/dev/null
  cmake --build "$work/$1/build" -j "${BENCH_JOBS:-6}" --target msggate talix >/dev/null
  ln -s "$work/$1/build/bin" "$work/$1/bin"
}

# This tree as it stands in the work tree, with one path cut out by a Python edit.
cut_out() {
  local name=$1 file=$2 edit=$3
  mkdir -p "$work/$name/src"
  (cd "$top" && tar -c --exclude='./build*' --exclude=./.git .) | tar -x -C "$work/$name/src"
  python3 - "$work/$name/src/$file" "$edit" <<'PY'
import re, sys
path, edit = sys.argv[1], sys.argv[2]
text = open(path).read()
if edit == "sse2":
    # The vector loop in Finder::find; the byte loop behind it finds the rest.
    new = re.sub(r"#if defined\(__SSE2__\)\n    // A letter's.*?#endif\n", "", text, count=1, flags=re.S)
elif edit == "spellings":
    # No spelling is asked for: the listing always answers.
    new = text.replace("Spellings find_spelling(int dir_fd, std::string_view want) {\n",
                       "Spellings find_spelling(int dir_fd, std::string_view want) {\n  return {};\n", 1)
if new == text:
    sys.exit(f"bench: the {edit} path is no longer where this script cuts it out of {path}")
open(path, "w").write(new)
PY
  build "$name"
}

have_before=0
if git -C "$top" cat-file -e "$before^{commit}" 2>/dev/null; then
  mkdir -p "$work/before/src"
  git -C "$top" archive "$before" | tar -x -C "$work/before/src"
  build before
  have_before=1
else
  echo "(no commit $before here: the rows of the deleted paths are left out)"
fi
cut_out no-sse2 src/talix/call_list.cpp sse2
cut_out no-spellings src/common/linux/paths.cpp spellings

python3 - "$work" <<'PY'
import os, random, sys
work = sys.argv[1]
def table(d, lines):
    os.makedirs(d)
    with open(os.path.join(d, "MSGGATE.CFG"), "wb") as f:
        f.write(b"".join(b"R %s%d\r\n" % (b"PA" if i % 2 else b"ON", i) for i in range(lines - 1)))
        f.write(b"K CALL\r\n")
table(os.path.join(work, "table-1k"), 1000)
table(os.path.join(work, "table-1m"), 1000000)

# A call list of 100,000 stations; the key is in three lines.
random.seed(1994)
names = [b"Jan", b"Piet", b"Kees", b"Marijke", b"Henk", b"Els", b"-", b"Willem", b"Anneke", b"Gerrit"]
towns = [b"Amsterdam", b"Rotterdam", b"Den Haag", b"Utrecht", b"Zaandam", b"-", b"Groningen", b"Eindhoven"]
col = lambda v, n: v[:n].ljust(n)
os.makedirs(os.path.join(work, "list"))
with open(os.path.join(work, "list", "TALIX.TXT"), "wb") as f:
    f.write(b" 15-06-1994\r\n")
    for i in range(100000):
        call = b"P%c%d%c%c%c" % (b"ABDE"[i % 4], i % 10, 65 + i // 2600 % 26, 65 + i // 100 % 26, 65 + i % 26)
        info = b"sked met PA9ZZZ op 2m" if i in (777, 31337) else b"QSL via bureau" if i % 3 else b"-"
        f.write(col(call, 7) + col(random.choice(names), 12) + col(random.choice(towns), 16) +
                b"%02d%c%c " % (i % 40, 65 + i % 24, 65 + i % 23) + b"BBS%c " % (65 + i % 26) +
                b"%3d.%d" % (i % 250, i % 9) + b"  " + b"NOD%c " % (65 + i % 26) + info + b"\r\n")
    f.write(b"PA9ZZZ Zeno        Zwolle          52JM BBSZ 99.99  NODZ -\r\n")
open(os.path.join(work, "list", "TALIX.CFG"), "wb").write(b"@*\r\nHulp\r\n")

# Directories of 2,000 and 20,000 other files, FBB on Linux's lower-case names among them.
def crowd(d, n, files):
    os.makedirs(d)
    for i in range(n):
        open(os.path.join(d, "F%05d.MSG" % i), "wb").close()
    for name, data in files.items():
        open(os.path.join(d, name), "wb").write(data)
crowd(os.path.join(work, "talix-2k"), 2000, {"talix.txt": b" 15-06-1994\r\n", "talix.cfg": b"@*\r\nHulp\r\n"})
crowd(os.path.join(work, "msggate-2k"), 2000, {"msggate.cfg": b"K CALL\r\n"})
crowd(os.path.join(work, "msggate-20k"), 20000, {"msggate.cfg": b"K CALL\r\n"})
PY

# buys LABEL WITHOUT WITH [info]: both in one hyperfine run in the current
# directory; prints WITHOUT/WITH of the medians, what the path buys, and
# whether that earns it its place (not for a size given for information only).
buys() {
  local label=$1 without=$2 with=$3 info=${4:-} json
  json=$(mktemp)
  hyperfine -N -i --warmup 10 --min-runs 300 --export-json "$json" "$without" "$with" >/dev/null 2>&1
  python3 - "$json" "$label" "$info" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
without, with_ = r[0]["median"], r[1]["median"]
ratio = without / with_
verdict = "for information" if sys.argv[3] else "earns its place" if ratio >= 1.5 else "below 1.5x"
print(f"{sys.argv[2]}: buys {ratio:.2f}x (without {without*1000:.2f} ms, with {with_*1000:.2f} ms; {verdict})")
PY
  rm -f "$json"
}

# instructions PROGRAM ARGS...: what callgrind counts for one run (whatever its exit code).
instructions() {
  { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

now=$BIN
if [ "$have_before" = 1 ]; then
  cd "$work/table-1k"
  buys "block search and MSGGATE's shortcuts, 1,000-line MSGGATE.CFG" \
    "$now/msggate MSG B CALL ALL 1" "$work/before/bin/msggate MSG B CALL ALL 1"
  if command -v valgrind >/dev/null; then
    a=$(instructions "$now/msggate" MSG B CALL ALL 1)
    b=$(instructions "$work/before/bin/msggate" MSG B CALL ALL 1)
    python3 -c "print(f'  the same in instructions: without {$a:,}, with {$b:,}: {$a / $b:.2f}x')"
  fi
  cd "$work/table-1m"
  buys "block search and MSGGATE's shortcuts, 1,000,000-line MSGGATE.CFG (no BBS has it)" \
    "$now/msggate MSG B CALL ALL 1" "$work/before/bin/msggate MSG B CALL ALL 1" info
fi
cd "$work/list"
buys "TALIX's SSE2 search, C search in 100,000 stations" \
  "$work/no-sse2/bin/talix PA3ABC-0 1 0 1 C pa9zzz" "$now/talix PA3ABC-0 1 0 1 C pa9zzz"
cd "$work/talix-2k"
buys "spelling look-up, talix.txt and talix.cfg among 2,000 files (TALIX greeting)" \
  "$work/no-spellings/bin/talix PA3ABC-0 0 0 0" "$now/talix PA3ABC-0 0 0 0"
cd "$work/msggate-2k"
buys "spelling look-up, msggate.cfg among 2,000 files (too many spellings: not asked)" \
  "$work/no-spellings/bin/msggate MSG B CALL ALL 1" "$now/msggate MSG B CALL ALL 1"
cd "$work/msggate-20k"
buys "spelling look-up, msggate.cfg among 20,000 files" \
  "$work/no-spellings/bin/msggate MSG B CALL ALL 1" "$now/msggate MSG B CALL ALL 1"
