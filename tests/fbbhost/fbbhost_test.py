#!/usr/bin/env python3
"""Runs one of our programs inside the real FBB daemon (Debian's xfbbd) on loopback.

    fbbhost_test.py msggate PROGRAM [--skip-unbuilt]   msggate as the message filter m_filter
    fbbhost_test.py talix PROGRAM [--skip-unbuilt]     talix as the PG program talix
    fbbhost_test.py daystamp PROGRAM [--skip-unbuilt]  daystamp as the PG program daystamp
    fbbhost_test.py dedezo PROGRAM                     dedezo's saying in the Dutch users' login text
    fbbhost_test.py partgrab PROGRAM MSGGATE           partgrab and msggate together as m_filter
    fbbhost_test.py filter PARTGRAB MSGGATE            the sample m_filter holds messages when it cannot judge
    fbbhost_test.py desclink PROGRAM                   desclink's labels in FBBDOS's LIST and YAPP's YI
    fbbhost_test.py weedout PROGRAM                    weedout over xfbbd's user list, stopped
    fbbhost_test.py running PLATFORM_PROBE             which running xfbbd uses a directory

Builds a private FBB tree in a temporary directory from the installed package,
starts xfbbd headless on a free TCP port of 127.0.0.1, talks to it as a new
telnet user and checks what reaches the user and what xfbbd stores. xfbbd runs
without the right to set the clock, and is stopped by its PID whatever happens.
Exit 0 passed, 1 failed, 77 skipped (no xfbbd; or PROGRAM not built, with
--skip-unbuilt).
Set FBBHOST_KEEP=1 to keep the tree (its path is printed).

Another architecture's FBB: FBBHOST_ARCH (i386, armhf or arm64) and
FBBHOST_SYSROOT, a directory on a tmpfs into which Debian's fbb of that
architecture and its libraries are unpacked (dpkg -x). That xfbbd runs from
there, i386 through the sysroot's own loader, armhf and arm64 under qemu-user
with the sysroot as its "/": the tree lives on a tmpfs (32-bit programs under
qemu-user cannot list directories on ext4), and a symbolic link at its name
inside the sysroot leads there, so that both sides find it by one name.
"""
import ctypes
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

FOREIGN_ARCH = os.environ.get("FBBHOST_ARCH", "")
SYSROOT = os.environ.get("FBBHOST_SYSROOT", "") if FOREIGN_ARCH else ""
XFBBD = SYSROOT + "/usr/sbin/xfbbd"
PACKAGE_CONFIG = SYSROOT + "/etc/ax25/fbb"
PACKAGE_DATA = SYSROOT + "/var/lib/ax25/fbb"
# FBB's records follow C's long: 4 bytes in the 32-bit builds, 8 in the 64-bit ones.
WORD_BITS = 32 if FOREIGN_ARCH in ("i386", "armhf") else 64
LONG = "i" if WORD_BITS == 32 else "q"
QEMU = {"armhf": "qemu-arm", "arm64": "qemu-aarch64"}
# A foreign xfbbd's trees go on a tmpfs: 32-bit programs under qemu-user cannot
# list directories on ext4 (its 64-bit directory cookies).
TREES = "/dev/shm" if SYSROOT else None


def xfbbd_command():
    """How xfbbd is started: this machine's directly, another architecture's
    through its own loader (i386) or under qemu-user (armhf, arm64)."""
    if FOREIGN_ARCH == "i386":
        libs = ":".join(os.path.join(SYSROOT, d) for d in ("lib/i386-linux-gnu", "usr/lib/i386-linux-gnu", "usr/lib"))
        return [os.path.join(SYSROOT, "lib", "ld-linux.so.2"), "--library-path", libs, XFBBD]
    if FOREIGN_ARCH:
        return [QEMU[FOREIGN_ARCH], "-L", SYSROOT, XFBBD]
    return [XFBBD]

SKIP = 77
DEADLINE = time.monotonic() + 100          # CTest's own limit is 120 s
CAP_SYS_TIME = 25
# As root, xfbbd and every program it starts could set the clock: take that right away.
NO_CLOCK = ["setpriv", "--bounding-set", "-sys_time", "--inh-caps", "-sys_time"] if os.geteuid() == 0 else []
BBS_PROMPT = rb"\(\d+\) N0BBS BBS \(H for help\) >\r\n"

# dirmes.sys: 222-byte records in the 64-bit build, 194-byte ones in the 32-bit
# build; record 0 is xfbbd's own.
DIRMES_RECORD = struct.Struct("<cc q q q 7s 41s 7s 7s 13s 61s c 5s q H q q q 10s 10s".replace("q", LONG))
assert DIRMES_RECORD.size == (222 if WORD_BITS == 64 else 194)

FBB_CONF = """\
version = FBB7.0.11
callsign = N0BBS.#NCA.CA.USA.NOAM
ssid = 0
qraloc = CM87UX
city = Testville
name = Sam
sysop = N0SYS
config = {root}/etc
data = {root}/var
messages = {root}/var/mail
compressed = {root}/var/binmail
fbbdos = *,*,{root}/var/fbbdos,*,*,*,*,*
yapp = {root}/var/fbbdos/yapp
docs = {root}/var/docs
pg = {root}/pg
fdir = {root}/filter
sdir = {root}/server
tdir = {root}/tool
import = {root}/var/mail/mail.in
logs = OK
test = NO
askinfo = NO
mask = 2560
security = 0 4 59
warning = 0
housekeeping = 99
timeout = 10 20
localtime = 0
zipcode = 00000
"""
# housekeeping: xfbbd stops itself at that hour of the day; 99 never comes.
# mask 2560: new users get no paging, so long outputs do not stop for a key.

PORT_SYS = """\
#Ports TNCs
 1     1
#Com Interface Address   Port
 1   9         127.0.0.1 {port}
#TNC NbCh Com MultCh Pacln Maxfr NbFwd MxBloc M/P-Fwd Mode Freq
 0   0    0   0      0     0     0     0      00/01   ----  File-fwd.
 1   4    1   0      250   2     1     10     00/60   TU    Telnet
"""

# First line: the sysop's password; "127.0.0.1 +": new calls register on first connect.
PASSWD_SYS = "sysoppass\n127.0.0.1 +\n"


class Failed(Exception):
    pass


def left(limit):
    """Seconds for a wait of at most `limit`, never past the deadline."""
    return max(0.0, min(limit, DEADLINE - time.monotonic()))


