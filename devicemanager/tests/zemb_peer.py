#!/usr/bin/python3
"""A Net-ZEMB base's configuration interface on loopback, for the device
manager's tests: Digest authentication (MD5, qop=auth, stateful nonces over
keep-alive connections) in front of the five configuration CGIs, over a state
folder:

  POST /cgi-bin/config/setaapp.cgi     the body replaces alarm_app
  POST /cgi-bin/config/appendaapp.cgi  the body is appended to alarm_app
  POST /cgi-bin/config/setconfig.cgi   the body replaces bufferd.conf
  GET  /cgi-bin/config/getaapp.cgi     alarm_app ("" when there is none)
  GET  /cgi-bin/config/getconfig.cgi   bufferd.conf
  GET  /                               "OK" (the connection test)

Usage: zemb_peer.py --state DIR --user U --password-file F [--port P]
Prints "PORT=N" once it listens. Every request is appended to DIR/requests.log
as "METHOD PATH LENGTH SCHEME" (SCHEME: none, basic or digest); the password
never reaches the log. The password file's first line is the password.
"""
import argparse
import hashlib
import os
import secrets
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REALM = "Net-ZEMB"
LOCK = threading.Lock()
NONCES = {}  # nonce -> highest nc seen


def md5(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


def parse_digest(header):
    fields = {}
    rest = header[len("Digest "):]
    while rest:
        rest = rest.lstrip(" ,")
        if "=" not in rest:
            break
        key, rest = rest.split("=", 1)
        if rest.startswith('"'):
            end = rest.index('"', 1)
            value, rest = rest[1:end], rest[end + 1:]
        else:
            value, _, rest = rest.partition(",")
        fields[key.strip().lower()] = value.strip()
    return fields


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def scheme(self):
        auth = self.headers.get("Authorization", "")
        if auth.startswith("Digest "):
            return "digest"
        if auth.startswith("Basic "):
            return "basic"
        return "none"

    def authorised(self, method):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Digest "):
            return False
        f = parse_digest(auth)
        if f.get("username") != ARGS.user or f.get("realm") != REALM:
            return False
        nonce, nc = f.get("nonce", ""), f.get("nc", "")
        with LOCK:
            if nonce not in NONCES:
                return False
            try:
                count = int(nc, 16)
            except ValueError:
                return False
            if count <= NONCES[nonce]:
                return False
            NONCES[nonce] = count
        ha1 = md5("%s:%s:%s" % (ARGS.user, REALM, PASSWORD))
        ha2 = md5("%s:%s" % (method, f.get("uri", "")))
        expected = md5("%s:%s:%s:%s:%s:%s" % (ha1, nonce, nc, f.get("cnonce", ""), f.get("qop", ""), ha2))
        return f.get("qop") == "auth" and secrets.compare_digest(expected, f.get("response", ""))

    def answer(self, status, body=b"", extra=None):
        self.send_response(status)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self, method):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path = self.path.split("?", 1)[0]
        with LOCK:
            with open(os.path.join(ARGS.state, "requests.log"), "a") as log:
                log.write("%s %s %d %s\n" % (method, self.path, length, self.scheme()))
        if not self.authorised(method):
            nonce = secrets.token_hex(16)
            with LOCK:
                NONCES[nonce] = 0
            self.answer(401, b"401 Unauthorized",
                        {"WWW-Authenticate": 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (REALM, nonce)})
            return
        state = lambda name: os.path.join(ARGS.state, name)
        if method == "POST" and path == "/cgi-bin/config/setaapp.cgi":
            with open(state("alarm_app"), "wb") as f:
                f.write(body)
        elif method == "POST" and path == "/cgi-bin/config/appendaapp.cgi":
            with open(state("alarm_app"), "ab") as f:
                f.write(body)
        elif method == "POST" and path == "/cgi-bin/config/setconfig.cgi":
            with open(state("bufferd.conf"), "wb") as f:
                f.write(body)
        elif method == "GET" and path in ("/cgi-bin/config/getaapp.cgi", "/cgi-bin/config/getconfig.cgi"):
            name = "alarm_app" if path.endswith("getaapp.cgi") else "bufferd.conf"
            try:
                with open(state(name), "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                data = b""
            self.answer(200, data)
            return
        elif method == "GET" and path == "/":
            self.answer(200, b"OK")
            return
        else:
            self.answer(404, b"404 Not Found")
            return
        self.answer(200, b"OK")

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    global ARGS, PASSWORD
    p = argparse.ArgumentParser()
    p.add_argument("--state", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password-file", required=True)
    p.add_argument("--port", type=int, default=0)
    ARGS = p.parse_args()
    with open(ARGS.password_file, encoding="latin-1") as f:
        PASSWORD = f.readline().rstrip("\r\n")
    os.makedirs(ARGS.state, exist_ok=True)
    server = ThreadingHTTPServer(("127.0.0.1", ARGS.port), Handler)
    server.daemon_threads = True
    print("PORT=%d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
