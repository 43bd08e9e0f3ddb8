#!/usr/bin/python3
"""Recording capacity: N cameras recorded by one recording service beside N
ffmpeg processes copying the same streams.

    python3 bench/capacity/capacity.py BIN_DIR [--counts 16,64,256] [--seconds S] [--size WxH] [--bitrate KBITS]

For each N: a fresh installation (its own MORVANE_HOME), one RTSP camera on
loopback (services/recording/camera/tests/rtsp_camera.py --direct --fanout:
1280x720 H.264 at 25 fps, a clip encoded once at start and looped, its
packets written by one thread to every client), N AXIS cameras on it, each
with a continuous recording program, and corrimar recording them all in
passthrough. --bitrate KBITS makes the clip noise encoded at that rate
(2500: about 12 KB a picture, a real camera's bytes) instead of the test
picture's ball (about 1.5 KB a picture). Once every camera records, the service's
CPU time is taken over S seconds (the window); then the service stops and the
recordings are read back with mrvtool:

  ours_us_per_frame     CPU time of corrimar in the window / frames recorded in the window
  ours_rss_mb_per_cam   resident memory of corrimar at the end of the window / N
  ours_lost             frames missing in the recordings in the window: the
                        camera stamps a frame every 40 ms, so each step between
                        two recorded frames longer than that is a frame or more
                        lost
                        (`resyncs` counts the service's clock corrections,
                        which move the stamps; none happen in a clean run)
  ffmpeg_*              the same for N `ffmpeg -rtsp_transport tcp -i URL -c copy`
                        processes writing Matroska files for S seconds (frames
                        from ffmpeg's own count, lost: frames short of 25 a
                        second over S seconds, memory the mean peak of a process)
  peer_cpu_s, peer_frm  the camera's own CPU time and the pictures it sent
                        each client, in ours' window and in ffmpeg's run

The ratio (and cameras per core) is not printed when the camera used more
CPU than the side it fed, or sent fewer frames than the window asks for (25
a second; the camera counts each picture as it sends it, so the count is
read within a picture or two of the window's ends): the camera, not the
recorder, was measured then.

Pin it with taskset to the cores it may use; the camera server shares them.
"""
import argparse
import datetime
import os
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CAMERA = os.path.join(ROOT, "services/recording/camera/tests/rtsp_camera.py")
TICKS = os.sysconf("SC_CLK_TCK")
FRAME_TICKS = 400000  # 40 ms in FILETIME ticks
CLIP_SECONDS = 10  # the camera's clip, looped


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


class Tool:
    def __init__(self, bin_dir, env):
        self.path = os.path.join(bin_dir, "mrvtool")
        self.env = env

    def __call__(self, *args):
        out = subprocess.run([self.path, *args], env=self.env, check=True, capture_output=True, text=True).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def rows(self, db, sql):
        out = subprocess.run([self.path, "db", "query", "--db", db, sql], env=self.env, check=True,
                             capture_output=True, text=True).stdout
        return [line for line in out.splitlines()[1:] if line.strip()]


def index_times(base):
    """The frame times of a recording, in section order, from its index files."""
    if base.endswith(".dsc"):
        base = base[:-4]
    with open(base + ".dsc", "rb") as f:
        dsc = f.read()
    times = []
    for at in range(154, len(dsc) - 25, 26):
        section = struct.unpack_from("<h", dsc, at)[0]
        name = base + (".hhh" if section == 0 else f".h{section:05d}")
        try:
            with open(name, "rb") as f:
                index = f.read()
        except OSError:
            continue
        times += [struct.unpack_from("<q", index, k)[0] for k in range(0, len(index) - 15, 16)]
    return times


