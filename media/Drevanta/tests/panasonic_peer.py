#!/usr/bin/python3
"""A Panasonic camera's streaming side on loopback, for the stream client tests.

  GET /cgi-bin/getuid?...              "UID=4711" (FILE=uid.html: in a page)
  GET /cgi-bin/jpeg?..., /cgi-bin/push?...   a multipart JPEG stream
  GET /cgi-bin/keep_alive?...          200
  GET /cgi-bin/mpeg4?connect=start&...&my_port=P   200, then to UDP port P:
                                       an 11-byte datagram, one from
                                       127.0.0.2 (not the camera) and RTP
                                       (MPEG-4 from ffmpeg)
  GET /cgi-bin/*connect=stop*, *MODE=STOP*   200
  GET /sdp                             a session description: video
                                       "trackID=1" (MPEG-4), audio "trackID=2"
                                       (PCMU)
  GET /trackID=1                       '$'-framed RTP: an 11-byte packet, one
                                       with two contributing sources and the
                                       payload "CSRC-PAYLOAD", then MPEG-4
  GET /trackID=2                       '$'-framed RTP, PCMU payloads of 0x55

--log FILE: one line per request ("<request line> | <authorization or ->").
Prints "PORT=<n>" once it listens; ffmpeg dies with it.
"""
import argparse
import ctypes
import queue
import socket
import struct
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, HTTPServer
from socketserver import ThreadingMixIn

ARGS = None
LOCK = threading.Lock()
SPAWN = queue.Queue()
STREAMS = {}
PICTURE = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1",
                          "-f", "mjpeg", "pipe:1"], stdout=subprocess.PIPE, check=True).stdout
MPEG4 = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "2",
                        "-c:v", "mpeg4", "-g", "10", "-f", "m4v", "pipe:1"], stdout=subprocess.PIPE, check=True).stdout


def spawner():
    """Starts ffmpeg from one thread that lives as long as the peer, so that
    the processes die with it (PR_SET_PDEATHSIG follows the thread)."""
    libc = ctypes.CDLL(None, use_errno=True)
    while True:
        argv, done = SPAWN.get()
        done.put(subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  preexec_fn=lambda: libc.prctl(1, 9)))


def rtp(payload, seq, csrc=0):
    return struct.pack(">BBHII", 0x80 | csrc, 96, seq & 0xFFFF, seq * 9000, 0x1234) + bytes(4 * csrc) + payload


def frame(packet):
    return b"$\x00" + struct.pack(">H", len(packet)) + packet


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def head(self, status=200, ctype="text/plain", length=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def text(self, body):
        body = body.encode()
        self.head(200, "text/plain", len(body))
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if ARGS.log:
            with LOCK, open(ARGS.log, "a") as f:
                f.write("%s | %s\n" % (self.requestline, self.headers.get("Authorization") or "-"))
        try:
            if path.startswith("/cgi-bin/getuid"):
                self.text("<html>UID=4711</html>" if "uid.html" in path else "UID=4711\r\n")
            elif "my_port=" in path and "connect=stop" in path:
                with LOCK:
                    proc = STREAMS.pop(path.rsplit("my_port=", 1)[1], None)
                if proc:
                    proc.kill()
                    proc.wait()
                self.text("OK")
            elif "connect=stop" in path or "MODE=STOP" in path or path.startswith("/cgi-bin/keep_alive"):
                self.text("OK")
            elif path.startswith("/cgi-bin/mpeg4?connect=start"):
                port = int(path.rsplit("my_port=", 1)[1])
                self.text("OK")
                self.udp(port)
            elif path.startswith("/cgi-bin/jpeg") or path.startswith("/cgi-bin/push"):
                self.head(200, "multipart/x-mixed-replace;boundary=myboundary")
                while True:
                    self.wfile.write(b"--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n"
                                     % len(PICTURE) + PICTURE + b"\r\n")
                    self.wfile.flush()
                    time.sleep(0.05)
            elif path == "/sdp":
                sdp = ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=cam\r\nt=0 0\r\n"
                       "m=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\na=control:trackID=1\r\n"
                       "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:trackID=2\r\n")
                self.head(200, "application/sdp", len(sdp))
                self.wfile.write(sdp.encode())
            elif path == "/trackID=1":
                self.head(200, "application/octet-stream")
                self.wfile.write(frame(b"ELEVENBYTES") + frame(rtp(b"CSRC-PAYLOAD", 1, 2)))
                seq = 2
                for at in range(0, len(MPEG4), 1400):
                    self.wfile.write(frame(rtp(MPEG4[at:at + 1400], seq)))
                    self.wfile.flush()
                    seq += 1
                    time.sleep(0.005)
                self.hold()
            elif path == "/trackID=2":
                self.head(200, "application/octet-stream")
                for seq in range(100):
                    self.wfile.write(frame(rtp(b"\x55" * 160, seq)))
                    self.wfile.flush()
                    time.sleep(0.02)
                self.hold()
            else:
                self.head(404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def hold(self):
        # Keeps the answer open until the client goes.
        self.connection.settimeout(None)
        while self.connection.recv(1024):
            pass

    def udp(self, port):
        own = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        own.sendto(b"ELEVENBYTES", ("127.0.0.1", port))
        other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        other.bind(("127.0.0.2", 0))
        other.sendto(rtp(b"FOREIGN-PACKET", 1), ("127.0.0.1", port))
        done = queue.Queue()
        SPAWN.put((["ffmpeg", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15",
                    "-t", "120", "-c:v", "mpeg4", "-g", "15", "-f", "rtp", "rtp://127.0.0.1:%d" % port], done))
        with LOCK:
            STREAMS[str(port)] = done.get()


class Server(ThreadingMixIn, HTTPServer):
    daemon_threads = True


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--log")
    ARGS = p.parse_args()
    threading.Thread(target=spawner, daemon=True).start()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT=%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
