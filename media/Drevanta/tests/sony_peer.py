#!/usr/bin/python3
"""A Sony camera's inquiry and UDP streaming on loopback, for the stream tests.

  POST /command/inquiry.cgi  answers the stream ports ("UcVideoPort1" listed
                             before "UcVideoPort"); the multicast address is
                             127.0.0.2, where this peer takes the RTCP packets
                             on McVideoPort + 1
  GET  <any other path>      a video start request: 200 (--busy: 503), then
                             RTP (MPEG-4 from ffmpeg) to the "UdpPort" named
  GET  /__log                JSON: {"requests": [...], "rtcp": [hex, ...],
                             "ports": {...}}

Prints "PORT=<n>" once it listens.
"""
import argparse
import ctypes
import json
import queue
import socket
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer
from socketserver import ThreadingMixIn

ARGS = None
LOCK = threading.Lock()
LOG = {"requests": [], "rtcp": [], "ports": {}}
SPAWN = queue.Queue()
FFMPEG = []
INQUIRY = b"inq=camera&inq=presetposition&inq=alarmout&inq=ftpclient&inq=smtp&inq=imagememory"


def free_port(address):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, 0))
    port = s.getsockname()[1]
    s.close()
    return port


def spawner():
    """Starts ffmpeg from one long-lived thread so that it dies with the peer."""
    libc = ctypes.CDLL(None, use_errno=True)
    while True:
        argv = SPAWN.get()
        FFMPEG.append(subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       preexec_fn=lambda: libc.prctl(1, 9)))


def rtcp_listener(sock):
    while True:
        data = sock.recv(2048)
        with LOCK:
            LOG["rtcp"].append(data.hex())


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b""):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, body=b""):
        with LOCK:
            LOG["requests"].append({"method": self.command, "path": self.path, "body": body.decode("latin-1"),
                                    "user_agent": self.headers.get("User-Agent") or "",
                                    "authorization": self.headers.get("Authorization") or "",
                                    "client_port": self.client_address[1]})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        if self.path != "/command/inquiry.cgi" or body != INQUIRY:
            return self.reply(400, "bad inquiry")
        p = LOG["ports"]
        text = ("Model=SNC&UcVideoPort1=%d&UcVideoPort=%d&UcAudioPort=%d&McAddress=127.0.0.2&McVideoPort=%d"
                "&McVideoPort1=%d&McAudioPort=%d&Other=1" % (p["uc1"], p["uc"], p["uca"], p["mc"], p["mc"] + 2,
                                                           p["mca"]))
        return self.reply(200, text)

    def do_GET(self):
        if self.path == "/__log":
            with LOCK:
                return self.reply(200, json.dumps(LOG))
        self.record()
        if ARGS.busy:
            return self.reply(503, "busy")
        port = 0
        if "UdpPort=" in self.path:
            port = int(self.path.split("UdpPort=")[-1].split("&")[0])
        self.reply(200, "")
        if port and not self.path.startswith("/audio"):
            SPAWN.put(["ffmpeg", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15",
                       "-t", "120", "-c:v", "mpeg4", "-g", "15", "-f", "rtp", "rtp://127.0.0.1:%d" % port])


class Server(ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--busy", action="store_true")
    ARGS = parser.parse_args()
    mc = free_port("127.0.0.2")
    while True:
        try:
            rtcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            # The client binds the same port on every address beside it.
            rtcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            rtcp.bind(("127.0.0.2", mc + 1))
            break
        except OSError:
            rtcp.close()
            mc = free_port("127.0.0.2")
    LOG["ports"] = {"uc": free_port("0.0.0.0"), "uc1": 7001, "uca": free_port("0.0.0.0"), "mc": mc,
                    "mca": free_port("127.0.0.2")}
    threading.Thread(target=rtcp_listener, args=(rtcp,), daemon=True).start()
    threading.Thread(target=spawner, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT=%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