def die_with_parent():
    """In the child before exec: killed when the test process dies, even by SIGKILL.
    (SIGKILL, since xfbbd blocks SIGTERM while it waits for a PG program or filter.)"""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)           # PR_SET_PDEATHSIG


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Host:
    """A private FBB tree and the xfbbd serving it."""

    def __init__(self):
        # A short name: xfbbd keeps its directory names short.
        self.root = tempfile.mkdtemp(prefix="sysopkit-fbb-", dir=TREES)
        self.link = None
        if SYSROOT:
            # A foreign xfbbd sees the sysroot as "/": the tree's name there is a link to it.
            self.link = SYSROOT + self.root
            os.makedirs(os.path.dirname(self.link), exist_ok=True)
            os.symlink(self.root, self.link)
        self.var = os.path.join(self.root, "var")
        self.log_path = os.path.join(self.root, "xfbbd.log")
        self.env = dict(os.environ, FBBCONF=os.path.join(self.root, "etc", "fbb.conf"))
        self.daemon = None
        self.port = None
        shutil.copytree(PACKAGE_CONFIG, os.path.join(self.root, "etc"), symlinks=True)
        shutil.copytree(PACKAGE_DATA, self.var, symlinks=True)
        for d in ("pg", "filter", "server", "tool", "var/docs"):
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        lang = os.path.join(self.root, "etc", "lang")
        for name in ("english", "francais"):
            shutil.copyfile(os.path.join(lang, name + ".ent.sample"), os.path.join(lang, name + ".ent"))
        self.write("etc/fbb.conf", FBB_CONF.format(root=self.root))
        self.write("etc/passwd.sys", PASSWD_SYS)

    def write(self, relative, text, mode=0o644):
        path = os.path.join(self.root, relative)
        with open(path, "wb") as f:
            f.write(text.encode("latin-1") if isinstance(text, str) else text)
        os.chmod(path, mode)
        return path

    def install(self, program, relative):
        shutil.copyfile(program, os.path.join(self.root, relative))
        os.chmod(os.path.join(self.root, relative), 0o755)

    def create_files(self):
        """xfbbd's first run asks "Creating file ... (Y/N) ?" for each missing file and
        answers each from one read of standard input: feed it Y until it ends."""
        self.write("etc/port.sys", PORT_SYS.format(port=free_port()))
        with open(os.path.join(self.root, "init.log"), "wb") as log:
            init = subprocess.Popen(NO_CLOCK + xfbbd_command() + ["-i", "-n"], cwd=self.var, env=self.env,
                                    stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True, preexec_fn=die_with_parent)
            try:
                end = time.monotonic() + left(30)
                while init.poll() is None and time.monotonic() < end:
                    try:
                        init.stdin.write(b"Y\n")
                        init.stdin.flush()
                    except BrokenPipeError:
                        break
                    time.sleep(0.2)
            finally:
                stop(init)
        for f in ("inf.sys", "dirmes.sys", "statis.dat", "tpstat.sys", "etat.sys", "sat/satel.dat"):
            if not os.path.exists(os.path.join(self.var, f)):
                raise Failed(f"xfbbd's first run did not create {f}:\n" + tail(os.path.join(self.root, "init.log")))

    def start(self, cwd=None):
        """Start xfbbd on a free port, in its data directory unless told otherwise; a
        port taken in the meantime gets another try."""
        for _ in range(3):
            self.port = free_port()
            self.write("etc/port.sys", PORT_SYS.format(port=self.port))
            with open(self.log_path, "wb") as log:
                self.daemon = subprocess.Popen(NO_CLOCK + xfbbd_command() + ["-v", "-n"], cwd=cwd or self.var, env=self.env,
                                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                               start_new_session=True, preexec_fn=die_with_parent)
            end = time.monotonic() + left(15)
            while time.monotonic() < end and self.daemon.poll() is None:
                text = self.log()
                if "(Y/N)" in text:
                    raise Failed("xfbbd asked a question:\n" + text[-600:])
                if "xfbbd ready and running" in text:
                    if self.listening():
                        return
                    end = min(end, time.monotonic() + 3)
                time.sleep(0.1)
            stop(self.daemon)
            self.daemon = None
        raise Failed("xfbbd did not become ready:\n" + tail(self.log_path))

    def listening(self):
        """Whether our xfbbd itself listens on the port: a port that another process
        took first leaves xfbbd "ready and running" but deaf."""
        sockets = set()
        try:
            fds = os.listdir(f"/proc/{self.daemon.pid}/fd")
        except OSError:
            return False
        for fd in fds:
            try:
                target = os.readlink(f"/proc/{self.daemon.pid}/fd/{fd}")
            except OSError:
                continue
            if target.startswith("socket:["):
                sockets.add(target[8:-1])
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1] == f"0100007F:{self.port:04X}" and fields[3] == "0A" and fields[9] in sockets:
                    return True
        return False

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("latin-1")

    def cannot_set_clock(self):
        with open(f"/proc/{self.daemon.pid}/status") as f:
            caps = dict(line.split(":\t", 1) for line in f if line.startswith("Cap"))
        return all(not int(caps[k], 16) >> CAP_SYS_TIME & 1 for k in ("CapEff", "CapPrm", "CapBnd", "CapInh"))

    def messages(self):
        """Title -> status byte of every message in dirmes.sys (record 0 is skipped)."""
        with open(os.path.join(self.var, "dirmes.sys"), "rb") as f:
            data = f.read()
        result = {}
        for offset in range(DIRMES_RECORD.size, len(data) - DIRMES_RECORD.size + 1, DIRMES_RECORD.size):
            record = DIRMES_RECORD.unpack_from(data, offset)
            result[record[10].split(b"\0")[0].decode("latin-1")] = record[1].decode("latin-1")
        return result

    def held(self):
        """Title -> status byte of every held message: xfbbd keeps each in mail/*.hld,
        its dirmes.sys record first."""
        result = {}
        mail = os.path.join(self.var, "mail")
        for name in sorted(os.listdir(mail)):
            if name.endswith(".hld"):
                with open(os.path.join(mail, name), "rb") as f:
                    record = DIRMES_RECORD.unpack(f.read(DIRMES_RECORD.size))
                result[record[10].split(b"\0")[0].decode("latin-1")] = record[1].decode("latin-1")
        return result

    def close(self, keep):
        if self.daemon is not None:
            stop(self.daemon)
        if keep:
            print(f"FBB tree kept in {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)
            if self.link:
                os.unlink(self.link)


def stop(process):
    """SIGTERM, then SIGKILL, to a process we started and its process group, bounded.
    Each was started as the leader of its own session and is not reaped yet, so the
    group is ours: a PG program or filter that hangs goes with it."""
    if process.returncode is not None:
        return
    for signum, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, signum)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            continue


