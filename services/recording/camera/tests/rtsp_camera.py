#!/usr/bin/python3
"""A camera on loopback for the recording tests: a GStreamer RTSP server
answering where the camera driver of the make AXIS asks for its stream
(/axis-media/media.amp, any query), in front of it one port that also
serves the camera's storage (/recordings/... from --storage) as the camera
does. RTSP, RTSP tunnelled in HTTP and the storage requests share the port.

The same folder holds the camera's edge storage: list.xml is the recording
list that /axis-cgi/record/list.cgi answers (recordingid=all, or one id);
/axis-cgi/record/play.cgi plays a JPEG recording of it as multipart JPEG at
once (rate=max) from timeoffset to its stop, frames = seconds x framerate;
media.amp?recordingid=... plays an H.264 one over RTSP (tunnelled too), from
the offset to one second past its stop. A recording element may carry
peerbreaks="N": its first N JPEG plays end before a frame. --hold-at F holds every
JPEG play after that fraction of its frames (it prints "HELD" once) until
SIGUSR1 cuts it. --login USER:PASSWORD asks the storage requests for
that Basic login.

--alarm-clip NAME makes, at start, the clip NAME that the camera's alarm
application keeps in the storage folder: stored/NAME.hhh (a 22-byte entry
per picture: its 1-based position in the data, its length, its local time
as yyyymmddhhnnss) and stored/NAME.dat (the 25 JPEG pictures of the ball, five
a second up to the start), listed as "stored/NAME" in recordings.txt;
/cgi-bin/recordings/cleanrecs.cgi clears that store (the listed clips' files
and the list).

--pattern ball shows a moving ball, --pattern still a white picture that
never changes, --pattern snow noise (the encoder's whole --bitrate); --codec h264 or h265; --bitrate KBITS sets the H.264 rate. --port fixes the port (a camera started again
on the port it had). SIGUSR1 makes the camera go away (its connections cut,
its port closed), SIGUSR2 brings it back on the same port. --direct serves the RTSP server itself on the port
(no storage; for benchmarks, with --size WxH pictures). --shared makes every client read one pipeline
(one encoder, the same packets fanned out to all), for benchmarks whose clients join once and stay: without it
each client gets a pipeline of its own (see below). --frames FILE (with --direct) keeps in FILE, once a
second, "frames=N": the pictures the camera's pipelines have handed to their payloaders, which with
--shared is what each client was sent. --clip SECONDS (with --direct) encodes that many seconds of the
picture once at start (a file beside --frames, or in the temporary folder) and plays the clip to each
client from its start, so that a pipeline per client costs no encoder: the stream of a client ends with
the clip. --fanout (with --direct and an H.264 --clip) serves no GStreamer server at all: the clip is
payloaded once, and one thread loops its packets to every client playing (RTSP over TCP or tunnelled in
HTTP; each client starts at a key picture, time stamps and sequence numbers run on across the loops),
its --frames file written at each picture with the pictures put out ("frames=N") and, on a second line
"clients=N1,N2,...", the pictures written to each client that has started, in the order they started
(a client gone keeps its last count, marked with an "x": "251x"). Prints "PORT=<n>" once
listening and runs until killed.
"""
import argparse
import base64
import datetime
import os
import selectors
import signal
import socket
import struct
import sys
import tempfile
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
gi.require_version("GstRtsp", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402


def pipe(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def storage_answer(conn, head, root):
    if not logged_in(conn, head):
        return
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    path = line.split(" ")[1] if len(line.split(" ")) > 1 else "/"
    name = path[len("/recordings/"):].split("?", 1)[0]
    # The alarm application keeps its clips one folder down, in "stored/".
    plain = name[len("stored/"):] if name.startswith("stored/") else name
    full = os.path.join(root or "", name)
    if not root or ".." in plain or "/" in plain or not plain or not os.path.isfile(full):
        body, status = b"<HTML><TITLE>404 Not Found</TITLE></HTML>", "404 Not Found"
    else:
        with open(full, "rb") as f:
            body, status = f.read(), "200 OK"
    conn.sendall(f"HTTP/1.0 {status}\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
    conn.close()

EDGE = {"root": "", "hold": None, "breaks": {}, "jpegs": None, "login": None}
EDGE_LOCK = threading.Lock()


def logged_in(conn, head):
    """True when the request carries the camera's Basic login (or the camera
    asks none); otherwise the camera has answered 401 and closed."""
    if EDGE["login"] is None:
        return True
    token = base64.b64encode(EDGE["login"].encode())
    given = [h.split(b":", 1)[1].split() for h in head.split(b"\r\n") if h.lower().startswith(b"authorization:")]
    if given and len(given[0]) == 2 and given[0][0].lower() == b"basic" and given[0][1] == token:
        return True
    conn.sendall(b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n"
                 b"Content-Length: 0\r\n\r\n")
    conn.close()
    return False


def write_alarm_clip(root, name, frames):
    """The alarm application's clip `name` as the camera keeps it: the
    pictures one after the other in stored/NAME.dat, per picture a 22-byte
    entry in stored/NAME.hhh (the picture's 1-based position in the data,
    its length, its local time as yyyymmddhhnnss), five pictures a second
    up to now, and the clip's line in recordings.txt."""
    os.makedirs(os.path.join(root, "stored"), exist_ok=True)
    start = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(seconds=len(frames) // 5)
    index, at = b"", 1
    for i, jpg in enumerate(frames):
        index += (struct.pack("<ii", at, len(jpg))
                  + (start + datetime.timedelta(seconds=i // 5)).strftime("%Y%m%d%H%M%S").encode())
        at += len(jpg)
    for ext, data in ((".dat", b"".join(frames)), (".hhh", index)):
        with open(os.path.join(root, "stored", name + ext), "wb") as f:
            f.write(data)
    with open(os.path.join(root, "recordings.txt"), "ab") as f:
        f.write(b"stored/" + name.encode() + b"\n")


def clear_alarm_clips(conn, head, root):
    """cleanrecs.cgi: the alarm application forgets every clip it listed."""
    if not logged_in(conn, head):
        return
    listed = os.path.join(root, "recordings.txt")
    if os.path.isfile(listed):
        with open(listed, "rb") as f:
            names = [n.decode("latin-1") for n in f.read().split(b"\n") if n.strip()]
        for n in names:
            for ext in (".hhh", ".dat"):
                try:
                    os.remove(os.path.join(root, n + ext))
                except OSError:
                    pass
        open(listed, "wb").close()
    http_answer(conn, "200 OK", b"OK\n", "text/plain")


def edge_list(root):
    try:
        return ET.parse(os.path.join(root, "list.xml")).getroot()
    except (OSError, ET.ParseError):
        return None


def edge_recording(root, rid):
    doc = edge_list(root)
    if doc is None:
        return None
    for rec in doc.iter("recording"):
        if rec.get("recordingid") == rid:
            return rec
    return None


def local_time(text):
    return datetime.datetime.strptime(text[:19], "%Y-%m-%dT%H:%M:%S")


def edge_frames(rec, offset, extra=0):
    """How many frames a play from `offset` seconds sends, and the rate."""
    video = rec.find("video")
    rate = int((video.get("framerate") if video is not None else "25:1").split(":")[0] or 0)
    span = (local_time(rec.get("stoptimelocal")) - local_time(rec.get("starttimelocal"))).total_seconds()
    return max(0, int((span - offset + extra) * rate)), max(rate, 1)


def take_break(rid):
    """True when this play of `rid` is to end before a frame."""
    with EDGE_LOCK:
        left = EDGE["breaks"].get(rid)
        if left is None:
            rec = edge_recording(EDGE["root"], rid)
            left = int(rec.get("peerbreaks", "0")) if rec is not None else 0
        EDGE["breaks"][rid] = left - 1
        return left > 0


def jpeg_frames():
    with EDGE_LOCK:
        if EDGE["jpegs"] is None:
            pipeline = Gst.parse_launch(
                "videotestsrc num-buffers=25 pattern=ball ! video/x-raw,width=320,height=240 ! jpegenc ! "
                "appsink name=out sync=false")
            sink = pipeline.get_by_name("out")
            pipeline.set_state(Gst.State.PLAYING)
            frames = []
            while True:
                sample = sink.emit("pull-sample")
                if sample is None:
                    break
                buf = sample.get_buffer()
                frames.append(buf.extract_dup(0, buf.get_size()))
            pipeline.set_state(Gst.State.NULL)
            EDGE["jpegs"] = frames
        return EDGE["jpegs"]


def http_answer(conn, status, body, kind="text/xml"):
    conn.sendall(f"HTTP/1.0 {status}\r\nContent-Type: {kind}\r\nContent-Length: {len(body)}\r\n\r\n".encode()
                 + body)
    conn.close()


def edge_answer(conn, head):
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    target = line.split(" ")[1] if len(line.split(" ")) > 1 else "/"
    path, _, query = target.partition("?")
    args = urllib.parse.parse_qs(query)
    rid = args.get("recordingid", [""])[0]
    root = EDGE["root"]
    if not logged_in(conn, head):
        return
    if path == "/axis-cgi/record/list.cgi":
        doc = edge_list(root)
        if doc is None:
            return http_answer(conn, "404 Not Found", b"<HTML><TITLE>404 Not Found</TITLE></HTML>", "text/html")
        if rid != "all":
            for parent in doc.iter():
                for rec in list(parent):
                    if rec.tag == "recording" and rec.get("recordingid") != rid:
                        parent.remove(rec)
        return http_answer(conn, "200 OK", ET.tostring(doc, encoding="utf-8", xml_declaration=True))
    rec = edge_recording(root, rid)
    if rec is None:
        return http_answer(conn, "404 Not Found", b"<HTML><TITLE>404 Not Found</TITLE></HTML>", "text/html")
    conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=myboundary\r\n\r\n")
    if take_break(rid):
        conn.close()
        return
    count, rate = edge_frames(rec, int(args.get("timeoffset", ["0"])[0] or 0))
    frames = jpeg_frames()
    hold = int(count * EDGE["hold"]) if EDGE["hold"] is not None else None
    try:
        for i in range(count):
            if i == hold:
                print("HELD", flush=True)
                # Until SIGUSR1 cuts the connection.
                while conn.recv(4096):
                    pass
                return
            jpg = frames[i % len(frames)]
            conn.sendall(b"--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: "
                         + str(len(jpg)).encode() + b"\r\n\r\n" + jpg + b"\r\n")
        conn.sendall(b"--myboundary--\r\n")
    except OSError:
        return
    conn.close()


class EdgeFactory(GstRtspServer.RTSPMediaFactory):
    """The live stream, or with recordingid a recording of the edge storage:
    from its offset to a second past its stop, sent as fast as it encodes."""

    def __init__(self, live, encoder):
        super().__init__()
        self.live = live
        self.encoder = encoder

    def do_create_element(self, url):
        args = urllib.parse.parse_qs(url.query or "")
        rid = args.get("recordingid", [None])[0]
        rec = edge_recording(EDGE["root"], rid) if rid is not None else None
        if rec is None:
            return Gst.parse_launch(self.live)
        count, rate = edge_frames(rec, int(args.get("timeoffset", ["0"])[0] or 0), extra=1)
        return Gst.parse_launch(
            f"( videotestsrc num-buffers={max(count, 1)} pattern=ball ! "
            f"video/x-raw,width=320,height=240,framerate={rate}/1 ! {self.encoder} )")


def warm_up(description):
    """Runs the encoder once before the port is announced. The first pipeline
    of a process loads the encoder's libraries; on a crowded machine that
    took longer than a client's connection time-out, so the first play of a
    test failed although the camera was fine."""
    pipeline = Gst.parse_launch(description)
    pipeline.set_state(Gst.State.PLAYING)
    pipeline.get_bus().timed_pop_filtered(60 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)


CLIPS = []


def encode_clip(source, encoder, seconds, folder):
    """Encodes `seconds` of `source` with the encoder of `encoder` (the launch
    text up to its payloader) into a Matroska file once; returns the launch
    text that plays the file into that payloader."""
    encode, pay = encoder.split(" ! rtph26", 1)
    parse = "h264parse" if "x264enc" in encode else "h265parse"
    # The clip has no name once made: the camera keeps it open and plays it
    # through its descriptor, so it goes with the process however that
    # ends (its tests end it by a signal).
    fd, named = tempfile.mkstemp(prefix="camera-clip-", suffix=".mkv", dir=folder or None)
    os.unlink(named)
    CLIPS.append(fd)
    path = f"/proc/self/fd/{fd}"
    frames = int(seconds * 25)
    # Not live: the clip is encoded as fast as the encoder goes, its time
    # stamps 25 a second all the same.
    still = source.replace("videotestsrc is-live=true", f"videotestsrc num-buffers={frames}")
    warm_up(f"{still} ! {encode} ! {parse} ! matroskamux ! filesink location={path}")
    return f"filesrc location={path} ! matroskademux ! {parse} ! rtph26{pay}"


OPEN = set()
OPEN_LOCK = threading.Lock()


def track(sock):
    with OPEN_LOCK:
        OPEN.add(sock)


def cut_all():
    with OPEN_LOCK:
        for sock in list(OPEN):
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()
        OPEN.clear()


TUNNELS = set()
TUNNELS_READY = threading.Condition()


# A client may send each request of a tunnel in a POST of its own, closing
# the one before. The RTSP server behind takes a closed POST for a lost
# tunnel and drops a new POST that comes before it has noticed, so every
# POST of a tunnel goes on in one connection to it, in the order sent.
TUNNEL_POSTS = {}
TUNNEL_POSTS_LOCK = threading.Condition()


def post_in_tunnel(conn, head, cookie, inner):
    with TUNNEL_POSTS_LOCK:
        # The POST before must have ended: its last bytes go first.
        TUNNEL_POSTS_LOCK.wait_for(lambda: not TUNNEL_POSTS.get(cookie, (None, False))[1], timeout=5)
        up = TUNNEL_POSTS.get(cookie, (None, False))[0]
        first = up is None
        if first:
            try:
                up = socket.create_connection(("127.0.0.1", inner))
            except OSError:
                conn.close()
                return
            track(up)
        TUNNEL_POSTS[cookie] = (up, True)
    try:
        up.sendall(head if first else head.split(b"\r\n\r\n", 1)[1])
        while True:
            data = conn.recv(65536)
            if not data:
                break
            up.sendall(data)
    except OSError:
        pass
    try:
        conn.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    with TUNNEL_POSTS_LOCK:
        TUNNEL_POSTS[cookie] = (up, False)
        TUNNEL_POSTS_LOCK.notify_all()


def end_tunnel(cookie):
    with TUNNEL_POSTS_LOCK:
        up = TUNNEL_POSTS.pop(cookie, (None, False))[0]
    if up is not None:
        try:
            up.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def cookie_of(head):
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"x-sessioncookie:"):
            return line.split(b":", 1)[1].strip()
    return None


def serve(conn, inner, root):
    track(conn)
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = conn.recv(4096)
        if not chunk:
            conn.close()
            return
        head += chunk
    if head.startswith(b"GET /recordings/"):
        storage_answer(conn, head, root)
        return
    if head.startswith(b"GET /cgi-bin/recordings/cleanrecs.cgi") and root:
        clear_alarm_clips(conn, head, root)
        return
    if head.startswith(b"GET /axis-cgi/record/"):
        edge_answer(conn, head)
        return
    cookie = cookie_of(head)
    if cookie is not None and head.startswith(b"POST "):
        # The server pairs a tunnel's POST with its GET: the POST must not
        # overtake the GET on its own connection.
        with TUNNELS_READY:
            TUNNELS_READY.wait_for(lambda: cookie in TUNNELS, timeout=5)
        post_in_tunnel(conn, head, cookie, inner)
        return
    try:
        up = socket.create_connection(("127.0.0.1", inner))
    except OSError:
        conn.close()
        return
    track(up)
    up.sendall(head)
    if cookie is not None and head.startswith(b"GET "):
        # The server has the tunnel once it answers the GET.
        first = up.recv(65536)
        if first:
            conn.sendall(first)
        with TUNNELS_READY:
            TUNNELS.add(cookie)
            TUNNELS_READY.notify_all()
    threading.Thread(target=pipe, args=(up, conn), daemon=True).start()
    pipe(conn, up)
    if cookie is not None:
        # The tunnel's GET has gone: so has its POST.
        end_tunnel(cookie)


class OneMediaFactory(GstRtspServer.RTSPMediaFactory):
    """With --shared, every request shares one media whatever its query
    (the factory's own key holds the query, and clients asking with
    different queries would get encoders of their own)."""

    def do_gen_key(self, url):
        return "one"


def count_frames(factory, path):
    """Counts the pictures entering every media's payloader and writes the
    sum to `path` once a second (and at once, as 0)."""
    frames = [0]

    def counted(_pad, _info):
        frames[0] += 1
        return Gst.PadProbeReturn.OK

    def configured(_factory, media):
        pay = media.get_element().get_by_name("pay0")
        if pay is not None:
            pay.get_static_pad("sink").add_probe(Gst.PadProbeType.BUFFER, counted)

    def write():
        with open(path + ".part", "w") as f:
            f.write(f"frames={frames[0]}\n")
        os.replace(path + ".part", path)
        return True

    factory.connect("media-configure", configured)
    write()
    GLib.timeout_add(1000, write)


def nal_types(packet):
    """The NAL unit types an H.264 RTP packet carries (one, an aggregate's,
    or a fragment's when it starts the unit)."""
    at = 12 + 4 * (packet[0] & 0x0F)
    if packet[0] & 0x10:
        at += 4 + 4 * int.from_bytes(packet[at + 2:at + 4], "big")
    if at >= len(packet):
        return []
    kind = packet[at] & 0x1F
    if kind == 24:
        types, at = [], at + 1
        while at + 2 < len(packet):
            size = int.from_bytes(packet[at:at + 2], "big")
            types.append(packet[at + 2] & 0x1F)
            at += 2 + size
        return types
    if kind == 28:
        return [packet[at + 1] & 0x1F] if at + 1 < len(packet) and packet[at + 1] & 0x80 else []
    return [kind]


def clip_pictures(launch):
    """The clip payloaded once: its pictures, each (key picture, its RTP
    packets), and the payloader's caps."""
    pipeline = Gst.parse_launch(f"{launch} ! appsink name=out sync=false")
    sink = pipeline.get_by_name("out")
    pipeline.set_state(Gst.State.PLAYING)
    pictures, packets, caps = [], [], None
    while True:
        sample = sink.emit("pull-sample")
        if sample is None:
            break
        caps = caps or sample.get_caps().get_structure(0)
        buf = sample.get_buffer()
        packets.append(buf.extract_dup(0, buf.get_size()))
        if packets[-1][1] & 0x80:  # the marker: the picture's last packet
            key = any(t in (5, 7) for p in packets for t in nal_types(p))
            pictures.append((key, packets))
            packets = []
    pipeline.set_state(Gst.State.NULL)
    if not pictures or not pictures[0][0]:
        sys.exit("the clip does not start with a key picture")
    return pictures, caps


class FanOutClient:
    def __init__(self, sock):
        self.sock = sock
        self.inbox = bytearray()
        self.out = bytearray()
        self.channel = None   # interleaved channel once set up
        self.playing = False
        self.started = False  # a key picture has gone to it
        self.pictures = 0     # pictures written to it
        self.gone = False
        self.session = None
        self.tunnel = None    # the GET connection a tunnel's POST feeds
        self.cookie = None
        self.closing = False
        self.ended = False    # it sends no more (a tunnel's GET may close its side)
        self.events = selectors.EVENT_READ


class FanOut:
    """The camera with --fanout: its clip's RTP packets, made once, written
    by one thread to every client playing (RTSP with RTP interleaved on the
    TCP connection, also tunnelled in HTTP), looped with the time stamps
    and sequence numbers running on. Each client starts at a key picture.
    No GStreamer pipeline runs per client, so the camera's own cost stays
    far below that of the clients it feeds."""

    PERIOD = 0.04  # 25 pictures a second
    # CPU spent on each picture put out: a camera that costs more than the
    # clients it feeds, for the checks that a benchmark then gives no ratio.
    BUSY = float(os.environ.get("MRV_TEST_CAMERA_BUSY_MS", "0") or 0) / 1000
    BACKLOG = 32 << 20  # a client that stops reading is cut past this

    def __init__(self, pictures, caps, port, frames_file):
        self.pictures = pictures
        self.frames_file = frames_file
        self.ssrc = int.from_bytes(pictures[0][1][0][8:12], "big")
        fmtp = ";".join(f"{k}={caps.get_value(k)}" for k in ("packetization-mode", "profile-level-id",
                                                           "sprop-parameter-sets") if caps.has_field(k))
        self.sdp = ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=camera\r\nc=IN IP4 0.0.0.0\r\nt=0 0\r\n"
                    "a=range:npt=now-\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                    f"a=fmtp:96 {fmtp}\r\na=control:stream=0\r\n").encode()
        self.sel = selectors.DefaultSelector()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(1024)
        self.listener.setblocking(False)
        self.sel.register(self.listener, selectors.EVENT_READ, None)
        self.port = self.listener.getsockname()[1]
        self.clients = set()
        self.tunnels = {}
        self.sessions = 0
        self.sent = 0     # pictures put out, each to every client playing then
        self.played = []  # every client that has been sent a picture, in the order they started
        self.seq = 0
        self.stopped = False
        if frames_file:
            self.count()

    def run(self):
        start = time.monotonic()
        while not self.stopped:
            wait = start + self.sent * self.PERIOD - time.monotonic()
            # Requests are served between pictures also while the camera
            # catches up, so that a late camera still lets clients in.
            for key, mask in self.sel.select(max(wait, 0)):
                if key.data is None:
                    self.accept()
                    continue
                if mask & selectors.EVENT_READ:
                    self.receive(key.data)
                if mask & selectors.EVENT_WRITE and key.data in self.clients:
                    self.flush(key.data)
            if wait <= 0:
                self.send_picture()

    def count(self):
        with open(self.frames_file + ".part", "w") as f:
            f.write(f"frames={self.sent}\n")
            f.write("clients=" + ",".join(f"{c.pictures}{'x' if c.gone else ''}" for c in self.played) + "\n")
        os.replace(self.frames_file + ".part", self.frames_file)

    def send_picture(self):
        if self.BUSY > 0:
            until = time.thread_time() + self.BUSY
            while time.thread_time() < until:
                pass
        key, packets = self.pictures[self.sent % len(self.pictures)]
        stamp = (self.sent * 3600) & 0xFFFFFFFF  # 90 kHz
        framed = {}
        for c in list(self.clients):
            if not c.playing or (not c.started and not key):
                continue
            if not c.started:
                c.started = True
                self.played.append(c)
            c.pictures += 1
            data = framed.get(c.channel)
            if data is None:
                data = bytearray()
                for seq, p in enumerate(packets, self.seq):
                    data += b"$" + bytes([c.channel]) + len(p).to_bytes(2, "big")
                    at = len(data)
                    data += p
                    struct.pack_into(">HI", data, at + 2, seq & 0xFFFF, stamp)
                framed[c.channel] = data
            self.write(c, data)
        self.seq += len(packets)
        self.sent += 1
        if self.frames_file:
            self.count()

    def accept(self):
        try:
            sock, _ = self.listener.accept()
        except OSError:
            return
        sock.setblocking(False)
        c = FanOutClient(sock)
        self.clients.add(c)
        self.sel.register(sock, selectors.EVENT_READ, c)

    def drop(self, c):
        if c not in self.clients:
            return
        self.clients.discard(c)
        c.gone = True
        if self.frames_file and c.started:
            self.count()
        if c.cookie is not None and self.tunnels.get(c.cookie) is c:
            del self.tunnels[c.cookie]
        if c.events:
            self.sel.unregister(c.sock)
        c.sock.close()

    def watch(self, c):
        """Reads while the client sends, waits for room while bytes wait."""
        events = (0 if c.ended else selectors.EVENT_READ) | (selectors.EVENT_WRITE if c.out else 0)
        if events == c.events:
            return
        if not events:
            self.sel.unregister(c.sock)
        elif not c.events:
            self.sel.register(c.sock, events, c)
        else:
            self.sel.modify(c.sock, events, c)
        c.events = events

    def write(self, c, data):
        if c.out:
            c.out += data
        else:
            try:
                n = c.sock.send(data)
            except BlockingIOError:
                n = 0
            except OSError:
                return self.drop(c)
            if n == len(data):
                return
            c.out = bytearray(data[n:])
            self.watch(c)
        if len(c.out) > self.BACKLOG:
            print(f"camera: a client {len(c.out)} bytes behind is cut", file=sys.stderr, flush=True)
            self.drop(c)

    def flush(self, c):
        try:
            n = c.sock.send(c.out)
        except BlockingIOError:
            return
        except OSError:
            return self.drop(c)
        del c.out[:n]
        if not c.out:
            if c.closing:
                return self.drop(c)
            self.watch(c)

    def receive(self, c):
        try:
            data = c.sock.recv(65536)
        except BlockingIOError:
            return
        except OSError:
            data = b""
        if not data:
            if c.cookie is not None and self.tunnels.get(c.cookie) is c:
                # A tunnel's GET that has said all it says: it still takes
                # the answers and the stream.
                c.ended = True
                return self.watch(c)
            return self.drop(c)
        if c.tunnel is not None:
            return self.tunnelled(c, data)
        c.inbox += data
        self.requests(c)

    def tunnelled(self, c, data):
        """A tunnel's POST: base64 of the RTSP requests, whose answers go
        out on the tunnel's GET connection."""
        c.inbox += data.replace(b"\r", b"").replace(b"\n", b"")
        whole = len(c.inbox) - len(c.inbox) % 4
        if whole and c.tunnel in self.clients:
            c.tunnel.inbox += base64.b64decode(bytes(c.inbox[:whole]))
            del c.inbox[:whole]
            self.requests(c.tunnel)

    def requests(self, c):
        while c.inbox and c in self.clients:
            if c.inbox[0] == 0x24:  # "$": a receiver report, interleaved
                if len(c.inbox) < 4:
                    return
                size = 4 + int.from_bytes(c.inbox[2:4], "big")
                if len(c.inbox) < size:
                    return
                del c.inbox[:size]
                continue
            end = c.inbox.find(b"\r\n\r\n")
            if end < 0:
                if len(c.inbox) > 65536:
                    self.drop(c)
                return
            head = bytes(c.inbox[:end]).decode("latin-1").split("\r\n")
            line = head[0].split(" ")
            fields = {}
            for text in head[1:]:
                name, _, value = text.partition(":")
                fields[name.strip().lower()] = value.strip()
            cookie = fields.get("x-sessioncookie")
            if line[0] == "POST" and cookie in self.tunnels:
                # Its body, whatever length it gives, is the tunnel's.
                del c.inbox[:end + 4]
                c.tunnel, rest = self.tunnels[cookie], bytes(c.inbox)
                c.inbox = bytearray()
                return self.tunnelled(c, rest)
            size = end + 4 + int(fields.get("content-length", "0") or 0)
            if len(c.inbox) < size:
                return
            del c.inbox[:size]
            self.answer(c, line, fields)

    def answer(self, c, line, fields):
        method, uri = line[0], line[1] if len(line) > 1 else "/"
        cookie = fields.get("x-sessioncookie")
        if len(line) > 2 and line[2].startswith("HTTP/"):
            if method == "GET" and cookie is not None:
                c.cookie = cookie
                self.tunnels[cookie] = c
                return self.write(c, b"HTTP/1.0 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\n"
                                     b"Cache-Control: no-cache\r\nPragma: no-cache\r\n\r\n")
            return self.reply(c, "404 Not Found", fields, protocol="HTTP/1.0", close=True)
        if method == "OPTIONS":
            return self.reply(c, "200 OK", fields, "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER")
        if method == "DESCRIBE":
            base = uri.split("?", 1)[0].rstrip("/") + "/"
            return self.reply(c, "200 OK", fields, f"Content-Base: {base}\r\nContent-Type: application/sdp",
                              self.sdp)
        if method == "SETUP":
            transport = fields.get("transport", "")
            if "TCP" not in transport.upper():
                return self.reply(c, "461 Unsupported Transport", fields)
            low = 0
            for item in transport.split(";"):
                if item.strip().startswith("interleaved="):
                    low = int(item.split("=", 1)[1].split("-", 1)[0])
            if c.session is None:
                self.sessions += 1
                c.session = f"{self.sessions:08x}"
            c.channel = low
            return self.reply(c, "200 OK", fields,
                              f"Transport: RTP/AVP/TCP;unicast;interleaved={low}-{low + 1};ssrc={self.ssrc:08X};"
                              f"mode=\"PLAY\"\r\nSession: {c.session};timeout=60")
        if method in ("PLAY", "GET_PARAMETER", "SET_PARAMETER", "TEARDOWN"):
            if c.session is None or fields.get("session", "").split(";", 1)[0] != c.session:
                return self.reply(c, "454 Session Not Found", fields)
            extra = f"Session: {c.session};timeout=60"
            if method == "PLAY":
                c.playing = True
                extra += "\r\nRange: npt=now-"
            return self.reply(c, "200 OK", fields, extra, close=method == "TEARDOWN")
        return self.reply(c, "501 Not Implemented", fields)

    def reply(self, c, status, fields, extra="", body=b"", protocol="RTSP/1.0", close=False):
        head = f"{protocol} {status}\r\n"
        if "cseq" in fields:
            head += f"CSeq: {fields['cseq']}\r\n"
        if extra:
            head += extra + "\r\n"
        if body:
            head += f"Content-Length: {len(body)}\r\n"
        self.write(c, head.encode() + b"\r\n" + body)
        if close and c in self.clients:
            c.closing = True
            c.playing = False
            if not c.out:
                self.drop(c)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--pattern", choices=["ball", "still", "snow"], default="ball")
    ap.add_argument("--codec", choices=["h264", "h265"], default="h264")
    ap.add_argument("--storage", default="")
    ap.add_argument("--direct", action="store_true")
    ap.add_argument("--shared", action="store_true")
    ap.add_argument("--frames", default="")
    ap.add_argument("--clip", type=float, default=0)
    ap.add_argument("--fanout", action="store_true")
    ap.add_argument("--size", default="320x240")
    ap.add_argument("--bitrate", type=int, default=0, help="kbit/s of the H.264 encoder (0: its default)")
    ap.add_argument("--hold-at", type=float, default=None)
    ap.add_argument("--login", default=None)
    ap.add_argument("--alarm-clip", default="")
    args = ap.parse_args()
    if args.alarm_clip and not args.storage:
        ap.error("--alarm-clip keeps its clip in --storage")
    EDGE["login"] = args.login
    EDGE["root"] = args.storage
    EDGE["hold"] = args.hold_at

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port) if args.direct else "0")
    # A white picture never changes: a still picture, yet a live stream.
    pattern = {"ball": "pattern=ball", "still": "pattern=white", "snow": "pattern=snow"}[args.pattern]
    width, height = args.size.split("x")
    source = f"videotestsrc is-live=true {pattern} ! video/x-raw,width={width},height={height},framerate=25/1"
    rate = f" bitrate={args.bitrate}" if args.bitrate > 0 else ""
    encoder = (f"x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25{rate} ! rtph264pay name=pay0 pt=96 "
               "config-interval=1") if args.codec == "h264" else (
        "x265enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! rtph265pay name=pay0 pt=96 "
        "config-interval=1")
    live = f"( {source} ! {encoder} )"
    if args.clip > 0 and args.direct:
        clip = encode_clip(source, encoder, args.clip, os.path.dirname(args.frames))
        live = f"( {clip} )"
    if args.fanout:
        if not (args.direct and args.clip > 0 and args.codec == "h264"):
            ap.error("--fanout plays an H.264 --clip, with --direct")
        camera = FanOut(*clip_pictures(clip), args.port, args.frames)
        try:
            # A camera is a device of its own: sharing a loaded machine, the
            # one thread that feeds every client would fall seconds behind
            # while they set up, and then send its pictures in a burst.
            os.setpriority(os.PRIO_PROCESS, 0, -10)
        except OSError:
            pass
        signal.signal(signal.SIGTERM, lambda *_: setattr(camera, "stopped", True))
        print(f"PORT={camera.port}", flush=True)
        camera.run()
        return 0
    warm_up(f"videotestsrc num-buffers=2 ! video/x-raw,width={width},height={height},framerate=25/1 ! "
            f"{encoder.replace('name=pay0 ', '')} ! fakesink")
    if args.alarm_clip:
        write_alarm_clip(args.storage, args.alarm_clip, jpeg_frames())
    if args.storage and os.path.isfile(os.path.join(args.storage, "list.xml")):
        factory = EdgeFactory(live, encoder)
    else:
        # Without an edge storage the pipelines are made by the server itself,
        # with no Python call in their making.
        factory = OneMediaFactory() if args.shared else GstRtspServer.RTSPMediaFactory()
        factory.set_launch(live)
    # By default one pipeline per client: the server's shared media aborts
    # the whole process (an assertion in its rate query) when several
    # clients set up and leave one media at the same time on a busy machine.
    factory.set_shared(args.shared)
    factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP | GstRtsp.RTSPLowerTrans.TCP)
    server.get_mount_points().add_factory("/axis-media/media.amp", factory)
    if server.attach(None) == 0:
        print("the camera cannot listen", file=sys.stderr)
        return 1
    inner = server.get_bound_port()
    if args.direct:
        if args.frames:
            count_frames(factory, args.frames)
        print(f"PORT={inner}", flush=True)
        loop = GLib.MainLoop()
        if args.clip > 0:
            # Ended by a signal, it still removes its clip.
            GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
        loop.run()
        return 0

    port = [args.port]
    front = [None]

    def listen():
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(("127.0.0.1", port[0]))
        sock.listen(64)
        port[0] = sock.getsockname()[1]
        front[0] = sock

        def accept():
            while True:
                try:
                    conn, _ = sock.accept()
                except OSError:
                    return
                threading.Thread(target=serve, args=(conn, inner, args.storage), daemon=True).start()

        threading.Thread(target=accept, daemon=True).start()

    def away():
        if front[0] is not None:
            front[0].shutdown(socket.SHUT_RDWR)
            front[0].close()
            front[0] = None
        cut_all()
        return True

    def back():
        if front[0] is None:
            listen()
        return True

    listen()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, away)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2, back)
    print(f"PORT={port[0]}", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
