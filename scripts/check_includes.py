#!/usr/bin/env python3
"""Compiles every unit of a tree on its own, syntax only, and every header alone.

The test trees compile their sources in batches, where a file that forgets an
include still builds because an earlier file of its batch brought the name.
This check takes the compile commands of a tree configured without batches
(compile_commands.json) and compiles each unit with -fsyntax-only, in
parallel, so that every source and test file must include what it uses; every
header of ours that the units reach is compiled alone too, with the flags of a
unit that includes it. The fuzz drivers, built only by clang's tree, are
checked with the core's flags.

Nearly all of a unit's time goes on the headers it reaches (the standard
library, wxWidgets, GoogleTest and our own), parsed again for every unit. So
headers that several units of one target all reach are precompiled once, as a
set, and each such unit is compiled with its set first (by clang, whose
precompiled headers are quick to make and load lazily; by gcc where a unit
reaches what this clang cannot compile). A set is one of our headers with all
it reaches, in the order it includes them, perhaps with system headers most of
the target's units include beside it, or what all the units of a folder
include. That hides nothing of the unit: a set holds only headers the unit
reaches anyway, and the unit's own code still comes after all of them. What
taking headers early could hide is a header of ours that uses another before
including it - which is why every header of ours is compiled alone as well
(a set made of one header and what it reaches is that header's own compile,
so its header needs no other) - or a unit with code before one of its own
includes, which takes no set. A unit that fails with its set is compiled
again by the build's own compiler without it, so a failure shown is always
the plain compile's error; a unit that no set fits is compiled that way from
the start.

A unit already checked is not compiled again while ccache keeps its result
(the sets go through ccache too).

Usage: check_includes.py BUILD_DIR [--jobs N] [--only REGEX] [--no-sets] [--times]
       (exit 0 when every unit and header compiles on its own, 1 naming each
       one that does not; --times prints the compiles' processor time)
       check_includes.py BUILD_DIR --self-test [--no-sets]
       (a copy of a unit with an include taken out, and of a header, must
       fail, named; their whole copies pass)
"""

import argparse
import collections
import concurrent.futures
import hashlib
import heapq
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

# The fuzz drivers' own include folders and the definitions their CMake
# entries give (one of each kind is enough to check what they include).
FUZZ_INCLUDES = ["fuzz", "tests/core/snapshot", "tests/core/storage"]
FUZZ_DEFINES = ["VELV_FUZZ_CODEC=sna", "VELV_FUZZ_TAPE=tap"]

# A set is made only for this many units at least, and only when what they
# would parse less is more than making it costs.
SET_MIN_USERS = 3
# What making a set costs, as a share of parsing its headers once: clang's
# are cheap to make, gcc's dearer.
SET_COST = {"clang": 1.2, "gcc": 2.7}
# The system headers that these shares of a target's units include make sets,
# alone and beside a header of ours.
SYSTEM_SHARES = (0.9, 0.7, 0.5, 0.3)
# A folder's units, and those of its parent, share a set of what they all
# include.
FOLDER_LEVELS = 2
# Rounds of making sets: the units of a set that failed to build try again.
SET_ROUNDS = 3

INCLUDE = re.compile(r'#\s*include\s*([<"])([^>"]+)[>"]')
DIRECTIVE = re.compile(r'#\s*(\w+)')
CONDITIONAL_OPEN = ("if", "ifdef", "ifndef")
CONDITIONAL_REST = ("else", "elif", "elifdef", "elifndef", "endif")


# ---------------------------------------------------------------- commands

