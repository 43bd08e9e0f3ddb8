#!/usr/bin/python3
"""A scripted camera on loopback for the query control's tests.

Speaks HTTP/1.1 with keep-alive, Basic or Digest authentication, answers the
routes a test sets, records every request, and answers ONVIF SOAP requests
(device, media and PTZ services) with WS-Security UsernameToken checks.

Prints "port=N" on its first line once it listens. Control requests (never
authenticated, never logged) live under /__ctl/:
  POST /__ctl/auth   {"scheme": "none"|"basic"|"digest"|"wsse", "user": U, "password": P}
                     (SOAP requests must carry a matching UsernameToken digest
                     unless the scheme is "none"); "challenge_delay_ms": N
                     makes each refusal (401) wait that long
  POST /__ctl/onvif  {"onvif_delay_ms": N}: SOAP answers wait that long;
                     {"onvif_hold": true}: SOAP requests are never answered;
                     {"onvif_garbage": true}: SOAP requests get an answer
                     that is no valid HTTP;
                     {"manufacturer": M, "model": X}: GetDeviceInformation
                     answers them;
                     {"stream_uri": U}: GetStreamUri answers U (a stream
                     that plays) instead of its own address per profile;
                     "{token}" in U stands for the profile's token
  POST /__ctl/route  {"path": P, "status": 200, "body": text, "body_b64": b64,
                      "headers": {..}, "delay_ms": N, "cut_after": N, "stall_ms": N
                      (after the cut), "hold": true (never answered),
                      "endless": true (an MJPEG stream that never ends: its parts
                      are the body, 25 a second, or 64 KiB of 0xFF as fast as
                      the client reads without one),
                      "garbage": true (an answer that is no valid HTTP),
                      "any_query": true (the path without a query answers
                      it with any query)}
                      (path with its query; "*" answers every other path)
  GET  /__ctl/log    the requests so far as JSON; ?clear=1 empties the list
  GET  /__ctl/held?at_least=K&wait_ms=N  the number of requests held
                     unanswered, once there are K or N ms have passed
  POST /__ctl/pelco  the Pelco SOAP services' state (pelco_soap.py)

Pelco SOAP requests (POST /control/<Service>-1) are answered by pelco_soap.py.
"""
import base64
import hashlib
import json
import os
import socketserver
import sys
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, HTTPServer
from xml.etree import ElementTree as ET

import pelco_soap

LOCK = threading.Lock()
STATE = {"auth": {"scheme": "none", "user": "", "password": ""}, "routes": {}, "log": [],
         "presets": {"1": "Home"}, "outputs": {}, "date": "2026-01-02T03:04:05Z",
         "encoder": {"Encoding": "H264", "Width": "1920", "Height": "1080", "FrameRateLimit": "25",
                     "BitrateLimit": "4096", "GovLength": "50"}}
REALM = "peer"
HELD = threading.Condition()
HELD_COUNT = [0]
NONCES = set()

SOAP_ENV = "http://www.w3.org/2003/05/soap-envelope"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
WSU = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"


def local(tag):
    return tag.split("}", 1)[-1]


def find_local(node, name):
    for el in node.iter():
        if local(el.tag) == name:
            return el
    return None


def text_of(node, name, default=""):
    el = find_local(node, name)
    return el.text if el is not None and el.text is not None else default


def envelope(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<s:Envelope xmlns:s="%s" xmlns:tds="http://www.onvif.org/ver10/device/wsdl" '
            'xmlns:trt="http://www.onvif.org/ver10/media/wsdl" xmlns:tptz="http://www.onvif.org/ver20/ptz/wsdl" '
            'xmlns:tt="http://www.onvif.org/ver10/schema"><s:Body>%s</s:Body></s:Envelope>') % (SOAP_ENV, body)


def fault(reason, code="s:Sender"):
    return envelope('<s:Fault><s:Code><s:Value>%s</s:Value></s:Code><s:Reason><s:Text xml:lang="en">%s</s:Text>'
                    '</s:Reason></s:Fault>' % (code, reason))


