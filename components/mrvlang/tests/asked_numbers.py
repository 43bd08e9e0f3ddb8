#!/usr/bin/env python3
"""Every text number the programs and services ask for is in the shipped
catalogue they read it from.

Reads the sources (not the tests) for the calls that take a text by number:
GetText(N), GetTextOrEnglish(N), GetTextOrEnglish(Catalogue::X, N),
LoadResString(N), a file's own one-line helpers that hand their number to one
of those (text(N), Text(N) ...), and the same calls with a named constant of
the file (constexpr ... kName = N), and the numeric captions of the windows
that TranslateForm translates (new QLabel(QStringLiteral("123:")),
setWindowTitle("456") ...). A call that takes its number through a name
is followed to where the number is written: a constant of the file or its
headers (constexpr int kA = 1, kB = 2;), a struct member's default value or
its place in the rows of the struct's tables ({bits, text, ...}), an array
of numbers, the parameter of a function or lambda (the arguments of its
calls, two calls deep), either side of a choice (c ? 226 : 227). The alarm
console reads its own catalogue, the I/O device manager its own; every
other program the suite's. Prints each number no catalogue of its program
has, with where it is asked for, and exits 1 when there is one; counts the
calls whose number is worked out at run time (an offset, a number read from
a list), which --untold lists.

usage: asked_numbers.py SOURCE_ROOT [--untold]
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
INT_TYPE = r"(?:const\s+)?(?:std::)?(?:int(?:16|32)?(?:_t)?|long)"
# A numeric caption that TranslateForm turns into its text, in a file whose
# windows it translates.
CAPTION = re.compile(r"(?:\bnew\s+Q(?:PushButton|CheckBox|RadioButton|ToolButton|Label|GroupBox|Action|Menu)\s*\(|"
                     r"\b(?:setTitle|setWindowTitle|setToolTip|addTab)\s*\((?:[^()]*,\s*)?)"
                     r"\s*(?:QStringLiteral|QString::fromLatin1|QLatin1String|tr)?\s*\(?\s*\"(\d+):?\"")
# constexpr int kA = 1, kB = 2;
CONSTANTS = re.compile(r"\bconstexpr\s+" + INT_TYPE + r"\s+(k\w+\s*=\s*\d+(?:\s*,\s*k\w+\s*=\s*\d+)*)\s*;")


def constants_of(text):
    """{name: value} of the file's integer constants."""
    found = {}
    for m in CONSTANTS.finditer(text):
        for name, value in re.findall(r"(k\w+)\s*=\s*(\d+)", m.group(1)):
            found.setdefault(name, int(value))
    return found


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


def call_arguments(text, at):
    """The arguments of the call whose "(" is at `at`, split at the commas of
    its own level, and where the call ends; None when it does not close."""
    depth, quote, start, args = 0, None, at + 1, []
    i = at
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[start:i].strip())
                return args, i
        elif c == "," and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
        i += 1
    return None