def tail(path, size=1500):
    try:
        with open(path, "rb") as f:
            return f.read()[-size:].decode("latin-1")
    except OSError as e:
        return str(e)


class Session:
    """One telnet user. FBB ends a line on CR; its telnet options are ignored."""

    def __init__(self, port, call, transcript):
        self.transcript = transcript
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buffer = b""
        self.expect(rb"Callsign : ")
        self.send(call)
        self.banner = self.expect(BBS_PROMPT)

    def expect(self, pattern, timeout=10.0):
        """The text up to and including the first match of `pattern`."""
        end = time.monotonic() + left(timeout)
        while True:
            match = re.search(pattern, self.buffer, re.S)
            if match:
                text, self.buffer = self.buffer[:match.end()], self.buffer[match.end():]
                self.transcript.append(text)
                return text
            if time.monotonic() >= end:
                raise Failed(f"waited for {pattern!r}; last received: {self.buffer[-400:]!r}")
            self.sock.settimeout(max(0.05, min(0.5, end - time.monotonic())))
            try:
                data = self.sock.recv(4096)
            except socket.timeout:
                continue
            if not data:
                raise Failed(f"connection closed while waiting for {pattern!r}: {self.buffer[-400:]!r}")
            self.buffer += data

    def send(self, line):
        self.transcript.append(b">>> " + line.encode("latin-1") + b"\n")
        self.sock.sendall(line.encode("latin-1") + b"\r")

    def command(self, line, until=BBS_PROMPT, timeout=10.0):
        self.send(line)
        return self.expect(until, timeout)

    def message(self, recipient, title, body):
        self.command(f"SP {recipient}", until=rb"title for this message.*?: \r\n")
        self.command(title, until=rb"/EX on a blank line\) : \r\n")
        for line in body:
            self.send(line)
        return self.command("/EX")

    def bye(self):
        try:
            self.command("B", until=rb"welcome back", timeout=5)
        finally:
            self.sock.close()

    def bye_and_wait(self):
        """B, and wait until xfbbd closes the line: its channel is free again, and
        the next user to connect is not served beside this one."""
        try:
            self.command("B", until=rb"welcome back", timeout=5)
            end = time.monotonic() + left(10)
            self.sock.settimeout(0.5)
            while time.monotonic() < end:
                try:
                    if not self.sock.recv(4096):
                        return
                except socket.timeout:
                    continue
            raise Failed("xfbbd did not close the line after B")
        finally:
            self.sock.close()


def filed(host, count):
    """The messages xfbbd has filed, once `count` are there or five seconds have passed."""
    end = time.monotonic() + left(5)
    while True:
        stored = host.messages()
        if len(stored) >= count or time.monotonic() >= end:
            return stored
        time.sleep(0.2)


def check(results, name, ok, detail=""):
    results.append(bool(ok))
    print(("PASS " if ok else "FAIL ") + name + ("" if ok else f"\n     {detail!r}"[:1200]))


def msggate_case(host, program, transcript, results):
    """msggate as m_filter: one message each to a call the table accepts, one it kills
    and one it does not list; xfbbd must file them as new, killed and archived."""
    host.install(program, "filter/m_filter")
    host.write("filter/MSGGATE.CFG", "R N0ACC\r\nK N0KIL\r\n")
    host.start()
    check(results, "xfbbd runs without the right to set the clock", host.cannot_set_clock())
    user = Session(host.port, "N1USR", transcript)
    cases = [  # recipient, title, status byte in dirmes.sys
        ("N0ACC", "to an accepted call", "N"),
        ("N0KIL", "to a killed call", "K"),
        ("N0ARC", "to an unlisted call", "A"),
    ]
    replies = {title: user.message(to, title, ["Line one of the body.", "Line two."]) for to, title, _ in cases}
    user.bye()
    check(results, "the user sees the number of the accepted message and nothing from the filter",
          re.fullmatch(rb"Mid: \d+_N0BBS  Size: \d+ bytes\r\n" + BBS_PROMPT, replies[cases[0][1]])
          and all(re.fullmatch(BBS_PROMPT, replies[title]) for _, title, _ in cases[1:]), replies)
    stored = filed(host, len(cases))
    for to, title, status in cases:
        check(results, f"message {title} ({to}) is filed with status {status}", stored.get(title) == status, stored)


TALIX_TXT = (
    "#15/06-1994\r\n"
    #  call   name        home town       loc  bbs  ip        node info
    "PA3ABC Jan         Utrecht         22HB BBSX 12.34  NODE Test station\r\n"
    "PE1XYZ Piet        Amersfoort      21FW BBSY -      NOD2 -\r\n"
)
TALIX_CFG = "@*\r\nC call  N name  F back to the BBS\r\n@C\r\nC PA3ABC looks up PA3ABC.\r\n"
TALIX_PROMPT = rb"TALIX Lijst: \(\.A,B,C,F,L,N,@,V,\?\. \)  OK [^\r\n]*>\r\n"


def talix_case(host, program, transcript, results):
    """talix as PG program: greeting, a call-sign search and the farewell reach the user."""
    host.install(program, "pg/talix")
    host.write("pg/TALIX.TXT", TALIX_TXT)
    host.write("pg/TALIX.CFG", TALIX_CFG)
    host.start()
    check(results, "xfbbd runs without the right to set the clock", host.cannot_set_clock())
    user = Session(host.port, "N1USR", transcript)
    greeting = user.command("PG TALIX", until=TALIX_PROMPT)
    check(results, "PG TALIX greets the user by call sign and prompts",
          re.search(rb"Hallo  N1USR[-\d]* OM welkom bij TALIX Calllijst\r\n", greeting), greeting)
    found = user.command("C pa3abc", until=TALIX_PROMPT)
    check(results, "C finds the station, whatever the case of the key",
          b"Call : PA3ABC" in found and b"Utrecht" in found and b"PE1XYZ" not in found, found)
    missing = user.command("C PD0NON", until=TALIX_PROMPT)
    check(results, "C of an unknown call says so and stays in TALIX",
          b'Onbekend. "PD0NON"' in missing, missing)
    farewell = user.command("F")
    check(results, "F says goodbye and returns the user to the BBS",
          re.search(rb"Yodie  N1USR[-\d]*  U bent terug in de BBS\.\r\n", farewell), farewell)
    talix_long_visit(user, results)
    user.bye()


