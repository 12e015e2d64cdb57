# Writes an INF.SYS of N active users of one kind, for the WEEDOUT benchmarks.
# Usage: weedout_list.py KIND N FILE
#   upper       distinct upper-case call signs in random order
#   lower100    the same, with the call at record 100 in lower case
#   half-lower  the calls ascending, every other one in lower case
#   both-cases  PA3ABC and pa3abc alternating, the SSID byte cycling 0 to 255
#   random-case distinct calls in random order, each in lower case at random
import os, random, struct, sys, time

kind, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
random.seed(1993)
now = int(time.time())
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
prefixes = ["PA", "PE", "PD", "ON", "DL", "DK", "G", "F", "EA", "I", "OH", "SM", "W", "K", "VE"]


def calls():
    seen = set()
    while len(seen) < n:
        call = random.choice(prefixes) + str(random.randint(0, 9)) + "".join(random.choice(letters) for _ in range(random.randint(1, 4)))
        seen.add(call[:7])
    return list(seen)


if kind == "both-cases":
    keys = [(b"PA3ABC\0" if i % 2 == 0 else b"pa3abc\0") + bytes([i // 2 % 256]) for i in range(n)]
else:
    cs = calls()
    if kind == "half-lower":
        cs.sort()
        cs = [c.lower() if i % 2 else c for i, c in enumerate(cs)]
    else:
        random.shuffle(cs)
        if kind == "lower100" and n > 99:
            cs[99] = cs[99].lower()
        if kind == "random-case":
            cs = [c.lower() if random.random() < 0.5 else c for c in cs]
    keys = [c.encode().ljust(7, b"\0") + b"\0" for c in cs]

data = bytearray(os.urandom(360 * n))
stamp = [struct.pack("<I", now - random.randint(0, 60 * 86400)) for _ in range(1024)]
for i, k in enumerate(keys):
    o = 360 * i
    data[o:o + 8] = k
    data[o + 80:o + 84] = stamp[i % 1024]
with open(path, "wb") as f:
    f.write(data)
