#!/usr/bin/python3
"""A Pelco camera's streaming side on loopback, for the stream client tests.

  POST /content/login.php   --login 302 (cookies "authos-token" and
                            "PHPSESSID"), 404 (no login), nosession (302
                            without "PHPSESSID")
  GET  /jpeg[?id=N]         one JPEG picture (ffmpeg's test pattern);
                            --chunked sends it in three chunks, --cut sends
                            half of it and hangs up, --flood sends 17 MB of
                            chunks before the picture's last one
  GET  /api/videoOutput.php?action=connect|refreshSession|disconnect and
       /api/streamControl.php?action=play   the REST stream set-up; play sends
                            RTP (MPEG-4 from ffmpeg) to the transport port it
                            named ("--refresh S" names a refresh interval)
  POST /control/VideoOutput-1, /control/StreamControl-1   the SOAP stream
                            set-up (camquery/Falloway/tests/pelco_soap.py);
                            Play sends RTP to the transportURL of the Connect
  GET  /__log               the requests so far as JSON

Prints "PORT=<n>" once it listens; ends with the test that started it, and
ffmpeg with it.
"""
import argparse
import ctypes
import json
import os
import queue
import socket
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer
from socketserver import ThreadingMixIn

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "camquery", "Falloway", "tests"))
import pelco_soap  # noqa: E402

ARGS = None
LOCK = threading.Lock()
LOG = []
SEEN = {}
STREAM = {"ffmpeg": None, "port": 0}
PICTURE = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1",
                          "-f", "mjpeg", "pipe:1"], stdout=subprocess.PIPE, check=True).stdout


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


SPAWN = queue.Queue()


def spawner():
    """Starts the ffmpeg processes from one thread that lives as long as the
    peer, so that they die with it (PR_SET_PDEATHSIG follows the thread)."""
    libc = ctypes.CDLL(None, use_errno=True)
    while True:
        argv, done = SPAWN.get()
        done.put(subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  preexec_fn=lambda: libc.prctl(1, 9)))


def start_rtp(host, port):
    stop_rtp()
    done = queue.Queue()
    SPAWN.put((["ffmpeg", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15", "-t", "120",
                "-c:v", "mpeg4", "-g", "15", "-f", "rtp", "rtp://%s:%d" % (host, port)], done))
    STREAM["ffmpeg"] = done.get()


def stop_rtp():
    if STREAM["ffmpeg"] is not None:
        STREAM["ffmpeg"].kill()
        STREAM["ffmpeg"].wait()
        STREAM["ffmpeg"] = None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, body):
        with LOCK:
            LOG.append({"method": self.command, "path": self.path, "body": body.decode("latin-1"),
                        "cookie": self.headers.get("Cookie") or "",
                        "authorization": self.headers.get("Authorization") or "",
                        "soapaction": self.headers.get("SOAPAction") or "",
                        "client_port": self.client_address[1]})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        if self.path == "/content/login.php":
            if ARGS.login == "404":
                return self.reply(404, "no login here")
            cookies = [("Set-Cookie", "authos-token=tok123; path=/")]
            if ARGS.login != "nosession":
                cookies.append(("Set-Cookie", "PHPSESSID=sess456; path=/"))
            return self.reply(302, "", [("Location", "/")] + cookies)
        if self.path.startswith("/control/"):
            with LOCK:
                status, xml = pelco_soap.answer(self.path, self.headers.get("SOAPAction") or "", body, SEEN)
                op = list(SEEN)[-1] if SEEN else ""
                if status == 200 and self.path.startswith("/control/StreamControl") and "Play" in SEEN:
                    target = SEEN["Connect"].get("streamParameters/streamSession/transportURL", "")
                    hostport = target.split("://", 1)[-1]
                    start_rtp(hostport.rsplit(":", 1)[0], int(hostport.rsplit(":", 1)[1]))
                if status == 200 and op == "Disconnect":
                    stop_rtp()
            return self.reply(status or 500, xml or "", [("Content-Type", "text/xml; charset=utf-8")])
        return self.reply(404, "not found")

    def do_GET(self):
        if self.path == "/__log":
            with LOCK:
                return self.reply(200, json.dumps(LOG))
        self.record(b"")
        if self.path.startswith("/jpeg"):
            if ARGS.cut:
                self.send_response(200)
                self.send_header("Content-Length", str(len(PICTURE)))
                self.end_headers()
                self.wfile.write(PICTURE[:len(PICTURE) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            if ARGS.flood:
                self.send_response(200)
                self.send_header("Content-Type", "image/jpeg")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                part = b"\0" * 100000
                try:
                    for _ in range(170):
                        self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
                    self.wfile.write(b"0\r\n\r\n")
                except OSError:
                    pass  # the client gave up
                self.close_connection = True
                return
            if ARGS.chunked:
                self.send_response(200)
                self.send_header("Content-Type", "image/jpeg")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                third = len(PICTURE) // 3 + 1
                for i in range(0, len(PICTURE), third):
                    part = PICTURE[i:i + third]
                    self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
                return
            return self.reply(200, PICTURE, [("Content-Type", "image/jpeg")])
        if self.path.startswith("/api/videoOutput.php?action=connect"):
            with LOCK:
                STREAM["port"] = free_udp_port()
            lines = ["Array", "(", "    [transportURL] => rtp://127.0.0.1:%d" % STREAM["port"],
                     "    [sessionId] => uuid:abc-123"]
            if ARGS.refresh:
                lines.append("    [refreshInterval] => %d" % ARGS.refresh)
            return self.reply(200, "\n".join(lines + [")", ""]))
        if self.path.startswith("/api/streamControl.php?action=play"):
            with LOCK:
                start_rtp("127.0.0.1", STREAM["port"])
            return self.reply(200, "OK")
        if self.path.startswith("/api/videoOutput.php?action=disconnect"):
            with LOCK:
                stop_rtp()
            return self.reply(200, "OK")
        if self.path.startswith("/api/videoOutput.php?action=refreshSession"):
            return self.reply(200, "OK")
        return self.reply(404, "not found")


class Server(ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # clients that send and hang up without reading (refresh, disconnect)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--login", default="302")
    parser.add_argument("--chunked", action="store_true")
    parser.add_argument("--cut", action="store_true")
    parser.add_argument("--flood", action="store_true")
    parser.add_argument("--refresh", type=int, default=0)
    ARGS = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=spawner, daemon=True).start()
    print("PORT=%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
