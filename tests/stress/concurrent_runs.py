#!/usr/bin/env python3
"""Many runs at once of the programs that read, change and replace a file, as
a cron run and a sysop's hand run meet: WEEDOUT over a long user list,
DESCLINK on one area and on two, DEDEZO over the sysop's own welcome text.
Runs are killed with SIGKILL at random moments while others wait.

Not part of the CTest suite (it takes minutes and its outcomes depend on
timing); run it by hand after a change to the locking or replacing code:

    tests/stress/concurrent_runs.py BIN_DIR [--users N] [--rounds N] [--only weedout|desclink|dedezo]

What must hold, every round:
  weedout   a run that exits 0 and says "Finished." left the list of a run
            alone; a refused run (12) changed nothing; after a kill the list
            is the old one or the new one, whole, and the next run is not
            blocked by the lock the killed run held.
  desclink  every run that exited 0 has each of its labels in the file.
  dedezo    every run that exited 0 made its saying; the sysop's own text is
            kept, byte for byte, as nederlan.001, and only once.
Exit 0 when all held, 1 otherwise.
"""
import argparse
import fcntl
import hashlib
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what, flush=True)
    return ok


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def tree_state(directory):
    """Name -> digest of every file in `directory` (links by their target)."""
    out = {}
    for name in sorted(os.listdir(directory)):
        p = os.path.join(directory, name)
        out[name] = "link:" + os.readlink(p) if os.path.islink(p) else digest(p)
    return out


def spawn(argv, cwd, env):
    return subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish_all(procs):
    out = []
    for p in procs:
        o, e = p.communicate()
        out.append((p.returncode, o, e))
    return out


# --- WEEDOUT ---------------------------------------------------------------

def weedout_list(path, users):
    """A list of `users` distinct calls in random order, 360-byte records; about
    half last seen 0 to 60 days ago, the others 120 to 400 days ago (never near
    the 13 weeks' edge, so that a run a few seconds later purges the same)."""
    rng = random.Random(1993)
    now = int(time.time())
    with open(path, "wb") as f:
        order = list(range(users))
        rng.shuffle(order)
        block = bytearray()
        for n in order:
            call = ("K%06d" % n).encode()[:7].ljust(8, b"\0")
            r = bytearray(rng.getrandbits(8) for _ in range(8)) * 45
            r[0:8] = call
            days = rng.randint(0, 60) if rng.random() < 0.5 else rng.randint(120, 400)
            r[80:84] = struct.pack("<I", now - days * 86400)
            block += r
            if len(block) > 1 << 22:
                f.write(block)
                block = bytearray()
        f.write(block)


def weedout_tree(root):
    system = os.path.join(root, "SYSTEM")
    os.makedirs(system, exist_ok=True)
    with open(os.path.join(root, "INIT.SRV"), "w") as f:
        f.write("# stress\n5.15\nN0BBS\n1\n%s/\n%s/\n" % (root, system))
    return system


def weedout_env():
    env = dict(os.environ, FBBCONF="/nonexistent/fbb.conf", WEEDOUT_LAYOUT="360")
    env.pop("SYSOPKIT_DRIVE_C", None)
    return env


