#!/usr/bin/env python3
"""A stand-in for the web server that answers the relay helper library.

It serves GET /httpapi2/fulbrisk.php?cls=...&fn=...&sessionid=...[&state=...]
with `name=value` lines: `result=` (a number), `text=` (percent-encoded),
`data=` (base64), `state=` (percent-encoded, the instance's state), and the
named out values of a method. The records it knows come from a JSON file
(--config) laid over the defaults below; recordings are JPEG pictures made
with ffmpeg's testsrc, stamped with FILETIME values, with a gap.

    fulbrisk_server.py [--port N] [--config FILE] [--log FILE]

Prints "PORT=<n>" once it listens. Every request is appended to --log as one
JSON line ({"cls":..., "fn":..., "sessionid":..., args...}), so tests can wait
for a call (a keep-alive, a stop) instead of for time.
"""
import argparse
import base64
import calendar
import http.server
import json
import os
import socketserver
import struct
import subprocess
import sys
import tempfile
import threading
import urllib.parse

FILETIME_UNIX_EPOCH = 116444736000000000


def filetime(iso):
    """FILETIME ticks of an ISO UTC time such as 2026-01-02T03:04:05.678Z."""
    date, _, clock = iso.rstrip("Z").partition("T")
    seconds, _, fraction = clock.partition(".")
    y, mo, d = (int(v) for v in date.split("-"))
    h, mi, s = (int(v) for v in seconds.split(":"))
    unix = calendar.timegm((y, mo, d, h, mi, s, 0, 0, 0))
    ms = int((fraction + "000")[:3]) if fraction else 0
    return FILETIME_UNIX_EPOCH + unix * 10_000_000 + ms * 10_000


DEFAULTS = {
    "sessions": ["S1"],
    "cameras": {
        "1": {
            "url": "http://127.0.0.1:8088/video.mjpg", "ptz": 1, "dewarp": 0, "mask": "",
            "ptzurl": "http://127.0.0.1:8088/ptz", "user": "root", "password": "pass",
            "make": 1, "querymake": 1, "resconv": "", "audio": 0, "timeoffset": 0,
            "proxy": "", "relaychain": "127.0.0.1:8080",
            "profiles": {},
        },
    },
    "devices": {
        "1": {
            "url": "http://127.0.0.1:8089/state", "user": "root", "password": "pass", "proxy": "",
            "relaychain": "127.0.0.1:8080", "numbering": [0, 0, 1, 0],
            "inputs": [{"name": "Door", "device": 1, "port": 0, "state": 0}],
            "outputs": [{"name": "Siren", "device": 1, "port": 0, "type": 0, "time": 0, "state": 0}],
        },
    },
    "recordings": {
        "1": {
            # 20 pictures at 5 per second, a 10 s gap after the 10th.
            "frames": 20, "fps": 5, "gap_after": 10, "gap_seconds": 10,
            "start": "2026-01-02T03:04:05.678Z", "width": 160, "height": 120, "type": 0,
            "mask": "", "dewarp": 0, "resconv": "", "config": 0,
            "motion": None,  # or {"threshold": 0.5, "levels": [...], "interval": 1.0}
        },
    },
    "ondemand": {"1": {"recording": 101}},
    "mdconfig": {"1": "sensitivity=50"},
    "groups": {"2": {"general": "name=Hall", "geometry": "2x2", "cameras": "1,2"}},
}


class Store:
    def __init__(self, config):
        self.config = config
        self.lock = threading.Lock()
        self.recordings = {}
        for rec_id, rec in config["recordings"].items():
            self.recordings[rec_id] = self.make_recording(rec)

    @staticmethod
    def make_recording(rec):
        count = int(rec["frames"])
        # The pictures are kept in memory: the folder goes at once, so a
        # server that is killed leaves nothing behind.
        with tempfile.TemporaryDirectory(prefix="fulbrisk") as folder:
            pictures = Store.pictures(rec, count, folder)
        step = int(10_000_000 / float(rec["fps"]))
        start = filetime(rec["start"])
        times, t = [], start
        for i in range(count):
            times.append(t)
            t += step
            if rec.get("gap_after") and i + 1 == int(rec["gap_after"]):
                t += int(rec.get("gap_seconds", 0)) * 10_000_000
        return {"pictures": pictures, "times": times, "start": times[0], "end": times[-1]}

    @staticmethod
    def pictures(rec, count, folder):
        subprocess.run(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
             "testsrc=size=%dx%d:rate=%s" % (rec["width"], rec["height"], rec["fps"]),
             "-frames:v", str(count), "-q:v", "5", os.path.join(folder, "f%04d.jpg")],
            check=True)
        pictures = []
        for i in range(count):
            with open(os.path.join(folder, "f%04d.jpg" % (i + 1)), "rb") as f:
                pictures.append(f.read())
        return pictures


