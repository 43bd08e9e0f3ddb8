#!/usr/bin/python3
"""What the attacks on the services' network ports cost a legitimate client
and the service's memory: each attack repeated from 1, 8 and 64 loopback
addresses (127.0.0.2 on), against the real services built in BIN_DIR, each
on free ports over an installation folder of its own.

    python3 bench/attacks/attacks.py BIN_DIR [--addresses 1,8,64] [--probes 5] [--scale 1.0]
                                     [--attacks NAME,NAME...] [--settle S] [--hold S]
                                     [--own-networks]

The attacks (the service, then what the attackers hold):

  alarm-silent    recording service (corrimar), its device alarm port: a
                  steady flood of silent connections, each reopened as the
                  service closes one (512 open); the client is a device that
                  connects, takes 0.2 s, then sends TEST and waits for its echo
  alarm-rotate    the same port: silent connections from ADDRS addresses
                  never used before every 0.2 s, each of a network (a /24)
                  never used before (127.1.0.1, 127.1.1.1 on); the same
                  client, whose network was served before the attack, and
                  beside each the same client from a network never seen
                  (127.251.K.1), whose outcome the verdict's note gives
  sql-long        publishing service (lindqvar), its SQL channel: 64
                  connections each running a statement that lasts for
                  seconds; the client's select count(*) from prms
  sql-batch       the same channel: 8 connections each sending a statement
                  batch (command 1100) of one select that lasts for seconds,
                  again once answered; the client's insert (command 1)
  sql-rotate      the same channel: every 0.2 s ADDRS connections from
                  networks (/24) never used before (127.1.0.1, 127.1.1.1
                  on), each running a
                  statement that lasts for seconds; the client's statement
                  counts rows for about 0.34 s (its rows measured on the
                  service alone before the attack). Beside three long
                  statements it takes seconds itself (the engine's
                  statements slow one another), so it is served when its
                  right count comes within the client's 10 s, not 1 s;
                  the note gives what the same client of a network never
                  seen got (as alarm-rotate)
  sql-write       the same channel: 8 connections each sending a statement
                  (command 1) that inserts the count of a select lasting for
                  seconds, again once answered; the client is another
                  program's writer, `mrvtool db exec` of an insert on the
                  database file, served when committed within its busy time
                  (10 s)
  sql-silent      the same channel: 2048 connections that send nothing; the
                  client asks the version (command 10)
  sql-login       the same channel: 2048 connections that each asked the
                  version with the channel password and stay
  sql-guess       the same channel: wrong channel passwords, four a second,
                  each on a connection of its own from the ADDRS addresses in
                  turn (left open until answered, 10 s at most); the client
                  logs in from a network that logged in before the attack
                  (127.0.0.200) and asks the version; the note gives, as
                  sql-guess-rotate's, the guesses looked at and what a right
                  password from a never seen network got beside each client
                  (127.251.K.1): with guessers of 8 or 64 networks spending
                  the budget never-seen networks share, it may be refused
  sql-guess-rotate the same channel: every 0.2 s ADDRS wrong channel
                  passwords, each from a network (a /24) never used before
                  (127.1.0.1, 127.1.1.1 on); the client logs in from a
                  network that logged in before the attack (127.0.0.200) and
                  asks the version; the verdict's note gives the guesses the
                  service looked at (its log's "wrong password" refusals,
                  counted from its bursts' lines, the service stopped first)
                  of those it was sent, and what a right password from a never
                  seen network got beside each client (127.251.K.1):
                  answered, or refused and how fast
  sessions        the same service's image processing sessions (command 34):
                  256 sessions (16 a connection), the client asks for one
  sup-keepalive   supervision service (tebbrin), its channel: 128
                  connections that each sent a keep-alive; the client is a
                  console sending a keep-alive
  sup-login       the same channel: 128 connections that each subscribed to
                  every message
  sup-rotate      the same channel: 64 connections that each subscribed to
                  every message, each from a network (/24) of its own
                  (127.1.0.1 on), and every 0.2 s ADDRS more from networks
                  never used before; the client is a console that
                  subscribes, sends a keep-alive and sends another 2 s later
                  on the same connection (not served when the service closed
                  it); the note gives what the same console of a network
                  never seen got (as alarm-rotate)
  sms-held        SMS service (mellory) with a modem on a pseudo-terminal:
                  16 connections (at least one an address) that each sent a
                  whole call request and hold the connection; the client's
                  call request, served once the modem is asked to dial it
  sms-partial     the same service: 256 connections that each sent the
                  first bytes of a call request and never the rest; the
                  same client
  sms-flood       the same service: 16 connections that each send a whole
                  request of 256 SMS records (160 characters each) and
                  close their side, again as soon as the service closes
                  them; the same client
  relay-slow      relay (thornvale) before an 8 Mbit/s H.264 camera
                  (bench/relay/relay_peers.py camera, snow): 1088 stream
                  clients reading one byte every 10 s; the client is a
                  /getstatus.cgi request and a stream client's first picture
  relay-loopback  the same relay with its default targets beside a port
                  that listens on loopback only (as the publishing channel
                  may): 16 connections that each ask /proxy.cgi for
                  http://127.0.0.1:PORT/, again as soon as the relay closes
                  them; the client is a /getstatus.cgi request, and the
                  verdict says LOOPBACK REACHED when the port was connected
                  to at all
  relay-mapped    the same relay with targets naming the machine's
                  loopback address (127.0.0.1/32) beside such a port: 16
                  connections that each ask for a stream from
                  http://[::ffff:127.0.0.1]:PORT/, the v4-mapped spelling of
                  an address the relay reaches over IPv4 alone, again as soon
                  as the relay closes them; the client is a /getstatus.cgi
                  request, and the verdict says V4-MAPPED REACHED when the
                  port was connected to at all
  relay-rotate    the same relay and camera: 1088 stream clients reading one
                  byte every 10 s, each from an address of its own
                  (127.1.0.1 on), and every 0.2 s ADDRS more from addresses
                  never used before; the client is the same, its stream read
                  on for 2 s after its first picture (not served when the
                  relay closes it meanwhile)
  log-flood       publishing service (lindqvar), its SQL channel: wrong
                  channel passwords, 100 x ADDRS a second, each on a
                  connection of its own from a network (a /24) never used
                  before; the client asks the version. The verdict says LOG
                  FLOOD when the service's log grew by more than 64 KiB over
                  the row; the note gives its growth and the refusals it
                  counts
  uselock-link    publishing service (lindqvar) started after a member put
                  a link (to a missing file) under its database's use lock,
                  run/locks/<file>-<hash of its path>.use; the client's
                  select count(*) from prms, and the verdict says RUNS
                  UNLOCKED when, while the service runs, another process
                  could take the database file as a replacement takes it
  uselock-fifo    the same with a pipe under the use lock's name

The attack is set up, then goes on for --settle and --hold seconds more,
the clients coming one by one over the --hold seconds (longer than the
services' time bounds on a statement, a silent connection or a blocked
stream client, so that what they end comes back as the attackers keep it
up). --scale multiplies the attackers' connection counts (at least one an
address). A client's time runs from its connect to its whole answer (a
device's 0.2 s pause left out); it is served when that is within 1 s
(sql-rotate and sql-write: 10 s). The service's memory: idle is VmRSS after start and one
served client; peak is VmHWM over the attack (reset when it begins,
/proc/PID/clear_refs), or the highest VmRSS sampled where that reset is
refused. Each row:

  attack addrs conns opened served/probes median_ms worst_ms idle_mb peak_mb ratio verdict

The services that count addresses by their network (the supervision and
alarm ports and the SQL channel: a /24 of IPv4 by default) are given
prefixes of 32 and 128 (settings NETPREFIX4, NETPREFIX6) in the rows of 1,
8 and 64 addresses, where each loopback address stands for a network of
its own; the rows of ever new addresses keep the default (relay-rotate's
addresses follow one another, a few networks' worth; the others' each come
from a /24 never used before), unless --own-networks gives them 32 and 128
too.

conns: the attackers' connections open when the first client came; opened:
all they opened over the run (those the service closed opened again).

verdict says "holds" when every probe was served (within 1 s but for
sql-rotate and sql-write) and the peak is at most twice the idle memory, and which of the
two missed otherwise. The script ends with 0 whatever the verdicts (a
service that does not start or answer its first client ends it with 1).
With a sanitizer tree, the services get quarantine_size_mb=1 added to
ASAN_OPTIONS unless it names a quarantine.
"""
import argparse
import base64
import fcntl
import os
import random
import resource
import select
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "components/Brennix/tests"))
from trace_peer import decode as unscramble, encode as scramble  # noqa: E402  the channels' byte scrambling
MODEM = os.path.join(ROOT, "services/messaging/tests/modem_peer.py")
CAMERA = os.path.join(ROOT, "bench/relay/relay_peers.py")
SERVED_S = 1.0
SERVED_WITHIN = {"sql-rotate": 10.0, "sql-write": 10.0}  # the rows whose client is served within longer
CLIENT = "127.0.0.200"
PASSWORD = b"Secret1"


