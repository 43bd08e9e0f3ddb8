#!/usr/bin/python3
"""What a crash of the recording service costs: the RTSP test camera recorded
by corrimar, which is killed with SIGKILL (as an out-of-memory kill, a crash
or a power cut ends it) KILLS times at random moments and started again each
time.

    python3 bench/crash/crash.py BIN_DIR [--kills 20] [--young N] [--at S,S...] [--lazy-ms MS] [--seed N] [--keep]

One fresh installation (its own MORVANE_HOME), one camera (the capacity
bench's: services/recording/camera/tests/rtsp_camera.py --direct --fanout, a
1280x720 H.264 clip at 25 fps looped with its stamps running on) with a
continuous program. --lazy-ms sets LazyWriteTimeout (the
longest time the recording writer keeps frames in memory; 5000 ms when not
given).

First a clean run is stopped with SIGTERM: every frame it received reaches the
disk, so the wall-clock time of the stop less the time of its last frame is
how far the camera's stamps trail the clock (`lag`). Then come the kills, each
a given time after the run's recording has its row, and the next start
follows at once: first one at each of the --at moments (seconds, in order),
then KILLS at random moments 0.5 s to 0.5 s + 2 x LazyWriteTimeout after it,
the first N of them (--young) inside the recording's first LazyWriteTimeout
(0.5 s to LazyWriteTimeout), where the recording is young. Per kill:

  loss_s   seconds of frames lost: the camera time of the kill (its wall-clock
           time less the lag) less the time of the last frame on disk (the
           recording's start when none reached it)
  age_s    how old the recording was at the kill: the camera time of the kill
           less the recording's start (young while under LazyWriteTimeout)
  frames   frames the killed recording's files hold
  closed   whether every row was closed once the next start had begun to
           record (all but the new run's own)

At the end: median and maximum loss, the maximum over the kills in a young
recording (within its first LazyWriteTimeout) and over the others, and the
rows left open after the last run stopped cleanly (must be 0).

The run fails (exit 1, a line "FAILED: ..." each) when a kill lost more than
the limits the README gives, each with a margin of MARGIN_S for the frames
on their way from the camera and a loaded machine (in a young recording
half a second, in an older one LazyWriteTimeout), when a kill's row was
still open after the next start had begun to record or a row is left open
at the end, or when a killed recording's closed row disagrees with its files
(another frame count, or an end more than a second, the row's whole-second
rounding, away from its last frame's).
"""
import argparse
import datetime
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "capacity"))
from capacity import Camera, Tool, add_camera, bench_settings  # noqa: E402

EPOCH_FILETIME = 116444736000000000
# What a young recording keeps at most unwritten (its frames go to the disk
# every half second until its first LazyWriteTimeout has passed).
YOUNG_WRITE_S = 0.5
MARGIN_S = 1.0


def filetime_to_seconds(ft):
    return (ft - EPOCH_FILETIME) / 1e7


def day_number_to_seconds(days):
    """A recs time (days since 1899-12-30; negative: UTC) as Unix seconds."""
    base = datetime.datetime(1899, 12, 30)
    moment = base + datetime.timedelta(days=abs(days))
    if days < 0:
        return moment.replace(tzinfo=datetime.timezone.utc).timestamp()
    return moment.timestamp()