def weedout_stress(bin_dir, work, users, rounds):
    exe = os.path.join(bin_dir, "weedout")
    env = weedout_env()
    pristine = os.path.join(work, "pristine")
    t = time.monotonic()
    weedout_list(pristine, users)
    print(f"weedout: a list of {users} users ({os.path.getsize(pristine)} bytes) in {time.monotonic() - t:.1f} s",
          flush=True)
    root = os.path.join(work, "wo")
    system = weedout_tree(root)

    def fresh():
        for name in os.listdir(system):
            os.unlink(os.path.join(system, name))
        shutil.copyfile(pristine, os.path.join(system, "INF.SYS"))

    fresh()
    t = time.monotonic()
    rc, out, err = finish_all([spawn([exe, "13"], root, env)])[0]
    whole = time.monotonic() - t
    if not check(rc == 0 and b"Finished." in out, f"weedout alone: exit {rc}\n{out[-400:]!r}"):
        return
    expected = digest(os.path.join(system, "INF.SYS"))
    purged = err.count(b"\n")
    print(f"weedout alone: {whole:.2f} s, {purged} purged", flush=True)

    # A lock another process holds: refused at once, the tree as it was.
    fresh()
    before = tree_state(system)
    with open(os.path.join(system, "INF.LCK"), "a") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        t = time.monotonic()
        rc, out, err = finish_all([spawn([exe, "13"], root, env)])[0]
        waited = time.monotonic() - t
    after = tree_state(system)
    after.pop("INF.LCK", None)
    before.pop("INF.LCK", None)
    check(rc == 12 and b"ERROR 12" in out and waited < whole and after == before,
          f"weedout beside a held lock: exit {rc} after {waited:.2f} s, changed {after != before}\n{out[-300:]!r}")

    seen = {}
    for n in (2, 3, 10):
        for r in range(rounds):
            fresh()
            kill = n > 2
            procs = []
            for i in range(n):
                procs.append(spawn([exe, "13"], root, env))
                if i == 0 and kill:
                    time.sleep(random.uniform(0, whole * 0.3))
            if kill:
                time.sleep(random.uniform(0, whole * 1.2))
                # Mostly the first, which holds the lock; at times one that may be refused.
                victim = procs[0] if r % 4 else random.choice(procs)
                victim.send_signal(signal.SIGKILL)
            results = finish_all(procs)
            codes = [rc for rc, _, _ in results]
            sys_now = digest(os.path.join(system, "INF.SYS"))
            tag = f"weedout {n} at once, round {r}: exits {codes}"
            seen[tuple(sorted(codes))] = seen.get(tuple(sorted(codes)), 0) + 1
            for rc, out, err in results:
                if rc == 0:
                    check(out.rstrip().endswith(b"Finished.") and sys_now == expected,
                          tag + ": a reported success over a list that is not the run's")
                    named = err.count(b"\n")
                    check(named == purged, tag + f": {named} purged named, not {purged}")
                elif rc == 12:
                    check(b"ERROR 12: Another WEEDOUT is at work" in out and b"Finished." not in out
                          and err.count(b"purged") == 0, tag + f": a refusal that says\n{out[-300:]!r}")
                elif rc == -signal.SIGKILL:
                    pass
                else:
                    check(False, tag + f": exit {rc}\n{out[-400:]!r}\n{err[-400:]!r}")
            check(sys_now in (expected, digest(pristine)), tag + ": INF.SYS is neither the old list nor the new")
            check(not os.path.exists(os.path.join(system, "INF.$$$")) or -signal.SIGKILL in codes,
                  tag + ": INF.$$$ left behind without a kill")
            if 0 in codes and codes.count(0) == 1 and sys_now == expected:
                check(digest(os.path.join(system, "INF.OLD")) == digest(pristine), tag + ": INF.OLD is not the old list")
            # The killed run's lock never blocks the next.
            if kill:
                rc, out, _ = finish_all([spawn([exe, "13"], root, env)])[0]
                check(rc == 0 and digest(os.path.join(system, "INF.SYS")) == expected,
                      tag + f": the run after the kill: exit {rc}\n{out[-300:]!r}")
    print("weedout outcomes (sorted exits: rounds): " + ", ".join(f"{k}: {v}" for k, v in sorted(seen.items())),
          flush=True)


# --- DESCLINK --------------------------------------------------------------

LABEL = 168


def desclink_stress(bin_dir, work, rounds, files=1500):
    exe = os.path.join(bin_dir, "desclink")
    root = os.path.join(work, "dl")
    os.makedirs(root, exist_ok=True)
    conf = os.path.join(root, "fbb.conf")
    with open(conf, "w") as f:
        f.write(f"data = {root}\nfbbdos = *,*,{root}/fbbdos,*,*,*,*,*\n")
    areas = ["een", "twee"]
    for area in areas:
        d = os.path.join(root, "fbbdos", area)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "DESCRIPT.ION"), "wb") as desc:
            for i in range(files):
                open(os.path.join(d, f"f{i}.zip"), "wb").write(b"x")
                desc.write(f"f{i}.zip Bestand {area} {i}\r\n".encode())
    env = dict(os.environ, FBBCONF=conf, FBB_WORD_SIZE="64")
    labels = os.path.join(root, "yapplbl.dat")

    def labelled(area):
        data = open(labels, "rb").read() if os.path.exists(labels) else b""
        return data.count(f"Bestand {area} ".encode()), len(data)

    t = time.monotonic()
    finish_all([spawn([exe, os.path.join(root, "fbbdos", "een")], root, env)])
    whole = time.monotonic() - t
    print(f"desclink alone: {whole:.2f} s for {files} labels", flush=True)
    seen = {}
    for case in ("same area", "two areas", "kill"):
        for r in range(rounds):
            if os.path.exists(labels):
                os.unlink(labels)
            picks = {"same area": ["een", "een"], "two areas": ["een", "twee"],
                     "kill": ["een", "twee", "een", "twee"]}[case]
            procs = [spawn([exe, os.path.join(root, "fbbdos", a)], root, env) for a in picks]
            if case == "kill":
                time.sleep(random.uniform(0, whole * 2))
                random.choice(procs).send_signal(signal.SIGKILL)
            results = finish_all(procs)
            codes = [rc for rc, _, _ in results]
            seen[(case, tuple(codes))] = seen.get((case, tuple(codes)), 0) + 1
            tag = f"desclink {case}, round {r}: exits {codes}"
            for area, (rc, out, err) in zip(picks, results):
                if rc == 0:
                    count, size = labelled(area)
                    check(count == files, tag + f": {area} exited 0 and has {count} of {files} labels")
                elif rc != -signal.SIGKILL:
                    check(False, tag + f": {area} exit {rc}\n{out[-300:]!r}\n{err[-300:]!r}")
            count = sum(labelled(a)[0] for a in set(picks))
            _, size = labelled("een")
            check(size == count * LABEL, tag + f": {size} bytes for {count} labels")
    print("desclink outcomes: " + ", ".join(f"{k}: {v}" for k, v in sorted(seen.items())), flush=True)