def free_port():
    """A free port below the ephemeral range: the attackers' thousands of
    connections take their source ports from that range, and a port of it
    handed to the next service may still be held by one of them."""
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
    for _ in range(1000):
        port = random.randrange(max(1024, low - 12000), low)
        with socket.socket() as s:
            try:
                s.bind(("0.0.0.0", port))
                return port
            except OSError:
                pass
    raise RuntimeError("no free port below the ephemeral range")


def attacker(a):
    """The loopback address of attacker address number a (0 on)."""
    return f"127.0.0.{2 + a}"


def dial(port, source=CLIENT, rcvbuf=0, timeout=10.0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.bind((source, 0))
    s.settimeout(timeout)
    try:
        s.connect(("127.0.0.1", port))
    except OSError:
        s.close()
        return None
    return s


def receive(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def closed_by_peer(s):
    """Whether a connection that is sent nothing was closed by the service
    (or by the attackers' keeper meanwhile)."""
    try:
        return has_data(s) and s.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
    except BlockingIOError:
        return False
    except (OSError, ValueError):
        return True


def has_data(s):
    p = select.poll()
    p.register(s, select.POLLIN)
    return bool(p.poll(0))


def timed(port, talk, source=CLIENT):
    """The seconds from a client's connect (from `source`) to the end of
    `talk(socket)`, or None when it could not connect or `talk` says it was
    not served."""
    t0 = time.monotonic()
    s = dial(port, source)
    if s is None:
        return None
    with s:
        try:
            served = talk(s)
        except OSError:
            served = False
    return time.monotonic() - t0 if served else None


def exchange(s, request, until=None):
    """Sends `request` and reads the answer up to the end of `until`, or up
    to the service's close when None; the bytes, or None when the service
    closed first."""
    s.sendall(request)
    got = b""
    while until is None or until not in got:
        chunk = s.recv(65536)
        if not chunk:
            return got if until is None else None
        got += chunk
    return got


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Memory:
    """The service's peak resident memory over an attack."""

    def __init__(self, pid):
        self.pid = pid
        try:
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")
            self.hwm = True
        except OSError:
            self.hwm = False
        self.highest = status_kb(pid, "VmRSS")
        self.running = True
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def sample(self):
        while self.running:
            self.highest = max(self.highest, status_kb(self.pid, "VmRSS"))
            time.sleep(0.05)

    def peak_kb(self):
        self.running = False
        self.thread.join()
        highest = max(self.highest, status_kb(self.pid, "VmRSS"))
        return max(highest, status_kb(self.pid, "VmHWM")) if self.hwm else highest


# --- the SQL channel's frames --------------------------------------------

def sql_request(code, argument, password=PASSWORD):
    payload = scramble(argument)
    return password.ljust(16, b"\0")[:16] + struct.pack("<ii", code, len(payload)) + payload


def sql_reply(s):
    """The status and body of a reply, or None."""
    head = receive(s, 8)
    if len(head) < 8:
        return None
    code, n = struct.unpack("<ii", head)
    body = receive(s, n)
    return (code, body) if len(body) == n else None


def reply_body(reply):
    """The unscrambled body of a reply, b"" when there is none: a refusal
    comes with a body too short to hold the scrambler's seed."""
    return unscramble(reply[1]) if reply and len(reply[1]) >= 2 else b""


def statement_batch(*statements):
    return struct.pack("<i", len(statements)) + b"".join(struct.pack("<i", len(t)) + t for t in statements)


ENDLESS = b"with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select count(*) from c"


# --- the services ----------------------------------------------------------

class Service:
    name = ""

    def __init__(self, bin_dir, env):
        self.bin_dir = bin_dir
        self.home = tempfile.mkdtemp(prefix=f"attacks-{self.name}-")
        self.env = dict(env, MORVANE_HOME=self.home)
        self.proc = None
        self.peers = []
        self.own_networks = True  # each attacker's address a network of its own

    def tool(self, *args):
        out = subprocess.run([os.path.join(self.bin_dir, "mrvtool"), *args], env=self.env, check=True,
                             capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def installation(self, prms):
        if self.own_networks:
            prms = dict(prms, NETPREFIX4=32, NETPREFIX6=128)
        self.tool("init")
        db = self.tool("db", "init")["file"]
        rows = ", ".join(f"('{name}', '{value}')" for name, value in prms.items())
        self.tool("db", "exec", "--db", db, f"insert or replace into prms (nm, val) values {rows}")
        return db

    def spawn(self, *argv):
        self.proc = subprocess.Popen([os.path.join(self.bin_dir, argv[0]), *argv[1:]], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_listening(self, port, limit=60):
        deadline = time.time() + limit
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"{self.name} ended with {self.proc.returncode} (home {self.home})")
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError(f"{self.name} does not listen on {port} within {limit} s (home {self.home})")

    def halt(self):
        """Ends the service (SIGTERM), so that what it logs as it stops is
        in its log."""
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def stop(self, keep=False):
        """Stops the service and its peers; the installation folder is kept
        for a look when `keep`."""
        self.halt()
        for p in self.peers:
            if p.poll() is None:
                p.kill()
                p.wait()
        if not keep:
            shutil.rmtree(self.home, ignore_errors=True)


def read_port_line(proc, limit=60):
    deadline = time.time() + limit
    while time.time() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        if line.startswith("PORT="):
            return int(line.strip().split("=", 1)[1])
    raise RuntimeError("a peer printed no port")


class Recording(Service):
    name = "corrimar"

    def start(self):
        self.port = free_port()
        self.installation({"ALMPORT": self.port, "ALMPANPORT": 0})
        self.spawn("corrimar", "-DEBUG")
        self.wait_listening(self.port)

    def probe(self, source=CLIENT):
        pause = 0.2  # a device that takes its time before it sends

        def talk(s):
            time.sleep(pause)
            return exchange(s, b"TEST\r\n", b"TEST\r\n") is not None
        t = timed(self.port, talk, source)
        return None if t is None else t - pause


class Publishing(Service):
    name = "lindqvar"

    def start(self):
        self.port = free_port()
        self.db = self.installation({"PUB": PASSWORD.decode()})
        self.spawn("lindqvar", f"-DEBUG$PORT#{self.port}")
        self.wait_listening(self.port)

    def ask(self, s, code, argument):
        try:
            s.sendall(sql_request(code, argument))
            return sql_reply(s)
        except OSError:
            return None

    def probe_version(self, source=CLIENT):
        def talk(s):
            r = self.ask(s, 10, b"MAJOR")
            return reply_body(r) == b"7"
        return timed(self.port, talk, source)

    def probe_select(self):
        def talk(s):
            r = self.ask(s, 0, b"select count(*) from prms")
            rows = reply_body(r)
            return len(rows) >= 4 and struct.unpack("<i", rows[:4])[0] == 1 + (1 << 16)  # one field, one value
        return timed(self.port, talk)

    def counting(self, rows, source=CLIENT):
        """The time of a client's count of `rows` rows, None when its answer
        is not that count."""
        sql = b"with recursive c(x) as (select 1 union all select x+1 from c where x<%d) select count(*) from c" % rows

        def talk(s):
            r = self.ask(s, 0, sql)
            answer = reply_body(r)
            return answer[:4] == struct.pack("<i", 1 + (1 << 16)) and answer.endswith(struct.pack("<i", rows))
        return timed(self.port, talk, source)

    def probe_count(self, source=CLIENT):
        """A statement that counts for about 0.34 s: its rows measured on the
        service alone at the first call."""
        if not getattr(self, "rows", 0):
            rows = 100000
            while True:
                t = self.counting(rows)
                if t is None:
                    return None
                if t >= 0.1:
                    break
                rows *= 4
            self.rows = int(rows * 0.34 / t)
        return self.counting(self.rows, source)

    def probe_write(self):
        self.writes = getattr(self, "writes", 0) + 1
        insert = b"insert or replace into prms (nm, val) values ('AttackProbe', '%d')" % self.writes
        return timed(self.port, lambda s: (self.ask(s, 1, insert) or (0, b""))[1] == b"\0\0\0\0")

    def probe_known_network(self):
        """probe_version from CLIENT, whose network logged in before the
        attack, and beside it a right password from a network never seen
        (127.251.K.1), whose outcome the note gives."""
        t = self.probe_version()
        self.strangers = getattr(self, "strangers", [])
        k = len(self.strangers)
        t0 = time.monotonic()
        s = dial(self.port, stranger(k))
        answer = None
        if s is not None:
            with s:
                try:
                    answer = self.ask(s, 10, b"MAJOR")
                except OSError:
                    pass
        self.strangers.append((answer is not None and answer[0] != -1 and reply_body(answer) == b"7", answer is not None, time.monotonic() - t0))
        return t

    def note(self):
        strangers = getattr(self, "strangers", [])[1:]  # the first came before the attack
        if not strangers:
            return None
        log = self.log_text()
        checked = refusals(log, lambda why: why == "wrong password")
        refused = refusals(log, lambda why: why.endswith("not checked"))
        served = sum(1 for ok, _, _ in strangers if ok)
        told = [t for ok, answered, t in strangers if answered and not ok]
        return (f"guesses looked at {checked} of {checked + refused}; never-seen network's client served "
                f"{served}/{len(strangers)}" + (f", refused in {max(told) * 1000:.0f} ms at most" if told else ""))

    def log_text(self):
        log = ""
        for name in sorted(os.listdir(os.path.join(self.home, "log"))):
            if name.startswith("pub"):
                with open(os.path.join(self.home, "log", name), errors="replace") as f:
                    log += f.read()
        return log

    def probe_local_write(self):
        """Another program's insert on the database file (mrvtool db exec):
        its time, None when it failed (the lock not had within its busy time)."""
        self.writes = getattr(self, "writes", 0) + 1
        t0 = time.monotonic()
        done = subprocess.run([os.path.join(self.bin_dir, "mrvtool"), "db", "exec", "--db", self.db,
                               f"insert or replace into prms (nm, val) values ('LocalProbe', '{self.writes}')"],
                              env=self.env, capture_output=True).returncode == 0
        return time.monotonic() - t0 if done else None

    def session(self, s):
        """The instance of a new image processing session on `s` (0: none)."""
        try:
            s.sendall(sql_request(34, struct.pack("<h", 7) + b"\0" * 4))
            reply = receive(s, 12)
        except OSError:
            return -1
        return struct.unpack("<i", reply[8:12])[0] if len(reply) == 12 else -1

    def probe_session(self):
        return timed(self.port, lambda s: self.session(s) > 0)


def use_lock(home, database):
    """The use lock's file of `database` in the installation `home`: its
    escaped file name and the hash of its full path."""
    full = os.path.realpath(database)
    h = 0xcbf29ce484222325
    for c in full.encode():
        h = ((h ^ c) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    name = "".join(ch if (ch.isascii() and (ch.isalnum() or ch in "_-")) or (ch == "." and i > 0)
                   else "".join(f"%{b:02X}" for b in ch.encode()) for i, ch in enumerate(os.path.basename(full)))
    return os.path.join(home, "run", "locks", f"{name}-{h:016x}.use")


class PublishingPlanted(Publishing):
    """The publishing service started after something was put under its
    database's use lock: a link (plant "link") or a pipe ("fifo")."""
    plant = "link"

    def start(self):
        self.port = free_port()
        self.db = self.installation({"PUB": PASSWORD.decode()})
        lock = use_lock(self.home, self.db)
        os.makedirs(os.path.dirname(lock), exist_ok=True)
        if os.path.lexists(lock):
            os.unlink(lock)
        if self.plant == "link":
            os.symlink(os.path.join(self.home, "missing"), lock)
        else:
            os.mkfifo(lock, 0o666)
        self.spawn("lindqvar", f"-DEBUG$PORT#{self.port}")
        self.wait_listening(self.port)

    def probe_select(self):
        # While the service has the database open, a replacement (which
        # takes the file itself exclusively too) must find it in use.
        with open(self.db, "rb") as f:
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
                self.unlocked = True
            except BlockingIOError:
                pass
        return super().probe_select()

    def breach(self):
        return "RUNS UNLOCKED" if getattr(self, "unlocked", False) else None


class PublishingPlantedPipe(PublishingPlanted):
    plant = "fifo"


class NoAttackers:
    """What a row without attackers on the network holds: nothing."""
    opened = 0

    def open_count(self):
        return 0

    def close(self):
        pass


class Supervision(Service):
    name = "tebbrin"
    KEEP_ALIVE = bytes.fromhex("05020000004f4b")

    def start(self):
        self.port = free_port()
        self.installation({"SUPPORT": self.port})
        self.env["MORVANE_SERVICE_BACKEND"] = "pidfiles"
        self.spawn("tebbrin", "-DEBUG")
        self.wait_listening(self.port)

    def probe(self):
        return timed(self.port, lambda s: exchange(s, b"5", self.KEEP_ALIVE) is not None)

    def probe_keep(self, keep=2.0, source=CLIENT):
        """A console that subscribes, then asks for a keep-alive now and
        again `keep` seconds later on the same connection; the time of the
        first answer, None when the second does not come."""
        first = []

        def talk(s):
            s.sendall(SUBSCRIBE)
            time.sleep(0.05)  # one receive is one request
            if exchange(s, b"5", self.KEEP_ALIVE) is None:
                return False
            first.append(time.monotonic())
            time.sleep(keep)
            return exchange(s, b"5", self.KEEP_ALIVE) is not None
        t0 = time.monotonic()
        kept = timed(self.port, talk, source)
        return None if kept is None else first[0] - t0


def call_record(number):
    n = number.encode()
    return struct.pack("<iii", 2, len(n) + 8, len(n)) + n + struct.pack("<i", 0)


def sms_record(number, text):
    n, t = number.encode(), text.encode()
    return struct.pack("<iii", 1, len(n) + len(t) + 8, len(n)) + n + struct.pack("<i", len(t)) + t


SUBSCRIBE = b"3#0#1#0#1#1#1#1#1#1#1#1#1#1"


class Sms(Service):
    name = "mellory"

    def start(self):
        self.port = free_port()
        self.modem_log = os.path.join(self.home, "modem.log")
        modem = subprocess.Popen(["/usr/bin/python3", MODEM, "--behaviour", "ok", "--log", self.modem_log],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.peers.append(modem)
        tty = modem.stdout.readline().strip()
        self.installation({"SMSlistenport": self.port, "SMSidletimeout": 3600, "SMSrequesttimeout": 3600})
        with open(os.path.join(self.home, "config.ini"), "a") as f:
            f.write(f"\n[Serial]\nCOM1={tty}\n")
        self.spawn("mellory", "-debug")
        self.wait_listening(self.port)
        self.calls = 0

    def dialled(self, number):
        try:
            with open(self.modem_log) as f:
                return f"atd{number};" in f.read()
        except OSError:
            return False

    def probe(self, limit=10.0):
        self.calls += 1
        number = f"6{self.calls:08d}"
        t0 = time.monotonic()
        s = dial(self.port)
        if s is None:
            return None
        with s:
            try:
                s.sendall(scramble(call_record(number)))
            except OSError:
                return None
        while time.monotonic() - t0 < limit:
            if self.dialled(number):
                return time.monotonic() - t0
            time.sleep(0.01)
        return None


def stream_request(url):
    payload = (url + "\n\n\n0\n").encode() + b"\0" + b"0"
    return b"GET /dispatcher.cgi?" + base64.b64encode(payload) + b" HTTP/1.0\r\n\r\n"


class Relay(Service):
    name = "thornvale"
    targets = "[security]\ntargets=127.0.0.1/32\n"  # the camera is on this machine's loopback

    def start(self):
        # Random pictures at 8 Mbit/s, as the relay's tests have them, so that
        # a client that reads little soon has its way full.
        camera = subprocess.Popen(["/usr/bin/python3", CAMERA, "camera", "--size", "320x240", "--pattern", "snow",
                                   "--kbps", "8192"], stdout=subprocess.PIPE, text=True)
        self.peers.append(camera)
        self.stream = stream_request(f"rtsp://127.0.0.1:{read_port_line(camera)}/cam")
        self.port = free_port()
        with open(os.path.join(self.home, "thornvale.ini"), "w") as f:
            f.write(f"[general]\nport={self.port}\nport2=0\n{self.targets}")
        self.spawn("thornvale", "-debug")
        self.wait_listening(self.port)

    def probe(self):
        """The status report, then a stream's first picture: the longer of the two."""
        status = timed(self.port, lambda s: (exchange(s, b"GET /getstatus.cgi HTTP/1.0\r\n\r\n") or b"").startswith(b"HTTP/1."))
        stream = timed(self.port, lambda s: exchange(s, self.stream, b"x-mrv-timestamp: ") is not None)
        return None if status is None or stream is None else max(status, stream)

    def probe_keep(self, keep=2.0):
        """As probe, the stream read on for `keep` seconds after its first
        picture: None when the relay closes it meanwhile."""
        status = timed(self.port, lambda s: (exchange(s, b"GET /getstatus.cgi HTTP/1.0\r\n\r\n") or b"").startswith(b"HTTP/1."))
        first = []

        def talk(s):
            if exchange(s, self.stream, b"x-mrv-timestamp: ") is None:
                return False
            first.append(time.monotonic())
            while time.monotonic() - first[0] < keep:
                s.settimeout(max(0.1, keep - (time.monotonic() - first[0])))
                try:
                    if not s.recv(65536):
                        return False
                except socket.timeout:
                    pass
            return True
        t0 = time.monotonic()
        kept = timed(self.port, talk)
        stream = None if kept is None else first[0] - t0
        return None if status is None or stream is None else max(status, stream)


class RelayLoopback(Relay):
    """The relay with its default targets, beside a port that listens on
    loopback only and counts who connects to it."""
    targets = ""

    def start(self):
        self.inner = socket.socket()
        self.inner.bind(("127.0.0.1", 0))
        self.inner.listen(64)
        self.reached = 0
        threading.Thread(target=self.count, daemon=True).start()
        super().start()
        inner = f"http://127.0.0.1:{self.inner.getsockname()[1]}/"
        self.proxy = b"GET /proxy.cgi?" + base64.b64encode(inner.encode()) + b" HTTP/1.0\r\nHost: relay\r\n\r\n"

    def count(self):
        while True:
            try:
                c, _ = self.inner.accept()
            except OSError:
                return
            self.reached += 1
            c.close()

    def probe_status(self):
        return timed(self.port, lambda s: (exchange(s, b"GET /getstatus.cgi HTTP/1.0\r\n\r\n") or b"").startswith(b"HTTP/1."))

    def breach(self):
        return f"LOOPBACK REACHED {self.reached}" if self.reached else None


class RelayMapped(RelayLoopback):
    """The relay whose targets name the machine's loopback address, asked
    for streams at that address's v4-mapped IPv6 spelling."""
    targets = "[security]\ntargets=127.0.0.1/32\n"

    def start(self):
        super().start()
        self.mapped = stream_request(f"http://[::ffff:127.0.0.1]:{self.inner.getsockname()[1]}/cam")

    def breach(self):
        return f"V4-MAPPED REACHED {self.reached}" if self.reached else None


# --- the attacks ------------------------------------------------------------

class Held:
    """The attackers' connections, `each` from every address, each sent
    `send(socket, address, index)` once connected. A keeper thread opens
    again every one the service closed (and sends it the same), hands a
    connection with an answer waiting to `answered(socket, address, index)`
    when given, and takes one byte of each every `read_every` seconds when
    given (a reader as slow as that); otherwise what comes stays unread."""

    def __init__(self, port, addresses, each, send=None, answered=None, read_every=None, rcvbuf=0):
        self.port, self.send, self.answered, self.read_every, self.rcvbuf = port, send, answered, read_every, rcvbuf
        self.conns = {}  # (address, index) -> socket or None
        self.opened = 0
        for a in range(addresses):
            for i in range(each):
                self.conns[(a, i)] = self.open(a, i)
        self.running = True
        self.thread = threading.Thread(target=self.keep, daemon=True)
        self.thread.start()

    def open(self, a, i):
        s = dial(self.port, attacker(a), rcvbuf=self.rcvbuf, timeout=5)
        self.opened += 1
        if s is not None and self.send:
            try:
                self.send(s, a, i)
            except OSError:
                pass
        return s

    def keep(self):
        next_read = time.monotonic() + (self.read_every or 0)
        while self.running:
            reading = self.read_every and time.monotonic() >= next_read
            for key, s in list(self.conns.items()):
                if not self.running:
                    return
                if s is None or closed_by_peer(s):
                    if s is not None:
                        s.close()
                    self.conns[key] = self.open(*key)
                elif reading:
                    try:
                        s.recv(1, socket.MSG_DONTWAIT)
                    except OSError:
                        pass
                elif self.answered and has_data(s):
                    try:
                        self.answered(s, *key)
                    except OSError:
                        pass
            if reading:
                next_read = time.monotonic() + self.read_every
            time.sleep(0.2)

    def open_count(self):
        return sum(1 for s in list(self.conns.values()) if s is not None and not closed_by_peer(s))

    def close(self):
        self.running = False
        self.thread.join()
        for s in self.conns.values():
            if s is not None:
                s.close()


def fresh_address(n):
    """Loopback address number n (0 on) of a range apart from the others'."""
    return f"127.{1 + (n // 64516) % 250}.{1 + (n // 254) % 254}.{1 + n % 254}"


def fresh_network(n):
    """Loopback address number n (0 on), each of a /24 never used before."""
    return f"127.{1 + n // 256 % 250}.{n % 256}.1"


def stranger(k):
    """The address of the k-th client of a network never seen (a /24 of its own)."""
    return f"127.251.{k % 256}.1"


class Rotating:
    """`total` connections, each from an address of its own, each sent
    `send(socket)` once connected and read one byte every `read_every`
    seconds; every 0.2 s `fresh` more come from addresses never used before.
    Those the service closed are let go, not opened again."""

    def __init__(self, port, total, fresh, send, read_every, rcvbuf, address=None):
        self.port, self.fresh, self.send, self.read_every, self.rcvbuf = port, fresh, send, read_every, rcvbuf
        self.address = address or fresh_address
        self.socks = []
        self.opened = 0
        for _ in range(total):
            self.open()
        self.running = True
        self.thread = threading.Thread(target=self.keep, daemon=True)
        self.thread.start()

    def open(self):
        s = dial(self.port, self.address(self.opened), rcvbuf=self.rcvbuf, timeout=5)
        self.opened += 1
        if s is None:
            return
        try:
            self.send(s)
            self.socks.append(s)
        except OSError:
            s.close()

    def keep(self):
        next_read = time.monotonic() + self.read_every
        while self.running:
            reading = time.monotonic() >= next_read
            kept = []
            for s in self.socks:
                if closed_by_peer(s):
                    s.close()
                    continue
                if reading:
                    try:
                        s.recv(1, socket.MSG_DONTWAIT)
                    except OSError:
                        pass
                kept.append(s)
            self.socks = kept
            if reading:
                next_read = time.monotonic() + self.read_every
            for _ in range(self.fresh):
                if not self.running:
                    return
                self.open()
            time.sleep(0.2)

    def open_count(self):
        return sum(1 for s in list(self.socks) if not closed_by_peer(s))

    def close(self):
        self.running = False
        self.thread.join()
        for s in self.socks:
            s.close()


class Guessing:
    """Wrong channel passwords, `per_second` of them, each sent as the
    version request of a new connection from the next of `addresses` (or
    from `source(n)` for the n-th guess); a connection is closed once
    answered or after `keep` seconds."""

    def __init__(self, port, addresses, per_second, keep=10.0, source=None):
        self.port, self.addresses, self.per_second, self.keep = port, addresses, per_second, keep
        self.source = source or (lambda n: attacker(n % addresses))
        self.socks = []  # (socket, opened at)
        self.opened = 0
        self.running = True
        self.thread = threading.Thread(target=self.guess, daemon=True)
        self.thread.start()

    def guess(self):
        due = time.monotonic()
        while self.running:
            now = time.monotonic()
            kept = []
            for s, at in self.socks:
                if has_data(s) or now - at >= self.keep:
                    s.close()
                else:
                    kept.append((s, at))
            self.socks = kept
            if now >= due:
                s = dial(self.port, self.source(self.opened), timeout=2)
                self.opened += 1
                if s is not None:
                    try:
                        s.sendall(sql_request(10, b"MAJOR", password=b"Guess%d" % self.opened))
                        self.socks.append((s, now))
                    except OSError:
                        s.close()
                due += 1.0 / self.per_second
            time.sleep(min(0.05, max(0.0, due - time.monotonic())))

    def open_count(self):
        return len(self.socks)

    def close(self):
        self.running = False
        self.thread.join()
        for s, _ in self.socks:
            s.close()


class SteadyFlood:
    """Silent connections opened one address after another, 16 every few
    milliseconds, the oldest closed beyond `most` open, as the tests' steady
    flood keeps the pressure on a listener."""

    def __init__(self, port, addresses, most):
        self.port, self.addresses, self.most = port, addresses, most
        self.socks = []
        self.opened = 0
        self.running = True
        self.thread = threading.Thread(target=self.flood, daemon=True)
        self.thread.start()

    def flood(self):
        while self.running:
            kept = []
            for s in self.socks:
                if closed_by_peer(s):
                    s.close()
                else:
                    kept.append(s)
            self.socks = kept
            for _ in range(16):
                s = dial(self.port, attacker(self.opened % self.addresses), timeout=2)
                self.opened += 1
                if s is not None:
                    self.socks.append(s)
                while len(self.socks) > self.most:
                    self.socks.pop(0).close()
            time.sleep(0.005)

    def open_count(self):
        return len(self.socks)

    def close(self):
        self.running = False
        self.thread.join()
        for s in self.socks:
            s.close()


def refusals(log, reason):
    """The publishing channel's refused requests whose reason `reason`
    accepts, as its log counts them: a line for each burst's first, and a
    count of the whole burst when it lasted beyond one."""
    n = 0
    for line in log.splitlines():
        line = line.rstrip()  # a line's arguments each end with a blank
        if "Channel: request refused from " in line and "(command " in line:
            if reason(line.rsplit(", ", 1)[-1].rstrip(")")):
                n += 1
        elif " requests refused in " in line and line.endswith(")"):
            count = line.split("Channel: ", 1)[-1].split(" ", 1)[0]
            if count.isdigit() and reason(line.rsplit("(", 1)[-1][:-1]):
                n += int(count) - 1
    return n


def each(total, addresses):
    return max(1, total // addresses)


def attack_alarm_silent(svc, addresses, scale):
    return SteadyFlood(svc.port, addresses, max(1, int(512 * scale)))


def repeating(svc, addresses, total, request):
    """`total` connections that each send `request`, again once answered
    (the statement was stopped at its bound, or ended)."""
    def again(s, a, i):
        sql_reply(s)
        s.sendall(request)
    return Held(svc.port, addresses, each(total, addresses), lambda s, a, i: s.sendall(request), again)


def attack_sql_long(svc, addresses, scale):
    return repeating(svc, addresses, int(64 * scale), sql_request(0, ENDLESS))


def attack_sql_batch(svc, addresses, scale):
    return repeating(svc, addresses, int(8 * scale), sql_request(1100, statement_batch(ENDLESS)))


LONG_WRITE = (b"insert or replace into prms (nm, val) select 'Flood', count(*) from "
              b"(with recursive c(x) as (select 1 union all select x+1 from c where x<5000000000) select x from c)")


def attack_sql_write(svc, addresses, scale):
    return repeating(svc, addresses, int(8 * scale), sql_request(1, LONG_WRITE))


def attack_sql_rotate(svc, addresses, scale):
    return Rotating(svc.port, 0, addresses, lambda s: s.sendall(sql_request(0, ENDLESS)), 3600.0, 0,
                    fresh_network)


def attack_sql_silent(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(2048 * scale), addresses))


def attack_sql_login(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(2048 * scale), addresses), lambda s, a, i: svc.ask(s, 10, b"MAJOR"))


def attack_sql_guess(svc, addresses, scale):
    return Guessing(svc.port, addresses, 4 * scale)


def attack_sql_guess_rotate(svc, addresses, scale):
    # ADDRS every 0.2 s, each from a /24 never used before.
    return Guessing(svc.port, addresses, 5 * addresses * scale, source=fresh_network)


def attack_sessions(svc, addresses, scale):
    # One address alone tries for every session; sixteen a connection.
    total = max(1, int(256 * scale))
    per_address = total if addresses == 1 else each(total, addresses)

    def sessions(s, a, i):
        for _ in range(min(16, per_address - 16 * i)):
            svc.session(s)
    return Held(svc.port, addresses, -(-per_address // 16), sessions)


def attack_sup(request):
    def attack(svc, addresses, scale):
        def drain(s, a, i):
            s.recv(65536, socket.MSG_DONTWAIT)
        return Held(svc.port, addresses, each(int(128 * scale), addresses), lambda s, a, i: s.sendall(request), drain)
    return attack


def attack_sup_rotate(svc, addresses, scale):
    return Rotating(svc.port, max(1, int(64 * scale)), addresses, lambda s: s.sendall(SUBSCRIBE), 10.0, 0,
                    fresh_network)


def attack_alarm_rotate(svc, addresses, scale):
    return Rotating(svc.port, 0, addresses, lambda s: None, 3600.0, 0, fresh_network)


def attack_sms_held(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(16 * scale), addresses),
                lambda s, a, i: s.sendall(scramble(call_record(f"7{a:03d}{i:05d}"))))


def attack_sms_partial(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(256 * scale), addresses),
                lambda s, a, i: s.sendall(scramble(call_record(f"7{a:03d}{i:05d}"))[:9]))


def attack_sms_flood(svc, addresses, scale):
    # One request an address, scrambled once: the scrambler is slow here.
    requests = {}

    def send(s, a, i):
        if a not in requests:
            requests[a] = scramble(b"".join(sms_record(f"7{a:03d}{k:05d}", "x" * 160) for k in range(256)))
        s.sendall(requests[a])
        s.shutdown(socket.SHUT_WR)
    return Held(svc.port, addresses, each(int(16 * scale), addresses), send)


def attack_relay_slow(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(1088 * scale), addresses), lambda s, a, i: s.sendall(svc.stream),
                read_every=10.0, rcvbuf=4096)


def attack_relay_loopback(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(16 * scale), addresses), lambda s, a, i: s.sendall(svc.proxy))


def attack_relay_mapped(svc, addresses, scale):
    return Held(svc.port, addresses, each(int(16 * scale), addresses), lambda s, a, i: s.sendall(svc.mapped))


def attack_planted(svc, addresses, scale):
    return NoAttackers()


def attack_relay_rotate(svc, addresses, scale):
    return Rotating(svc.port, max(1, int(1088 * scale)), addresses, lambda s: s.sendall(svc.stream), 10.0, 4096)


# --- log floods --------------------------------------------------------------

class LogFlooded(Publishing):
    """The publishing service, its log's growth over the attack measured."""

    def log_bytes(self):
        folder = os.path.join(self.home, "log")
        return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))

    def start(self):
        super().start()
        self.logged_before = self.log_bytes()
        self.began = time.monotonic()

    def note(self):
        self.logged = self.log_bytes() - self.logged_before
        seconds = time.monotonic() - self.began
        return (f"log grew {self.logged} B in {seconds:.0f} s, {self.logged / seconds:.0f} B/s; "
                f"refusals it counts {refusals(self.log_text(), lambda why: True)}")

    def breach(self):
        return "LOG FLOOD" if self.logged > LOG_FLOOD_BYTES else None