def talix_long_visit(user, results, lines=300):
    """A visit of `lines` lines: xfbbd counts them on past 255, and every line after
    the first is answered as a command, never with the greeting (the 257th neither).
    The calls alternate, so that an answer lost or answered twice shows."""
    user.command("PG TALIX", until=TALIX_PROMPT)
    wrong = []
    for n in range(1, lines):
        call, other = (b"PA3ABC", b"PE1XYZ") if n % 2 else (b"PE1XYZ", b"PA3ABC")
        answer = user.command("C " + call.decode(), until=TALIX_PROMPT)
        if b"Call : " + call not in answer or b"Call : " + other in answer or b"Hallo" in answer:
            wrong.append((n, answer[:120]))
    check(results, f"a TALIX visit of {lines} lines answers every line after the first", not wrong, wrong[:3])
    user.command("F")


DAYSTAMP_HEAD = rb"DAYSTAMP v1\.4 - Set the system date\r\n\r\nToday's date is: (\d\d/\d\d/\d\d)\r\n\r\n"


def daystamp_case(host, program, transcript, results):
    """daystamp as PG program: the date on the PG line, its messages, and a clock that
    stays as it was, since xfbbd and what it starts cannot set it."""
    host.install(program, "pg/daystamp")
    host.start()
    safe = host.cannot_set_clock()
    check(results, "xfbbd runs without the right to set the clock", safe)
    if not safe:
        return  # never hand a date to the setter while it could reach the clock
    user = Session(host.port, "N1USR", transcript)
    usage = user.command("PG DAYSTAMP")
    check(results, "PG DAYSTAMP alone shows the usage line and returns to the BBS",
          re.search(DAYSTAMP_HEAD + rb"Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD\r\n", usage), usage)
    bad = user.command("PG DAYSTAMP 15/13/94")
    check(results, "a month of 13 is out of range", re.search(DAYSTAMP_HEAD + rb"Month out of range!\r\n", bad), bad)
    before = time.time()
    kept = user.command("PG DAYSTAMP 31/12/94")
    shown = re.search(DAYSTAMP_HEAD + rb"\r\nThe system date could not be set, today's date is still: "
                      rb"(\d\d/\d\d/\d\d)\r\n", kept)
    check(results, "a date that cannot be set leaves the date as it was, and says so",
          shown and shown.group(1) == shown.group(2) and shown.group(2) != b"31/12/94", kept)
    check(results, "the machine's clock did not move", 0 <= time.time() - before < 60)
    user.bye()


DOS_PROMPT = rb"\(\d+\) \[[^\]]*\] C:\\[^>\r\n]*>"
BBS_PROMPT_ANY = rb"\(\d+\) N0BBS BBS \(H for help\) >"
# The label record: 168 bytes in the 64-bit build, 160 in the 32-bit one (its 4-byte
# index and time leave 24 bytes unused).
LABEL_RECORD = 168 if WORD_BITS == 64 else 160
SYSOP_FLAG = 0x08                         # in the user's flags
PAGING = rb"ENTER = continue, A = Abort, N = Next, C = remove paging -->"


def labels_in(host):
    """(path, text) of every record in use in xfbbd's yapplbl.dat."""
    with open(os.path.join(host.var, "yapplbl.dat"), "rb") as f:
        data = f.read()
    return [(data[o:o + 80].split(b"\0")[0].decode("latin-1"), data[o + 80:o + 120].split(b"\0")[0].decode("latin-1"))
            for o in range(0, len(data) - LABEL_RECORD + 1, LABEL_RECORD) if data[o] != 0]


def run_desclink(exe, args, cwd, env):
    done = subprocess.run([exe] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=left(20))
    return done.returncode, done.stdout


def listed(text, name, label):
    """How many lines of a listing show `name` with `label`."""
    return len(re.findall(rb"(?m)^" + re.escape(name) + rb" +\d+ [\d-]+ +" + re.escape(label) + rb"\r$", text))


def sysop_session(host, transcript):
    """N0SYS logged in with the sysop's rights: the sysop flag set in its record,
    then FBB's SYS challenge answered from the password in passwd.sys."""
    Session(host.port, "N0SYS", transcript).bye()
    inf = os.path.join(host.var, "inf.sys")
    end = time.monotonic() + left(10)
    while time.monotonic() < end and "N0SYS" not in users(inf):
        time.sleep(0.2)
    with open(inf, "r+b") as f:
        data = f.read()
        at = next(o for o in range(0, len(data), INF_RECORD) if data[o:o + 6] == b"N0SYS\0")
        flags = struct.unpack_from("<H", data, at + INF_FLAGS)[0]
        f.seek(at + INF_FLAGS)
        f.write(struct.pack("<H", flags | SYSOP_FLAG))
    sysop = Session(host.port, "N0SYS", transcript)
    challenge = sysop.command("SYS", until=rb">\s+(?:\d+\s+){5}\[\d+\]\r\n")
    places = [int(n) for n in re.search(rb">\s+((?:\d+\s+){5})\[", challenge).group(1).split()]
    answer = sysop.command("".join(PASSWD_SYS.split("\n")[0][p - 1] for p in places))
    if b"Ok" not in answer:
        raise Failed(f"the sysop's SYS was refused: {answer!r}")
    return sysop


