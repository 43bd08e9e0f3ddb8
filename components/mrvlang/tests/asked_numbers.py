#!/usr/bin/env python3
"""Every text number the programs and services ask for is in the shipped
catalogue they read it from.

Reads the sources (not the tests) for the calls that take a text by number:
GetText(N), GetTextOrEnglish(N), GetTextOrEnglish(Catalogue::X, N),
LoadResString(N), a file's own one-line helpers that hand their number to one
of those (text(N), Text(N) ...), and the same calls with a named constant of
the file (constexpr ... kName = N), and the numeric captions of the windows
that TranslateForm translates (new QLabel(QStringLiteral("123:")),
setWindowTitle("456") ...). The alarm console reads its own
catalogue, the I/O device manager its own; every other program the suite's.
Prints each number no catalogue of its program has, with where it is asked
for, and exits 1 when there is one.

usage: asked_numbers.py SOURCE_ROOT
"""
import os
import re
import sys

CATALOGUES = {
    "Suite": "english.txt",
    "AlarmConsole": "SarnwickEn.txt",
    "DeviceManager": "DefZudEn.txt",
}
# The programs whose plain GetText reads another catalogue than the suite's.
FOLDER_CATALOGUE = {"alarms": "AlarmConsole", "devicemanager": "DeviceManager"}

TEXT_CALLS = ("GetTextOrEnglish", "GetText", "LoadResString")
CATALOGUE_ARG = r"(?:(?:mrv::lang::)?Catalogue::(\w+)\s*,\s*)?"
NUMBER = r"(\d+|k\w+)"
INT_TYPE = r"(?:const\s+)?(?:std::)?(?:int(?:16|32)?(?:_t)?|long)"
# A numeric caption that TranslateForm turns into its text, in a file whose
# windows it translates.
CAPTION = re.compile(r"(?:\bnew\s+Q(?:PushButton|CheckBox|RadioButton|ToolButton|Label|GroupBox|Action|Menu)\s*\(|"
                     r"\b(?:setTitle|setWindowTitle|setToolTip|addTab)\s*\((?:[^()]*,\s*)?)"
                     r"\s*(?:QStringLiteral|QString::fromLatin1|QLatin1String|tr)?\s*\(?\s*\"(\d+):?\"")
CONSTANT = re.compile(r"\bconstexpr\s+" + INT_TYPE + r"\s+(k\w+)\s*=\s*(\d+)\s*;")


def read_catalogue(path):
    numbers = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"(\d+)\t", line)
            if m:
                numbers.add(int(m.group(1)))
    return numbers


def source_files(root):
    for top in sorted(os.listdir(root)):
        base = os.path.join(root, top)
        if not os.path.isdir(base) or top.startswith((".", "build")) or top in ("var", "docs"):
            continue
        for folder, dirs, files in os.walk(base):
            dirs[:] = [d for d in dirs if d not in ("tests", "fuzz") and not d.startswith("build")]
            for name in files:
                if name.endswith((".cpp", ".h")):
                    yield top, os.path.join(folder, name)


def helper_pattern(names):
    """A one-statement function handing its number to one of `names`:
    QString text(std::int32_t number) { return mdl_ml::GetTextOrEnglish(number); }"""
    called = "|".join(re.escape(n) for n in sorted(names))
    return re.compile(r"\bQString\s+(\w+)\s*\(\s*" + INT_TYPE + r"\s+(\w+)\s*\)\s*(?:const\s*)?\{\s*"
                      r"return\s+(?:[\w]+::)*(?:" + called + r")\s*\(\s*" + CATALOGUE_ARG +
                      r"(\w+)\s*\)\s*;\s*\}")


def find_helpers(files):
    """{(top folder, name): catalogue or None}: the text helpers of each
    program, helpers of helpers included."""
    helpers = {}
    while True:
        found = dict(helpers)
        for top, text in files:
            names = set(TEXT_CALLS) | {n for (t, n) in helpers if t == top}
            for m in helper_pattern(names).finditer(text):
                if m.group(2) == m.group(4) and (top, m.group(1)) not in found:
                    found[(top, m.group(1))] = m.group(3)
        if found == helpers:
            return helpers
        helpers = found


def asked_numbers(top, text, helpers):
    """(catalogue or None, number, offset) for every number the file asks for."""
    constants = {m.group(1): int(m.group(2)) for m in CONSTANT.finditer(text)}
    names = {n: None for n in TEXT_CALLS}
    names.update({n: c for (t, n), c in helpers.items() if t == top})
    called = "|".join(re.escape(n) for n in sorted(names))
    call = re.compile(r"(?<![\w.>])(?:\w+::)*(" + called + r")\s*\(\s*" + CATALOGUE_ARG + NUMBER + r"\s*\)")
    if "TranslateForm" in text:
        for m in CAPTION.finditer(text):
            yield None, int(m.group(1)), m.start()
    for m in call.finditer(text):
        catalogue = m.group(2) or names[m.group(1)]
        value = m.group(3)
        if value.isdigit():
            yield catalogue, int(value), m.start()
        elif value in constants:
            yield catalogue, constants[value], m.start()


def main():
    root = sys.argv[1]
    texts = os.path.join(root, "components", "mrvlang", "texts")
    shipped = {k: read_catalogue(os.path.join(texts, v)) for k, v in CATALOGUES.items()}
    files = []
    for top, path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            files.append((top, path, f.read()))
    helpers = find_helpers([(top, text) for top, _, text in files])
    missing = []
    asked = 0
    for top, path, text in files:
        for catalogue, number, at in asked_numbers(top, text, helpers):
            asked += 1
            name = catalogue or FOLDER_CATALOGUE.get(top, "Suite")
            if number not in shipped[name]:
                line = text.count("\n", 0, at) + 1
                missing.append(f"{os.path.relpath(path, root)}:{line}: text {number} is not in {CATALOGUES[name]}")
    for m in missing:
        print(m)
    print(f"{asked} numbers asked for, {len(missing)} missing")
    return 1 if missing or asked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
