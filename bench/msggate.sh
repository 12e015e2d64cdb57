# MSGGATE: tables of 20,000 and 1,000,000 lines whose last line matches, a
# one-line table, and a lower-case msggate.cfg among 20,000 other files
# against the same table alone in its directory.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
for name, lines in (("big", 20000), ("huge", 1000000)):
    os.makedirs(os.path.join(work, name))
    with open(os.path.join(work, name, "MSGGATE.CFG"), "wb") as f:
        f.write(b"".join(b"R %s%d\r\n" % (b"PA" if i % 2 else b"ON", i) for i in range(lines - 1)))
        f.write(b"K CALL\r\n")
# The table as FBB on Linux names it, msggate.cfg, alone and among 20,000 files.
for name, others in (("alone", 0), ("crowd", 20000)):
    d = os.path.join(work, name)
    os.makedirs(d)
    for i in range(others):
        open(os.path.join(d, "F%05d.MSG" % i), "wb").close()
    with open(os.path.join(d, "msggate.cfg"), "wb") as f:
        f.write(b"K CALL\r\n")
PY
mkdir "$work/one" && printf 'K CALL\r\n' > "$work/one/MSGGATE.CFG"
cd "$work/big"
bench_ratio "msggate 20,000-line table vs grep -c -i -F -x" 2 \
  "$BIN/msggate MSG B CALL ALL 1" "grep -c -i -F -x CALL MSGGATE.CFG" -i
cd "$work/huge"
bench_ratio "msggate 1,000,000-line table vs grep -c -i -F -x" 3 \
  "$BIN/msggate MSG B CALL ALL 1" "grep -c -i -F -x CALL MSGGATE.CFG" -i
cd "$work/one"
bench_ratio "msggate one-line table vs /bin/true" 2.5 "$BIN/msggate MSG B CALL ALL 1" "/bin/true" -i
# Each run is started in its directory by env -C (both sides pay for env).
cd "$work"
bench_ratio "msggate msggate.cfg among 20,000 files vs the same table alone" 3 \
  "env -C crowd $BIN/msggate MSG B CALL ALL 1" "env -C alone $BIN/msggate MSG B CALL ALL 1" -i
