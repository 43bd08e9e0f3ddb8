#!/usr/bin/env python3
"""Every text number the programs and services ask for is in the shipped
catalogue they read it from.

Reads the sources (not the tests) for the calls that take a text by number:
GetText(N), GetTextOrEnglish(N), GetTextOrEnglish(Catalogue::X, N),
LoadResString(N), a file's own one-line helpers that hand their number to one
of those (text(N), Text(N) ...), the functions that hand a number parameter
on to a text call (their calls are text calls: through an object of their
class too, and in every program when the function is a component's), the
function objects given a text lookup or kept holding a lambda that hands its
number on (texts_(N), env.writeLog(N, ...), a parameter T(N)), and the
numeric captions of the windows that TranslateForm translates (new
QLabel(QStringLiteral("123:")), setWindowTitle("456") ...). A call of another
function of such a name (another parameter list, another class's member) is
none. A call that takes its number through a name is followed to where the
number is written: a constant or enumerator of the file or its headers
(constexpr int kA = 1; enum : int { kB = 2 }), a struct member's default
value or its place in the rows of the struct's tables ({bits, text, ...},
anonymous ones and those of a struct of a function too) and in its named
objects (constexpr Row kRow{1, 150}), an array of numbers, the element of a
range-for over a list or table (for (auto [key, text] : {std::pair{"a",
354}, ...})), a variable's assignments (a member's in any function of the
file), the parameter of a function or lambda (the arguments of its calls,
two calls deep, or its declared default), the loop, guard or condition that
bounds a variable (208 + t with t from 0 to 3; if (x == 1066 || x == 1071)),
either side of a choice (c ? 226 : c2 ? 227 : 228), the member of a
function's result (numbers().refusal). A name that only comes to 0, the
callers' "no text", is a default value (of a member read from data), not
an answer.

A call whose number comes from stored data carries a comment between the
statement before it and the call: "// Text numbers: 259, 261 (why)" lists the
numbers it can ask for, which are checked like the others; "// Text numbers:
those given to F (why)" says they are the numbers the programs give the
function F (a log that keeps them), whose calls are then text calls in every
program; "// Text number from data: why" says why no list can be given. The alarm console reads its
own catalogue, the I/O device manager its own; every other program the
suite's. Prints each number no catalogue of its program has, with where it
is asked for, each literal of the sources and each text of the English
catalogues in Spanish (a peer's own text carries "// Peer's text: why" on
its line or the line above), each call whose number the scan cannot tell and which has no
such comment, and each such comment over a call the scan tells itself or
over no call; exits 1 when there is one. --untold also lists the calls of
stored data with their reasons.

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
# The folder of the libraries every program links: their text functions are
# text calls in every program.
SHARED = "components"

TEXT_CALLS = ("GetTextOrEnglish", "GetText", "LoadResString")
CATALOGUE_ARG = r"(?:(?:mrv::lang::)?Catalogue::(\w+)\s*,\s*)?"
INT_TYPE = r"(?:const\s+)?(?:std::)?(?:q?u?int(?:8|16|32)?(?:_t)?|long)"
# A numeric caption that TranslateForm turns into its text, in a file whose
# windows it translates.
CAPTION = re.compile(r"(?:\bnew\s+Q(?:PushButton|CheckBox|RadioButton|ToolButton|Label|GroupBox|Action|Menu)\s*\(|"
                     r"\b(?:setTitle|setWindowTitle|setToolTip|addTab)\s*\((?:[^()]*,\s*)?)"
                     r"\s*(?:QStringLiteral|QString::fromLatin1|QLatin1String|tr)?\s*\(?\s*\"(\d+):?\"")
# constexpr int kA = 1, kB = 2;
CONSTANTS = re.compile(r"\bconstexpr\s+" + INT_TYPE + r"\s+(k\w+\s*=\s*\d+(?:\s*,\s*k\w+\s*=\s*\d+)*)\s*;")
# enum Text : std::int32_t { kList = 29716, ... };
ENUM = re.compile(r"\benum\s+(?:class\s+|struct\s+)?(\w*)\s*(?::\s*[\w:]+\s*)?\{([^{}]*)\}")
# The comments a call of stored data carries (marks_above).
LISTED = re.compile(r"//\s*Text numbers:\s*(\d+(?:\s*(?:,|-)\s*\d+)*|those given to (\w+))\s*\(([^)]+)\)")
FROM_DATA = re.compile(r"//\s*Text number from data:\s*(\S[^\n]*)")
# Spanish in a literal of the sources or in an English catalogue: what an
# operator reads comes from the catalogue, and log lines are English. Words
# of Spanish that English texts and code never use, and its own letters.
SPANISH = re.compile(
    r"[\u00f1\u00d1\u00bf\u00a1]|\b(?:inicio|desconocid[ao]s?|no se (?:pud[oe]|puede)|borra(?:r|d[ao]s?|ndo)|"
    r"grabaci[o\u00f3]n(?:es)?|eliminad[ao]s?|caducar|ficheros?|archivos?|error al|guardar|abrir|cerrar|aceptar|"
    r"cancelar|espere|por favor|llen[ao]|dispositivos?|mensajes?|llamada|enviando|iniciando|finalizad[ao]|"
    r"conexi[o\u00f3]n|c[a\u00e1]maras?|usuarios?|servidor|alarmas?|nuev[ao]|fecha|salida|entrada|puerto|"
    r"carga de|no hay|correctamente|\w+ci\u00f3n)\b", re.I)
# A text a peer relies on (a protocol's marker) keeps its words, with this
# comment on its line or the line above.
PEER_TEXT = re.compile(r"//\s*Peer's text:\s*\S")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def spanish_literals(text):
    """(where, literal) of each literal in Spanish that no peer's mark
    covers."""
    blank, lines, found = code(text), text.split("\n"), []
    for m in LITERAL.finditer(blank):
        if not SPANISH.search(m.group(1)):
            continue
        line = blank.count("\n", 0, m.start())
        if any(PEER_TEXT.search(lines[n]) for n in (line, line - 1) if 0 <= n < len(lines)):
            continue
        found.append((m.start(), m.group(1)))
    return found


# The most numbers a loop or a guard may span for the scan to take them all.
MOST = 256
# Words that open a block like a function's head does.
NOT_FUNCTIONS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "else", "do", "case"}


def constants_of(text):
    """{name: value} of the file's integer constants and enumerators."""
    found = {}
    for m in CONSTANTS.finditer(text):
        for name, value in re.findall(r"(k\w+)\s*=\s*(\d+)", m.group(1)):
            found.setdefault(name, int(value))
    for m in ENUM.finditer(text):
        for name, value in re.findall(r"\b(k\w+)\s*=\s*(\d+)\b", m.group(2)):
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
    return re.compile(r"\bQString\s+(\w+)\s*\(\s*(?:" + INT_TYPE + r"|\w+)\s+(\w+)\s*\)\s*(?:const\s*)?\{\s*"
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


# A parameter list, with the brackets of a std::function<QString(int)> or of
# a default value ({}) in it.
PARAMS = r"((?:[^(){};]|\([^(){};]*\)|\{[^{}();]*\})*)"
# The head of a function's definition: return type, name, parameters, "{".
DEFINITION = re.compile(r"(?m)^[ \t]*(?:[\w:<>,*&]+[ \t]+)+[*&]?((?:\w+::)*)(\w+)\s*\(" + PARAMS + r"\)\s*"
                        r"(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{")


def int_parameters(params):
    """(index, name) of the integer parameters of a parameter list."""
    found = []
    for index, p in enumerate(split_top(params)):
        m = re.fullmatch(INT_TYPE + r"\s+(\w+)(?:\s*=\s*\w+)?", p.strip())
        if m:
            found.append((index, m.group(1)))
    return found


def enclosing_call(text, at):
    """(name, argument index) of the call whose brackets hold offset `at`, else None."""
    depth = 0
    for i in range(at - 1, max(0, at - 3000), -1):
        c = text[i]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                if c != "(":
                    return None
                name = re.search(r"(\w+)\s*$", text[max(0, i - 80):i])
                found = call_arguments(text, i)
                if not name or not found:
                    return None
                index = len(split_top(text[i + 1:at])) - 1
                return name.group(1), index
            depth -= 1
    return None


def text_names(top, helpers, forwarders, given=None):
    """{name: {(catalogue or None, index, member, count, home)}}: the text
    calls of the program in folder `top`, each way a function of that name
    is one (find_forwarders); `given`: {name: count} of the functions whose
    numbers a call of stored data asks for, text calls of every program."""
    names = {n: {(None, 0, "", 1, None)} for n in TEXT_CALLS}
    for (t, n), c in helpers.items():
        if t == top:
            names.setdefault(n, set()).add((c, 0, "", 1, None))
    for n, count in (given or {}).items():
        names.setdefault(n, set()).add((None, 0, "*", count, None))
    for folder in (SHARED, top):
        for n, ways in forwarders.get(folder, {}).items():
            names.setdefault(n, set()).update(ways)
    return names


# A lambda's head: captures, parameters, "{".
LAMBDA = re.compile(r"\[[^\[\]]*\]\s*\(" + PARAMS + r"\)\s*(?:mutable\s*)?(?:->\s*[\w:<>]+\s*)?\{"
                    r"|&(?:\w+::)*(?:GetText|GetTextOrEnglish)\b(?!\s*\()")


def find_forwarders(files, helpers, given=None, near=None):
    """The functions and function objects that hand a number parameter on
    to a text call: ({top folder: {name: {(catalogue or None, index,
    member, count, home)}}}, {id(text): [(start, end)]}). A function of `count`
    parameters hands on its parameter `index`; a component's is one in
    every program; `member` is the class of a member function defined
    outside it, which is also called through an object, or "*" for a
    function object: a member a lambda is kept in (env.writeLog = [](int
    id) {...}), the parameter of a function a lambda or &GetText is given
    to, the member that function keeps it in (texts_ = std::move(texts)),
    called so in the files that include `home`, the file that declares the
    member or defines the function (its offset in `files`). The second: the
    lambdas whose calls are read so. Forwarders of forwarders included.
    `near(top, text)`: the file and the headers it includes."""
    forwarders, lookups = {}, {}
    while True:
        found = {top: {n: set(w) for n, w in f.items()} for top, f in forwarders.items()}
        for top, path, text in files:
            names = text_names(top, helpers, forwarders, given)
            for m in DEFINITION.finditer(text):
                name = m.group(2)
                if name in NOT_FUNCTIONS or name in TEXT_CALLS:
                    continue
                body = text[m.end() - 1:Program.closing(text, m.end() - 1)]
                for index, param in int_parameters(m.group(3)):
                    for catalogue, value, _, way, obj in text_calls(body, names):
                        # (A call through an object makes no forwarder, but
                        # for a function object seen here: its class is not
                        # looked up here.)
                        seen = way[2] == "*" and (way[4] is None or near is None or
                                                  any(t is files[way[4]][2] for t in near(top, text)))
                        if value == param and (not obj or seen):
                            found.setdefault(top, {}).setdefault(name, set()).add(
                                (catalogue, index, m.group(1).strip(":").split("::")[-1], len(split_top(m.group(3))),
                                 None))
            for m in LAMBDA.finditer(text):
                if m.group(1) is None:
                    way = (None, 0, "*", 1)  # &GetText
                else:
                    body = text[m.end() - 1:Program.closing(text, m.end() - 1)]
                    count = len(split_top(m.group(1)))
                    way = next(((c, index, "*", count) for index, param in int_parameters(m.group(1))
                                for c, value, _, _, obj in text_calls(body, names) if value == param), None)
                if not way:
                    continue
                kept = []
                assigned = re.search(r"(\b\w+\s+)?(?:[\w.>-]*?(?:\.|->))?(\w+)\s*=\s*$", text[max(0, m.start() - 80):m.start()])
                if assigned and not assigned.group(1):
                    kept.append((assigned.group(2), member_home(files, top, assigned.group(2), text)))
                elif assigned:
                    # A local lambda: where it is given to a function.
                    for use in re.finditer(r"[(,]\s*(" + re.escape(assigned.group(2)) + r")\s*[,)]", text):
                        kept += given_to(files, top, text, use.start(1))
                else:
                    kept += given_to(files, top, text, m.start())
                for name, home in kept:
                    found.setdefault(top, {}).setdefault(name, set()).add(way + (home,))
                    span = (m.start(), Program.closing(text, m.end() - 1) if m.group(1) is not None else m.end())
                    if span not in lookups.setdefault(id(text), []):
                        lookups[id(text)].append(span)
        if found == forwarders:
            return forwarders, lookups
        forwarders = found


def given_to(files, top, text, at):
    """The names a function object at `at`, an argument of a call, is
    called by where the function takes it: its parameter, when the function
    calls it, and the member the function keeps it in."""
    call = enclosing_call(text, at)
    names = []
    if not call:
        return names
    for home, (folder, _, other) in enumerate(files):
        if folder not in (top, SHARED) or call[0] not in other:
            continue
        for d in DEFINITION.finditer(other):
            params = split_top(d.group(3))
            if d.group(2) != call[0] or len(params) <= call[1]:
                continue
            param = re.split(r"[\s&*]+", params[call[1]].split("=")[0].strip())[-1]
            body = other[d.end() - 1:Program.closing(other, d.end() - 1)]
            if re.search(r"\b" + re.escape(param) + r"\s*\(", body):
                names.append((param, home))
            kept = re.search(r"(\w+)\s*(?:=\s*(?:std::move\s*\(\s*)?" + re.escape(param) +
                             r"\s*\)?\s*;|\(\s*std::move\s*\(\s*" + re.escape(param) + r"\s*\)\s*\))", body)
            if kept:
                names.append((kept.group(1), home))
    return names


def member_home(files, top, name, text):
    """Where the member `name` that a lambda is kept in is declared (a
    std::function): the offset in `files` of the program's file that
    declares it, else of the file `text`."""
    declared = re.compile(r"std::function<[^;]*>\s+" + re.escape(name) + r"\s*(?:;|\{|=)")
    for i, (folder, _, other) in enumerate(files):
        if folder in (top, SHARED) and name in other and declared.search(code(other)):
            return i
    return next(i for i, f in enumerate(files) if f[2] is text)


def text_calls(text, names):
    """(catalogue, number argument, offset, way, object) of the calls of
    `names` (text_names) in `text`, once for each way of the name; the
    argument the text when the call has it, else None; the object a member
    is called through, else None."""
    called = "|".join(re.escape(n) for n in sorted(names, key=len, reverse=True))
    call = re.compile(r"(?<![\w:])(?:\w+::)*(" + called + r")\s*\(\s*" + CATALOGUE_ARG)
    for m in call.finditer(text):
        found = call_arguments(text, text.index("(", m.start()))
        if not found:
            continue
        before = text[max(0, m.start() - 2):m.start()]
        obj = re.search(r"(\w+)\s*(?:\.|->)$", text[max(0, m.start() - 80):m.start()])
        for way in sorted(names[m.group(1)], key=str):
            catalogue, index, member, count, _ = way
            if (before.endswith(".") or before == "->") and not member:
                continue
            args = found[0]
            if m.group(2):
                catalogue, args = m.group(2), args[1:]
            if len(args) > count:
                continue
            yield catalogue, args[index] if len(args) > index else None, m.start(), way, obj and obj.group(1)


# What comes before the name of a function where it is declared or defined.
DECLARED_TYPE = re.compile(r"(?:^|[;{}()\n,])\s*(?:(?:static|inline|virtual|constexpr|explicit)\s+)*"
                           r"(?!return\b|else\b|case\b|new\b|throw\b)(?:const\s+)?[A-Za-z_][\w:]*(?:<[^;(){}]*>)?"
                           r"(?:\s*[&*])*\s+[&*]?(?:\w+::)*$")


def declarations(text, name):
    """The parameter lists of the declarations and definitions of a
    function `name` in `text` (its comments left out)."""
    text = code(text)
    for m in re.finditer(r"\b" + re.escape(name) + r"\s*\(", text):
        if DECLARED_TYPE.search(text, max(0, m.start() - 120), m.start()) is None:
            continue
        params = re.match(PARAMS + r"\)", text[m.end():])
        if params:
            yield params.group(1)


CODE = {}


def code(text):
    """The text without its comments (each replaced by as many blanks)."""
    if id(text) not in CODE:
        CODE[id(text)] = (text, re.sub(r"//[^\n]*|/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text,
                                       flags=re.S))
    return CODE[id(text)][1]


def split_top(text, sep=","):
    """`text` split at the `sep` characters outside brackets and quotes."""
    found = call_arguments("(" + text + ")", 0, sep)
    return found[0] if found else [text.strip()]


def braced(text, at):
    """The text of the brackets opened at `at`, both brackets included."""
    found = call_arguments(text, at)
    return text[at:found[1] + 1] if found else None


def elements(block):
    """The elements of a braced list "{a, {b, c}, d}"."""
    return [e for e in split_top(block.strip()[1:-1]) if e]


def cells(element):
    """The cells of a row written "{a, b}", "std::tuple{a, b}", "Row{a, b}"
    or "std::pair(a, b)"; None for anything else."""
    m = re.fullmatch(r"(?:[\w:]+(?:<[^<>]*>)?\s*)?([({].*[)}])", element.strip(), re.S)
    return elements(m.group(1)) if m else None


def unwrapped(expr):
    """The expression without its outer brackets and casts."""
    while True:
        expr = expr.strip()
        m = re.fullmatch(r"(?:static_cast\s*<[^<>]+>|(?:std::)?u?int(?:8|16|32)?(?:_t)?)\s*(\(.*\))", expr, re.S)
        if m and braced(m.group(1), 0) == m.group(1):
            expr = m.group(1)
        if expr.startswith("(") and braced(expr, 0) == expr:
            expr = expr[1:-1]
            continue
        return expr


def top_level(expr, chars):
    """Offsets of the characters `chars` outside brackets and quotes."""
    return [i for i, c, depth in outside_quotes(expr) if depth == 0 and c in chars]


def choice(expr):
    """(condition, first, second) of "c ? a : b", else None."""
    marks = top_level(expr, "?:")
    marks = [i for i in marks if expr[i] == "?" or (expr[i - 1:i] != ":" and expr[i + 1:i + 2] != ":")]
    if not marks or expr[marks[0]] != "?":
        return None
    depth = 0
    for i in marks:
        depth += 1 if expr[i] == "?" else -1
        if depth == 0:
            return expr[:marks[0]], expr[marks[0] + 1:i], expr[i + 1:]
    return None


def terms(expr):
    """[(sign, term)] of a sum "a + b - c", else None."""
    marks = [i for i in top_level(expr, "+-") if i > 0 and expr[i - 1] not in "+-*/<>=&|!(,?:"
             and expr[i + 1:i + 2] not in "+->=" and expr[i - 1:i] != "-"]
    if not marks:
        return None
    found, start, sign = [], 0, 1
    for i in marks:
        found.append((sign, expr[start:i]))
        sign, start = (1 if expr[i] == "+" else -1), i + 1
    found.append((sign, expr[start:]))
    return found


def outside_quotes(text, start=0):
    """(offset, character, depth of brackets around it) of each character of
    `text` from `start` on that is not in quotes."""
    depth, quote, i = 0, None, start
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        else:
            yield i, c, depth
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
        i += 1


def call_arguments(text, at, sep=","):
    """The arguments of the call whose "(" is at `at`, split at the commas
    (or `sep`) of its own level, and where the call ends; None when it does
    not close."""
    start, args = at + 1, []
    for i, c, depth in outside_quotes(text, at):
        if c in ")]}" and depth == 1:
            args.append(text[start:i].strip())
            return args, i
        if c == sep and depth == 1:
            args.append(text[start:i].strip())
            start = i + 1
    return None


class Program:
    """What the sources of one program (a top folder) give a number that
    reaches a text call through a name: constants, fields with a value,
    tables of rows, parameters of functions and lambdas and their calls,
    variables, loops."""

    INCLUDE = re.compile(r'#include\s+"([^"]+)"')
    STRUCT = re.compile(r"\bstruct\s+(\w+)\s*\{([^{}]*)\}")
    # An anonymous struct's table: const struct { int text; ... } items[] = {
    TABLE = re.compile(r"\bstruct\s*\{([^{}]*)\}\s*(\w+)\s*\[[^\]]*\]\s*=\s*\{")

    def __init__(self, files, shared=(), forwarders=None, lookups=None):
        self.files = files  # [(path, text)]
        self.by_name = {}
        for path, text in list(files) + list(shared):
            self.by_name.setdefault(os.path.basename(path), []).append(text)
        self.constants = {}
        for _, text in files:
            for name, value in constants_of(text).items():
                self.constants.setdefault(name, value)
        self.texts = [text for _, text in files]
        self.forwarders = forwarders or {}
        self.lookups = lookups or {}
        self.homes = []  # the texts of find_forwarders' files
        self.cache = {}

    def near(self, text, depth=3):
        """The file and the headers it includes, theirs too, as far as the
        program and the components have them."""
        if (id(text), depth) in self.cache:
            return self.cache[(id(text), depth)]
        found = self.cache[(id(text), depth)] = [text]
        at = 0
        for _ in range(depth):
            for current in found[at:]:
                at += 1
                for name in self.INCLUDE.findall(current):
                    for other in self.by_name.get(os.path.basename(name), []):
                        if all(other is not f for f in found):
                            found.append(other)
        return found

    def sees(self, text, name, index=0, count=1):
        """How the file or a header it includes declares `name` with
        `count` parameters, a number (or an enumeration) as parameter
        `index`: None when it does not (another function of that name),
        else (overloaded, enumeration): whether an overload takes another
        type there, the enumeration's name when the parameter is one."""
        if name in TEXT_CALLS:
            return False, None
        key = ("sees", id(text), name, index, count)
        if key not in self.cache:
            self.cache[key] = self.declared(text, name, index, count)
        return self.cache[key]

    def declared(self, text, name, index, count):
        """sees(), read from the sources."""
        seen, other_type, enum = False, False, None
        for other in self.near(text):
            if name not in other:
                continue
            enums = {m.group(1) for m in ENUM.finditer(other) if m.group(1)}
            for found in declarations(other, name):
                params = [p for p in split_top(found) if p]
                if len(params) != count:
                    continue
                kind = params[index].split()[:1]
                if re.match(INT_TYPE + r"\s+\w+", params[index]):
                    seen = True
                elif kind and kind[0] in enums:
                    seen, enum = True, kind[0]
                else:
                    other_type = True
        return (other_type, enum) if seen else None

    def default(self, text, name, index):
        """The declared default of parameter `index` of function `name`."""
        for other in self.near(text) + self.texts:
            if name not in other:
                continue
            for found in declarations(other, name):
                params = split_top(found)
                if len(params) > index and "=" in params[index]:
                    return params[index].split("=", 1)[1].strip()
        return None

    def type_of(self, text, at, obj):
        """The type a variable or member `obj` is declared with: the last
        declaration before offset `at` in the file, else one in its headers."""
        declared = re.compile(r"\b(\w+)(?:<[^<>;]*>)?\s*[&*]?\s+" + re.escape(obj) + r"\s*(?:[;:=,)\[]|\{)")
        skip = ("return", "const", "auto", "else", "case")
        before = [m.group(1) for m in declared.finditer(text, 0, at) if m.group(1) not in skip]
        if before:
            return before[-1]
        for other in self.near(text)[1:]:
            for m in declared.finditer(other):
                if m.group(1) not in skip:
                    return m.group(1)
        return None

    def returned(self, text, function):
        """The type (a list's element type) the function `function` returns."""
        head = re.compile(r"\b([\w:]+)(?:<([\w:]+)>)?\s*[&*]?\s*[&*]?\s+(?:\w+::)*" + re.escape(function) + r"\s*\(\s*\)")
        for other in self.near(text) + self.texts:
            for m in head.finditer(other):
                if m.group(1) not in ("return", "auto"):
                    return (m.group(2) or m.group(1)).split("::")[-1]
        return None

    @staticmethod
    def members(body):
        """The member names of a struct's body and how many of them have no default."""
        decls = [d.strip() for d in re.sub(r"//[^\n]*", "", body).split(";") if d.strip()]
        names = [re.split(r"[\s=\[{*&]+", d.split("=")[0].split("{")[0].strip())[-1] for d in decls]
        return names, len([d for d in decls if "=" not in d and "{" not in d])

    def cell(self, text, value):
        """The number a table's cell holds, or None."""
        value = value.strip()
        if value.isdigit():
            return int(value)
        found = self.resolve(text, 0, value, 3) if re.fullmatch(r"(?:\w+::)*k\w+", value) else None
        return min(found) if found and len(found) == 1 else None

    def rows(self, text, block, names, required, index):
        """The numbers in place `index` of the rows of a table's text."""
        values = set()
        for row in re.finditer(r"\{", block):
            got = cells(braced(block, row.start()) or "")
            if got and required <= len(got) <= len(names) and index < len(got):
                number = self.cell(text, got[index])
                if number is not None:
                    values.add(number)
        return values

    def fields(self, text, name, obj=None, at=None, owner=None):
        """Values a member `name` (of `obj` when given) gets: its default
        member initialiser, its place in the rows of the tables of its
        struct and in its named objects, in the file and the headers it
        includes."""
        values = set()
        near = self.near(text)
        if obj and not owner:
            owner = self.type_of(text, len(text) if at is None else at, obj)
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
                names, required = self.members(m.group(2))
                if name not in names:
                    continue
                index = names.index(name)
                # The rows of a table of the struct: in the block that opens
                # next after a use of its name (a table's initialiser, the
                # body of a function that returns a list of them, a named
                # object's cells).
                use = re.compile(r"\b" + re.escape(m.group(1)) + r"\b[^;{}]{0,160}?\{")
                # Where the struct is known by name, its tables in any file
                # of the program that names it; else in the file and here.
                tables = [t for t in self.texts if owner in t] if owner else [text, other]
                # A struct of a function: its rows anywhere after it in the function.
                start = self.function_start(other, m.start(), None)
                if start is not None:
                    head = other.index("{", start)
                    values |= self.rows(other, other[m.end():self.closing(other, head)], names, required, index)
                for rows in {id(t): t for t in tables}.values():
                    for u in use.finditer(rows):
                        if rows is other and u.start() == m.start() + len("struct "):
                            continue
                        block = braced(rows, u.end() - 1) or ""
                        values |= self.rows(rows, "{" + block + "}", names, required, index)
        return values

    def table(self, text, name):
        """(member names, required, rows text) of an anonymous struct's table `name`."""
        for other in self.near(text):
            for m in self.TABLE.finditer(other):
                if m.group(2) == name:
                    names, required = self.members(m.group(1))
                    return names, required, braced(other, m.end() - 1) or ""
        return None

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

    @staticmethod
    def statement_end(text, at):
        """Where the statement or block that starts at `at` ends."""
        while at < len(text) and text[at].isspace():
            at += 1
        if text.startswith("{", at):
            return Program.closing(text, at)
        depth = 0
        for i in range(at, len(text)):
            if text[i] in "([{":
                depth += 1
            elif text[i] in ")]}":
                depth -= 1
            elif text[i] == ";" and depth == 0:
                return i
        return len(text)

    @staticmethod
    def function_start(text, at, otherwise=-1):
        """Where the function whose body holds offset `at` begins (its head
        at the start of a line); else 6000 characters back, or `otherwise`
        when given."""
        start = max(0, at - 6000) if otherwise == -1 else otherwise
        for m in re.finditer(r"(?m)^(?:[\w:<>,*&~]+[ \t]+)*[\w:~]+\s*\([^;{}]*\)[^;{}\n]*\n?\{", text[:at]):
            if Program.closing(text, m.end() - 1) >= at:
                start = m.start()
        return start

    def loops(self, text, at):
        """(bindings, range, header end) of the range-for and counting loops
        whose body holds `at`: bindings a list of names (a structured
        binding's in order), range the list looped over, or (first, last)."""
        start = self.function_start(text, at)
        for m in re.finditer(r"\bfor\s*\(", text[start:at]):
            open_at = start + m.end() - 1
            found = call_arguments(text, open_at)
            if not found or self.statement_end(text, found[1] + 1) < at:
                continue
            header = text[open_at + 1:found[1]]
            parts = split_top(header, ";")
            if len(parts) == 3:
                init = re.fullmatch(r"(?:[\w:]+\s+)?(\w+)\s*=\s*(.+)", parts[0].strip(), re.S)
                bound = init and re.fullmatch(re.escape(init.group(1)) + r"\s*(<=?)\s*(.+)", parts[1].strip(), re.S)
                if bound:
                    yield [init.group(1)], (init.group(2), bound.group(2), bound.group(1) == "<="), found[1]
                continue
            colon = [i for i in top_level(header, ":") if header[i - 1] != ":" and header[i + 1:i + 2] != ":"]
            if not colon:
                continue
            decl, over = header[:colon[0]].strip(), header[colon[0] + 1:].strip()
            structured = re.search(r"\[([^\]]*)\]\s*$", decl)
            names = [n.strip() for n in structured.group(1).split(",")] if structured else [re.split(r"[\s&*]+", decl)[-1]]
            yield names, over, found[1]

    def range_of(self, text, at, first, last, inclusive, depth):
        """The numbers from `first` to `last` of a counting loop or guard."""
        low, high = self.resolve(text, at, first, depth), self.resolve(text, at, last, depth)
        if not low or not high or len(low) != 1 or len(high) != 1:
            return None
        low, high = min(low), min(high) + (1 if inclusive else 0)
        return set(range(low, high)) if 0 <= high - low <= MOST else None

    def listed(self, text, at, over):
        """The elements of the list or table a range-for loops over; None
        when the scan cannot tell them."""
        over = unwrapped(over)
        if over.startswith("{"):
            return elements(over)
        if re.fullmatch(r"(?:\w+::)*\w+", over):
            name = over.split("::")[-1]
            for other in [text] + self.near(text)[1:]:
                for m in re.finditer(r"\b" + re.escape(name) + r"\s*(?:\[[^\]]*\])?\s*(?:=\s*)?\{", other):
                    block = braced(other, m.end() - 1)
                    if block:
                        return elements(block)
            return self.appended(text, at, name)
        return None

    def appended(self, text, at, name):
        """The elements the function holding `at` adds to a list `name`
        before it (list << Entry(5057, ...), list.append(...)); None when
        it adds none."""
        start, items = self.function_start(text, at), []
        for m in re.finditer(r"(?<![\w.>])" + re.escape(name) + r"\s*(?:(<<|\+=)|\.(?:append|push_back|emplace_back)\s*\()",
                             text[:at]):
            if m.start() < start:
                continue
            if m.group(1):
                # The operands up to the statement's end, at << between them.
                end = self.statement_end(text, m.end())
                items += [e.strip() for e in re.split(r"<<", text[m.end():end]) if e.strip()]
            else:
                found = call_arguments(text, m.end() - 1)
                if not found:
                    return None
                items.append("(" + ", ".join(found[0]) + ")" if "emplace" in m.group(0) else found[0][0])
        return items or None

    def bound(self, text, at, name, depth):
        """The numbers a loop variable or a guarded variable `name` takes."""
        for names, over, _ in self.loops(text, at):
            if name not in names:
                continue
            if isinstance(over, tuple):
                return self.range_of(text, at, over[0], over[1], over[2], depth)
            items = self.listed(text, at, over)
            if items is None:
                return None
            values = set()
            for item in items:
                if len(names) > 1:
                    row = cells(item)
                    item = row[names.index(name)] if row and len(row) == len(names) else None
                got = self.resolve(text, at, item, depth + 1) if item else None
                if got is None:
                    return None
                values |= got
            return values
        start = self.function_start(text, at)
        # Inside "if (x == 1066 || x == 1071)".
        chosen = None
        for m in re.finditer(r"\bif\s*\(", text[start:at]):
            found = call_arguments(text, start + m.end() - 1)
            if not found or self.statement_end(text, found[1] + 1) < at:
                continue
            sides = [re.fullmatch(r"\s*" + re.escape(name) + r"\s*==\s*(\w+)\s*", part)
                     for part in found[0][0].split("||")]
            if all(sides):
                chosen = [side.group(1) for side in sides]
        if chosen:
            values = set()
            for side in chosen:
                got = self.resolve(text, at, side, depth + 1)
                if got is None:
                    return None
                values |= got
            return values
        guard = re.compile(r"\bif\s*\(\s*" + re.escape(name) + r"\s*<\s*(\w+)\s*\|\|\s*" + re.escape(name) +
                           r"\s*(>=?)\s*(\w+)\s*\)\s*return\b")
        for m in guard.finditer(text, start, at):
            return self.range_of(text, at, m.group(1), m.group(3), m.group(2) == ">", depth)
        return None

    def assigned(self, text, at, name, depth):
        """The numbers a variable `name` of the function is given before
        offset `at`; None when it is not one or the scan cannot tell."""
        start = self.function_start(text, at)
        given = re.compile(r"(?<![\w.>:])" + re.escape(name) + r"\s*(?:=(?!=)\s*([^;{}]+);|\{([^{};]+)\}\s*;)")
        found = list(given.finditer(text, start, at))
        if not found and re.fullmatch(r"\w+_", name):
            # A member of the class: what the file's functions give it.
            found = list(given.finditer(text))
        values = None
        for m in found:
            got = self.resolve(text, m.start(), m.group(1) or m.group(2), depth + 1)
            if got is None:
                return None
            values = (values or set()) | got
        return values

    def element_member(self, text, at, item, name, depth):
        """The numbers member `name` has in an element of a loop's list: a
        row of an anonymous table, a named object (&kCams), a row."""
        item = item.strip().lstrip("&")
        if re.fullmatch(r"\w+", item):
            for other in self.near(text):
                m = re.search(r"\b(\w+)\s+" + re.escape(item) + r"\s*=?\s*\{", other)
                if m:
                    for s in self.STRUCT.finditer(other):
                        if s.group(1) == m.group(1):
                            names, _ = self.members(s.group(2))
                            row = cells(braced(other, m.end() - 1) or "")
                            if row and name in names and names.index(name) < len(row):
                                number = self.cell(other, row[names.index(name)])
                                return None if number is None else {number}
            return self.fields(text, name, item, at) or None
        return None

    def member(self, text, at, obj, name, depth):
        """The numbers `obj.name` can be."""
        call = re.fullmatch(r"(?:\w+::)*(\w+)\s*\(\s*\)", obj)
        if call:
            owner = self.returned(text, call.group(1))
            return self.fields(text, name, owner=owner) or None if owner else None
        element = re.fullmatch(r"(\w+)\s*\[[^\]]*\]", obj)
        if element:
            owner = self.type_of(text, at, element.group(1))
            return self.fields(text, name, owner=owner) or None if owner else None
        if re.fullmatch(r"\w+", obj):
            for names, over, _ in self.loops(text, at):
                if obj not in names or isinstance(over, tuple):
                    continue
                over = unwrapped(over)
                anonymous = self.table(text, over) if re.fullmatch(r"\w+", over) else None
                if anonymous:
                    members, required, block = anonymous
                    if name not in members:
                        return None
                    return self.rows(text, block, members, required, members.index(name)) or None
                if len(names) > 1:
                    items = self.listed(text, at, over)
                    if items is None:
                        return None
                    values = set()
                    for item in items:
                        row = cells(item)
                        got = self.element_member(text, at, row[names.index(obj)], name, depth) \
                            if row and len(row) == len(names) else None
                        if got is None:
                            return None
                        values |= got
                    return values
                call = re.fullmatch(r"(?:\w+::)*(\w+)\s*\(\s*\)", over)
                owner = self.returned(text, call.group(1)) if call else None
                if owner:
                    return self.fields(text, name, owner=owner) or None
                items = self.appended(text, at, over) if re.fullmatch(r"\w+", over) else None
                if items:
                    return self.row_members(text, at, items, name, depth)
                break
        return self.fields(text, name, obj.split(".")[-1].split(">")[-1], at) or None

    def row_members(self, text, at, items, name, depth):
        """The numbers member `name` has in the rows `items` (Entry(5057,
        ...), a pair's first or second, a struct's member by its place)."""
        values = set()
        for item in items:
            row, kind = cells(item), re.match(r"(\w+)\s*[({]", item.strip())
            index = {"first": 0, "second": 1}.get(name)
            if kind:
                for other in self.near(text):
                    for m in self.STRUCT.finditer(other):
                        members, _ = self.members(m.group(2))
                        if m.group(1) == kind.group(1) and name in members:
                            index = members.index(name)
            got = self.resolve(text, at, row[index], depth + 1) if row and index is not None and index < len(row) \
                else None
            if got is None:
                return None
            values |= got
        return values

    def parameter(self, text, at, name, depth):
        """The numbers the callers give the parameter `name` of the function
        or lambda whose body holds offset `at`; an empty set for a text
        helper or forwarder (its callers are read as calls of it)."""
        head = re.compile(r"(?:(\w+)\s*=\s*\[[^\]]*\]|(?:\w+::)*(\w+))\s*\(" + PARAMS + r"\)"
                          r"\s*(?:const\s*|mutable\s*|noexcept\s*|override\s*|->\s*[\w:<>]+\s*)*\{")
        owner = None
        for m in head.finditer(text, max(0, at - 20000), at):
            if self.closing(text, m.end() - 1) < at:
                continue
            params = split_top(m.group(3))
            for index, p in enumerate(params):
                if re.fullmatch(r"(?:" + INT_TYPE + r"|\w+)\s+" + re.escape(name) + r"(?:\s*=\s*\w+)?", p):
                    owner = (m.group(1) or m.group(2), index, m.start(), m.end(), len(params))
        if not owner:
            return None
        callee, index, begin, body, count = owner
        if callee in TEXT_CALLS or any(way[1] == index and way[3] == count for way in self.forwarders.get(callee, ())):
            return set()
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
                if not found:
                    continue
                arg = found[0][index] if len(found[0]) > index else self.default(other, callee, index)
                got = self.resolve(other, m.start(), arg, depth + 1) if arg else None
                if got:
                    values |= got
        return values or None

    def resolve(self, text, at, arg, depth=0):
        """The numbers an argument can be, or None when this scan cannot
        tell. A name that only comes to 0, the callers' "no text", is a
        default value (of a member read from data), not an answer."""
        if depth > 6:
            return None
        arg = unwrapped(arg)
        if arg.isdigit():
            return {int(arg)}
        found = self.worked_out(text, at, arg, depth)
        return None if found == {0} else found

    def worked_out(self, text, at, arg, depth):
        """resolve() of an argument that is no number."""
        sides = choice(arg)
        if sides:
            got = [self.resolve(text, at, side, depth) for side in sides[1:]]
            return got[0] | got[1] if all(g is not None for g in got) else None
        parts = terms(arg)
        if parts:
            values = {0}
            for sign, term in parts:
                got = self.resolve(text, at, term, depth)
                if got is None or len(values) * len(got) > MOST:
                    return None
                values = {v + sign * g for v in values for g in got}
            return values
        bare = arg.split("::")[-1]
        if re.fullmatch(r"k\w+", bare):
            # The file's own constant, else one of its headers', else the program's.
            for other in self.near(text):
                found = constants_of(other)
                if bare in found:
                    return {found[bare]}
            if bare in self.constants:
                return {self.constants[bare]}
        member = re.fullmatch(r"(.+?)\s*(?:\.|->)\s*(\w+)", arg, re.S)
        if member and not re.search(r"\)\s*$", arg):
            return self.member(text, at, member.group(1), member.group(2), depth)
        element = re.fullmatch(r"(\w+)\s*\[[^\]]*\]", arg)
        if element:
            return self.arrays(text, element.group(1)) or None
        if re.fullmatch(r"\w+", arg):
            if any(start <= at < end for start, end in self.lookups.get(id(text), ())):
                return set()  # a text lookup given to a function: read where it is called
            for step in (self.bound, self.parameter, self.assigned):
                found = step(text, at, arg, depth)
                if found is not None:
                    return found
            return self.fields(text, arg) or None
        return None


def marks_above(text, at):
    """The mark of stored data a call at `at` carries, a comment between the
    statement before it and the call: (listed, from data, where the mark's
    line starts); (None, None, None) when it has none."""
    blank, start, depth = code(text), max(0, at - 3000), 0
    # The statement's start: after the last ";", "{" or "}" outside
    # brackets (those of a for's head are its own).
    for i in range(start, at):
        c = blank[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth = max(0, depth - 1)
        elif c in ";{}" and depth == 0:
            start = i + 1
    for pattern in (LISTED, FROM_DATA):
        m = pattern.search(text, start, at)
        if m:
            where = text.rfind("\n", 0, m.start()) + 1
            return (m, None, where) if pattern is LISTED else (None, m, where)
    return None, None, None


def listed_numbers(listing):
    """The numbers of a list "259, 261, 300-302"; none for "those given to
    F", which are asked for where F is called."""
    numbers = set()
    if listing.startswith("those"):
        return numbers
    for item in listing.split(","):
        low, _, high = item.strip().partition("-")
        numbers.update(range(int(low), int(high or low) + 1))
    return numbers


def asked_numbers(top, text, names, program=None, unresolved=None, data=None, marks=None):
    """(catalogue or None, number, offset) for every number the file asks
    for; `names` the text calls of its program ({name: (catalogue, index,
    member)}). The calls whose number cannot be told go into `unresolved`
    (offsets), those of stored data into `data` ((offset, reason)); `marks`
    gets the offsets of the comments that mark a call of stored data."""
    program = program or Program([("", text)])
    if "TranslateForm" in text:
        for m in CAPTION.finditer(text):
            yield None, int(m.group(1)), m.start()
    told = set()
    for catalogue, value, at, (_, index, member, count, home), obj in text_calls(text, names):
        name = re.match(r"(?:\w+::)*(\w+)", text[at:]).group(1)
        if (at, index) in told:
            continue  # read as another way of the name
        if obj and member != "*" and program.type_of(text, at, obj) not in (None, member):
            continue  # a member of another class
        if home is not None and all(other is not program.homes[home] for other in program.near(text)):
            continue  # a function object of another class
        if value is None:
            value = program.default(text, name, index)
            if value is None:
                continue
        # A definition or declaration of the call itself, or a function
        # object given its lambda, not a call.
        if not value or value.startswith("[") or re.match(r"(?:const\s+)?(?:std::)?\w+(?:::\w+)*[\s&*]+\w+(?:\s*=\s*\w+)?$", value) \
                and not value.isdigit():
            continue
        line = text[text.rfind("\n", 0, at) + 1:at]
        if "//" in line:
            continue  # a comment
        seen = program.sees(text, name, index, count) if member != "*" else (False, None)
        if seen is None:
            continue  # another function of that name
        told.add((at, index))
        overloaded, enum = seen
        if enum and re.fullmatch(r"\w+", value) and program.type_of(text, at, value) not in (None, enum) \
                and not re.fullmatch(r"k\w+", value):
            continue  # a number that is no enumerator: another function of that name
        numbers = program.resolve(text, at, value)
        if numbers is None and overloaded:
            continue  # the overload that takes no number
        listed, from_data, where = marks_above(text, at)
        if (listed or from_data) and marks is not None:
            marks.append((where, numbers is None))
        if numbers is None and listed:
            numbers = listed_numbers(listed.group(1))
        if numbers is None:
            if from_data and data is not None:
                data.append((at, from_data.group(1)))
            elif not from_data and unresolved is not None:
                unresolved.append(at)
            continue
        # 0 is the callers' "no text" (a separator, a row without caption).
        for number in sorted(numbers - {0}):
            yield catalogue, number, at


def main():
    root = [a for a in sys.argv[1:] if not a.startswith("--")][0]
    texts = os.path.join(root, "components", "mrvlang", "texts")
    shipped = {k: read_catalogue(os.path.join(texts, v)) for k, v in CATALOGUES.items()}
    files = []
    for top, path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            files.append((top, path, f.read()))
    helpers = find_helpers([(top, text) for top, _, text in files])
    # The functions whose numbers a call of stored data asks for ("those
    # given to WriteUserLog"), with their most parameters.
    given = {m.group(2): 1 for _, _, text in files for m in LISTED.finditer(text) if m.group(2)}
    for name in given:
        given[name] = max([len(split_top(d)) for _, _, text in files if name in text
                           for d in declarations(text, name)] or [1])
    programs = {}
    for top, path, text in files:
        programs.setdefault(top, []).append((path, text))
    shared = programs.get(SHARED, [])
    programs = {top: Program(found, shared if top != SHARED else ()) for top, found in programs.items()}
    forwarders, lookups = find_forwarders(files, helpers, given, lambda top, text: programs[top].near(text))
    names = {top: text_names(top, helpers, forwarders, given) for top in {top for top, _, _ in files}}
    for top, program in programs.items():
        program.forwarders, program.lookups = names[top], lookups
        program.homes = [text for _, _, text in files]
    missing, untold, data, wrong = [], [], [], []
    asked = 0

    def where(path, text, at):
        return f"{os.path.relpath(path, root)}:{text.count(chr(10), 0, at) + 1}"

    for top, path, text in files:
        unresolved, stored, marks = [], [], []
        for catalogue, number, at in asked_numbers(top, text, names[top], programs[top], unresolved, stored, marks):
            asked += 1
            name = catalogue or FOLDER_CATALOGUE.get(top, "Suite")
            if number not in shipped[name]:
                missing.append(f"{where(path, text, at)}: text {number} is not in {CATALOGUES[name]}")
        untold += [where(path, text, at) for at in unresolved]
        data += [f"{where(path, text, at)}: from data: {reason}" for at, reason in stored]
        # A mark over a call the scan tells itself, or over no call.
        used = {at for at, _ in marks}
        wrong += [f"{where(path, text, at)}: marks a call whose number the scan tells" for at, needed in marks
                  if not needed]
        for pattern in (LISTED, FROM_DATA):
            for m in pattern.finditer(text):
                if text.rfind("\n", 0, m.start()) + 1 not in used:
                    wrong.append(f"{where(path, text, m.start())}: marks no text call")
    spanish = []
    for top, path, text in files:
        spanish += [f"{where(path, text, at)}: Spanish in a literal: \"{literal}\" (a text an operator reads comes from"
                    " the catalogue, a log line is English; a peer's marker gets \"// Peer's text: why\")"
                    for at, literal in spanish_literals(text)]
    for name in CATALOGUES.values():
        with open(os.path.join(texts, name), encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                if SPANISH.search(line.partition("\t")[2]):
                    spanish.append(f"{os.path.relpath(f.name, root)}:{n}: Spanish in the English catalogue")
    for m in missing:
        print(m)
    for m in spanish:
        print(m)
    for u in untold:
        print(f"{u}: a text number this scan cannot tell (a number of stored data gets a comment above the call:"
              " \"// Text numbers: N, M (why)\", \"// Text numbers: those given to F (why)\" or"
              " \"// Text number from data: why\")")
    for w in wrong:
        print(w)
    if "--untold" in sys.argv:
        for d in data:
            print(d)
    print(f"{asked} numbers asked for, {len(missing)} missing; {len(untold)} calls whose number the scan cannot tell;"
          f" {len(data)} of stored data (--untold lists them)")
    return 1 if missing or untold or wrong or spanish or asked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