def desclink_case(host, program, transcript, results):
    """desclink on a folder of the fbbdos drive (by FBB's drive path, then from inside it
    without an argument) and on the YAPP folder (by its Linux path): 30 labels from
    scratch, all shown by FBBDOS's LIST, and the YAPP menu's YI shows its own; then a
    label the sysop makes with FBBDOS's LABEL, and a second run over the file xfbbd
    wrote, which keeps xfbbd's label, adds nothing and leaves the file as long as it was."""
    exe = os.path.join(host.root, "tool", "desclink")
    host.install(program, "tool/desclink")
    packet = os.path.join(host.var, "fbbdos", "packet")
    yapp = os.path.join(host.var, "fbbdos", "yapp")
    label_file = os.path.join(host.var, "yapplbl.dat")
    os.makedirs(packet, exist_ok=True)
    files = [("readme.txt", "Lees dit eerst"), ("Setup.EXE", "Installatieprogramma")]
    files += [(f"file{i:02}.txt", f"Omschrijving nummer {i}") for i in range(3, 31)]  # DOS names: 8.3
    for name, _ in files:
        host.write(f"var/fbbdos/packet/{name}", f"{name}\r\n")
    host.write("var/fbbdos/packet/DESCRIPT.ION", "".join(f"{n.lower()} {t}\r\n" for n, t in files))
    host.write("var/fbbdos/packet/sysop.txt", "Van de sysop\r\n")
    host.write("var/fbbdos/yapp/yread.txt", "Voor YAPP\r\n")
    host.write("var/fbbdos/yapp/descript.ion", "yread.txt Voor wie YAPP spreekt\r\n")
    placed = b"4DOS omschrijvingen geplaatst in " + label_file.encode() + b"\r\n"
    # Another architecture's FBB beside this machine's own: its word size is
    # stated, as the sysop of such a tree states it.
    env = dict(host.env, FBB_WORD_SIZE=str(WORD_BITS)) if FOREIGN_ARCH else host.env
    for args in (["C:\\PACKET"], [yapp]):
        code, out = run_desclink(exe, args, host.root, env)
        check(results, f"desclink {args[0]} ends with 0 and names FBB's yapplbl.dat", code == 0 and placed in out, out)
    expected = [("C:\\\\packet\\" + n, t) for n, t in files] + [("C:\\yapp\\\\yread.txt", "Voor wie YAPP spreekt")]
    check(results, "yapplbl.dat holds one record per file, in xfbbd's virtual path", labels_in(host) == expected,
          labels_in(host))
    check(results, "no YAPPLBL.SYS is made beside the program", not os.path.exists(os.path.join(host.root, "tool", "YAPPLBL.SYS")))

    host.start()
    check(results, "xfbbd keeps every label at its start", labels_in(host) == expected, labels_in(host))
    sysop = sysop_session(host, transcript)
    sysop.command("D", until=DOS_PROMPT)
    sysop.command("CD PACKET", until=DOS_PROMPT)
    sysop.command("LABEL sysop.txt", until=rb"max 40 characters :")
    sysop.command("Van de sysop", until=DOS_PROMPT)
    sysop.command("F", until=BBS_PROMPT_ANY)
    sysop.bye_and_wait()
    own = ("C:\\\\packet\\sysop.txt", "Van de sysop")
    check(results, "xfbbd's LABEL adds its own record", own in labels_in(host), labels_in(host))
    size = os.path.getsize(label_file)
    for run in ("first", "second"):
        if run == "second":
            code, out = run_desclink(exe, [], packet, env)
            check(results, "a second run from inside the folder, while xfbbd runs, ends with 0", code == 0, out)
            check(results, "the second run keeps xfbbd's label and duplicates nothing",
                  sorted(labels_in(host)) == sorted(expected + [own]), labels_in(host))
            check(results, "the second run leaves yapplbl.dat as long as it was", os.path.getsize(label_file) == size,
                  (size, os.path.getsize(label_file)))
        user = Session(host.port, "N1USR", transcript)
        user.command("D", until=DOS_PROMPT)
        user.command("CD PACKET", until=DOS_PROMPT)
        listing = user.command("LIST", until=DOS_PROMPT + rb"|" + PAGING)
        while listing.endswith(b"-->"):
            listing += user.command("C", until=DOS_PROMPT + rb"|" + PAGING)  # C: no more paging
        check(results, f"LIST in FBBDOS shows each of the 30 descriptions and the sysop's once ({run} run)",
              all(listed(listing, n.encode(), t.encode()) == 1 for n, t in files + [("sysop.txt", "Van de sysop")]),
              listing)
        user.command("F", until=BBS_PROMPT_ANY)
        yi = user.command("YI", until=BBS_PROMPT_ANY)
        check(results, f"YI in the YAPP menu shows the YAPP folder's description ({run} run)",
              listed(yi, b"yread.txt", b"Voor wie YAPP spreekt") == 1, yi)
        user.bye()


LANGUE_SYS = """\
# Languages: count, buffers, default; new calls take the first.
3 3 1
#
NEDERLAN
ENGLISH
FRANCAIS
#
"""


def saying_list(text):
    return text.ljust(60).encode("latin-1")


def run_dedezo(host, program, results, name):
    """dedezo as the sysop's cron job runs it: FBBCONF only, no drive mapped."""
    env = {k: v for k, v in host.env.items() if not k.startswith("SYSOPKIT_DRIVE_")}
    done = subprocess.run([program], cwd=host.root, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=left(10))
    check(results, name, done.returncode == 0 and done.stdout.endswith(b"\xfe Nieuwe Spreuk is aangemaakt.........\r\n"),
          done.stdout)


def dedezo_case(host, program, transcript, results):
    """dedezo on a tree with a Dutch language: a new user, whose language is the first
    listed (NEDERLAN), sees the saying in the login text, and a new saying at the next
    login, xfbbd running on; nothing but FBBCONF tells dedezo where the files are."""
    lang = os.path.join(host.root, "etc", "lang")
    for ext in ("txt", "hlp", "inf"):
        shutil.copyfile(os.path.join(lang, "english." + ext), os.path.join(lang, "nederlan." + ext))
    host.write("etc/langue.sys", LANGUE_SYS)
    host.write("etc/spreuken.txt", saying_list("Oost west, thuis best."))
    run_dedezo(host, program, results, "dedezo makes the first saying")
    made = os.path.join(lang, "nederlan.ent")
    check(results, "the first run creates lang/nederlan.ent, the name xfbbd opens, as a file of its own",
          os.path.isfile(made) and not os.path.islink(made) and not os.path.islink(lang), sorted(os.listdir(lang)))
    host.start()
    check(results, "xfbbd runs without the right to set the clock", host.cannot_set_clock())
    # The heading as the user gets it: FBB turns its closing $W into a line break.
    heading = b"\xc4\xc4\xcd Spreuk van het uur, \xcd" + b"\xc4" * 16 + b" \xc4\xc4 \xc4 \xf9  \xf9  \xfa   \xfa\r\n"

    user = Session(host.port, "N1USR", transcript)
    user.bye()
    first = user.banner
    check(results, "the Dutch user sees the heading, a line break for its $W, and the saying at login",
          heading + b"Oost west, thuis best.\r\n" in first, first)

    host.write("etc/spreuken.txt", saying_list("Wie het laatst lacht, lacht het best."))
    run_dedezo(host, program, results, "dedezo makes the next saying while xfbbd runs")
    user = Session(host.port, "N1USR", transcript)
    user.bye()
    second = user.banner
    check(results, "the next login shows the new saying, not the old one",
          heading + b"Wie het laatst lacht, lacht het best.\r\n" in second and b"Oost west" not in second, second)


# The sample m_filter the sysop copies: PARTGRAB first, then MSGGATE's verdict.
SAMPLE_M_FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "examples", "fbb", "filter", "m_filter")


