#!/usr/bin/python3
"""The scripted camera (camera_peer.py) with the session protocols of the
makes whose requests live inside a session or behind a login:

  Canon    GET /-wvhttp-01-/OpenCameraServer answers "connection_id=<id>";
           GetCameraControl, ReleaseCameraControl and CloseCameraServer take
           ?connection_id=<id>; a camera request carries connection_id too.
  Cisco    GET /System.xml?version=1.0&action=login&userName=U&password=P
           answers the header "sessionID: <id>"; requests carry sessionID=<id>;
           ...&action=logout&sessionID=<id> ends the session.
  ZTE      POST /login.gch?op=1 with the form "name=U&password=P" answers
           "Set-Cookie: sessionid=<id>; path=/"; ".gch" requests carry the
           cookie; GET /logout.gch?iptvloginname=U ends the session.
  Honeywell GET /cgi-bin/loginHTTPAction?lstUser=U&txtPassword=P (family 1) or
           /goform/... (family 2) logs in; a POST of <DeviceSettings/>,
           <CameraSettings/> or <PTZCommand>..</PTZCommand> to the same CGI
           answers the settings (after a login on that connection's family).

A camera request inside a session is answered by the route of its path
without the session parameter. U and P are those of /__ctl/session, which
also sets "canon_id", "cisco_id", "zte_id" (the ids handed out), "product",
"model", "mac" and "fail" (a list of session step names answered 500:
"open", "control", "release", "close", "login", "logout").
Every request is logged as camera_peer.py logs it, with its "cookie" header.
"""
import json
import sys
import threading
import os
import urllib.parse

import camera_peer as cp

SESSION = {"user": "admin", "password": "secret", "canon_id": "a1b2c3d4e", "cisco_id": "CS42", "zte_id": "Z77",
           "product": "SEYMOUR", "model": "1", "mac": "00:40:84:01:02:03", "fail": [], "open": set(),
           "logged_in": set()}


def query_of(path):
    return dict(urllib.parse.parse_qsl(path.partition("?")[2], keep_blank_values=True))


def without_param(path, name):
    base, _, query = path.partition("?")
    items = [i for i in query.split("&") if i and not i.startswith(name + "=")]
    return base + ("?" + "&".join(items) if items else "")


