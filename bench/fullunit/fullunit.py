#!/usr/bin/python3
"""A recording unit that runs full, again and again: corrimar records
CAMERAS cameras onto a small ext4 unit of its own (an image file,
loop-mounted: needs root) with its free-space retention on, for MINUTES.

    python3 bench/fullunit/fullunit.py BIN_DIR [--minutes 8] [--cameras 2] [--unit-mb 200] [--kbits 8000] [--keep]

Each camera is the capacity bench's RTSP peer (rtsp_camera.py --direct
--fanout) with a 1280x720 H.264 clip of noise at --kbits (25 fps), recorded
by a continuous program. The unit keeps the service's default free share;
BIN_DIR needs corrimar, mrvtool and ketterly (the retention run).

While it runs, the bench reads the recs rows ten times a second, the index of
every recording being written twice a second, and, for every recording that
has ended, its files (`mrvtool rec info`, `rec dump` and the index) before
retention takes them (one it deletes while they are read is counted apart). At the end, after a clean stop:

  recordings   recordings seen, and how many retention deleted meanwhile
  unreadable   recordings that `mrvtool rec dump` does not read to their last
               frame (of those still on the unit, and of each one when it
               ended)
  rows!=files  rows whose frame count differs from what their files hold
               (read again while retention's cut of its first sections has
               changed the files but not yet the row)
  before2000   recordings with a stamp (row or files) before 2000-01-01
  gap_s        per camera, the longest time without recording: from one
               recording's last frame (the latest its index showed, or its
               row's end time when that is later: a trigger of the bench keeps
               it also when retention deletes the row before a look sees it
               ended; rows hold whole seconds, so a gap taken from a row's end
               may be up to 1 s longer than it was) to the next one's first,
               or between two frames of one recording
  full_ends    recordings ended by a write the unit had no room for
"""
import argparse
import datetime
import glob
import os
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "capacity"))
from capacity import Camera, Tool, add_camera, bench_settings, index_times  # noqa: E402

EPOCH_FILETIME = 116444736000000000
FILETIME_2000 = 125911584000000000
DAY_2000 = 36526.0  # 2000-01-01 as a recs day number


def seconds(ft):
    return (ft - EPOCH_FILETIME) / 1e7


def day_seconds(days):
    """A recs time (days since 1899-12-30; negative: UTC) as Unix seconds."""
    moment = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=abs(days))
    if days < 0:
        return moment.replace(tzinfo=datetime.timezone.utc).timestamp()
    return moment.timestamp()


class Unit:
    """An ext4 file system in an image file, loop-mounted on `mount`."""

    def __init__(self, work, megabytes):
        self.image = os.path.join(work, "unit.img")
        self.mount = os.path.join(work, "unit")
        os.makedirs(self.mount)
        subprocess.run(["truncate", "-s", f"{megabytes}M", self.image], check=True)
        subprocess.run(["mkfs.ext4", "-q", "-F", self.image], check=True)
        subprocess.run(["mount", "-o", "loop", self.image, self.mount], check=True)

    def close(self):
        subprocess.run(["umount", self.mount], check=False)


