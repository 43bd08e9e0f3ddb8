#!/usr/bin/python3
"""A Vivotek camera's VCM tunnel on loopback, for the stream client tests.

  GET  /cgi-bin/control.cgi     control-down: answers 200 with "SID: 5" and
                                then carries the camera's messages, each a
                                16-bit big-endian length and text + CR LF
  POST /cgi-bin/control.cgi     control-up (same x-sessioncookie): the camera
                                sends "OPEN VCM/1.0", then reads requests, each
                                a 16-bit length and base64 text, and answers
                                SETUP and START_STREAM with status 200
  GET  /cgi-bin/downstream.cgi?SID=5   after its 200 the camera sends
                                "Session: 4242"; after START_STREAM, video in
                                5-byte-header packets: MPEG-4 (type 0x21, a
                                32-byte block before the payload) when the
                                SETUP accepts "video/mp4v", else JPEG pictures
                                (type 0x22, the whole body)

--auth basic: requests without "Authorization: Basic" get 401 first.
--log FILE: one line per HTTP request ("HTTP <request line> | <authorization>")
and per VCM request ("VCM <text with \\r\\n written as |>").
--dump FILE: the payload bytes sent, in order.
Prints "PORT=<n>" once it listens.
"""
import argparse
import base64
import socket
import socketserver
import struct
import subprocess
import threading
import time

ARGS = None
LOCK = threading.Lock()
SESSIONS = {}
USER = base64.b64encode(b"root:pa:ss").decode()


def log(line):
    if ARGS.log:
        with LOCK, open(ARGS.log, "a") as f:
            f.write(line + "\n")


def media(kind):
    if kind == "mp4v":
        argv = ["-c:v", "mpeg4", "-g", "10", "-f", "m4v"]
    else:
        argv = ["-c:v", "mjpeg", "-f", "mjpeg"]
    return subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                           "-t", "3"] + argv + ["pipe:1"], stdout=subprocess.PIPE, check=True).stdout


def message(text):
    data = text.encode() + b"\r\n"
    return struct.pack(">H", len(data)) + data


class Session:
    def __init__(self):
        self.down = None
        self.accept = "video/jpeg"
        self.start = threading.Event()
        self.done = threading.Event()


def read_header(rfile):
    lines = []
    while True:
        line = rfile.readline()
        if not line:
            return None
        line = line.decode("latin-1").rstrip("\r\n")
        if not line:
            return lines
        lines.append(line)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        lines = read_header(self.rfile)
        if not lines:
            return
        headers = {}
        for line in lines[1:]:
            k, _, v = line.partition(":")
            headers[k.strip().lower()] = v.strip()
        auth = headers.get("authorization", "")
        log("HTTP %s | %s" % (lines[0], auth or "-"))
        if ARGS.auth == "basic" and auth != "Basic " + USER:
            self.wfile.write(b'HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm="vvtk"\r\n\r\n')
            return
        method, target = lines[0].split(" ")[:2]
        cookie = headers.get("x-sessioncookie", "")
        if target == "/cgi-bin/control.cgi" and method == "GET":
            s = Session()
            s.down = self.connection
            with LOCK:
                SESSIONS[cookie] = s
                SESSIONS["5"] = s
            self.wfile.write(b"HTTP/1.0 200 OK\r\nSID: 5\r\nContent-Type: application/x-vvtk-tunnelled\r\n\r\n")
            s.done.wait(60)
        elif target == "/cgi-bin/control.cgi" and method == "POST":
            with LOCK:
                s = SESSIONS.get(cookie)
            if s is None:
                return
            s.down.sendall(message("OPEN VCM/1.0"))
            self.requests(s)
        elif target.startswith("/cgi-bin/downstream.cgi?SID="):
            with LOCK:
                s = SESSIONS.get(target.split("=", 1)[1])
            if s is None:
                self.wfile.write(b"HTTP/1.0 404 Not Found\r\n\r\n")
                return
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
            s.down.sendall(message("SETUP VCM/1.0 200\r\nSession: 4242"))
            if s.start.wait(30):
                self.stream(s)
        else:
            self.wfile.write(b"HTTP/1.0 404 Not Found\r\n\r\n")

    def requests(self, s):
        while True:
            size = self.rfile.read(2)
            if len(size) < 2:
                break
            text = base64.b64decode(self.rfile.read(struct.unpack(">H", size)[0])).decode("latin-1")
            log("VCM " + text.replace("\r\n", "|"))
            command = text.split(" ")[0]
            if command == "SETUP":
                s.accept = "mp4v" if "video/mp4v" in text else "jpeg"
                s.down.sendall(message("SETUP VCM/1.0 200"))
            elif command == "START_STREAM":
                s.down.sendall(message("START_STREAM VCM/1.0 200"))
                s.start.set()
            elif command == "CLOSE":
                break
        s.done.set()

    def stream(self, s):
        data = media(s.accept)
        sent = []
        for at in range(0, len(data), 4000):
            chunk = data[at:at + 4000]
            if s.accept == "mp4v":
                body = bytes(19) + b"\x03" + bytes(12) + chunk
                kind = 0x21
            else:
                body = chunk
                kind = 0x22
            packet = struct.pack(">HBBB", len(body) + 5, 0, 0, kind) + body
            try:
                self.connection.sendall(packet)
            except OSError:
                break
            sent.append(chunk)
            if ARGS.dump:
                with open(ARGS.dump, "wb") as f:
                    f.write(b"".join(sent))
            if s.done.is_set():
                break
            time.sleep(0.02)
        s.done.wait(60)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--auth", default="none")
    p.add_argument("--log")
    p.add_argument("--dump")
    ARGS = p.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT=%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
