#!/usr/bin/env python3
"""asked_numbers.py finds the text numbers a program hands on through a
name, not only those written in the call: the fixture's one file keeps them
in constants, a table's rows, a struct's default values, a lambda's and a
member function's parameters and a choice; the scan must name each one its
catalogue lacks, and no other.

usage: asked_numbers_test.py
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    run = subprocess.run([sys.executable, os.path.join(HERE, "asked_numbers.py"), os.path.join(HERE, "asked_fixture")],
                         capture_output=True, text=True)
    missing = sorted(int(n) for n in re.findall(r"text (\d+) is not in english\.txt", run.stdout))
    expected = list(range(101, 110))
    if run.returncode != 1 or sorted(set(missing)) != expected:
        print(run.stdout + run.stderr)
        print(f"expected exit 1 and missing {expected}, got exit {run.returncode} and {sorted(set(missing))}")
        return 1
    print(f"the scan named {expected} missing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
