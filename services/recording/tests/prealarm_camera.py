#!/usr/bin/env python3
"""A camera's storage over HTTP for the pre-alarm tests.

Serves the files of ROOT under /recordings/ to requests that carry Basic
credentials USER:PASSWORD; the first BUSY requests for lastalarm.txt are
answered "Rec..." as a camera does while it still records the clip. ANSWERS
(optional, "SUFFIX=STATUS,...") gives the status with which files whose name
ends in SUFFIX are answered, their content still being the body. Prints the
bound port, then serves until killed.
"""
import base64
import http.server
import os
import sys

root, user, password, busy = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()
state = {"notes": 0}
answers = {}
for item in (sys.argv[5] if len(sys.argv) > 5 else "").split(","):
    if item:
        suffix, status = item.rsplit("=", 1)
        answers[suffix] = int(status)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, code, body, ctype="application/octet-stream"):
        self.send_response(code)
        if code == 401:
            self.send_header("WWW-Authenticate", 'Basic realm="camera"')
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.headers.get("Authorization") != expected:
            self.answer(401, b"<HTML><TITLE>401</TITLE></HTML>", "text/html")
            return
        if not self.path.startswith("/recordings/"):
            self.answer(404, b"<HTML><TITLE>404 Not Found</TITLE></HTML>", "text/html")
            return
        name = self.path[len("/recordings/"):]
        if name.endswith("lastalarm.txt"):
            state["notes"] += 1
            if state["notes"] <= busy:
                self.answer(200, b"rec...\n", "text/plain")
                return
        path = os.path.join(root, name)
        if ".." in name or not os.path.isfile(path):
            self.answer(404, b"<HTML><TITLE>404 Not Found</TITLE></HTML>", "text/html")
            return
        status = next((code for suffix, code in answers.items() if name.endswith(suffix)), 200)
        with open(path, "rb") as f:
            self.answer(status, f.read())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