class Bench:
    def __init__(self, bin_dir, lazy_ms):
        self.home = tempfile.mkdtemp(prefix="crash-")
        self.env = dict(os.environ, MORVANE_HOME=self.home, MORVANE_SERVICE_BACKEND="pidfiles",
                        QT_QPA_PLATFORM="offscreen")
        self.bin_dir = bin_dir
        self.tool = Tool(bin_dir, self.env)
        self.tool("init")
        self.db = self.tool("db", "init")["file"]
        self.rec = os.path.join(self.home, "recordings")
        os.makedirs(self.rec)
        bench_settings(self.tool, self.db, self.rec)
        if lazy_ms is not None:
            # The writer's setting in the installation's machine hive.
            with open(os.path.join(self.home, "registry", "HKLM.ini"), "a") as f:
                f.write(f"\n[software\\morvane\\MRVCamControl]\nLazyWriteTimeout=dword:{lazy_ms}\n")
        self.service = None

    def rows(self, sql):
        return [line.split("\t") for line in self.tool.rows(self.db, sql)]

    def last_id(self):
        found = self.rows("select max(id) from recs")
        return int(found[0][0]) if found and found[0][0] else -1

    def start(self):
        self.service = subprocess.Popen([os.path.join(self.bin_dir, "corrimar"), "-DEBUG"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_for_row(self, after, limit=60):
        """The id of the run's recording once its row is there."""
        deadline = time.time() + limit
        while time.time() < deadline:
            last = self.last_id()
            if last > after:
                return last
            if self.service.poll() is not None:
                sys.exit(f"corrimar ended with {self.service.returncode} (log in {self.home}/log)")
            time.sleep(0.1)
        sys.exit(f"no recording within {limit} s (log in {self.home}/log)")

    def stop(self, sig):
        self.service.send_signal(sig)
        self.service.wait(timeout=120)

    def info(self, row_id):
        """rec info of a row's recording: {} when its files hold no frame."""
        file = self.rows(f"select file from recs where id = {row_id}")[0][0]
        r = subprocess.run([self.tool.path, "rec", "info", file], env=self.env, capture_output=True, text=True)
        if r.returncode != 0:
            return {}
        return dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)

    def row_disagrees(self, row_id, info):
        """How a closed row differs from what its files hold (`info`, its rec
        info), or None when they agree."""
        found = self.rows(f"select frames, endtime from recs where id = {row_id}")
        if not found or not found[0][1]:
            return "has no end"
        frames, end = int(found[0][0] or 0), float(found[0][1])
        on_disk = int(info.get("frames", 0))
        if frames != on_disk:
            return f"counts {frames} frames where its files hold {on_disk}"
        if on_disk and abs(day_number_to_seconds(end) - filetime_to_seconds(int(info["end_utc"]))) > 1.0:
            return "ends more than a second away from its last frame"
        return None

    def open_rows(self, but=None):
        sql = "select count(*) from recs where (endtime is null or endtime = 0)"
        if but is not None:
            sql += f" and id <> {but}"
        return int(self.rows(sql)[0][0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin_dir")
    ap.add_argument("--kills", type=int, default=20)
    ap.add_argument("--young", type=int, default=0,
                    help="of the random kills, this many in a recording's first LazyWriteTimeout")
    ap.add_argument("--at", default="",
                    help="kills at these seconds after a recording has its row (comma-separated), before the random ones")
    ap.add_argument("--lazy-ms", type=int, default=None)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--keep", action="store_true", help="keep the installation (recordings, logs) for a look")
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    lazy_s = (args.lazy_ms if args.lazy_ms is not None else 5000) / 1000.0
    cam = Camera("1280x720")
    bench = Bench(args.bin_dir, args.lazy_ms)
    finished = False
    failures = ["the run did not end"]
    try:
        add_camera(bench.tool, bench.db, cam.port, bench.rec, "Crash camera")
        # The clean run: how far the camera's stamps trail the clock.
        bench.start()
        first = bench.wait_for_row(-1)
        deadline = time.time() + 60
        while int(bench.info(first).get("frames", 0)) < 50 and time.time() < deadline:
            time.sleep(0.5)
        stopped = time.time()
        bench.stop(signal.SIGTERM)
        info = bench.info(first)
        if not info:
            sys.exit("the clean run's recording cannot be read")
        lag = stopped - filetime_to_seconds(int(info["end_utc"]))
        print(f"LazyWriteTimeout {lazy_s * 1000:.0f} ms, {args.kills} kills; camera stamps trail the clock by "
              f"{lag:.3f} s (clean stop, {info['frames']} frames)")
        print(f"{'kill':>4} {'after_s':>7} {'age_s':>6} {'frames':>6} {'loss_s':>7} {'closed':>6}", flush=True)
        losses = []
        young_losses, old_losses = [], []
        unclosed_kills = 0
        failures = []
        bench.start()
        current = bench.wait_for_row(first)
        delays = [float(a) for a in args.at.split(",") if a.strip()]
        for k in range(args.kills):
            if k < args.young:
                delays.append(rnd.uniform(0.5, lazy_s))
            else:
                delays.append(rnd.uniform(0.5, 0.5 + 2 * lazy_s))
        for k, delay in enumerate(delays, start=1):
            time.sleep(delay)
            killed_at = time.time()
            bench.stop(signal.SIGKILL)
            info = bench.info(current)
            start = day_number_to_seconds(float(bench.rows(f"select inittime from recs where id = {current}")[0][0]))
            if info:
                on_disk = filetime_to_seconds(int(info["end_utc"]))
                start = filetime_to_seconds(int(info["start_utc"]))
            else:
                on_disk = start
            loss = (killed_at - lag) - on_disk
            age = (killed_at - lag) - start
            losses.append(loss)
            (young_losses if age <= lazy_s else old_losses).append(loss)
            # The next start closes the killed run's row before it records.
            bench.start()
            killed = current
            current = bench.wait_for_row(current)
            closed = bench.open_rows(but=current) == 0
            unclosed_kills += not closed
            limit = (YOUNG_WRITE_S if age <= lazy_s else lazy_s) + MARGIN_S
            if loss > limit:
                failures.append(f"kill {k} at age {age:.2f} s lost {loss:.2f} s, more than {limit:.2f} s")
            if not closed:
                failures.append(f"kill {k}: a row was still open once the next start recorded")
            disagreement = bench.row_disagrees(killed, info)
            if disagreement:
                failures.append(f"kill {k}: the row of recording {killed} {disagreement}")
            print(f"{k:>4} {delay:>7.2f} {age:>6.2f} {info.get('frames', '0'):>6} {loss:>7.2f} {'yes' if closed else 'NO':>6}",
                  flush=True)
        bench.stop(signal.SIGTERM)
        left_open = bench.open_rows()
        def most(values):
            return f"{max(values):.2f} s over {len(values)}" if values else "none"
        print(f"loss median {statistics.median(losses):.2f} s, max {max(losses):.2f} s "
              f"(LazyWriteTimeout {lazy_s:.1f} s); max in a young recording {most(young_losses)}, "
              f"in an older one {most(old_losses)}; kills followed by an open row {unclosed_kills}; "
              f"rows left open {left_open}")
        if left_open:
            failures.append(f"{left_open} rows left open after the last clean stop")
        for failure in failures:
            print(f"FAILED: {failure}")
        finished = True
    finally:
        if bench.service and bench.service.poll() is None:
            bench.service.kill()
        cam.stop()
        # A run that failed keeps its installation for a look at the logs.
        if args.keep or not finished:
            print(f"installation: {bench.home}")
        else:
            shutil.rmtree(bench.home, ignore_errors=True)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
