# MSGGATE: a 20,000-line table whose last line matches, and a one-line table.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/big/MSGGATE.CFG" <<'PY'
import os, sys
os.makedirs(os.path.dirname(sys.argv[1]))
with open(sys.argv[1], "wb") as f:
    for i in range(19999):
        f.write(b"R %s%d\r\n" % (b"PA" if i % 2 else b"ON", i))
    f.write(b"K CALL\r\n")
PY
mkdir "$work/one" && printf 'K CALL\r\n' > "$work/one/MSGGATE.CFG"
cd "$work/big"
bench_ratio "msggate 20,000-line table vs grep -c -i -F -x" 2 \
  "$BIN/msggate MSG B CALL ALL 1" "grep -c -i -F -x CALL MSGGATE.CFG" -i
cd "$work/one"
bench_ratio "msggate one-line table vs /bin/true" 2.5 "$BIN/msggate MSG B CALL ALL 1" "/bin/true" -i
