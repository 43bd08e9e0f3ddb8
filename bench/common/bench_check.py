#!/usr/bin/python3
"""Runs one benchmark at its smallest size as a test (the CTest label bench).

    bench_check.py [--starved PEER] -- COMMAND [ARG...]

COMMAND's output is passed through. The run fails when COMMAND ends with
another code than 0, or when a benchmark of it did not run (Google
Benchmark's "ERROR OCCURRED", printed by a case that gave up, while the
program still ends with 0).

With --starved the peer PEER is made no yardstick on purpose:
  ffmpeg, sqlite3  every one that COMMAND starts is the one of starved/: the
                   real program, kept off the CPU for most of its wall time
                   afterwards;
  camera           the fan-out camera (rtsp_camera.py --fanout) spends
                   MRV_TEST_CAMERA_BUSY_MS of CPU on each picture it puts
                   out, more than a side it feeds at the smallest size uses;
  gstreamer        the GStreamer relay of relay_bench holds each frame
                   MRV_TEST_RELAY_HOLD_MS, so that it delivers fewer frames
                   than the camera sends;
  python           the Python poller of zemb_bench waits
                   MRV_TEST_POLLER_HOLD_MS before its first poll, longer than
                   it is given for them, so that it falls short.
A benchmark that sets its figures beside that peer must then give no ratio:
the run fails unless it printed at least one ratio line (a line naming a
ratio followed by "=" or ":", not a table's header) and each of them says
"none (...)" or "no ratio". For python only the ratio lines naming python
count (zemb_bench's other ratio is set beside curl).
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = ("ffmpeg", "sqlite3", "camera", "gstreamer", "python")
# "ratio=", "x_ratio_y=", "ratio (ours / theirs):", "ratio thornvale/gstreamer:", "ratio run/ffmpeg fps=",
# "no ratio:"; not a header's "ratio" between other column names.
RATIO = re.compile(r"ratio\w*(\s*\([^)]*\)|(\s+[\w/]+){1,3})?\s*[=:]", re.IGNORECASE)


def starve(env, peer):
    if peer in ("ffmpeg", "sqlite3"):
        env["PATH"] = os.path.join(HERE, "starved") + os.pathsep + env.get("PATH", os.defpath)
    elif peer == "camera":
        env["MRV_TEST_CAMERA_BUSY_MS"] = "20"
    elif peer == "python":
        env["MRV_TEST_POLLER_HOLD_MS"] = "4000"
    else:
        env["MRV_TEST_RELAY_HOLD_MS"] = "80"


def main():
    args = sys.argv[1:]
    starved = None
    while args and args[0] != "--":
        if args[0] == "--starved" and len(args) > 1 and args[1] in PEERS:
            starved = args[1]
            args = args[1:]
        else:
            sys.exit(f"bench_check: unknown option {args[0]} (--starved takes one of {', '.join(PEERS)})")
        args = args[1:]
    command = args[1:]
    if not command:
        sys.exit("usage: bench_check.py [--starved PEER] -- COMMAND [ARG...]")
    env = dict(os.environ)
    if starved:
        starve(env, starved)
    run = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace")
    sys.stdout.write(run.stdout)
    failures = []
    if run.returncode != 0:
        failures.append(f"it ended with {run.returncode}")
    if "ERROR OCCURRED" in run.stdout:
        failures.append("a benchmark of it did not run (ERROR OCCURRED)")
    if starved:
        ratios = [line for line in run.stdout.splitlines() if RATIO.search(line)]
        if starved == "python":
            ratios = [line for line in ratios if "python" in line]
        given = [line for line in ratios if not re.search(r"none \(|no ratio", line)]
        if not ratios:
            failures.append("it printed no ratio line")
        for line in given:
            failures.append(f"its {starved} was starved, yet it gave a ratio: {line.strip()}")
    for f in failures:
        print(f"bench_check: {os.path.basename(command[0])}: {f}", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