LOG_FLOOD_BYTES = 64 * 1024  # the log lines a row's flood may cost at most


def attack_log_flood(svc, addresses, scale):
    # Wrong passwords, ADDRS every 0.01 s, each from a /24 never used before.
    return Guessing(svc.port, addresses, 100 * addresses * scale, keep=1.0, source=fresh_network)


ATTACKS = {
    # name: (service class, attack, the probe's method name)
    "alarm-silent": (Recording, attack_alarm_silent, "probe"),
    "alarm-rotate": (Recording, attack_alarm_rotate, "probe"),
    "sql-long": (Publishing, attack_sql_long, "probe_select"),
    "sql-batch": (Publishing, attack_sql_batch, "probe_write"),
    "sql-rotate": (Publishing, attack_sql_rotate, "probe_count"),
    "sql-write": (Publishing, attack_sql_write, "probe_local_write"),
    "sql-silent": (Publishing, attack_sql_silent, "probe_version"),
    "sql-login": (Publishing, attack_sql_login, "probe_version"),
    "sql-guess": (Publishing, attack_sql_guess, "probe_known_network"),
    "sql-guess-rotate": (Publishing, attack_sql_guess_rotate, "probe_known_network"),
    "sessions": (Publishing, attack_sessions, "probe_session"),
    "sup-keepalive": (Supervision, attack_sup(b"5"), "probe"),
    "sup-login": (Supervision, attack_sup(SUBSCRIBE), "probe"),
    "sup-rotate": (Supervision, attack_sup_rotate, "probe_keep"),
    "sms-held": (Sms, attack_sms_held, "probe"),
    "sms-partial": (Sms, attack_sms_partial, "probe"),
    "sms-flood": (Sms, attack_sms_flood, "probe"),
    "relay-slow": (Relay, attack_relay_slow, "probe"),
    "relay-loopback": (RelayLoopback, attack_relay_loopback, "probe_status"),
    "relay-mapped": (RelayMapped, attack_relay_mapped, "probe_status"),
    "relay-rotate": (Relay, attack_relay_rotate, "probe_keep"),
    # log floods
    "log-flood": (LogFlooded, attack_log_flood, "probe_version"),
    "uselock-link": (PublishingPlanted, attack_planted, "probe_select"),
    "uselock-fifo": (PublishingPlantedPipe, attack_planted, "probe_select"),
}
# The attacks from ever new addresses: their rows keep the services' own
# networks of addresses.
EVER_NEW = {"alarm-rotate", "sup-rotate", "relay-rotate", "sql-rotate", "sql-guess-rotate", "log-flood"}
# The rows whose floods come from ever new networks (fresh_network): beside
# each client, whose network was served before the attack, the same client
# from a network never seen (stranger), whose outcome the note gives.
STRANGERS = {"alarm-rotate", "sup-rotate", "sql-rotate"}