class Seen:
    """What the bench knows of one recording: its row and, once it ended,
    its files."""

    def __init__(self, row_id, cam, file):
        self.id, self.cam, self.file = row_id, cam, file
        self.row_frames = None
        self.row_times = []
        self.info = None
        self.times = []
        self.last = 0  # its latest frame time read from its index, in any read
        self.dumped = None
        self.deleted = False
        self.gone_early = False
        self.end_s = None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--minutes", type=float, default=8)
    ap.add_argument("--cameras", type=int, default=2)
    ap.add_argument("--unit-mb", type=int, default=200)
    ap.add_argument("--kbits", type=int, default=8000)
    ap.add_argument("--keep", action="store_true", help="keep the installation and the unit's image for a look")
    args = ap.parse_args()
    if os.geteuid() != 0 or not os.path.exists("/dev/loop-control"):
        print("not measured: the unit is a loop-mounted image, which needs root and loop devices")
        return 0

    work = tempfile.mkdtemp(prefix="fullunit-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, MORVANE_HOME=home, MORVANE_SERVICE_BACKEND="pidfiles", QT_QPA_PLATFORM="offscreen")
    tool = Tool(args.bin_dir, env)
    unit = Unit(work, args.unit_mb)
    cams, service = [], None
    try:
        tool("init")
        db = tool("db", "init")["file"]
        rec = os.path.join(unit.mount, "recordings")
        os.makedirs(rec)
        bench_settings(tool, db, rec)
        # The unit keeps the service's default free share: retention on.
        tool("db", "exec", "--db", db, f"delete from prms where nm = 'F{os.path.realpath(unit.mount)}'")
        codes = {}
        for i in range(args.cameras):
            cam = Camera("1280x720", ["--pattern", "snow", "--bitrate", str(args.kbits)])
            cams.append(cam)
            codes[int(add_camera(tool, db, cam.port, rec, f"Camera {i + 1}"))] = i + 1

        # Every end a row is given, kept in a table of the bench's own: a
        # cut recording's row and files are often gone (retention deletes
        # them within a second of the cut) before a look sees the row ended,
        # and its last seconds reach its index only when it closes, so the
        # last index read would put its end seconds early.
        with sqlite3.connect(db) as c:
            c.executescript("create table bench_ends (id integer, file text, endtime real);"
                            "create trigger bench_end after update of endtime on recs when new.endtime is not null "
                            "begin insert into bench_ends values (new.id, new.file, new.endtime); end;")
        c.close()
        service = subprocess.Popen([os.path.join(args.bin_dir, "corrimar"), "-DEBUG"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = {}  # (id, file) -> Seen
        began = time.time()
        end = began + args.minutes * 60

        conn = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=5)

        def frame_times(s):
            try:
                times = index_times(s.file)
            except (OSError, struct.error):
                return
            # Retention may have cut its first sections meanwhile: the
            # longest list is kept for the gaps inside it, the latest frame
            # for its end.
            if times:
                s.last = max(s.last, times[-1])
            if len(times) >= len(s.times):
                s.times = times

        def look(read_open):
            try:
                rows = conn.execute("select id, camid, file, frames, inittime, endtime from recs").fetchall()
            except sqlite3.OperationalError:
                return  # busy: the next look
            present = set()
            for row_id, cam, file, frames, init, endtime in rows:
                key = (row_id, file)
                present.add(key)
                s = seen.get(key)
                if s is None:
                    s = seen[key] = Seen(row_id, cam, file)
                if s.info is not None:
                    continue
                if not endtime:
                    if read_open:
                        frame_times(s)  # what reached the disk so far
                    continue
                # Ended: its files, before retention takes them.
                s.row_frames = frames
                s.row_times = [float(init or 0), float(endtime)]
                s.end_s = day_seconds(float(endtime))  # its last frame, also when retention takes the files first
                base = s.file[:-4] if s.file.endswith(".dsc") else s.file
                files = glob.glob(glob.escape(base) + ".*")
                frame_times(s)
                r = subprocess.run([tool.path, "rec", "info", s.file], env=env, capture_output=True, text=True)
                d = subprocess.run([tool.path, "rec", "dump", s.file], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
                if not files or not all(os.path.exists(f) for f in files):
                    s.info = {}  # deleted while it was read: nothing to say of its files
                    s.gone_early = True
                    continue
                s.info = dict(x.split("=", 1) for x in r.stdout.splitlines() if "=" in x) if r.returncode == 0 else {}
                # Retention cutting its first sections rewrites the files
                # first and the row after them: a difference is looked at
                # again before it counts.
                for _ in range(5):
                    if int(s.info.get("frames", 0) or 0) == s.row_frames:
                        break
                    time.sleep(0.2)
                    try:
                        row = conn.execute("select frames from recs where id = ? and file = ?",
                                           (row_id, file)).fetchone()
                    except sqlite3.OperationalError:
                        continue  # busy: once more
                    r = subprocess.run([tool.path, "rec", "info", s.file], env=env, capture_output=True, text=True)
                    d = subprocess.run([tool.path, "rec", "dump", s.file], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
                    if row is None or not all(os.path.exists(f) for f in files):
                        s.info = {}  # retention took it meanwhile
                        s.gone_early = True
                        break
                    if r.returncode != 0:
                        s.info = {}
                        break
                    s.row_frames = row[0]
                    s.info = dict(x.split("=", 1) for x in r.stdout.splitlines() if "=" in x)
                s.dumped = d.returncode == 0 or int(s.info.get("frames", 0) or 0) == 0
                if not s.dumped:
                    s.dump_error = d.stderr.strip()
            for key, s in seen.items():
                if key not in present:
                    s.deleted = True
            try:
                ends = conn.execute("select id, file, endtime from bench_ends").fetchall()
            except sqlite3.OperationalError:
                return
            for row_id, file, endtime in ends:
                s = seen.get((row_id, file))
                if s is not None and s.end_s is None:
                    s.end_s = day_seconds(float(endtime))

        polls = 0
        while time.time() < end:
            if service.poll() is not None:
                sys.exit(f"corrimar ended with {service.returncode} (log in {home}/log)")
            look(polls % 5 == 0)
            polls += 1
            time.sleep(0.1)
        offered = [c.sample()[1] for c in cams]
        service.send_signal(signal.SIGTERM)
        service.wait(timeout=300)
        look(True)

        # Recordings still on the unit, read once more after the stop.
        unreadable, mismatched, before = [], [], []
        for s in seen.values():
            if s.info is None or getattr(s, "gone_early", False):
                continue
            frames = int(s.info.get("frames", 0) or 0)
            if not s.dumped:
                unreadable.append(s)
            if s.row_frames is not None and s.row_frames != frames:
                mismatched.append(s)
            stamps = [int(s.info.get(k, 0)) for k in ("start_utc", "end_utc") if s.info.get(k)]
            stamps += s.times
            if any(t < FILETIME_2000 for t in stamps) or any(abs(t) < DAY_2000 for t in s.row_times if t):
                before.append(s)
        orphans = 0
        for name in os.listdir(rec):
            if name.endswith(".dsc"):
                base = os.path.join(rec, name)
                if not any(s.file == base and not s.deleted for s in seen.values()):
                    orphans += 1
        # The longest time without recording, per camera, inside the run.
        gaps = {}
        for code, n in codes.items():
            mine = sorted((s for s in seen.values() if s.cam == code and s.times), key=lambda s: s.times[0])
            worst, where = 0.0, ""
            for a, b in zip(mine, mine[1:]):
                last = max(seconds(a.last), a.end_s or 0)
                g = seconds(b.times[0]) - last
                if g > worst:
                    worst, where = g, f"between rows {a.id} and {b.id}"
            for s in mine:
                for x, y in zip(s.times, s.times[1:]):
                    if (y - x) / 1e7 > worst:
                        worst, where = (y - x) / 1e7, f"inside row {s.id}"
            gaps[n] = (worst, where, len(mine))
        full_ends = 0
        for log in os.listdir(os.path.join(home, "log")):
            with open(os.path.join(home, "log", log), errors="replace") as f:
                full_ends += f.read().count("no space left")
        total = len(seen)
        gone_early = sum(s.gone_early for s in seen.values())
        deleted = sum(s.deleted for s in seen.values())
        print(f"{args.cameras} cameras at {args.kbits} kbit/s, {args.minutes:g} min on a {args.unit_mb} MB ext4 unit; "
              f"frames offered per camera {offered}")
        print(f"recordings={total} deleted_by_retention={deleted} unreadable={len(unreadable)} "
              f"rows!=files={len(mismatched)} before2000={len(before)} files_without_row={orphans} "
              f"full_ends={full_ends} deleted_before_read={gone_early}")
        for n, (worst, where, count) in sorted(gaps.items()):
            print(f"camera {n}: recordings={count} gap_s={worst:.2f} ({where})")
        for s in unreadable[:5]:
            print(f"  unreadable: row {s.id} {s.file}: {getattr(s, 'dump_error', '')}")
        for s in mismatched[:5]:
            print(f"  row {s.id}: frames={s.row_frames}, files hold {s.info.get('frames')}")
        for s in before[:5]:
            print(f"  before 2000: row {s.id} {s.row_times} {s.info.get('start_utc')}")
        ok = not unreadable and not mismatched and not before and orphans == 0
        return 0 if ok else 1
    finally:
        if service is not None and service.poll() is None:
            service.kill()
            service.wait()
        for c in cams:
            c.stop()
        if args.keep:
            print(f"kept: {work} (the unit stays mounted on {unit.mount})")
        else:
            unit.close()
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
