#!/usr/bin/python3
"""A camera's web server for the driver tests: answers every GET with a small
JPEG (with --mjpeg: an MJPEG stream of it, 250 pictures at 25 a second) and
appends the request line, the path and the parsed query as one JSON line to
the log file. With --relay PASSWORD it is a remote site's query proxy
instead: it answers GET /query.cgi?pwd=PASSWORD&URL=<camera URL> by fetching
the camera URL (everything after "&URL=", taken whole; an rhttp:// one over
plain HTTP) and handing its answer back, and logs the camera URL as it
arrived, one line each. Prints PORT=<n> once it listens on 127.0.0.1."""
import argparse
import http.server
import json
import socketserver
import sys
import time
import urllib.parse
import urllib.request

# A 1x1 grey JPEG.
JPEG = bytes.fromhex(
    "ffd8ffe000104a46494600010100000100010000ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912130f141d1a1f1e1d1a1c1c"
    "20242e2720222c231c1c2837292c30313434341f27393d38323c2e333432ffc0000b080001000101011100ffc4001f000001050101010101010000"
    "0000000000000102030405060708090a0bffc400b5100002010303020403050504040000017d01020300041105122131410613516107227114328191"
    "a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738393a434445464748494a535455565758595a636465666768696a"
    "737475767778797a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8"
    "d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9faffda0008010100003f00fbd3ffd9")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--log", required=True)
    ap.add_argument("--mjpeg", action="store_true")
    ap.add_argument("--relay", metavar="PASSWORD")
    args = ap.parse_args()

    def log(line):
        with open(args.log, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if args.relay is not None:
                self.relay()
                return
            split = urllib.parse.urlsplit(self.path)
            log(json.dumps({
                "line": self.requestline,
                "path": split.path,
                "query": urllib.parse.parse_qsl(split.query, keep_blank_values=True),
            }))
            self.send_response(200)
            if args.mjpeg:
                self.send_header("Content-Type", "multipart/x-mixed-replace; boundary=frame")
                self.end_headers()
                try:
                    for _ in range(250):
                        self.wfile.write(b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n"
                                         % len(JPEG) + JPEG + b"\r\n")
                        self.wfile.flush()
                        time.sleep(0.04)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client has seen enough
                return
            self.send_header("Content-Type", "image/jpeg")
            self.send_header("Content-Length", str(len(JPEG)))
            self.end_headers()
            self.wfile.write(JPEG)

        def relay(self):
            prefix = "/query.cgi?pwd=" + args.relay + "&URL="
            if not self.path.startswith(prefix):
                self.send_error(403)
                return
            camera = self.path[len(prefix):]
            log(camera)
            target = "http://" + camera.split("://", 1)[1] if camera.startswith("rhttp://") else camera
            try:
                with urllib.request.urlopen(target, timeout=30) as r:
                    body, status = r.read(), r.status
            except OSError:  # the camera did not answer
                self.send_error(502)
                return
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *a):
            pass

    socketserver.TCPServer.allow_reuse_address = True
    with socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler) as srv:
        print("PORT=%d" % srv.server_address[1], flush=True)
        srv.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