def install_m_filter(host, partgrab, msggate):
    """The sample m_filter, as a sysop edits it to name the programs it runs."""
    with open(SAMPLE_M_FILTER) as f:
        text = f.read()
    text = re.sub(r"(?m)^PARTGRAB=.*$", lambda _: f"PARTGRAB={partgrab}", text)
    text = re.sub(r"(?m)^MSGGATE=.*$", lambda _: f"MSGGATE={msggate}", text)
    host.write("filter/m_filter", text, mode=0o755)

SAMPLE_EXTRACT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                              "examples", "bbs", "FBB", "SYSTEM", "EXTRACT.BAT")
MESSAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "partgrab", "data")


def message_body(name):
    """A message of the test data as the lines a user types, without its R: headers."""
    with open(os.path.join(MESSAGES, name), "rb") as f:
        lines = f.read().decode("latin-1").split("\r\n")
    while lines and lines[0].startswith("R:"):
        lines.pop(0)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def partgrab_case(host, program, transcript, results, msggate):
    """partgrab and msggate through the sample m_filter, with the sample EXTRACT.BAT
    beside them: it runs once for each message that carries a real 7PLUS part or
    error report and keeps a copy of each under a name of its own in FBB's data
    directory, not beside itself; never for a plain message; and MSGGATE's verdict
    still decides."""
    os.makedirs(os.path.join(host.root, "bin"))
    host.install(program, "bin/partgrab")
    host.install(msggate, "bin/msggate")
    install_m_filter(host, os.path.join(host.root, "bin", "partgrab"), os.path.join(host.root, "bin", "msggate"))
    host.write("filter/MSGGATE.CFG", "R N0ACC\r\nK N0KIL\r\n")
    shutil.copyfile(SAMPLE_EXTRACT, os.path.join(host.root, "filter", "EXTRACT.BAT"))
    host.start()
    check(results, "xfbbd runs without the right to set the clock", host.cannot_set_clock())
    cases = [  # recipient, title, body, status, carries 7PLUS
        ("N0ACC", "part 17 of 18", "bulletin_part_line21.mes", "N", True),
        ("N0ACC", "plain bulletin", "bulletin_no_marker.mes", "N", False),
        ("N0KIL", "error report", "personal_err_report.mes", "K", True),
        ("N0ACC", "near misses", "bulletin_near_miss.mes", "N", False),
    ]
    bodies = {}
    user = Session(host.port, "N1USR", transcript)
    for to, title, name, _, _ in cases:
        bodies[title] = message_body(name)
        user.message(to, title, bodies[title])
    user.bye()
    stored = filed(host, len(cases))
    for to, title, _, status, _ in cases:
        check(results, f"message {title} ({to}) is filed with status {status}", stored.get(title) == status, stored)

    check(results, "EXTRACT.BAT keeps nothing beside itself in the filter directory",
          not os.path.exists(os.path.join(host.root, "filter", "7PLUS")))
    store = os.path.join(host.var, "7PLUS")
    copies = sorted(n for n in os.listdir(store) if n != "EXTRACT.LOG") if os.path.isdir(store) else []
    kept = []
    for n in copies:
        with open(os.path.join(store, n), "rb") as f:
            kept.append(f.read())
    with_parts = [title for _, title, _, _, part in cases if part]
    check(results, "EXTRACT.BAT ran once per message with 7PLUS data, and kept a copy of each",
          len(copies) == len(with_parts), copies)
    for title in with_parts:
        sent = ("\r\n".join(bodies[title]) + "\r\n").encode("latin-1")
        check(results, f"a copy holds the message {title} byte for byte, its 7PLUS lines included",
              sent in kept, [k[:200] for k in kept])
    log_path = os.path.join(store, "EXTRACT.LOG")
    with open(log_path if os.path.exists(log_path) else os.devnull, "rb") as f:
        log = f.read().splitlines()
    check(results, "EXTRACT.LOG names each copy once", sorted(l.split()[-1].decode() for l in log) == copies, log)
    check(results, "the copies are for the owner and the group only",
          all(os.stat(os.path.join(store, n)).st_mode & 0o777 == 0o640 for n in copies),
          [oct(os.stat(os.path.join(store, n)).st_mode) for n in copies])
def filter_case(host, partgrab, transcript, results, msggate):
    """The sample m_filter and EXTRACT.BAT fail safe: a copy EXTRACT.BAT cannot make
    is logged and the message still judged; with MSGGATE.CFG missing, and then with
    the programs gone (the package removed), every message is held for the sysop,
    the user sees nothing of it, and xfbbd's log says why."""
    os.makedirs(os.path.join(host.root, "bin"))
    host.install(partgrab, "bin/partgrab")
    host.install(msggate, "bin/msggate")
    install_m_filter(host, os.path.join(host.root, "bin", "partgrab"), os.path.join(host.root, "bin", "msggate"))
    shutil.copyfile(SAMPLE_EXTRACT, os.path.join(host.root, "filter", "EXTRACT.BAT"))
    host.write("filter/MSGGATE.CFG", "R N0ACC\r\n")
    host.write("var/7PLUS", "a file where EXTRACT.BAT's folder would go\n")
    host.start()
    user = Session(host.port, "N1USR", transcript)
    user.message("N0ACC", "no copy", message_body("bulletin_part_line21.mes"))
    check(results, "a message whose copy cannot be made is judged all the same",
          filed(host, 1).get("no copy") == "N", host.messages())
    os.remove(os.path.join(host.root, "filter", "MSGGATE.CFG"))
    reply = user.message("N0ACC", "no table", ["A message while MSGGATE.CFG is missing."])
    os.remove(os.path.join(host.root, "bin", "msggate"))
    reply += user.message("N0ACC", "no msggate", ["A message after msggate is gone."])
    host.write("filter/MSGGATE.CFG", "R N0ACC\r\n")
    os.remove(os.path.join(host.root, "bin", "partgrab"))
    reply += user.message("N0ACC", "no partgrab", ["A message after partgrab is gone too."])
    user.bye()
    held = host.held()
    for title in ("no table", "no msggate", "no partgrab"):
        check(results, f"the message with {title} is held", held.get(title) == "H", held)
    check(results, "nothing is filed unjudged", list(host.messages()) == ["no copy"], host.messages())
    check(results, "the user sees xfbbd's word that the message is held, nothing from the filter",
          re.fullmatch((rb"Message accepted and held for sysop revision prior to release\.\r\n" + BBS_PROMPT) * 3,
                       reply), reply)
    stop(host.daemon)   # xfbbd writes its log out when it ends
    host.daemon = None
    log = host.log()
    for reason in ("EXTRACT.BAT: cannot make", "no MSGGATE.CFG in", "bin/msggate is missing",
                   "bin/partgrab is missing"):
        check(results, f"xfbbd's log says why ({reason})", reason in log, log[-1500:])