class Program:
    """What the sources of one program (a top folder) give a number that
    reaches a text call through a name: constants, fields with a value,
    tables of rows, parameters of functions and lambdas and their calls."""

    INCLUDE = re.compile(r'#include\s+"([^"]+)"')
    STRUCT = re.compile(r"\bstruct\s+(\w+)\s*\{([^{}]*)\}")

    def __init__(self, files):
        self.files = files  # [(path, text)]
        self.by_name = {}
        for path, text in files:
            self.by_name.setdefault(os.path.basename(path), []).append(text)
        self.constants = {}
        for _, text in files:
            for name, value in constants_of(text).items():
                self.constants.setdefault(name, value)
        self.texts = [text for _, text in files]
        self.helper_spans = {}

    def near(self, text, depth=3):
        """The file and the headers it includes, theirs too, as far as the
        program has them."""
        found = [text]
        at = 0
        for _ in range(depth):
            for current in found[at:]:
                at += 1
                for name in self.INCLUDE.findall(current):
                    for other in self.by_name.get(os.path.basename(name), []):
                        if all(other is not f for f in found):
                            found.append(other)
        return found

    def defines(self, text, name):
        """Whether the file or a header it includes defines the text helper `name`."""
        pattern = re.compile(r"\bQString\s+" + re.escape(name) + r"\s*\(")
        return name in TEXT_CALLS or any(pattern.search(other) for other in self.near(text))

    def type_of(self, text, at, obj):
        """The type a variable or member `obj` is declared with: the last
        declaration before offset `at` in the file, else one in its headers."""
        declared = re.compile(r"\b(\w+)\s*[&*]?\s+" + re.escape(obj) + r"\s*(?:[;:=,)]|\{)")
        skip = ("return", "const", "auto", "else", "case")
        before = [m.group(1) for m in declared.finditer(text, 0, at) if m.group(1) not in skip]
        if before:
            return before[-1]
        for other in self.near(text)[1:]:
            for m in declared.finditer(other):
                if m.group(1) not in skip:
                    return m.group(1)
        return None

    def fields(self, text, name, obj=None, at=None):
        """Values a member `name` (of `obj` when given) gets: its default
        member initialiser, or its place in the rows of the tables of its
        struct, in the file and the headers it includes."""
        values = set()
        near = self.near(text)
        owner = self.type_of(text, len(text) if at is None else at, obj) if obj else None
        init = re.compile(INT_TYPE + r"\s+" + re.escape(name) + r"\s*(?:=\s*(\d+)|\{\s*(\d+)\s*\})\s*;")
        for other in near:
            bodies = [other]
            if owner:
                bodies = [other[m.end():self.closing(other, m.end() - 1)]
                          for m in re.finditer(r"\b(?:struct|class)\s+" + re.escape(owner) + r"\b[^;{]*\{", other)]
            for body in bodies:
                for m in init.finditer(body):
                    values.add(int(m.group(1) or m.group(2)))
            for m in self.STRUCT.finditer(other):
                if owner and m.group(1) != owner:
                    continue
                members = [d.strip() for d in re.sub(r"//[^\n]*", "", m.group(2)).split(";") if d.strip()]
                names = [re.split(r"[\s=\[{]+", d.split("=")[0].strip())[-1] for d in members]
                if name not in names:
                    continue
                index = names.index(name)
                # The rows of a table of the struct: in the block that opens
                # next after a use of its name (a table's initialiser, the
                # body of a function that returns a list of them).
                use = re.compile(r"\b" + re.escape(m.group(1)) + r"\b[^;{}]{0,160}?\{")
                # Where the struct is known by name, its tables in any file
                # of the program that names it; else in the file and here.
                tables = [t for t in self.texts if owner in t] if owner else [text, other]
                for rows in {id(t): t for t in tables}.values():
                    for u in use.finditer(rows):
                        if rows is other and u.start() == m.start() + len("struct "):
                            continue
                        block = rows[u.end() - 1:self.closing(rows, u.end() - 1) + 1]
                        for row in re.finditer(r"\{([^{}]*)\}", block):
                            cells = [c.strip() for c in row.group(1).split(",")]
                            if len(cells) == len(names) and cells[index].isdigit():
                                values.add(int(cells[index]))
        return values

    def arrays(self, text, name):
        """The numbers of an array `name` of integers."""
        values = set()
        table = re.compile(r"\b" + re.escape(name) + r"\s*(?:\[[^\]]*\])?\s*=?\s*\{([\d\s,]+)\}")
        for other in self.near(text):
            for m in table.finditer(other):
                values.update(int(v) for v in re.findall(r"\d+", m.group(1)))
        return values

    @staticmethod
    def closing(text, at):
        """Where the brace opened at `at` closes."""
        depth = 0
        for i in range(at, len(text)):
            if text[i] == "{":
                depth += 1
            elif text[i] == "}":
                depth -= 1
                if depth == 0:
                    return i
        return len(text)

    def parameter(self, text, at, name, depth):
        """The numbers the callers give the parameter `name` of the function
        or lambda whose body holds offset `at`; an empty set for a one-line
        text helper (its callers are read as calls of it)."""
        head = re.compile(r"(?:(\w+)\s*=\s*\[[^\]]*\]|(?:\w+::)*(\w+))\s*\(([^()]*)\)"
                          r"\s*(?:const\s*|mutable\s*|->\s*[\w:<>]+\s*)*\{")
        owner = None
        for m in head.finditer(text, max(0, at - 20000), at):
            if self.closing(text, m.end() - 1) < at:
                continue
            params = [p.strip() for p in m.group(3).split(",")]
            for index, p in enumerate(params):
                if re.fullmatch(INT_TYPE + r"\s+" + re.escape(name) + r"(?:\s*=\s*\d+)?", p):
                    owner = (m.group(1) or m.group(2), index, m.start(), m.end())
        if not owner:
            return None
        callee, index, begin, body = owner
        # A file's one-line text helper (QString text(int n) { return
        # GetText(n); }): its calls are read as text calls themselves.
        one_line = re.match(r"\s*return\s+(?:\w+::)*\w+\s*\(\s*" + CATALOGUE_ARG + re.escape(name) +
                            r"\s*\)\s*;\s*\}", text[body:])
        if one_line and re.search(r"\bQString\s+$", text[max(0, begin - 40):begin]) and \
                "::" not in text[begin:text.index("(", begin)]:
            return set()
        if depth > 2:
            return None
        values = set()
        call = re.compile(r"(?<![\w.>:])" + re.escape(callee) + r"\s*\(")
        # A lambda is called in its own file; a function anywhere in the program.
        for other in ([text] if re.fullmatch(r"\w+", callee) and owner and text[begin:body].find("[") >= 0
                      else self.texts):
            for m in call.finditer(other):
                if other is text and begin <= m.start() < body:
                    continue
                found = call_arguments(other, m.end() - 1)
                if found and len(found[0]) > index:
                    got = self.resolve(other, m.start(), found[0][index], depth + 1)
                    if got:
                        values |= got
        return values or None

    def resolve(self, text, at, arg, depth=0):
        """The numbers an argument can be, or None when this scan cannot tell."""
        arg = arg.strip()
        if arg.isdigit():
            return {int(arg)}
        bare = arg.split("::")[-1]
        if re.fullmatch(r"k\w+", bare):
            # The file's own constant, else one of its headers', else the program's.
            for other in self.near(text):
                found = constants_of(other)
                if bare in found:
                    return {found[bare]}
            if bare in self.constants:
                return {self.constants[bare]}
        ternary = re.fullmatch(r"[^?]+\?\s*(\w+)\s*:\s*(\w+)", arg)
        if ternary:
            sides = [self.resolve(text, at, side, depth) for side in ternary.groups()]
            return set().union(*sides) if all(side is not None for side in sides) else None
        member = re.fullmatch(r"(?:[\w\]\[]+(?:\.|->))*?(\w+)(?:\.|->)(\w+)", arg)
        if member:
            return self.fields(text, member.group(2), member.group(1), at) or None
        element = re.fullmatch(r"(\w+)\s*\[[^\]]*\]", arg)
        if element:
            return self.arrays(text, element.group(1)) or None
        if re.fullmatch(r"\w+", arg):
            found = self.parameter(text, at, arg, depth)
            if found is not None:
                return found
            return self.fields(text, arg) or None
        return None


