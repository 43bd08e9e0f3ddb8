#!/usr/bin/python3
"""A camera on loopback for the recording tests: a GStreamer RTSP server
answering where the camera driver of the make AXIS asks for its stream
(/axis-media/media.amp, any query), in front of it one port that also
serves the camera's storage (/recordings/... from --storage) as the camera
does. RTSP, RTSP tunnelled in HTTP and the storage requests share the port.

--pattern ball shows a moving ball, --pattern still a white picture that
never changes; --codec h264 or h265. --port fixes the port (a camera started again
on the port it had). SIGUSR1 makes the camera go away (its connections cut,
its port closed), SIGUSR2 brings it back on the same port. --direct serves the RTSP server itself on the port
(no storage; for benchmarks, with --size WxH pictures). Prints "PORT=<n>" once listening and runs until killed.
"""
import argparse
import os
import signal
import socket
import sys
import threading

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
    cookie = cookie_of(head)
    if cookie is not None and head.startswith(b"POST "):
        # The server pairs a tunnel's POST with its GET: the POST must not
        # overtake the GET on its own connection.
        with TUNNELS_READY:
            TUNNELS_READY.wait_for(lambda: cookie in TUNNELS, timeout=5)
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--pattern", choices=["ball", "still"], default="ball")
    ap.add_argument("--codec", choices=["h264", "h265"], default="h264")
    ap.add_argument("--storage", default="")
    ap.add_argument("--direct", action="store_true")
    ap.add_argument("--size", default="320x240")
    args = ap.parse_args()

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
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(f"( {source} ! {encoder} )")
    # One pipeline per client: the server's shared media aborts the whole
    # process (an assertion in its rate query) when several clients set up
    # and leave one media at the same time on a busy machine.
    factory.set_shared(False)
    factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP | GstRtsp.RTSPLowerTrans.TCP)
    server.get_mount_points().add_factory("/axis-media/media.amp", factory)
    if server.attach(None) == 0:
        print("the camera cannot listen", file=sys.stderr)
        return 1
    inner = server.get_bound_port()
    if args.direct:
        print(f"PORT={inner}", flush=True)
        GLib.MainLoop().run()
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
