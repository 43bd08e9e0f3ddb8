#!/usr/bin/python3
"""An Equitel device on loopback: the text command port (a greeting, one
command line ended by CR LF, one answer) and the PTZ telemetry port (records
the bytes of each connection until the client closes it).

Prints "port=N text=T ptz=P" once it listens: N is the HTTP control port.
Control requests:
  POST /__ctl/set  {"answers": {"COMMAND": "answer text"}, "greeting": text,
                    "hold": true (the text port never answers the command)}
  GET  /__ctl/log?at_least=K&wait_ms=N  the exchanges so far as JSON
                    ({"port": "text"|"ptz", "data": the command line, or the
                    telemetry bytes in hex}), once there are K or N ms have
                    passed; &clear=1 empties the list
"""
import json
import os
import socket
import socketserver
import sys
import threading
from http.server import BaseHTTPRequestHandler, HTTPServer

COND = threading.Condition()
STATE = {"answers": {}, "greeting": "Equitel ready\r\n", "hold": False, "log": []}


def record(entry):
    with COND:
        STATE["log"].append(entry)
        COND.notify_all()


class TextPort(socketserver.BaseRequestHandler):
    def handle(self):
        s = self.request
        s.sendall(STATE["greeting"].encode())
        data = b""
        while not data.endswith(b"\r\n"):
            chunk = s.recv(256)
            if not chunk:
                break
            data += chunk
        line = data.decode("latin-1")
        record({"port": "text", "data": line})
        if STATE["hold"]:
            threading.Event().wait()
        command = line.rstrip("\r\n")
        s.sendall(STATE["answers"].get(command, "OK %s" % command).encode())


class PtzPort(socketserver.BaseRequestHandler):
    def handle(self):
        data = b""
        while True:
            chunk = self.request.recv(256)
            if not chunk:
                break
            data += chunk
        record({"port": "ptz", "data": data.hex().upper()})


class Control(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, text):
        body = text.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        with COND:
            STATE.update(json.loads(self.rfile.read(length)))
        self.answer("ok")

    def do_GET(self):
        query = dict(item.split("=", 1) for item in self.path.partition("?")[2].split("&") if "=" in item)
        at_least, wait_ms = int(query.get("at_least", 0)), int(query.get("wait_ms", 0))
        with COND:
            COND.wait_for(lambda: len(STATE["log"]) >= at_least, wait_ms / 1000.0)
            text = json.dumps(STATE["log"])
            if query.get("clear") == "1":
                STATE["log"] = []
        self.answer(text)


class Threading(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


class Http(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True


def main():
    text = Threading(("127.0.0.1", 0), TextPort)
    ptz = Threading(("127.0.0.1", 0), PtzPort)
    control = Http(("127.0.0.1", 0), Control)
    for server in (text, ptz):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port=%d text=%d ptz=%d" % (control.server_address[1], text.server_address[1], ptz.server_address[1]),
          flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    control.serve_forever()


if __name__ == "__main__":
    main()