def asked_numbers(top, text, helpers, program=None, unresolved=None):
    """(catalogue or None, number, offset) for every number the file asks for;
    the calls whose number cannot be told go into `unresolved` (offsets)."""
    program = program or Program([("", text)])
    names = {n: None for n in TEXT_CALLS}
    names.update({n: c for (t, n), c in helpers.items() if t == top})
    called = "|".join(re.escape(n) for n in sorted(names))
    call = re.compile(r"(?<![\w.>])(?:\w+::)*(" + called + r")\s*\(\s*" + CATALOGUE_ARG)
    if "TranslateForm" in text:
        for m in CAPTION.finditer(text):
            yield None, int(m.group(1)), m.start()
    for m in call.finditer(text):
        catalogue = m.group(2) or names[m.group(1)]
        found = call_arguments(text, text.index("(", m.start()))
        if not found:
            continue
        args, _ = found
        value = args[1] if m.group(2) and len(args) > 1 else args[0]
        # A definition or declaration of the call itself, not a call.
        if not value or re.match(r"(?:const\s+)?(?:std::)?\w+(?:::\w+)*[\s&*]+\w+$", value) and not value.isdigit():
            continue
        line = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
        if "//" in line:
            continue  # a comment
        numbers = program.resolve(text, m.start(), value)
        if numbers is None:
            # Told only where the name is this file's text helper (a name
            # such as t or text is something else in other files).
            if unresolved is not None and program.defines(text, m.group(1)):
                unresolved.append(m.start())
            continue
        # 0 is the callers' "no text" (a separator, a row without caption).
        for number in sorted(numbers - {0}):
            yield catalogue, number, m.start()


def main():
    root = [a for a in sys.argv[1:] if not a.startswith("--")][0]
    texts = os.path.join(root, "components", "mrvlang", "texts")
    shipped = {k: read_catalogue(os.path.join(texts, v)) for k, v in CATALOGUES.items()}
    files = []
    for top, path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            files.append((top, path, f.read()))
    helpers = find_helpers([(top, text) for top, _, text in files])
    programs = {}
    for top, path, text in files:
        programs.setdefault(top, []).append((path, text))
    programs = {top: Program(found) for top, found in programs.items()}
    missing = []
    asked = 0
    untold = []
    for top, path, text in files:
        unresolved = []
        for catalogue, number, at in asked_numbers(top, text, helpers, programs[top], unresolved):
            asked += 1
            name = catalogue or FOLDER_CATALOGUE.get(top, "Suite")
            if number not in shipped[name]:
                line = text.count("\n", 0, at) + 1
                missing.append(f"{os.path.relpath(path, root)}:{line}: text {number} is not in {CATALOGUES[name]}")
        untold += [f"{os.path.relpath(path, root)}:{text.count(chr(10), 0, at) + 1}" for at in unresolved]
    for m in missing:
        print(m)
    if "--untold" in sys.argv:
        for u in untold:
            print(f"{u}: a text number this scan cannot tell")
    print(f"{asked} numbers asked for, {len(missing)} missing; {len(untold)} calls whose number the scan cannot tell"
          " (--untold lists them)")
    return 1 if missing or asked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