# --- DEDEZO ----------------------------------------------------------------

OWN_TEXT = b"Welkom bij de BBS van de sysop\r\n$W\r\nTot ziens\r\n"


def dedezo_stress(bin_dir, work, rounds, runs=10):
    exe = os.path.join(bin_dir, "dedezo")
    c = os.path.join(work, "dz")
    lang = os.path.join(c, "fbb", "system", "lang")
    os.makedirs(lang, exist_ok=True)
    sayings = [f"Spreuk {k}".ljust(60).encode() for k in range(1, 8)]
    open(os.path.join(c, "fbb", "spreuken.txt"), "wb").write(b"".join(sayings))
    env = dict(os.environ, SYSOPKIT_DRIVE_C=c)
    seen = {}
    for kill in (False, True):
        for r in range(rounds):
            for name in os.listdir(lang):
                os.unlink(os.path.join(lang, name))
            open(os.path.join(lang, "nederlan.ent"), "wb").write(OWN_TEXT)
            procs = [spawn([exe], c, env) for _ in range(runs)]
            if kill:
                time.sleep(random.uniform(0, 0.004))
                procs[r % runs].send_signal(signal.SIGKILL)
            results = finish_all(procs)
            codes = [rc for rc, _, _ in results]
            seen[(kill, tuple(sorted(codes)))] = seen.get((kill, tuple(sorted(codes))), 0) + 1
            tag = f"dedezo {runs} at once{' one killed' if kill else ''}, round {r}: exits {sorted(codes)}"
            for rc, out, err in results:
                check(rc in (0, -signal.SIGKILL) and (rc != 0 or b"Nieuwe Spreuk is aangemaakt" in out),
                      tag + f": exit {rc}\n{out[-200:]!r}\n{err[-200:]!r}")
            text = open(os.path.join(lang, "nederlan.ent"), "rb").read()
            if 0 in codes:
                check(text[60:-2].ljust(60) in sayings and text.startswith(b"\xc4\xc4\xcd Spreuk van het uur"),
                      tag + f": the text is {text[:80]!r}")
            copies = sorted(n for n in os.listdir(lang) if n.startswith("nederlan.") and n[9:].isdigit())
            kept = [open(os.path.join(lang, n), "rb").read() for n in copies]
            check(OWN_TEXT in kept or text == OWN_TEXT, tag + f": the sysop's text is lost ({copies})")
            check(all(k == OWN_TEXT for k in kept), tag + ": a kept copy is not the sysop's text")
            check(len(copies) == 1 or (kill and len(copies) <= 2), tag + f": copies {copies}")
            leftovers = [n for n in os.listdir(lang) if n.endswith(".$$$")]
            check(not leftovers or kill, tag + f": left {leftovers}")
    print("dedezo outcomes: " + ", ".join(f"{k}: {v}" for k, v in sorted(seen.items())), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--users", type=int, default=300000)
    ap.add_argument("--rounds", type=int, default=8)
    ap.add_argument("--only")
    ap.add_argument("--work", default=None, help="directory for the trees (default: a new one in /tmp)")
    a = ap.parse_args()
    bin_dir = os.path.abspath(a.bin_dir)
    work = tempfile.mkdtemp(prefix="sysopkit-stress-", dir=a.work)
    try:
        if a.only in (None, "weedout"):
            weedout_stress(bin_dir, work, a.users, a.rounds)
        if a.only in (None, "desclink"):
            desclink_stress(bin_dir, work, a.rounds)
        if a.only in (None, "dedezo"):
            dedezo_stress(bin_dir, work, a.rounds)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all held")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