MAINTENANCE_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                  "examples", "fbb", "maintenance", "30_weedout")
# The user record: its size, and where the last connection, the flags and the password stand.
INF_RECORD, INF_LAST, INF_FLAGS, INF_PASSWORD = (380, 88, 104, 358) if WORD_BITS == 64 else (360, 80, 88, 338)
FIRST_CONTACT = b"This is your first contact with this BBS."


def users(path):
    """Call sign -> record of every user in this FBB's inf.sys."""
    with open(path, "rb") as f:
        data = f.read()
    return {data[at:at + 7].split(b"\0")[0].decode("latin-1"): data[at:at + INF_RECORD]
            for at in range(0, len(data) - INF_RECORD + 1, INF_RECORD) if data[at]}


def with_call(record, call, last=None):
    """The record with another call sign (and last connection)."""
    r = bytearray(record)
    r[0:7] = call.encode().ljust(7, b"\0")
    if last is not None:
        struct.pack_into("<" + LONG, r, INF_LAST, last)
    return bytes(r)


def weedout_case(host, program, transcript, results):
    """weedout through the maintenance script over the inf.sys that xfbbd wrote: a
    list of 6840 bytes (18 users of the 64-bit build, 19 of the 32-bit one), which
    fits both layouts and is read by its content; afterwards xfbbd knows the kept
    users and greets the purged one as new."""
    inf = os.path.join(host.var, "inf.sys")
    host.write("etc/sysopkit", "WEEDOUT_WEEKS=13\nWEEDOUT_OPTIONS=\n")
    # A logger of the test's own, which keeps what the script sends to the system log:
    # its arguments, then each line it reads.
    logged = os.path.join(host.root, "logged")
    os.makedirs(os.path.join(host.root, "bin"), exist_ok=True)
    host.write("bin/logger", f'#!/bin/sh\nprintf "%s\\n" "$*" >> {logged}\ncat >> {logged}\n', mode=0o755)
    env = dict(host.env, WEEDOUT=program, SYSOPKIT_DEFAULTS=os.path.join(host.root, "etc", "sysopkit"),
               PATH=os.path.join(host.root, "bin") + ":" + os.environ.get("PATH", "") + ":/usr/sbin")
    env.pop("WEEDOUT_LAYOUT", None)
    env.pop("FBB_WORD_SIZE", None)
    # `data` written twice: xfbbd, fbbgetconf and weedout take the last one.
    conf = os.path.join(host.root, "etc", "fbb.conf")
    with open(conf) as f:
        text = f.read()
    host.write("etc/fbb.conf", f"data = {host.root}/elsewhere\n" + text)

    def maintenance(**extra):
        return subprocess.run([MAINTENANCE_SCRIPT], env=dict(env, **extra), cwd=host.root, capture_output=True,
                              timeout=left(30))

    host.start()
    for call, name in (("N1KEEP", "Jan"), ("N1GONE", "Piet")):
        user = Session(host.port, call, transcript)
        user.command(f"N {name}")
        user.bye()
    end = time.monotonic() + left(10)
    while time.monotonic() < end and not {"N1KEEP", "N1GONE"} <= users(inf).keys():
        time.sleep(0.2)
    if FOREIGN_ARCH:
        # A running xfbbd is known by its executable, and a foreign one runs as
        # qemu-user or its loader: a machine of its own architecture runs it itself.
        print("SKIP the refusals while xfbbd runs: this xfbbd runs under " + xfbbd_command()[0])
    else:
        running = maintenance()
        check(results, "the script leaves the list alone while xfbbd runs on it",
              running.returncode == 20 and not os.path.exists(os.path.join(host.var, "inf.old")), running)
        # From anywhere, found through FBB's configuration: weedout's own check.
        direct = subprocess.run([program, "13"], env=env, cwd=host.root, capture_output=True, timeout=left(30))
        check(results, "weedout itself refuses the list of a running xfbbd, naming it",
              direct.returncode == 11 and b"ERROR 11: FBB is running on this user list (xfbbd, PID " in direct.stdout
              and not os.path.exists(os.path.join(host.var, "inf.old")), direct.stdout[-400:])
        stop(host.daemon)
        # Started elsewhere, its data directory named through a link and a
        # trailing "/": the script's look at xfbbd's directory misses it, and
        # weedout's own check refuses.
        link = os.path.join(host.root, "data-link")
        os.symlink(host.var, link)
        with open(conf) as f:
            plain = f.read()
        host.write("etc/fbb.conf", plain + f"data = {link}/\n")
        host.start(cwd=host.root)
        host.write("etc/fbb.conf", plain)
        before = open(inf, "rb").read()
        elsewhere = maintenance()
        check(results, "xfbbd started elsewhere, its data directory through a link: the script's weedout refuses",
              elsewhere.returncode == 11 and b"ERROR 11: FBB is running on this user list (xfbbd, PID "
              + str(host.daemon.pid).encode() + b")" in elsewhere.stdout and open(inf, "rb").read() == before
              and not os.path.exists(os.path.join(host.var, "inf.old")), elsewhere.stdout[-400:] + elsewhere.stderr)
    stop(host.daemon)
    host.daemon = None

    written = users(inf)
    check(results, f"xfbbd wrote both users in {INF_RECORD}-byte records", {"N1KEEP", "N1GONE"} <= written.keys(),
          written.keys())
    now = int(time.time())
    keep = bytearray(written["N1KEEP"])
    flags, password = slice(INF_FLAGS, INF_FLAGS + 2), slice(INF_PASSWORD, INF_PASSWORD + 13)
    keep[password] = b"geheim".ljust(13, b"\0")       # a password, which must come through
    keep = bytes(keep)
    gone = with_call(written["N1GONE"], "N1GONE", now - 20 * 7 * 86400)
    count = 6840 // INF_RECORD
    clones = [with_call(keep, f"N2X{chr(64 + i)}", now - 86400 * i) for i in range(1, count - 2)]
    # A sysop (FBB's S flag) not seen for 20 weeks: --keep-flagged keeps him.
    sysop = bytearray(with_call(keep, "N2XP", now - 20 * 7 * 86400))
    sysop[flags] = struct.pack("<H", struct.unpack("<H", bytes(sysop[flags]))[0] | SYSOP_FLAG)
    clones.append(bytes(sysop))
    listed = [gone, keep] + clones[::-1]
    assert len(b"".join(listed)) == 6840

    # One record that neither layout allows (a connection in 1970): refused, nothing changed.
    spoiled = b"".join(listed[:-1] + [with_call(listed[-1], "N2XA", 5)])
    host.write("var/inf.sys", spoiled)
    refused = maintenance()
    check(results, "a list whose records tell neither layout is refused with ERROR 10, nothing changed",
          refused.returncode == 10 and b"ERROR 10: Can't tell the record layout of " in refused.stdout
          and open(inf, "rb").read() == spoiled
          and not any(os.path.exists(os.path.join(host.var, f)) for f in ("inf.old", "inf.$$$")),
          refused.stdout[-600:])

    original = b"".join(listed)
    host.write("var/inf.sys", original)
    run = maintenance()
    check(results, "the maintenance script runs weedout over FBB's data directory",
          run.returncode == 0 and f"       {count - 1} active user records found.\r\n".encode() in run.stdout
          and b"        1 outdated user records purged.\r\n" in run.stdout, run.stdout[-900:] + run.stderr)
    kept = users(inf)
    check(results, "the new inf.sys holds the kept users sorted, whole, and not the purged one",
          list(kept) == sorted(kept) and "N1GONE" not in kept and kept.get("N1KEEP") == keep
          and open(os.path.join(host.var, "inf.old"), "rb").read() == original, list(kept))
    check(results, "the maintenance script keeps an aged sysop-flagged user", kept.get("N2XP") == clones[-1],
          list(kept))
    log_text = open(logged).read() if os.path.exists(logged) else ""
    check(results, "the purged user goes to the system log, and nobody else",
          log_text.startswith("-t weedout\npurged N1GONE, last connected ") and log_text.count("\n") == 2
          and b"purged" not in run.stderr, log_text + run.stderr.decode("latin-1"))

    host.start()
    known = Session(host.port, "N1KEEP", transcript)
    known.bye()
    clone = Session(host.port, "N2XG", transcript)
    clone.bye()
    purged = Session(host.port, "N1GONE", transcript)
    purged.bye()
    check(results, "a kept user is greeted as a known user, by name",
          b"Hello Jan" in known.banner and FIRST_CONTACT not in known.banner, known.banner)
    check(results, "a kept user read from the middle of the list is known too",
          b"Hello Jan" in clone.banner and FIRST_CONTACT not in clone.banner, clone.banner)
    check(results, "the purged user is a first contact", FIRST_CONTACT in purged.banner, purged.banner)
    stop(host.daemon)
    host.daemon = None
    after = users(inf).get("N1KEEP", b"")
    check(results, "xfbbd kept the user's flags and password",
          after[flags] == keep[flags] and after[password] == keep[password], after[flags] + after[password])