def quote(text):
    return urllib.parse.quote(str(text), safe="")


def lines(**values):
    return "".join("%s=%s\n" % (k, v) for k, v in values.items())


def text_reply(text):
    return lines(result=0, text=quote(text))


def record_value(record, name, is_text):
    """A method that answers one value of the record `record` finds."""
    def method(self, store, cfg, q, state):
        value = record(self, store, cfg, state)[name]
        return text_reply(value) if is_text else lines(result=int(value))
    return method


def records(items, fields):
    out = b""
    for item in items:
        name = item["name"].encode("cp1252")[:127]
        out += name + b"\0" * (128 - len(name))
        out += struct.pack("<%di" % len(fields), *(int(item.get(f, 0)) for f in fields))
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # quiet
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/httpapi2/fulbrisk.php":
            self.answer(404, "")
            return
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        self.server.record(q)
        store = self.server.store
        with store.lock:
            body = self.dispatch(store, q)
        self.answer(200, body)

    def answer(self, status, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def dispatch(self, store, q):
        cfg = store.config
        if q.get("sessionid") not in cfg["sessions"]:
            return lines(result=-1)
        cls, fn, state = q.get("cls", ""), q.get("fn", ""), q.get("state", "")
        method = getattr(self, "%s_%s" % (cls, fn), None)
        if method is None:
            return lines(result=-1)
        try:
            return method(store, cfg, q, state)
        except (KeyError, ValueError, IndexError, TypeError):
            return lines(result=-1)

    # Saving the state: every class's state lives in its `state` lines.
    def save(self, store, cfg, q, state):
        return lines(result=0 if state else -1, state=quote(state))

    # --- live cameras --------------------------------------------------------
    def camera(self, cfg, state):
        kind, cam, profile = state.split("/")
        assert kind == "live"
        record = dict(cfg["cameras"][cam])
        record.update(record.get("profiles", {}).get(profile, {}))
        return record

    def CLiveHelper_OpenCamera(self, store, cfg, q, state):
        return self.CLiveHelper_OpenCameraProfile(store, cfg, dict(q, profile="-1"), state)

    def CLiveHelper_OpenCameraProfile(self, store, cfg, q, state):
        cam = str(int(q["camera"]))
        if cam not in cfg["cameras"]:
            return lines(result=-1)
        profile = str(int(q["profile"]))
        if profile != "-1" and profile not in cfg["cameras"][cam].get("profiles", {}):
            return lines(result=-1)
        return lines(result=0, state=quote("live/%s/%s" % (cam, profile)))

    CLiveHelper_SaveState = save

    def CLiveHelper_RestoreState(self, store, cfg, q, state):
        self.camera(cfg, state)
        return lines(result=0)

    def live_value(name, is_text):
        return record_value(lambda self, store, cfg, state: self.camera(cfg, state), name, is_text)

    CLiveHelper_GetStreamUrl = live_value("url", True)
    CLiveHelper_GetPtz = live_value("ptz", False)
    CLiveHelper_GetDewarpFactor = live_value("dewarp", False)
    CLiveHelper_GetMask = live_value("mask", True)
    CLiveHelper_GetPtzUrl = live_value("ptzurl", True)
    CLiveHelper_GetUser = live_value("user", True)
    CLiveHelper_GetPassword = live_value("password", True)
    CLiveHelper_GetMake = live_value("make", False)
    CLiveHelper_GetQueryMake = live_value("querymake", False)
    CLiveHelper_GetResConv = live_value("resconv", True)
    CLiveHelper_GetAudio = live_value("audio", False)
    CLiveHelper_GetTimeOffset = live_value("timeoffset", False)
    CLiveHelper_GetProxy = live_value("proxy", True)
    CLiveHelper_GetRelayChain = live_value("relaychain", True)

    def CLiveHelper_GetZoomUrl(self, store, cfg, q, state):
        base = self.camera(cfg, state)["ptzurl"]
        return text_reply("%s?zoom=%d" % (base, int(q["zoom"])))

    def CLiveHelper_GetMoveUrl(self, store, cfg, q, state):
        base = self.camera(cfg, state)["ptzurl"]
        return text_reply("%s?move=%d,%d" % (base, int(q["x"]), int(q["y"])))

    # --- I/O devices ---------------------------------------------------------
    def device(self, cfg, state):
        kind, dev = state.split("/")
        assert kind == "io"
        return cfg["devices"][dev]

    def CIODevHelper_OpenDevice(self, store, cfg, q, state):
        dev = str(int(q["device"]))
        if dev not in cfg["devices"]:
            return lines(result=-1)
        return lines(result=0, state=quote("io/" + dev))

    CIODevHelper_SaveState = save

    def CIODevHelper_RestoreState(self, store, cfg, q, state):
        self.device(cfg, state)
        return lines(result=0)

    def io_text(name):
        def method(self, store, cfg, q, state):
            return text_reply(self.device(cfg, state)[name])
        return method

    CIODevHelper_GetUrl = io_text("url")
    CIODevHelper_GetUser = io_text("user")
    CIODevHelper_GetPassword = io_text("password")
    CIODevHelper_GetProxy = io_text("proxy")
    CIODevHelper_GetRelayChain = io_text("relaychain")

    def io_bytes(self, data):
        return lines(result=0, data=base64.b64encode(data).decode("ascii"))

    def CIODevHelper_GetNumbering(self, store, cfg, q, state):
        return self.io_bytes(struct.pack("<4i", *self.device(cfg, state)["numbering"]))

    def CIODevHelper_GetInputs(self, store, cfg, q, state):
        dev = self.device(cfg, state)
        if "inputs_raw" in dev:
            return self.io_bytes(base64.b64decode(dev["inputs_raw"]))
        return self.io_bytes(records(dev["inputs"], ["device", "port", "state"]))

    def CIODevHelper_GetOutputs(self, store, cfg, q, state):
        dev = self.device(cfg, state)
        return self.io_bytes(records(dev["outputs"], ["device", "port", "type", "time", "state"]))

    def CIODevHelper_GetOutputUrl(self, store, cfg, q, state):
        base = self.device(cfg, state)["url"]
        return text_reply("%s?output=%d&port=%d&on=%d" % (base, int(q["device"]), int(q["port"]), int(q["on"])))

    # --- recordings ----------------------------------------------------------
    def recording(self, store, cfg, state):
        kind, rid = state.split("/")
        assert kind == "rec"
        return cfg["recordings"][rid], store.recordings[rid]

    def CRecHelper_OpenRecording(self, store, cfg, q, state):
        rid = str(int(q["recording"]))
        if rid not in cfg["recordings"]:
            return lines(result=-1)
        return lines(result=0, state=quote("rec/" + rid))

    def CRecHelper_GetLimits(self, store, cfg, q, state):
        _, rec = self.recording(store, cfg, state)
        return lines(result=0, start=rec["start"], end=rec["end"], frames=len(rec["pictures"]))

    def rec_value(name, is_text):
        return record_value(lambda self, store, cfg, state: self.recording(store, cfg, state)[0], name, is_text)

    CRecHelper_GetMask = rec_value("mask", True)
    CRecHelper_GetDewarpFactor = rec_value("dewarp", False)
    CRecHelper_GetResConv = rec_value("resconv", True)
    CRecHelper_get_Config = rec_value("config", False)

    def CRecHelper_get_MotionGraph(self, store, cfg, q, state):
        conf, _ = self.recording(store, cfg, state)
        return lines(result=1 if conf.get("motion") else 0)

    def CRecHelper_get_MotionThreshold(self, store, cfg, q, state):
        conf, _ = self.recording(store, cfg, state)
        return lines(result=0, value=repr(float((conf.get("motion") or {}).get("threshold", 0))))

    def CRecHelper_get_MotionSamples(self, store, cfg, q, state):
        conf, _ = self.recording(store, cfg, state)
        return lines(result=len((conf.get("motion") or {}).get("levels", [])))

    def CRecHelper_GetMotionSample(self, store, cfg, q, state):
        conf, rec = self.recording(store, cfg, state)
        motion = conf.get("motion") or {}
        i = int(q["sample"])
        levels = motion.get("levels", [])
        if i < 0 or i >= len(levels):
            return lines(result=-1)
        t = rec["start"] + int(i * float(motion.get("interval", 1.0)) * 10_000_000)
        return lines(result=0, level=repr(float(levels[i])), time=t)

    def CRecHelper_GetFrame(self, store, cfg, q, state):
        conf, rec = self.recording(store, cfg, state)
        n = int(q["frame"])
        if n == 0 and int(conf.get("config", 0)):
            n = 1
        if n < 1 or n > len(rec["pictures"]):
            return lines(result=-1)
        data = base64.b64encode(rec["pictures"][n - 1]).decode("ascii")
        return lines(result=0, data=data, time=rec["times"][n - 1], type=int(conf.get("type", 0)))

    def CRecHelper_FindFrame(self, store, cfg, q, state):
        _, rec = self.recording(store, cfg, state)
        t = int(q["time"])
        n = 1
        for i, stamp in enumerate(rec["times"]):
            if stamp <= t:
                n = i + 1
        return lines(result=n)

    # --- on-demand recording -------------------------------------------------
    def CODRecHelper_StartRecording(self, store, cfg, q, state):
        cam = str(int(q["camera"]))
        entry = cfg["ondemand"].get(cam)
        if not entry or entry.get("refuse"):
            return lines(result=-1)
        return lines(result=int(entry["recording"]), state=quote("od/%s/%s" % (cam, entry["recording"])))

    def CODRecHelper_KeepAlive(self, store, cfg, q, state):
        return lines(result=0 if state.startswith("od/") else -1)

    def CODRecHelper_StopRecording(self, store, cfg, q, state):
        return lines(result=0 if state.startswith("od/") else -1)

    # --- motion detection configuration ---------------------------------------
    def CMDConfigHelper_SelectCamera(self, store, cfg, q, state):
        cam = str(int(q["camera"]))
        return lines(result=0 if cam in cfg["mdconfig"] else -1, state=quote("md/" + cam))

    def CMDConfigHelper_GetConfig(self, store, cfg, q, state):
        return text_reply(cfg["mdconfig"][state.split("/")[1]])

    def CMDConfigHelper_SetConfig(self, store, cfg, q, state):
        cam = state.split("/")[1]
        if cam not in cfg["mdconfig"]:
            return lines(result=1)
        cfg["mdconfig"][cam] = q["config"]
        return lines(result=0)

    # --- groups --------------------------------------------------------------
    def CGroupHelper_SelectGroup(self, store, cfg, q, state):
        group = str(int(q["group"]))
        return lines(result=0 if group in cfg["groups"] else 1, state=quote("group/" + group))

    def group_text(name):
        def method(self, store, cfg, q, state):
            return text_reply(cfg["groups"][state.split("/")[1]][name])
        return method

    CGroupHelper_GetGeneral = group_text("general")
    CGroupHelper_GetGeometry = group_text("geometry")
    CGroupHelper_GetCameras = group_text("cameras")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, store, log):
        super().__init__(("127.0.0.1", port), Handler)
        self.store = store
        self.log = log
        self.log_lock = threading.Lock()

    def record(self, query):
        if not self.log:
            return
        with self.log_lock, open(self.log, "a") as f:
            f.write(json.dumps(query, sort_keys=True) + "\n")


def merged(defaults, override):
    out = dict(defaults)
    for key, value in override.items():
        out[key] = value
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--config")
    parser.add_argument("--log")
    args = parser.parse_args()
    config = json.loads(json.dumps(DEFAULTS))
    if args.config:
        with open(args.config) as f:
            config = merged(config, json.load(f))
    server = Server(args.port, Store(config), args.log)
    print("PORT=%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