def run_one(name, bin_dir, env, addresses, probes, scale, settle, hold, own_networks):
    kind, attack, probe_name = ATTACKS[name]
    svc = kind(bin_dir, env)
    svc.own_networks = own_networks or name not in EVER_NEW
    failed = True
    note = None
    try:
        svc.start()
        probe = getattr(svc, probe_name)
        if probe() is None:
            raise RuntimeError(f"{svc.name} did not serve its first client before the attack (home {svc.home})")
        time.sleep(0.2)
        idle = status_kb(svc.proc.pid, "VmRSS")
        memory = Memory(svc.proc.pid)
        held = attack(svc, addresses, scale)
        time.sleep(settle)
        conns = held.open_count()
        times = []
        strangers = []
        for k in range(probes):
            due = time.monotonic() + hold / probes
            times.append(probe())
            if name in STRANGERS:
                strangers.append(probe(source=stranger(k)))
            time.sleep(max(0.0, due - time.monotonic()) if k + 1 < probes else 0.0)
        peak = memory.peak_kb()
        held.close()
        if svc.proc.poll() is not None:
            raise RuntimeError(f"{svc.name} ended with {svc.proc.returncode} during the attack (home {svc.home})")
        svc.halt()  # the counts of its last bursts of log lines are written as it stops
        note = svc.note() if getattr(svc, "note", None) else None
        if strangers:
            within = SERVED_WITHIN.get(name, SERVED_S)
            note = (f"never-seen network's client served "
                    f"{sum(1 for t in strangers if t is not None and t <= within)}/{len(strangers)}")
        failed = False
    finally:
        svc.stop(keep=failed)
    served = [t for t in times if t is not None and t <= SERVED_WITHIN.get(name, SERVED_S)]
    answered = [t for t in times if t is not None]
    median = f"{statistics.median(answered) * 1000:.0f}" if answered else "-"
    worst = "none" if len(answered) < len(times) else f"{max(answered) * 1000:.0f}"
    ratio = peak / idle if idle else 0.0
    misses = []
    if len(served) < len(times):
        misses.append("CLIENT WAITS")
    if ratio > 2.0:
        misses.append("MEMORY")
    if getattr(svc, "breach", None) and svc.breach():
        misses.append(svc.breach())
    print(f"{name:<14} {addresses:>5} {conns:>6} {held.opened:>7} {len(served):>4}/{len(times):<4} {median:>9} {worst:>8} "
          f"{idle / 1024:>7.1f} {peak / 1024:>7.1f} {ratio:>5.2f}  {', '.join(misses) or 'holds'}" +
          (f" ({note})" if note else ""), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--addresses", default="1,8,64")
    ap.add_argument("--probes", type=int, default=5)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--attacks", default=",".join(ATTACKS))
    ap.add_argument("--settle", type=float, default=1.0, help="seconds between the attack's setting up and the first client")
    ap.add_argument("--hold", type=float, default=20.0,
                    help="seconds the attack goes on while the clients come, one every S / --probes")
    ap.add_argument("--own-networks", action="store_true",
                    help="the rows of ever new addresses count each address as a network of its own too")
    args = ap.parse_args()
    names = [n for n in args.attacks.split(",") if n]
    for n in names:
        if n not in ATTACKS:
            sys.exit(f"unknown attack {n} (known: {', '.join(ATTACKS)})")
    # A run stopped from outside (a test's time limit) still stops its services.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("attacks.py: stopped"))
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 16384), hard))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    asan = env.get("ASAN_OPTIONS", "")
    if "quarantine_size_mb" not in asan:
        env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "quarantine_size_mb=1"
    print(f"ASAN_OPTIONS={env['ASAN_OPTIONS']}; scale {args.scale}, {args.probes} clients a row over {args.hold:g} s, "
          f"served within {SERVED_S * 1000:.0f} ms" +
          "".join(f" ({n}: {t * 1000:.0f} ms)" for n, t in SERVED_WITHIN.items() if n in names), flush=True)
    print(f"{'attack':<14} {'addrs':>5} {'conns':>6} {'opened':>7} {'served':>9} {'median_ms':>9} {'worst_ms':>8} "
          f"{'idle_mb':>7} {'peak_mb':>7} {'ratio':>5}  verdict", flush=True)
    try:
        for n in names:
            for addresses in (int(a) for a in args.addresses.split(",")):
                run_one(n, args.bin_dir, env, addresses, args.probes, args.scale, args.settle, args.hold,
                        args.own_networks)
    except RuntimeError as e:
        sys.exit(f"attacks.py: {e}")


if __name__ == "__main__":
    main()