class Handler(cp.Handler):
    def log_request_entry(self, method, body):
        with cp.LOCK:
            cp.STATE["log"].append({"method": method, "path": self.path, "body": body.decode("latin-1"),
                                    "client_port": self.client_address[1],
                                    "cookie": self.headers.get("Cookie") or "",
                                    "content_type": self.headers.get("Content-Type")})

    def failing(self, step):
        return step in SESSION["fail"]

    def handle_any(self, method):
        path = self.path
        if path.startswith("/__ctl/session"):
            body = self.read_body()
            with cp.LOCK:
                SESSION.update(json.loads(body))
            return self.answer(200, "ok")
        if path.startswith("/__ctl/"):
            return cp.Handler.handle_any(self, method)
        q = query_of(path)
        if path.startswith("/-wvhttp-01-/"):
            return self.canon(method, path, q)
        if "connection_id=" in path:
            if q.get("connection_id") not in SESSION["open"]:
                self.log_request_entry(method, b"")
                return self.answer(403, "no session")
            return self.routed(method, without_param(path, "connection_id"))
        if path.startswith("/System.xml?") and q.get("action") in ("login", "logout"):
            return self.cisco(method, path, q)
        if "sessionID=" in path:
            if q.get("sessionID") not in SESSION["open"]:
                self.log_request_entry(method, b"")
                return self.answer(403, "no session")
            return self.routed(method, without_param(path, "sessionID"))
        if path.startswith("/login.gch") or path.startswith("/logout.gch"):
            return self.zte(method, path, q)
        if ".gch" in path:
            cookie = self.headers.get("Cookie") or ""
            if not cookie.startswith("sessionid=") or cookie[10:] not in SESSION["open"]:
                self.log_request_entry(method, b"")
                return self.answer(403, "no session")
            return self.routed(method, path)
        if path.startswith("/cgi-bin/loginHTTPAction") or path.startswith("/goform/loginHTTPAction"):
            return self.honeywell(method, path, q)
        return cp.Handler.handle_any(self, method)

    def routed(self, method, path):
        """Answers a request inside a session as the route of `path`, the
        path without its session parameter; the log keeps the request as it
        came, with its cookie."""
        with cp.LOCK:
            route = cp.STATE["routes"].get(path)
            if route is not None:
                cp.STATE["routes"][self.path] = route
            at = len(cp.STATE["log"])
        cp.Handler.handle_any(self, method)
        with cp.LOCK:
            if len(cp.STATE["log"]) > at:
                cp.STATE["log"][at]["cookie"] = self.headers.get("Cookie") or ""

    def canon(self, method, path, q):
        self.log_request_entry(method, b"")
        step = path[len("/-wvhttp-01-/"):].partition("?")[0]
        names = {"OpenCameraServer": "open", "GetCameraControl": "control", "ReleaseCameraControl": "release",
                 "CloseCameraServer": "close"}
        if self.failing(names.get(step, "")):
            return self.answer(500, "failed")
        if step == "OpenCameraServer":
            SESSION["open"].add(SESSION["canon_id"])
            return self.answer(200, "connection_id=%s\n" % SESSION["canon_id"])
        if q.get("connection_id") not in SESSION["open"]:
            return self.answer(403, "no session")
        if step == "CloseCameraServer":
            SESSION["open"].discard(q["connection_id"])
        return self.answer(200, "OK\n")

    def cisco(self, method, path, q):
        self.log_request_entry(method, b"")
        if q["action"] == "login":
            if self.failing("login"):
                return self.answer(500, "failed")
            if q.get("userName") != SESSION["user"] or q.get("password") != SESSION["password"]:
                return self.answer(401, "wrong login")
            SESSION["open"].add(SESSION["cisco_id"])
            headers = {"sessionID": SESSION["cisco_id"]} if SESSION["cisco_id"] else {}
            return self.answer(200, "<Response>OK</Response>", headers)
        if self.failing("logout"):
            return self.answer(500, "failed")
        SESSION["open"].discard(q.get("sessionID"))
        return self.answer(200, "<Response>OK</Response>")

    def zte(self, method, path, q):
        body = self.read_body()
        self.log_request_entry(method, body)
        if path.startswith("/login.gch"):
            form = dict(urllib.parse.parse_qsl(body.decode("latin-1")))
            if self.failing("login") or method != "POST":
                return self.answer(500, "failed")
            if form.get("name") != SESSION["user"] or form.get("password") != SESSION["password"]:
                return self.answer(401, "wrong login")
            SESSION["open"].add(SESSION["zte_id"])
            return self.answer(200, "OK", {"Set-Cookie": "sessionid=%s; path=/" % SESSION["zte_id"]})
        if self.failing("logout"):
            return self.answer(500, "failed")
        SESSION["open"].discard((self.headers.get("Cookie") or "")[10:])
        return self.answer(200, "OK")

    def honeywell(self, method, path, q):
        body = self.read_body()
        self.log_request_entry(method, body)
        family = 2 if path.startswith("/goform/") else 1
        key = (self.client_address[1], family)
        if method == "GET":
            if q.get("lstUser") != SESSION["user"] or q.get("txtPassword") != SESSION["password"]:
                return self.answer(401, "wrong login")
            SESSION["logged_in"].add(key)
            return self.answer(200, "<html>logged in</html>")
        if (self.headers.get("Content-Type") or "") != "text/xml":
            return self.answer(415, "text/xml only")
        if not any(k[1] == family for k in SESSION["logged_in"]):
            return self.answer(403, "log in first")
        text = body.decode("latin-1")
        if text == "<DeviceSettings/>":
            return self.answer(200, "<?xml version=\"1.0\"?><DeviceSettings><Productname>%s</Productname>"
                               "<MACAddress>%s</MACAddress></DeviceSettings>" % (SESSION["product"], SESSION["mac"]))
        if text == "<CameraSettings/>":
            return self.answer(200, "<CameraSettings><Model>%s</Model></CameraSettings>" % SESSION["model"])
        if text.startswith("<PTZCommand>"):
            return self.answer(200, "<Result>OK</Result>")
        return self.answer(400, "unknown settings")


def main():
    server = cp.Server(("127.0.0.1", 0), Handler)
    print("port=%d" % server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