def split_command(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def without_output(args):
    """The arguments less the object file and the dependency file."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if (a.startswith("-o") and len(a) > 2) or a in ("-MD", "-MMD"):
            continue
        out.append(a)
    return out


def with_ccache(args):
    # ccache keeps a check's result like an object, so an unchanged unit is not
    # parsed again; it honours CCACHE_DISABLE.
    launcher = shutil.which("ccache")
    if launcher and args and os.path.basename(args[0]) != "ccache":
        return [launcher] + args
    return args


def syntax_only(command):
    """A compile command (text) turned into a syntax check: no object written.
    The thread rule's check compiles its scratch units this way too."""
    return with_ccache(without_output(shlex.split(command))) + ["-fsyntax-only"]


CLANG = shutil.which("clang++")
# What this clang does not compile of the standard library gcc comes with.
CLANG_LACKS = {"<source_location>"}


def clang_args(args):
    """The build's flags for clang, which checks only what the unit includes:
    warnings are the build's business."""
    out = [CLANG] + [a for a in args[1:] if not a.startswith("-Werror=") and a != "-g"]
    return out + ["-w"]


def sloppy_env():
    # ccache caches work with precompiled headers only when told that the
    # sources' time macros and definitions do not matter to it.
    env = dict(os.environ)
    sloppy = [s for s in env.get("CCACHE_SLOPPINESS", "").split(",") if s]
    for s in ("pch_defines", "time_macros", "include_file_mtime", "include_file_ctime"):
        if s not in sloppy:
            sloppy.append(s)
    env["CCACHE_SLOPPINESS"] = ",".join(sloppy)
    return env


# Processor seconds and counts of the compiles, by kind (--times prints them).
TIMES = collections.Counter()


def run(command, directory, env=None, kind="plain"):
    proc = subprocess.Popen(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    output = proc.stdout.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    TIMES[kind] += usage.ru_utime + usage.ru_stime
    TIMES[kind + " count"] += 1
    if proc.returncode != 0:
        TIMES[kind + " failed"] += 1
    return proc.returncode, output


class Unit:
    """One thing to compile: a source file, or a header through a small file."""

    def __init__(self, name, directory, args, source, own=None):
        self.name = name            # the path reported (a source or a header)
        self.directory = directory
        self.args = args            # without the output; the source is `source`
        self.source = source        # the file given to the compiler
        self.own = own or name      # the file whose code follows its includes
        self.set = None             # the precompiled set it takes, if any
        self.proven = False         # a header that a set's making compiled alone

    def plain(self):
        return with_ccache(self.args) + ["-fsyntax-only"]

    def with_set(self, node):
        if node.compiler == "clang":
            args = clang_args(self.args)
            taken = ["-include-pch", node.path]
        else:
            args = list(self.args)
            taken = ["-include", node.header_file]
        at = args.index(self.source)
        args[at:at] = taken
        return with_ccache(args) + ["-fsyntax-only"]

    def flags_key(self):
        """Units with the same flags can share a set."""
        return (self.directory, tuple("<source>" if a == self.source else a for a in self.args))


def read_units(build_dir, root):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    units = {}
    core = None
    for e in entries:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        # Files the build writes (the commit stamp) are not sources.
        if not path.startswith(root + os.sep) or path.startswith(build_dir + os.sep):
            continue
        args = without_output(split_command(e))
        source = next((a for a in args if os.path.normpath(os.path.join(e["directory"], a)) == path), None)
        if source is None:
            continue
        units.setdefault(path, Unit(path, e["directory"], args, source))
        if core is None and "/src/core/" in path:
            core = units[path]
    # The fuzz drivers: clang's tree alone builds them; they stand on the core.
    fuzz_dir = os.path.join(root, "fuzz")
    if core is not None and os.path.isdir(fuzz_dir):
        extra = ["-I" + os.path.join(root, d) for d in FUZZ_INCLUDES] + ["-D" + d for d in FUZZ_DEFINES]
        for name in sorted(os.listdir(fuzz_dir)):
            fuzz = os.path.join(fuzz_dir, name)
            if name.endswith(".cpp") and fuzz not in units:
                args = [fuzz if a == core.source else a for a in core.args] + extra
                units[fuzz] = Unit(fuzz, core.directory, args, fuzz)
    return units


# ---------------------------------------------------------------- scanning

def strip_comments(text):
    """The text with comments blanked and string contents emptied (lines kept)."""
    out = []
    i = 0
    n = len(text)
    line_start = 0
    while i < n:
        c = text[i]
        if c == "\n":
            line_start = i + 1
        elif c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            end = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, end) + " ")
            i = end
            continue
        elif c in "\"'" and not text[line_start:i].lstrip().startswith("#"):
            if c == '"' and i > 0 and text[i - 1] == "R":
                m = re.match(r'"([^()\\ ]{0,16})\(', text[i:i + 20])
                if m:
                    close = ")" + m.group(1) + '"'
                    j = text.find(close, i)
                    end = n if j < 0 else j + len(close)
                    out.append('"' + "\n" * text.count("\n", i, end) + '"')
                    i = end
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


