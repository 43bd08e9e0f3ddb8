#!/usr/bin/env python3
"""asked_numbers.py finds the text numbers a program hands on through a
name, not only those written in the call: the fixture keeps them in
constants and enumerators, tables' rows and named objects, default values,
parameters and their declared defaults, loops over lists (those filled
with << too), variables, bounded offsets, choices, functions and function
objects that hand them on (a component's too, through an object too), and
lists beside a call of stored data (numbers, or those given to a
function); the scan must name each one its catalogue lacks, and no other
(not those of another function of the same name), and name the call it
cannot tell that has no mark and the mark over a call it tells.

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
    missing = sorted(set(int(n) for n in re.findall(r"text (\d+) is not in english\.txt", run.stdout)))
    flagged = sorted(re.findall(r"^(\S+:\d+): (?:a text number this scan cannot tell|marks a call)", run.stdout, re.M))
    expected = list(range(101, 143))
    expected_flagged = ["client/demo/Untold.cpp:10", "client/demo/Untold.cpp:7", "client/demo/Untold.cpp:8"]
    if run.returncode != 1 or missing != expected or flagged != expected_flagged:
        print(run.stdout + run.stderr)
        print(f"expected exit 1, missing {expected} and flagged {expected_flagged}; got exit {run.returncode},"
              f" missing {missing} and flagged {flagged}")
        return 1
    print(f"the scan named {expected} missing and flagged {expected_flagged}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
