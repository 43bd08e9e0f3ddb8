#!/usr/bin/python3
"""An RCP+ camera on loopback, over the suite's RCP+ transport (mrvrcpp): each
request is GET /rcp.xml?command=0xTTTT&type=0xYY&direction=READ|WRITE&num=N
[&sessionid=0x..][&payload=0x..], answered by an <rcp> document with the
reply payload in <result> (hex) or an error code in <err>.

Command 0xff00 (a write) registers a client and hands out a session id; every
other request must carry it. Reads answer from the tag table (per tag and
number, else per tag); writes store their payload as the tag's value and
answer an empty result. A tag listed in "fail" answers <err>0x40</err>; a tag
not in the table answers <err>0x10</err>.

Prints "port=N" once it listens. Control requests (not logged):
  POST /__ctl/tags  {"0x002e": "hex", "0x0604/3": "hex", ...,
                     "fail": ["0x01f1"], "login": {"user": U, "password": P}}
  GET  /__ctl/log   the requests so far as JSON ({"command", "type",
                    "direction", "num", "payload", "sessionid"}); ?clear=1
                    empties it
"""
import base64
import json
import os
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer
import socketserver

LOCK = threading.Lock()
SESSION_ID = 0x2A0011
STATE = {
    "tags": {
        "0x002e": b"F00001\x00".hex(),      # model code 1
        "0x00bc": "00046301a2b3",            # MAC address
        "0x099e": "ffd8ffe000104a464946ffd9",
        "0x01c0": "01", "0x01c1": "00", "0x01c2": "01", "0x01c3": "00",
        "0x002a": "07e8", "0x0029": "01", "0x0028": "1f", "0x002d": "17", "0x002c": "3b", "0x002b": "3b",
        "0x01f1": "13",                      # the dome speaks Pelco-D
        "0x0600": "00000003", "0x0604": "0000002a",
        "0x09a2": "0001",
    },
    "fail": [],
    "login": None,
    "log": [],
}


def rcp_answer(q, result=None, err=None):
    inner = "".join("<%s>%s</%s>" % (k, q.get(k, ""), k) for k in ("command", "type", "direction", "num"))
    inner += "<sessionid>0x%08x</sessionid>" % SESSION_ID
    if err is not None:
        inner += "<err>0x%02x</err>" % err
    else:
        inner += "<result>0x%s</result>" % result
    return '<?xml version="1.0" encoding="iso-8859-1"?><rcp>%s</rcp>' % inner


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=None):
        body = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.path.startswith("/__ctl/tags"):
            update = json.loads(body)
            with LOCK:
                for k, v in update.items():
                    if k in ("fail", "login"):
                        STATE[k] = v
                    else:
                        STATE["tags"][k] = v
            return self.answer(200, "ok")
        return self.answer(404, "no")

    def do_GET(self):
        if self.path.startswith("/__ctl/log"):
            with LOCK:
                text = json.dumps(STATE["log"])
                if "clear=1" in self.path:
                    STATE["log"] = []
            return self.answer(200, text)
        path, _, query = self.path.partition("?")
        if path != "/rcp.xml":
            return self.answer(404, "not found")
        login = STATE["login"]
        if login:
            expected = "Basic " + base64.b64encode(("%s:%s" % (login["user"], login["password"])).encode()).decode()
            if self.headers.get("Authorization") != expected:
                return self.answer(401, "unauthorised", {"WWW-Authenticate": 'Basic realm="rcp"'})
        q = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        entry = {k: q.get(k, "") for k in ("command", "type", "direction", "num", "payload", "sessionid")}
        command = q.get("command", "").lower()
        with LOCK:
            STATE["log"].append(entry)
            if command == "0xff00":
                return self.answer(200, rcp_answer(q, ""))
            if q.get("sessionid") != "0x%08x" % SESSION_ID:
                return self.answer(200, rcp_answer(q, err=0xff))
            if command in STATE["fail"]:
                return self.answer(200, rcp_answer(q, err=0x40))
            if q.get("direction") == "WRITE":
                STATE["tags"][command] = q.get("payload", "0x")[2:]
                return self.answer(200, rcp_answer(q, ""))
            value = STATE["tags"].get("%s/%s" % (command, q.get("num")), STATE["tags"].get(command))
            if value is None:
                return self.answer(200, rcp_answer(q, err=0x10))
            return self.answer(200, rcp_answer(q, value))


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("port=%d" % server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
