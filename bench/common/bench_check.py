#!/usr/bin/python3
"""Runs one benchmark at its smallest size as a test (the CTest label bench).

    bench_check.py [--starved-ffmpeg] -- COMMAND [ARG...]

COMMAND's output is passed through. The run fails when COMMAND ends with
another code than 0, or when a benchmark of it did not run (Google
Benchmark's "ERROR OCCURRED", printed by a case that gave up, while the
program still ends with 0).

With --starved-ffmpeg every ffmpeg that COMMAND starts is the one of
starved/: the real ffmpeg, kept off the CPU for most of its wall time
afterwards. A benchmark that sets its figures beside ffmpeg's must then
give no ratio: the run fails unless it printed at least one ratio line
and each of them says "none (...)" or "no ratio".
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    args = sys.argv[1:]
    starved = False
    while args and args[0] != "--":
        if args[0] == "--starved-ffmpeg":
            starved = True
        else:
            sys.exit(f"bench_check: unknown option {args[0]}")
        args = args[1:]
    command = args[1:]
    if not command:
        sys.exit("usage: bench_check.py [--starved-ffmpeg] -- COMMAND [ARG...]")
    env = dict(os.environ)
    if starved:
        env["PATH"] = os.path.join(HERE, "starved") + os.pathsep + env.get("PATH", os.defpath)
    run = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                         errors="replace")
    sys.stdout.write(run.stdout)
    failures = []
    if run.returncode != 0:
        failures.append(f"it ended with {run.returncode}")
    if "ERROR OCCURRED" in run.stdout:
        failures.append("a benchmark of it did not run (ERROR OCCURRED)")
    if starved:
        ratios = [line for line in run.stdout.splitlines() if re.search(r"ratio", line, re.IGNORECASE)]
        given = [line for line in ratios if not re.search(r"none \(|no ratio", line)]
        if not ratios:
            failures.append("it printed no ratio line")
        for line in given:
            failures.append(f"its peer was starved, yet it gave a ratio: {line.strip()}")
    for f in failures:
        print(f"bench_check: {os.path.basename(command[0])}: {f}", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
