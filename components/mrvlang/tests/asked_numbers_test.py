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
cannot tell that has no mark and the mark over a call it tells, and each
literal and English catalogue text in Spanish but a peer's marked one.

usage: asked_numbers_test.py
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def english_lines():
    """The fixture catalogue's last line holds its Spanish text."""
    with open(os.path.join(HERE, "asked_fixture", "components", "mrvlang", "texts", "english.txt"),
              encoding="utf-8") as f:
        return len(f.read().splitlines())


def main():
    run = subprocess.run([sys.executable, os.path.join(HERE, "asked_numbers.py"), os.path.join(HERE, "asked_fixture")],
                         capture_output=True, text=True)
    missing = sorted(set(int(n) for n in re.findall(r"text (\d+) is not in english\.txt", run.stdout)))
    flagged = sorted(re.findall(r"^(\S+:\d+): (?:a text number this scan cannot tell|marks a call)", run.stdout, re.M))
    expected = list(range(101, 143))
    expected_flagged = ["client/demo/Untold.cpp:10", "client/demo/Untold.cpp:7", "client/demo/Untold.cpp:8"]
    spanish = sorted(re.findall(r"^(\S+:\d+): Spanish in ", run.stdout, re.M))
    expected_spanish = ["client/demo/Spanish.cpp:7", "client/demo/Spanish.cpp:8", "client/demo/Spanish.cpp:9",
                        "components/mrvlang/texts/english.txt:" + str(english_lines())]
    if run.returncode != 1 or missing != expected or flagged != expected_flagged or spanish != expected_spanish:
        print(run.stdout + run.stderr)
        print(f"expected exit 1, missing {expected}, flagged {expected_flagged} and Spanish {expected_spanish};"
              f" got exit {run.returncode}, missing {missing}, flagged {flagged} and Spanish {spanish}")
        return 1
    print(f"the scan named {expected} missing, flagged {expected_flagged} and found Spanish at {expected_spanish}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
