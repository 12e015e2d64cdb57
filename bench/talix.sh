# TALIX: a C search in a 50,000-station call list, and a greeting run.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/TALIX.TXT" <<'PY'
import random, sys
random.seed(1994)
names = [b"Jan", b"Piet", b"Kees", b"Marijke", b"Henk", b"Els", b"-", b"Willem", b"Anneke", b"Gerrit"]
towns = [b"Amsterdam", b"Rotterdam", b"Den Haag", b"Utrecht", b"Zaandam", b"-", b"Groningen", b"Eindhoven"]
def col(v, n):
    return v[:n].ljust(n)
with open(sys.argv[1], "wb") as f:
    f.write(b" 15-06-1994\r\n")
    for i in range(50000):
        call = b"P%c%d%c%c%c" % (b"ABDE"[i % 4], i % 10, 65 + i // 2600 % 26, 65 + i // 100 % 26, 65 + i % 26)
        info = b"QSL via bureau" if i % 3 else b"-"
        if i in (777, 31337):
            info = b"sked met PA9ZZZ op 2m"  # the key found in a few lines
        f.write(col(call, 7) + col(random.choice(names), 12) + col(random.choice(towns), 16) +
                b"%02d%c%c " % (i % 40, 65 + i % 24, 65 + i % 23) + b"BBS%c " % (65 + i % 26) +
                b"%3d.%d" % (i % 250, i % 9) + b"  " + b"NOD%c " % (65 + i % 26) + info + b"\r\n")
    f.write(b"PA9ZZZ Zeno        Zwolle          52JM BBSZ 99.99  NODZ -\r\n")
PY
printf '@*\r\nHulp\r\n' > "$work/TALIX.CFG"
cd "$work"
bench_ratio "talix C search in 50,000 stations vs grep -c -i -F" 1.5 \
  "$BIN/talix PA3ABC-0 1 0 1 C pa9zzz" "grep -c -i -F pa9zzz TALIX.TXT" -i
bench_ratio "talix greeting (level 0) vs /bin/true" 2.5 "$BIN/talix PA3ABC-0 0 0 0" "/bin/true" -i
