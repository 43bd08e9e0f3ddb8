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
SIGUSR1 cuts it. --login USER:PASSWORD asks the edge storage requests for
that Basic login.

--pattern ball shows a moving ball, --pattern still a white picture that
never changes; --codec h264 or h265. --port fixes the port (a camera started again
on the port it had). SIGUSR1 makes the camera go away (its connections cut,
its port closed), SIGUSR2 brings it back on the same port. --direct serves the RTSP server itself on the port
(no storage; for benchmarks, with --size WxH pictures). --shared makes every client read one pipeline
(one encoder, the same packets fanned out to all), for benchmarks whose clients join once and stay: without it
each client gets a pipeline of its own (see below). --frames FILE (with --direct) keeps in FILE, once a
second, "frames=N": the pictures the camera's pipelines have handed to their payloaders, which with
--shared is what each client was sent. --clip SECONDS (with --direct) encodes that many seconds of the
picture once at start (a file beside --frames, or in the temporary folder) and plays the clip to each
client from its start, so that a pipeline per client costs no encoder: the stream of a client ends with
the clip. Prints "PORT=<n>" once listening and runs until killed.
"""
import argparse
import atexit
import base64
import datetime
import os
import signal
import socket
import sys
import tempfile
import threading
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
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    path = line.split(" ")[1] if len(line.split(" ")) > 1 else "/"
    name = path[len("/recordings/"):].split("?", 1)[0]
    full = os.path.join(root or "", name)
    if not root or ".." in name or "/" in name or not os.path.isfile(full):
        body, status = b"<HTML><TITLE>404 Not Found</TITLE></HTML>", "404 Not Found"
    else:
        with open(full, "rb") as f:
            body, status = f.read(), "200 OK"
    conn.sendall(f"HTTP/1.0 {status}\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
    conn.close()

EDGE = {"root": "", "hold": None, "breaks": {}, "jpegs": None, "login": None}
EDGE_LOCK = threading.Lock()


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
    if EDGE["login"] is not None:
        token = base64.b64encode(EDGE["login"].encode())
        given = [h.split(b":", 1)[1].split() for h in head.split(b"\r\n") if h.lower().startswith(b"authorization:")]
        if not given or len(given[0]) != 2 or given[0][0].lower() != b"basic" or given[0][1] != token:
            conn.sendall(b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"camera\"\r\n"
                         b"Content-Length: 0\r\n\r\n")
            conn.close()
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


def encode_clip(source, encoder, seconds, folder):
    """Encodes `seconds` of `source` with the encoder of `encoder` (the launch
    text up to its payloader) into a Matroska file once; returns the launch
    text that plays the file into that payloader."""
    encode, pay = encoder.split(" ! rtph26", 1)
    parse = "h264parse" if "x264enc" in encode else "h265parse"
    fd, path = tempfile.mkstemp(prefix="camera-clip-", suffix=".mkv", dir=folder or None)
    os.close(fd)
    atexit.register(lambda: os.path.exists(path) and os.unlink(path))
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--pattern", choices=["ball", "still"], default="ball")
    ap.add_argument("--codec", choices=["h264", "h265"], default="h264")
    ap.add_argument("--storage", default="")
    ap.add_argument("--direct", action="store_true")
    ap.add_argument("--shared", action="store_true")
    ap.add_argument("--frames", default="")
    ap.add_argument("--clip", type=float, default=0)
    ap.add_argument("--size", default="320x240")
    ap.add_argument("--hold-at", type=float, default=None)
    ap.add_argument("--login", default=None)
    args = ap.parse_args()
    EDGE["login"] = args.login
    EDGE["root"] = args.storage
    EDGE["hold"] = args.hold_at

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port) if args.direct else "0")
    # A white picture never changes: a still picture, yet a live stream.
    pattern = "pattern=ball" if args.pattern == "ball" else "pattern=white"
    width, height = args.size.split("x")
    source = f"videotestsrc is-live=true {pattern} ! video/x-raw,width={width},height={height},framerate=25/1"
    encoder = ("x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! rtph264pay name=pay0 pt=96 "
               "config-interval=1") if args.codec == "h264" else (
        "x265enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! rtph265pay name=pay0 pt=96 "
        "config-interval=1")
    live = f"( {source} ! {encoder} )"
    if args.clip > 0 and args.direct:
        live = f"( {encode_clip(source, encoder, args.clip, os.path.dirname(args.frames))} )"
    warm_up(f"videotestsrc num-buffers=2 ! video/x-raw,width={width},height={height},framerate=25/1 ! "
            f"{encoder.replace('name=pay0 ', '')} ! fakesink")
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