def bench_settings(tool, db, rec):
    """The service's settings for a bench: its device alarm ports on free ones
    (ALMPORT, and any port for ALMPANPORT), so that the bench takes no
    default port from a service that runs beside it; and 1 % of the
    recording folder's unit (its mount point) kept free instead of 10 %, so
    that on a fuller disk the retention does not delete the recordings the
    bench measures."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    tool("db", "exec", "--db", db, f"insert into prms (nm, val) values ('ALMPORT', '{port}')")
    tool("db", "exec", "--db", db, "insert into prms (nm, val) values ('ALMPANPORT', '0')")
    unit = os.path.realpath(rec)
    while not os.path.ismount(unit):
        unit = os.path.dirname(unit)
    if "'" not in unit:
        tool("db", "exec", "--db", db, f"insert or replace into prms (nm, val) values ('F{unit}', '1')")


def add_camera(tool, db, port, rec, name):
    """An AXIS camera on the loopback camera's port, its H.264 stream at 25 fps
    recorded into `rec` all week by a continuous program; its code."""
    code = tool("cam", "add", "--db", db, "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera",
                "--ip", "127.0.0.1", "--port", str(port), "--name", name)["code"]
    tool("db", "exec", "--db", db, f"update ref set rtspport = {port}, pth = '{rec}' where cod = {code}")
    tool("db", "exec", "--db", db, f"update cxprofiles set stream = 5, fs = 25 where camid = {code} and id = 0")
    tool("prog", "add", "--db", db, "--cam", code, "--folder", rec, "--always", "--mode", "continuous")
    return code


class Camera:
    """The camera peer: a clip encoded once, its packets written by one
    thread to every client, counting the pictures it sends."""

    def __init__(self, size, extra=()):
        self.work = tempfile.mkdtemp(prefix="capacity-cam-")
        self.frames_file = os.path.join(self.work, "frames")
        self.proc = subprocess.Popen(["/usr/bin/python3", CAMERA, "--direct", "--fanout", "--clip", str(CLIP_SECONDS),
                                      "--size", size, "--frames", self.frames_file, *extra], stdout=subprocess.PIPE,
                                     text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("PORT="):
            self.proc.kill()
            sys.exit("the RTSP camera did not start (GStreamer and x264 needed)")
        self.port = int(line[5:])
        deadline = time.time() + 60
        while self.sample()[1] < 25:
            if time.time() > deadline or self.proc.poll() is not None:
                self.stop()
                sys.exit("the RTSP camera sent no pictures")
            time.sleep(0.2)

    def sample(self):
        """(CPU seconds, pictures sent to each client) so far; the CPU
        time is infinite once the camera has gone."""
        with open(self.frames_file) as f:
            frames = int(f.readline().split("=", 1)[1])
        try:
            return cpu_seconds(self.proc.pid) if self.proc.poll() is None else float("inf"), frames
        except OSError:
            return float("inf"), frames

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def iso_utc(filetime):
    seconds = (filetime - 116444736000000000) / 1e7
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"


def run_ours(bin_dir, n, seconds, cam, warmup_limit):
    port = cam.port
    home = tempfile.mkdtemp(prefix="capacity-")
    env = dict(os.environ, MORVANE_HOME=home, MORVANE_SERVICE_BACKEND="pidfiles", QT_QPA_PLATFORM="offscreen")
    tool = Tool(bin_dir, env)
    tool("init")
    db = tool("db", "init")["file"]
    rec = os.path.join(home, "recordings")
    os.makedirs(rec)
    bench_settings(tool, db, rec)
    for i in range(n):
        add_camera(tool, db, port, rec, f"Camera {i + 1}")
    service = subprocess.Popen([os.path.join(bin_dir, "corrimar"), "-DEBUG"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # Warm-up: every camera has its recording (a row once frames come).
    count = "select count(*) from recs"
    deadline = time.time() + warmup_limit
    while time.time() < deadline:
        time.sleep(2)
        if int(tool.rows(db, count)[0].split()[0]) >= n:
            break
    time.sleep(3)
    recording = int(tool.rows(db, count)[0].split()[0])
    cpu0, t0 = cpu_seconds(service.pid), time.time()
    peer0 = cam.sample()
    time.sleep(seconds)
    cpu1, t1 = cpu_seconds(service.pid), time.time()
    peer1 = cam.sample()
    rss = rss_mb(service.pid)
    service.send_signal(signal.SIGTERM)
    service.wait(timeout=300)
    # Frames of the window (by their times) and frames missing over each
    # recording's span.
    w0 = int(t0 * 1e7) + 116444736000000000
    w1 = int(t1 * 1e7) + 116444736000000000
    in_window = lost = total = 0
    for base in tool.rows(db, "select file from recs order by id"):
        base = base.strip()
        info = tool("rec", "info", base)
        frames = int(info.get("frames", 0))
        start, end = int(info.get("start_utc", 0)), int(info.get("end_utc", 0))
        total += frames
        times = index_times(base)
        lost += sum(max(0, round((b - a) / FRAME_TICKS) - 1) for a, b in zip(times, times[1:]) if a >= w0 and b <= w1)

        def frame_at(ft):
            r = subprocess.run([tool.path, "rec", "at", base, iso_utc(ft)], env=env, capture_output=True, text=True)
            m = re.search(r"frame=(-?\d+)", r.stdout)
            return int(m.group(1)) if m else 0

        if frames > 0 and end > w0 and start < w1:
            a = 1 if start >= w0 else frame_at(w0)
            b = frames if end <= w1 else frame_at(w1)
            in_window += max(0, b - a + 1)
    resyncs = 0
    for log in os.listdir(os.path.join(home, "log")):
        with open(os.path.join(home, "log", log), errors="replace") as f:
            resyncs += f.read().count("TimeStamp synchronized")
    shutil.rmtree(home, ignore_errors=True)
    cpu = cpu1 - cpu0
    return {
        "recording": recording, "resyncs": resyncs, "cpu_s": cpu, "frames": in_window, "total": total, "lost": lost,
        "us_per_frame": cpu * 1e6 / in_window if in_window else 0.0, "rss_mb_per_cam": rss / n,
        "window_s": t1 - t0, "peer_cpu_s": peer1[0] - peer0[0], "peer_frames": peer1[1] - peer0[1],
    }


def run_ffmpeg(n, seconds, cam):
    port = cam.port
    work = tempfile.mkdtemp(prefix="capacity-ff-")
    peer0 = cam.sample()
    url = f"rtsp://127.0.0.1:{port}/axis-media/media.amp"
    procs = []
    for i in range(n):
        log = open(os.path.join(work, f"{i}.log"), "w")
        procs.append((subprocess.Popen(["ffmpeg", "-nostdin", "-hide_banner", "-y", "-rtsp_transport", "tcp",
                                        "-timeout", "10000000", "-i", url,
                                        "-t", str(seconds), "-c", "copy", "-f", "matroska",
                                        os.path.join(work, f"{i}.mkv")],
                                       stdout=subprocess.DEVNULL, stderr=log), log))
    cpu = 0.0
    peak = 0.0
    # A process the camera no longer serves is ended once the others are
    # long done; what it wrote until then still counts.
    deadline = time.time() + seconds + 60
    left = {p.pid: (p, log) for p, log in procs}
    while left:
        pid, status, usage = os.wait4(-1, os.WNOHANG)
        if pid == 0:
            if time.time() > deadline:
                for p, _ in left.values():
                    p.kill()
                deadline = float("inf")
            time.sleep(0.2)
            continue
        if pid not in left:
            continue
        p, log = left.pop(pid)
        p.returncode = 0
        cpu += usage.ru_utime + usage.ru_stime
        peak += usage.ru_maxrss / 1024.0
        log.close()
    peer1 = cam.sample()
    frames = 0
    for i in range(n):
        with open(os.path.join(work, f"{i}.log"), errors="replace") as f:
            found = re.findall(r"frame=\s*(\d+)", f.read())
        frames += int(found[-1]) if found else 0
    shutil.rmtree(work, ignore_errors=True)
    return {"cpu_s": cpu, "frames": frames, "us_per_frame": cpu * 1e6 / frames if frames else 0.0,
            "rss_mb_per_cam": peak / n, "lost": max(0, n * seconds * 25 - frames),
            "peer_cpu_s": peer1[0] - peer0[0], "peer_frames": peer1[1] - peer0[1]}


def starved(side, seconds):
    """Why a side's figures measure the camera rather than the side, or
    nothing."""
    if side["peer_cpu_s"] == float("inf"):
        return "the camera ended during the run"
    if side["peer_cpu_s"] > side["cpu_s"]:
        return f"the camera used {side['peer_cpu_s']:.2f} s of CPU, more than the {side['cpu_s']:.2f} s it fed"
    if side["peer_frames"] < 25 * seconds - 2:
        return f"the camera sent {side['peer_frames']} frames a client, of {25 * seconds:.0f} asked"
    return ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--counts", default="16,64,256")
    ap.add_argument("--seconds", type=int, default=30)
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--no-ffmpeg", action="store_true")
    ap.add_argument("--bitrate", type=int, default=0,
                    help="kbit/s of the camera's clip, of noise (0: the ball at the encoder's own rate)")
    args = ap.parse_args()
    extra = ("--pattern", "snow", "--bitrate", str(args.bitrate)) if args.bitrate > 0 else ()
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    clip = f"noise at {args.bitrate} kbit/s" if args.bitrate > 0 else "the ball"
    print(f"stream {args.size} H.264 25 fps ({clip}), a {CLIP_SECONDS} s clip looped by one camera to every client; "
          f"window {args.seconds} s; "
          f"{os.cpu_count()} CPUs, {len(os.sched_getaffinity(0))} usable")
    print(f"{'cams':>5} {'recording':>9} {'ours_us/frm':>11} {'ours_MB/cam':>11} {'ours_frames':>11} {'ours_lost':>9} "
          f"{'resyncs':>7} {'peer_cpu_s':>10} {'peer_frm':>8} {'ff_us/frm':>10} {'ff_MB/cam':>9} {'ff_frames':>9} "
          f"{'ff_lost':>7} {'peer_cpu_s':>10} {'peer_frm':>8} {'ratio':>6} {'cams/core':>9}",
          flush=True)
    for n in [int(c) for c in args.counts.split(",") if c.strip()]:
        # Each side gets a camera of its own, started afresh.
        cam = Camera(args.size, extra)
        try:
            ours = run_ours(args.bin_dir, n, args.seconds, cam, warmup_limit=60 + n)
        finally:
            cam.stop()
        ff = {"us_per_frame": 0.0, "rss_mb_per_cam": 0.0, "frames": 0, "lost": 0, "cpu_s": 0.0, "peer_cpu_s": 0.0,
              "peer_frames": 0}
        if not args.no_ffmpeg:
            cam = Camera(args.size, extra)
            try:
                ff = run_ffmpeg(n, args.seconds, cam)
            finally:
                cam.stop()
        why = [w for w in (starved(ours, ours["window_s"]), "" if args.no_ffmpeg else starved(ff, args.seconds)) if w]
        ratio = f"{ours['us_per_frame'] / ff['us_per_frame']:.2f}" if ff["us_per_frame"] and not why else "-"
        # One core's worth of CPU time per second, spent at 25 frames a second per camera.
        per_core = f"{1e6 / (ours['us_per_frame'] * 25):.0f}" if ours["us_per_frame"] and not why else "-"
        print(f"{n:>5} {ours['recording']:>9} {ours['us_per_frame']:>11.1f} {ours['rss_mb_per_cam']:>11.2f} "
              f"{ours['frames']:>11} {ours['lost']:>9} {ours['resyncs']:>7} {ours['peer_cpu_s']:>10.1f} "
              f"{ours['peer_frames']:>8} {ff['us_per_frame']:>10.1f} {ff['rss_mb_per_cam']:>9.2f} "
              f"{ff['frames']:>9} {ff['lost']:>7} {ff['peer_cpu_s']:>10.1f} {ff['peer_frames']:>8} {ratio:>6} "
              f"{per_core:>9}", flush=True)
        print(f"      ratio: {'none (' + '; '.join(why) + ')' if why else ratio}", flush=True)


if __name__ == "__main__":
    main()