def check_token(root):
    auth = STATE["auth"]
    if auth["scheme"] == "none":
        return True
    token = find_local(root, "UsernameToken")
    if token is None:
        return False
    user = text_of(token, "Username")
    digest = text_of(token, "Password")
    nonce = base64.b64decode(text_of(token, "Nonce"))
    created = text_of(token, "Created").encode()
    expected = base64.b64encode(hashlib.sha1(nonce + created + auth["password"].encode()).digest()).decode()
    return user == auth["user"] and digest == expected


def onvif_answer(host, path, body):
    """Returns (status, xml) for one SOAP request."""
    try:
        root = ET.fromstring(body)
    except ET.ParseError:
        return 400, fault("not XML")
    if not check_token(root):
        return 400, fault("not authorized", "s:Sender")
    op_el = None
    for el in root.iter():
        if local(el.tag) == "Body":
            op_el = list(el)[0] if len(el) else None
            break
    if op_el is None:
        return 400, fault("no body")
    op = local(op_el.tag)
    base = "http://%s/onvif/" % host
    if op == "GetCapabilities" or op == "GetServices":
        return 200, envelope('<tds:GetCapabilitiesResponse><tds:Capabilities>'
                             '<tt:Device><tt:XAddr>%sdevice_service</tt:XAddr></tt:Device>'
                             '<tt:Media><tt:XAddr>%smedia_service</tt:XAddr></tt:Media>'
                             '<tt:PTZ><tt:XAddr>%sptz_service</tt:XAddr></tt:PTZ>'
                             '</tds:Capabilities></tds:GetCapabilitiesResponse>' % (base, base, base))
    if op == "GetDeviceInformation":
        return 200, envelope('<tds:GetDeviceInformationResponse><tds:Manufacturer>%s</tds:Manufacturer>'
                             '<tds:Model>%s</tds:Model><tds:FirmwareVersion>1.0</tds:FirmwareVersion>'
                             '<tds:SerialNumber>42</tds:SerialNumber><tds:HardwareId>7</tds:HardwareId>'
                             '</tds:GetDeviceInformationResponse>'
                             % (STATE.get("manufacturer", "PeerCam"), STATE.get("model", "PC-100")))
    if op == "GetNetworkInterfaces":
        return 200, envelope('<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token="eth0">'
                             '<tt:Enabled>true</tt:Enabled><tt:Info><tt:Name>eth0</tt:Name>'
                             '<tt:HwAddress>00:11:22:aa:bb:cc</tt:HwAddress></tt:Info>'
                             '</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>')
    if op == "SystemReboot":
        return 200, envelope('<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message></tds:SystemRebootResponse>')
    if op == "GetSystemDateAndTime":
        d = STATE["date"]
        return 200, envelope('<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>'
                             '<tt:DateTimeType>Manual</tt:DateTimeType><tt:DaylightSavings>false</tt:DaylightSavings>'
                             '<tt:TimeZone><tt:TZ>CET-1</tt:TZ></tt:TimeZone><tt:UTCDateTime>'
                             '<tt:Time><tt:Hour>%s</tt:Hour><tt:Minute>%s</tt:Minute><tt:Second>%s</tt:Second></tt:Time>'
                             '<tt:Date><tt:Year>%s</tt:Year><tt:Month>%s</tt:Month><tt:Day>%s</tt:Day></tt:Date>'
                             '</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>'
                             % (int(d[11:13]), int(d[14:16]), int(d[17:19]), int(d[0:4]), int(d[5:7]), int(d[8:10])))
    if op == "SetSystemDateAndTime":
        y, mo, da = text_of(op_el, "Year"), text_of(op_el, "Month"), text_of(op_el, "Day")
        h, mi, se = text_of(op_el, "Hour"), text_of(op_el, "Minute"), text_of(op_el, "Second")
        if y:
            STATE["date"] = "%04d-%02d-%02dT%02d:%02d:%02dZ" % tuple(int(v) for v in (y, mo, da, h, mi, se))
        STATE["date_type"] = text_of(op_el, "DateTimeType")
        STATE["tz"] = text_of(op_el, "TZ")
        return 200, envelope('<tds:SetSystemDateAndTimeResponse/>')
    if op == "GetRelayOutputs":
        return 200, envelope('<tds:GetRelayOutputsResponse>'
                             '<tds:RelayOutputs token="relay0"><tt:Properties><tt:Mode>Bistable</tt:Mode>'
                             '</tt:Properties></tds:RelayOutputs><tds:RelayOutputs token="relay1"/>'
                             '</tds:GetRelayOutputsResponse>')
    if op == "SetRelayOutputState":
        STATE["outputs"][text_of(op_el, "RelayOutputToken")] = text_of(op_el, "LogicalState")
        return 200, envelope('<tds:SetRelayOutputStateResponse/>')
    if op == "GetProfiles":
        profiles = "".join('<trt:Profiles token="profile_%d" fixed="true"><tt:Name>P%d</tt:Name>'
                           '<tt:VideoEncoderConfiguration token="enc_%d"><tt:Name>E%d</tt:Name></tt:VideoEncoderConfiguration>'
                           '<tt:PTZConfiguration token="ptz_%d"/></trt:Profiles>' % (i, i, i, i, i) for i in (1, 2))
        return 200, envelope('<trt:GetProfilesResponse>%s</trt:GetProfilesResponse>' % profiles)
    if op == "GetStreamUri":
        token = text_of(op_el, "ProfileToken")
        proto = text_of(op_el, "Protocol")
        if STATE.get("stream_uri"):
            return 200, envelope('<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>%s</tt:Uri>'
                                 '</trt:MediaUri></trt:GetStreamUriResponse>'
                                 % STATE["stream_uri"].replace("{token}", token))
        return 200, envelope('<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://%s/stream/%s?proto=%s</tt:Uri>'
                             '</trt:MediaUri></trt:GetStreamUriResponse>' % (host.split(":")[0], token, proto))
    if op == "GetVideoEncoderConfiguration":
        e = STATE["encoder"]
        return 200, envelope('<trt:GetVideoEncoderConfigurationResponse><trt:Configuration token="%s">'
                             '<tt:Name>E</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>%s</tt:Encoding>'
                             '<tt:Resolution><tt:Width>%s</tt:Width><tt:Height>%s</tt:Height></tt:Resolution>'
                             '<tt:Quality>5</tt:Quality><tt:RateControl><tt:FrameRateLimit>%s</tt:FrameRateLimit>'
                             '<tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>%s</tt:BitrateLimit>'
                             '</tt:RateControl><tt:H264><tt:GovLength>%s</tt:GovLength><tt:H264Profile>Main</tt:H264Profile>'
                             '</tt:H264></trt:Configuration></trt:GetVideoEncoderConfigurationResponse>'
                             % (text_of(op_el, "ConfigurationToken"), e["Encoding"], e["Width"], e["Height"],
                                e["FrameRateLimit"], e["BitrateLimit"], e["GovLength"]))
    if op == "SetVideoEncoderConfiguration":
        e = STATE["encoder"]
        for key in ("Encoding", "Width", "Height", "FrameRateLimit", "BitrateLimit", "GovLength"):
            v = text_of(op_el, key)
            if v:
                e[key] = v
        return 200, envelope('<trt:SetVideoEncoderConfigurationResponse/>')
    if op == "ContinuousMove":
        STATE["move"] = {"token": text_of(op_el, "ProfileToken"), "pan": find_local(op_el, "PanTilt").get("x"),
                         "tilt": find_local(op_el, "PanTilt").get("y"), "zoom": find_local(op_el, "Zoom").get("x")}
        return 200, envelope('<tptz:ContinuousMoveResponse/>')
    if op == "Stop":
        STATE["move"] = {"token": text_of(op_el, "ProfileToken"), "stop": True}
        return 200, envelope('<tptz:StopResponse/>')
    if op == "GetPresets":
        items = "".join('<tptz:Preset token="%s"><tt:Name>%s</tt:Name></tptz:Preset>' % (t, n)
                        for t, n in sorted(STATE["presets"].items()))
        return 200, envelope('<tptz:GetPresetsResponse>%s</tptz:GetPresetsResponse>' % items)
    if op == "GotoPreset":
        token = text_of(op_el, "PresetToken")
        if token not in STATE["presets"]:
            return 400, fault("no such preset")
        STATE["goto"] = {"profile": text_of(op_el, "ProfileToken"), "preset": token}
        return 200, envelope('<tptz:GotoPresetResponse/>')
    if op == "RemovePreset":
        token = text_of(op_el, "PresetToken")
        if STATE["presets"].pop(token, None) is None:
            return 400, fault("no such preset")
        return 200, envelope('<tptz:RemovePresetResponse/>')
    if op == "SetPreset":
        token = text_of(op_el, "PresetToken") or str(len(STATE["presets"]) + 10)
        STATE["presets"][token] = text_of(op_el, "PresetName")
        return 200, envelope('<tptz:SetPresetResponse><tptz:PresetToken>%s</tptz:PresetToken></tptz:SetPresetResponse>'
                             % token)
    return 400, fault("unknown operation " + op)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=None):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def authorised(self, method):
        auth = STATE["auth"]
        header = self.headers.get("Authorization") or ""
        if auth["scheme"] in ("none", "wsse"):
            return True
        delay = auth.get("challenge_delay_ms", 0) / 1000.0
        if auth["scheme"] == "basic":
            expected = base64.b64encode(("%s:%s" % (auth["user"], auth["password"])).encode()).decode()
            if header == "Basic " + expected:
                return True
            time.sleep(delay)
            self.answer(401, "unauthorised", {"WWW-Authenticate": 'Basic realm="%s"' % REALM})
            return False
        if header.startswith("Digest "):
            fields = {}
            for part in header[7:].split(","):
                if "=" in part:
                    k, v = part.strip().split("=", 1)
                    fields[k] = v.strip('"')
            ha1 = hashlib.md5(("%s:%s:%s" % (auth["user"], REALM, auth["password"])).encode()).hexdigest()
            ha2 = hashlib.md5(("%s:%s" % (method, fields.get("uri", ""))).encode()).hexdigest()
            expected = hashlib.md5(("%s:%s:%s:%s:%s:%s" % (ha1, fields.get("nonce"), fields.get("nc"),
                                                           fields.get("cnonce"), fields.get("qop"), ha2)).encode()).hexdigest()
            if fields.get("username") == auth["user"] and fields.get("nonce") in NONCES and fields.get("response") == expected:
                return True
        nonce = uuid.uuid4().hex
        NONCES.add(nonce)
        time.sleep(delay)
        self.answer(401, "unauthorised",
                    {"WWW-Authenticate": 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (REALM, nonce)})
        return False

    def garbage(self):
        # A length that is no number: clients take the answer for invalid.
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True

    def control(self, method, body):
        path = self.path
        if path.startswith("/__ctl/auth"):
            with LOCK:
                STATE["auth"] = json.loads(body)
            return self.answer(200, "ok")
        if path.startswith("/__ctl/route"):
            route = json.loads(body)
            with LOCK:
                STATE["routes"][route["path"]] = route
            return self.answer(200, "ok")
        if path.startswith("/__ctl/pelco"):
            with LOCK:
                pelco_soap.STATE.update(json.loads(body))
            return self.answer(200, "ok")
        if path.startswith("/__ctl/onvif"):
            with LOCK:
                STATE.update(json.loads(body))
            return self.answer(200, "ok")
        if path.startswith("/__ctl/log"):
            with LOCK:
                text = json.dumps(STATE["log"])
                if "clear=1" in path:
                    STATE["log"] = []
            return self.answer(200, text, {"Content-Type": "application/json"})
        if path.startswith("/__ctl/held"):
            query = dict(item.split("=", 1) for item in path.partition("?")[2].split("&") if "=" in item)
            at_least, wait_ms = int(query.get("at_least", 1)), int(query.get("wait_ms", 0))
            with HELD:
                HELD.wait_for(lambda: HELD_COUNT[0] >= at_least, wait_ms / 1000.0)
                count = HELD_COUNT[0]
            return self.answer(200, str(count))
        if path.startswith("/__ctl/state"):
            with LOCK:
                text = json.dumps({k: v for k, v in STATE.items() if k not in ("log", "routes")})
            return self.answer(200, text, {"Content-Type": "application/json"})
        return self.answer(404, "no such control")

    def handle_any(self, method):
        body = self.read_body()
        if self.path.startswith("/__ctl/"):
            return self.control(method, body)
        with LOCK:
            STATE["log"].append({"method": method, "path": self.path, "body": body.decode("latin-1"),
                                 "client_port": self.client_address[1],
                                 "authorization": (self.headers.get("Authorization") or "").split(" ")[0],
                                 "content_type": self.headers.get("Content-Type"),
                                 "user_agent": self.headers.get("User-Agent"),
                                 "soapaction": self.headers.get("SOAPAction")})
        if not self.authorised(method):
            return
        if self.path.startswith("/onvif/") and method == "POST":
            if STATE.get("onvif_garbage"):
                return self.garbage()
            if STATE.get("onvif_hold"):
                return self.hold()
            if STATE.get("onvif_delay_ms"):
                time.sleep(STATE["onvif_delay_ms"] / 1000.0)
            with LOCK:
                status, xml = onvif_answer(self.headers.get("Host", ""), self.path, body)
            return self.answer(status, xml, {"Content-Type": "application/soap+xml; charset=utf-8"})
        if self.path.startswith("/control/") and method == "POST":
            with LOCK:
                status, xml = pelco_soap.answer(self.path, self.headers.get("SOAPAction") or "", body,
                                                STATE.setdefault("pelco_seen", {}))
            if status is None:
                return self.hold()
            return self.answer(status, xml, {"Content-Type": "text/xml; charset=utf-8"})
        with LOCK:
            route = STATE["routes"].get(self.path)
            if route is None:
                loose = STATE["routes"].get(self.path.partition("?")[0])
                route = loose if loose and loose.get("any_query") else STATE["routes"].get("*")
        if route is None:
            return self.answer(404, "not found")
        if route.get("hold"):
            return self.hold()
        if route.get("garbage"):
            return self.garbage()
        if route.get("delay_ms"):
            time.sleep(route["delay_ms"] / 1000.0)
        data = base64.b64decode(route["body_b64"]) if "body_b64" in route else route.get("body", "").encode()
        status = route.get("status", 200)
        if "cut_after" in route:
            # Announce the whole body, send only its beginning, then hang up.
            self.send_response(status)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[:route["cut_after"]])
            self.wfile.flush()
            if route.get("stall_ms"):
                time.sleep(route["stall_ms"] / 1000.0)
            self.close_connection = True
            return
        if route.get("endless"):
            # A camera's MJPEG stream: no length, parts until the client leaves.
            self.send_response(status)
            self.send_header("Content-Type", "multipart/x-mixed-replace; boundary=frame")
            self.end_headers()
            if data:
                part = (b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(data)
                        + data + b"\r\n")
            else:
                part = b"--frame\r\nContent-Type: image/jpeg\r\n\r\n" + b"\xff" * 65536 + b"\r\n"
            try:
                while True:
                    self.wfile.write(part)
                    if data:
                        self.wfile.flush()
                        time.sleep(0.04)
            except OSError:
                pass
            self.close_connection = True
            return
        headers = dict(route.get("headers", {}))
        if status == 204:
            self.send_response(204)
            self.end_headers()
            return
        self.answer(status, data, headers)

    def hold(self):
        """Keeps the request unanswered for as long as the peer runs."""
        with HELD:
            HELD_COUNT[0] += 1
            HELD.notify_all()
        threading.Event().wait()

    def do_GET(self):
        self.handle_any("GET")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_POST(self):
        self.handle_any("POST")

    def do_DELETE(self):
        self.handle_any("DELETE")


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("port=%d" % server.server_address[1], flush=True)
    # End with the test: stdin closes when the test process goes away.
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