class Scanned:
    __slots__ = ("includes",)

    def __init__(self, includes):
        # (kind, name, conditional, after_code) for each include line.
        self.includes = includes


def scan_file(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
    except OSError:
        return Scanned([])
    includes = []
    depth = 0
    code = False
    for line in text.split("\n"):
        s = line.strip()
        if not s:
            continue
        m = INCLUDE.match(s)
        if m:
            includes.append((m.group(1), m.group(2), depth > 0, code))
            continue
        d = DIRECTIVE.match(s)
        word = d.group(1) if d else None
        if word == "pragma" and s.split()[1:2] == ["once"]:
            continue
        if word in CONDITIONAL_OPEN:
            depth += 1
            continue
        if word in CONDITIONAL_REST:
            if word == "endif":
                depth = max(0, depth - 1)
            continue
        code = True
    return Scanned(includes)


class Scanner:
    """Reads files' includes once and resolves them as the compiler would."""

    def __init__(self, root):
        self.root = root
        self.files = {}
        self.resolved = {}
        self.closures = {}
        self.system_dirs = None

    def default_dirs(self):
        """The compiler's own search folders for <...>."""
        if self.system_dirs is None:
            dirs = []
            try:
                out = subprocess.run(["g++", "-xc++", "-std=c++20", "-E", "-v", os.devnull],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
                inside = False
                for line in out.splitlines():
                    if line.startswith("#include <...>"):
                        inside = True
                    elif line.startswith("End of search list"):
                        break
                    elif inside:
                        dirs.append(os.path.normpath(line.strip()))
            except OSError:
                pass
            self.system_dirs = tuple(dirs)
        return self.system_dirs

    def closure_bytes(self, spelled, includer, dirs):
        """The files a header brings, every include followed (a measure of its
        cost: conditions are not weighed, so this is at most what it brings)."""
        key = (spelled, dirs)
        if key not in self.closures:
            kind, name = spelled[0], spelled[1:-1]
            first = name if os.path.isabs(name) else self.resolve(kind, name, includer, (), dirs)
            files = set()
            todo = [first] if first else []
            while todo:
                f = todo.pop()
                if f in files:
                    continue
                files.add(f)
                for k, n, _, _ in self.scanned(f).includes:
                    t = self.resolve(k, n, f, (), dirs)
                    if t is not None and t not in files:
                        todo.append(t)
            self.closures[key] = frozenset(files)
        return self.closures[key]

    def scanned(self, path):
        s = self.files.get(path)
        if s is None:
            s = self.files[path] = scan_file(path)
        return s

    def ours(self, path):
        return path.startswith(self.root + os.sep)

    def resolve(self, kind, name, includer, quote_dirs, angle_dirs):
        here = os.path.dirname(includer) if kind == '"' else ""
        key = (kind, name, here, quote_dirs, angle_dirs)
        if key not in self.resolved:
            dirs = ([here] + list(quote_dirs) if kind == '"' else []) + list(angle_dirs)
            self.resolved[key] = next((os.path.normpath(os.path.join(d, name)) for d in dirs
                                       if os.path.isfile(os.path.join(d, name))), None)
        return self.resolved[key]


def include_dirs(unit):
    quote, angle = [], []
    args = unit.args
    i = 0
    while i < len(args):
        a = args[i]
        flag = next((f for f in ("-iquote", "-isystem", "-I") if a.startswith(f)), None)
        if flag is None:
            i += 1
            continue
        if a == flag and i + 1 < len(args):
            value = args[i + 1]
            i += 2
        else:
            value = a[len(flag):]
            i += 1
        value = os.path.normpath(os.path.join(unit.directory, value))
        if flag == "-iquote":
            quote.append(value)
        elif flag == "-I":
            angle.append(value)
    return tuple(quote), tuple(angle)


def system_dirs(unit):
    dirs = []
    args = unit.args
    for i, a in enumerate(args):
        if a == "-isystem" and i + 1 < len(args):
            dirs.append(os.path.normpath(os.path.join(unit.directory, args[i + 1])))
        elif a.startswith("-isystem") and len(a) > len("-isystem"):
            dirs.append(os.path.normpath(os.path.join(unit.directory, a[len("-isystem"):])))
    return tuple(dirs)


class Reach:
    """What a unit reaches for certain: its headers in first order (system ones
    as written, ours as paths), and whether its own code follows its includes."""

    def __init__(self):
        self.headers = []
        self.ours = []
        self.own_order = True


def reach(scanner, unit, start=None):
    quote, angle = include_dirs(unit)
    r = Reach()
    seen = set()
    listed = set()

    def walk(f, certain):
        if f in seen:
            return
        seen.add(f)
        for kind, name, conditional, after_code in scanner.scanned(f).includes:
            target = scanner.resolve(kind, name, f, quote, angle)
            sure = certain and not conditional
            ours = target is not None and scanner.ours(target)
            if ours:
                walk(target, sure)
                # Lists included into code (the tables' .inc files) are no
                # headers of their own.
                if target.endswith(".inc"):
                    continue
            elif f == unit.own and after_code:
                r.own_order = False
            spelled = '"%s"' % target if ours else ("<%s>" if kind == "<" else '"%s"') % name
            if sure and spelled not in listed and target != unit.own:
                listed.add(spelled)
                r.headers.append(spelled)
                if ours:
                    r.ours.append(target)

    walk(start or os.path.normpath(os.path.join(unit.directory, unit.source)), True)
    return r


# ---------------------------------------------------------------- sets

class Set:
    """A precompiled set: one header of ours with all it reaches, in the order
    it includes them (so the set is that header's own compile), and the units
    that take it."""

    def __init__(self, header, headers, users, compiler):
        self.header = header
        self.headers = headers
        self.users = users
        self.compiler = compiler    # "clang", or "gcc" where clang cannot take it
        self.header_file = None
        self.path = None
        self.built = False


class GroupPlan:
    """The sets for the units of one flag group.

    Whatever a unit reaches through one of our headers it reaches anyway, so
    that header with all it reaches is a set the unit may take; and so are the
    system headers it includes that most units of the group include
    (GoogleTest, say, which no header of ours brings). Each unit takes the
    largest such set that enough units share."""

    def __init__(self, items, reaches, header_reach, weight):
        self.eligible = eligible = [u for u in items if reaches[u.name].own_order and reaches[u.name].headers]
        counts = collections.Counter(h for u in eligible for h in reaches[u.name].headers if not h.startswith('"/'))
        rank = collections.defaultdict(float)
        for u in eligible:
            order = reaches[u.name].headers
            for i, h in enumerate(order):
                rank[h] += i / len(order)
        # The system headers most of the group's units include, in a few widths:
        # each alone a set, and each beside any header of ours.
        levels = []
        for share in SYSTEM_SHARES:
            level = frozenset(h for h, c in counts.items() if c >= share * len(eligible))
            if level and level not in levels:
                levels.append(level)

        # What a folder's units all include: a set in the order the first of
        # them includes it (so it is one real unit's order).
        in_order = {}
        by_folder = collections.defaultdict(list)
        for u in eligible:
            folder = os.path.dirname(u.own)
            for _ in range(FOLDER_LEVELS):
                by_folder[folder].append(u)
                folder = os.path.dirname(folder)
        for folder, us in sorted(by_folder.items()):
            if len(us) < SET_MIN_USERS:
                continue
            shared = set(reaches[us[0].name].headers)
            for u in us[1:]:
                shared &= set(reaches[u.name].headers)
            if shared:
                key = ("@" + folder, frozenset(shared))
                in_order.setdefault(key, [h for h in reaches[us[0].name].headers if h in shared])

        def headers_of(key):
            header, system = key[:2]
            if header and header.startswith("@"):
                return in_order[key[:2]]
            closure = header_reach(header).headers + ['"%s"' % header] if header else []
            return sorted(system - set(closure), key=lambda h: (rank[h], h)) + closure

        sizes = {}

        def size(key):
            key = key[:2]
            if key not in sizes:
                sizes[key] = weight(headers_of(key))
            return sizes[key]

        self.choices = choices = {}
        for u in eligible:
            have = set(reaches[u.name].headers)
            fits = [level for level in levels if level <= have]
            keys = {(None, level) for level in fits}
            keys.update(k for k in in_order if k[1] <= have)
            for h in reaches[u.name].ours:
                brought = set(header_reach(h).headers)
                keys.add((h, frozenset()))
                for level in fits:
                    keys.add((h, frozenset(level - brought)))
            # A unit that reaches what clang cannot take is checked by gcc,
            # with gcc's sets.
            compiler = "gcc" if not CLANG or have & CLANG_LACKS else "clang"
            choices[u.name] = [k + (compiler,) for k in
                               sorted(keys, key=lambda k: (-size(k), k[0] or "", sorted(k[1])))]
        self.size = size
        self.headers_of = headers_of
        self.header_reach = header_reach
        self.built = {}
        self.failed = set()

    def proven(self):
        """Our headers that a built set compiled alone: a set of one header
        and what it reaches is that header's own compile (its includes in the
        order it makes them) where every header of ours it reaches has its
        includes before its code."""
        out = set()
        for (header, system, _), node in self.built.items():
            if not header or header.startswith("@") or system:
                continue
            r = self.header_reach(header)
            if r.own_order and all(self.header_reach(h).own_order for h in r.ours):
                out.add(header)
        return out

    def propose(self):
        """The sets to build next, for the units without one: greedily, the
        set that saves the most parsing over what it costs to make, until
        none saves more than it costs."""
        waiting = [u for u in self.eligible if u.set is None]
        users_of = collections.defaultdict(list)
        for u in waiting:
            for k in self.choices[u.name]:
                if k not in self.failed:
                    users_of[k].append(u)
        taken = {u.name: 0 for u in waiting}   # the size of the set each unit has so far

        def gain(key):
            size = self.size(key)
            saved = sum(size - taken[u.name] for u in users_of[key] if size > taken[u.name])
            return saved - SET_COST[key[2]] * size

        heap = [(-gain(k), k[0] or "", sorted(k[1]), k) for k in users_of]
        heapq.heapify(heap)
        chosen = {}
        while heap:
            _, _, _, key = heapq.heappop(heap)
            now = gain(key)
            if now <= 0:
                continue
            if heap and now < -heap[0][0]:
                heapq.heappush(heap, (-now, key[0] or "", sorted(key[1]), key))
                continue
            users = [u for u in users_of[key] if self.size(key) > taken[u.name]]
            if len(users) < SET_MIN_USERS:
                continue
            chosen[key] = True
            for u in users:
                taken[u.name] = self.size(key)
        # Each unit takes the largest it can of those chosen.
        sets = {k: Set(k[0], self.headers_of(k), [], k[2]) for k in chosen}
        for u in waiting:
            best = self.best(u, chosen)
            if best is not None and best in sets:
                sets[best].users.append(u)
        return [(k, node) for k, node in sets.items() if node.users]

    def best(self, unit, also=()):
        return next((k for k in self.choices.get(unit.name, ()) if k in self.built or k in also), None)

    def settle(self, results):
        """Takes the sets built (or not) and gives each waiting unit its best."""
        for key, node in results:
            if node.built:
                self.built[key] = node
                continue
            self.failed.add(key)
            if key[2] == "clang":
                # Headers clang does not take: its units try gcc's sets.
                for u in node.users:
                    self.choices[u.name] = [k[:2] + ("gcc",) for k in self.choices[u.name]]
        for u in self.eligible:
            if u.set is None:
                key = self.best(u)
                if key is not None:
                    u.set = self.built[key]


def build_set(node, work_dir):
    """Builds the set; a failed one is left out."""
    unit = node.users[0]
    digest = hashlib.sha1(repr((unit.flags_key(), node.headers, node.compiler)).encode()).hexdigest()[:16]
    header = os.path.join(work_dir, "sets", "set-" + digest + ".h")
    os.makedirs(os.path.dirname(header), exist_ok=True)
    text = "".join("#include %s\n" % h for h in node.headers)
    if not os.path.exists(header) or open(header, encoding="utf-8").read() != text:
        with open(header, "w", encoding="utf-8") as f:
            f.write(text)
    node.header_file = header
    if node.compiler == "clang":
        args = [a for a in clang_args(unit.args) if a not in (unit.source, "-c")]
        node.path = header + ".pch"
        # Templates the headers use are instantiated once, in the set, not
        # again in each unit.
        extra = ["-Xclang", "-fno-pch-timestamp", "-fpch-instantiate-templates"]
    else:
        args = [a for a in unit.args if a not in (unit.source, "-c")]
        node.path = header + ".gch"
        extra = []
    command = with_ccache(args) + extra + ["-x", "c++-header", header, "-o", node.path]
    code, _ = run(command, unit.directory, sloppy_env(), "set build")
    node.built = code == 0


# ---------------------------------------------------------------- checking

def check(unit):
    """(name, status, output): a failure's output is the plain compile's."""
    if unit.proven:
        return unit.name, 0, ""
    if unit.set is not None:
        code, output = run(unit.with_set(unit.set), unit.directory, sloppy_env(), "with a set")
        if code == 0:
            return unit.name, 0, output
    code, output = run(unit.plain(), unit.directory)
    return unit.name, code, output


def header_units(units, reaches, work_dir):
    """Each header of ours the units reach for certain, with a unit's flags."""
    hosts = {}
    for unit in sorted(units.values(), key=lambda u: u.name):
        for h in reaches[unit.name].ours:
            hosts.setdefault(h, unit)
    out = {}
    for h, host in sorted(hosts.items()):
        out[h] = header_unit(h, host, work_dir)
    return out


def header_unit(header, host, work_dir):
    digest = hashlib.sha1(header.encode()).hexdigest()[:8]
    source = os.path.join(work_dir, "headers", os.path.basename(header) + "-" + digest + ".cpp")
    os.makedirs(os.path.dirname(source), exist_ok=True)
    text = '#include "%s"\n' % header
    if not os.path.exists(source) or open(source, encoding="utf-8").read() != text:
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
    args = [source if a == host.source else a for a in host.args]
    return Unit(header, host.directory, args, source, own=header)


def prepare(build_dir, root, units, use_sets, jobs, only=None):
    """What to check (the units and the headers they reach), with their sets."""
    planning = time.monotonic()
    scanner = Scanner(root)
    work_dir = os.path.join(build_dir, "include-check")
    reaches = {u.name: reach(scanner, u) for u in units.values()}
    todo = dict(units)
    todo.update(header_units(units, reaches, work_dir))
    if only:
        pattern = re.compile(only)
        todo = {p: u for p, u in todo.items() if pattern.search(p)}
    for u in todo.values():
        if u.name not in reaches:
            reaches[u.name] = reach(scanner, u)
    sets = []
    if use_sets:
        groups = collections.defaultdict(list)
        for u in todo.values():
            groups[u.flags_key()].append(u)
        plans = []
        for group in groups.values():
            flags = group[0]
            cache = {}

            def header_reach(h, flags=flags, cache=cache):
                if h not in cache:
                    cache[h] = reach(scanner, Unit(h, flags.directory, flags.args, flags.source, own=h), start=h)
                return cache[h]

            quote, angle = include_dirs(flags)
            dirs = angle + system_dirs(flags) + scanner.default_dirs()
            sizes = {}

            def weight(headers, dirs=dirs, sizes=sizes):
                files = set()
                for h in headers:
                    files |= scanner.closure_bytes(h, flags.source, dirs)
                total = 0
                for f in files:
                    if f not in sizes:
                        try:
                            sizes[f] = os.path.getsize(f)
                        except OSError:
                            sizes[f] = 0
                    total += sizes[f]
                return total

            plans.append(GroupPlan(group, reaches, header_reach, weight))
        TIMES["planning"] = time.monotonic() - planning
        # A set that fails to build (a header clang cannot take) is left out,
        # and its units take their next best, in at most a few rounds.
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            for _ in range(SET_ROUNDS):
                proposed = [(plan, key, node) for plan in plans for key, node in plan.propose()]
                if not proposed:
                    break
                list(pool.map(lambda p: build_set(p[2], work_dir), proposed))
                for plan in plans:
                    plan.settle([(key, node) for owner, key, node in proposed if owner is plan])
                sets += [node for _, _, node in proposed]
        # A header a set compiled alone needs no compile of its own.
        for plan in plans:
            for header in plan.proven():
                unit = todo.get(header)
                if unit is not None and unit.name != unit.source:
                    unit.proven = True
    return todo, sets


def check_all(todo, jobs, report):
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for name, code, output in pool.map(check, sorted(todo.values(), key=lambda u: u.name)):
            if code != 0:
                failed.append((name, output))
                report(name, output)
    return failed


# ---------------------------------------------------------------- self-test

def self_test(build_dir, root, use_sets):
    """A unit and a header, each with one include taken out, must fail, named."""
    units = read_units(build_dir, root)
    template = next((u for p, u in sorted(units.items()) if "/src/core/" in p), None)
    if template is None:
        print("self-test: no core unit in the compile commands", file=sys.stderr)
        return 2
    cases = [
        # A unit that leans on a header of ours another unit brought.
        ("src/core/storage/microdrive_catalogue.cpp", '#include "core/machine/machine_settings.h"\n',
         "MachineSettings"),
        # A header that leans on a system header its includer brought first.
        ("src/core/foundations/memview.h", "#include <vector>\n", "vector"),
    ]
    with tempfile.TemporaryDirectory(dir=build_dir) as tmp:
        for rel, needed, name in cases:
            with open(os.path.join(root, rel), encoding="utf-8") as f:
                text = f.read()
            if needed not in text:
                print(f"self-test: {rel} no longer has the line {needed.strip()}", file=sys.stderr)
                return 2
            results = {}
            for label, body in (("whole", text), ("planted", text.replace(needed, ""))):
                folder = os.path.join(tmp, label)
                os.makedirs(folder, exist_ok=True)
                copy = os.path.join(folder, os.path.basename(rel))
                with open(copy, "w", encoding="utf-8") as f:
                    f.write(body)
                checked = {}
                if rel.endswith(".h"):
                    # Units that include what the planted copy lacks before
                    # it, so that their own compiles (and a batch, or a set
                    # holding both) would hide the lack.
                    for i in range(SET_MIN_USERS + 1):
                        user = os.path.join(folder, "user%d.cpp" % i)
                        with open(user, "w", encoding="utf-8") as f:
                            f.write('%s#include "%s"\n' % (needed, copy))
                        checked[user] = Unit(user, template.directory,
                                             [user if a == template.source else a for a in template.args], user)
                else:
                    for i in range(SET_MIN_USERS + 1):
                        unit = os.path.join(folder, "unit%d.cpp" % i) if i else copy
                        if i:
                            shutil.copy(copy, unit)
                        checked[unit] = Unit(unit, template.directory,
                                             [unit if a == template.source else a for a in template.args], unit)
                todo, _ = prepare(tmp, folder, checked, use_sets, 2)
                failed = check_all(todo, 2, lambda n, o: None)
                results[label] = (todo, failed)
            whole_failed = results["whole"][1]
            planted_todo, planted_failed = results["planted"]
            if whole_failed:
                print(f"self-test: the unchanged copy of {rel} does not compile:\n" + whole_failed[0][1],
                      file=sys.stderr)
                return 1
            named = [n for n, o in planted_failed if n.endswith(os.path.basename(rel)) and name in o]
            if not named:
                print(f"self-test: the copy of {rel} without its include was not caught:\n" +
                      "\n".join(o for _, o in planted_failed), file=sys.stderr)
                return 1
            if use_sets and CLANG and not any(u.set is not None for u in planted_todo.values()):
                print(f"self-test: no unit of the {rel} case took a set", file=sys.stderr)
                return 1
    how = "with the precompiled sets" if use_sets and CLANG else "without the precompiled sets"
    print(f"self-test: a unit and a header without an include they need fail, named, {how}; "
          "their whole copies pass")
    return 0


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", help="check only the files whose path matches this")
    parser.add_argument("--no-sets", action="store_true", help="compile everything without precompiled sets")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--times", action="store_true", help="print the compiles' processor time by kind")
    args = parser.parse_args()
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build_dir = os.path.realpath(args.build_dir)
    if not os.path.isfile(os.path.join(build_dir, "compile_commands.json")):
        print(f"check_includes: {build_dir} has no compile_commands.json (configure it first)",
              file=sys.stderr)
        return 2
    if args.self_test:
        return self_test(build_dir, root, not args.no_sets)
    start = time.monotonic()
    units = read_units(build_dir, root)
    todo, sets = prepare(build_dir, root, units, not args.no_sets, args.jobs, args.only)
    if not todo:
        print("check_includes: no units to check", file=sys.stderr)
        return 2

    def report(name, output):
        print(f"== {os.path.relpath(name, root)} does not compile on its own:", file=sys.stderr)
        sys.stderr.write(output)

    failed = check_all(todo, args.jobs, report)
    # The sets are large and quick to make again (ccache keeps them).
    shutil.rmtree(os.path.join(build_dir, "include-check", "sets"), ignore_errors=True)
    seconds = time.monotonic() - start
    if args.times:
        print(f"check_includes: planning the sets took {TIMES['planning']:.0f} s")
        for kind in ("set build", "with a set", "plain"):
            print(f"check_includes: {kind}: {TIMES[kind + ' count']} compiles ({TIMES[kind + ' failed']} failed), "
                  f"{TIMES[kind]:.0f} processor seconds")
    sources = sum(1 for p in todo if p in units)
    headers = len(todo) - sources
    if failed:
        print(f"check_includes: {len(failed)} of {len(todo)} units and headers do not compile on their own "
              f"(each must include what it uses):", file=sys.stderr)
        for name, _ in failed:
            print(f"  {os.path.relpath(name, root)}", file=sys.stderr)
        return 1
    built = [s for s in sets if s.built]
    users = sum(1 for u in todo.values() if u.set is not None)
    print(f"check_includes: all {sources} units and {headers} headers compile on their own ({seconds:.0f} s; "
          f"{users} of them through {len(built)} precompiled sets)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