def stopped_by_signal(signum, _frame):
    raise Failed(f"stopped by signal {signum}")   # so that xfbbd is stopped on the way out


def running_case(host, probe, transcript, results):
    """host::fbb_using over the real xfbbd: it is seen using its data directory when
    started there and when started elsewhere (through its FBBCONF), under any
    spelling of the directory, and another user cannot read what it uses."""
    def using(directory, prefix=()):
        out = subprocess.run(list(prefix) + [probe, "fbb-using", directory], capture_output=True,
                             timeout=left(10)).stdout.decode("latin-1")
        found = {}
        for line in out.splitlines():
            words = line.split()
            if words:
                found[words[0]] = {int(w) for w in words[1:]}
        return found

    link = os.path.join(host.root, "data-link")
    os.symlink(host.var, link)
    for where, name in ((host.var, "in its data directory"), (host.root, "elsewhere")):
        host.start(cwd=where)
        pid = host.daemon.pid
        for spelling in (host.var, host.var + "/", link + "/"):
            found = using(spelling)
            check(results, f"started {name}: xfbbd {pid} uses {spelling}", pid in found.get("users", set()), found)
        found = using(os.path.join(host.var, "mail"))
        check(results, f"started {name}: a directory of its data directory's is not it",
              pid not in found.get("users", set()) and pid not in found.get("unknown", set()), found)
        if os.geteuid() == 0:
            os.chmod(host.root, 0o755)
            found = using(host.var, ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"])
            check(results, f"started {name}: to another user xfbbd {pid} is unknown",
                  pid in found.get("unknown", set()) and pid not in found.get("users", set()), found)
        stop(host.daemon)
        host.daemon = None
    found = using(host.var)
    check(results, "once stopped, no xfbbd uses it", not found.get("users"), found)


def main():
    args = sys.argv[1:]
    skip_unbuilt = "--skip-unbuilt" in args
    args = [a for a in args if a != "--skip-unbuilt"]
    wanted = {"msggate": 2, "talix": 2, "daystamp": 2, "dedezo": 2, "partgrab": 3, "filter": 3, "desclink": 2,
              "weedout": 2, "running": 2}
    if not args or wanted.get(args[0]) != len(args):
        print(__doc__)
        return 2
    case, program, extra = args[0], args[1], [os.path.abspath(a) for a in args[2:]]
    if not os.access(XFBBD, os.X_OK):
        print(f"skipped: {XFBBD} is not installed (apt-get install fbb)")
        return SKIP
    for built in [program] + extra:
        if not os.access(built, os.X_OK):
            print(f"{'skipped' if skip_unbuilt else 'failed'}: {built} is not built")
            return SKIP if skip_unbuilt else 1
    if case == "running" and FOREIGN_ARCH:
        # A running xfbbd is known by its executable, and a foreign one runs as
        # qemu-user or its loader: a machine of its own architecture runs it itself.
        print("skipped: this xfbbd runs under " + xfbbd_command()[0])
        return SKIP
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stopped_by_signal)

    results, transcript, host = [], [], None
    try:
        host = Host()
        host.create_files()
        cases = {"msggate": msggate_case, "talix": talix_case, "daystamp": daystamp_case,
                 "dedezo": dedezo_case, "partgrab": partgrab_case, "filter": filter_case,
                 "desclink": desclink_case, "weedout": weedout_case, "running": running_case}
        cases[case](host, os.path.abspath(program), transcript, results, *extra)
    except Failed as e:
        check(results, "dialogue with xfbbd", False, str(e))
    finally:
        ok = results and all(results)
        if not ok:
            print("--- transcript ---")
            print(b"".join(transcript).decode("latin-1")[-4000:])
            if host is not None:
                print("--- xfbbd log ---")
                print(tail(host.log_path, 3000))
        if host is not None:
            host.close(keep=os.environ.get("FBBHOST_KEEP") == "1")
    print(f"{sum(results)} passed, {len(results) - sum(results)} failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
