#!/usr/bin/env python3
"""Compiles every unit of a tree on its own, syntax only.

The test trees compile their sources in batches, where a file that forgets an
include still builds because an earlier file of its batch brought the name.
This check takes the compile commands of a tree configured without batches
(compile_commands.json) and runs each one with -fsyntax-only, in parallel, so
that every source and test file must include what it uses. The fuzz drivers,
built only by clang's tree, are checked with the core's flags.

A unit already checked is not compiled again while ccache keeps its result.

Usage: check_includes.py BUILD_DIR [--jobs N] [--only REGEX]
       (exit 0 when every unit compiles, 1 naming each one that does not)
       check_includes.py BUILD_DIR --self-test
       (a copy of a source with an include taken out must fail, naming it)
"""

import argparse
import concurrent.futures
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


def syntax_only(command):
    """The compile command turned into a syntax check: no object written."""
    args = shlex.split(command)
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a.startswith("-o") and len(a) > 2:
            continue
        # Dependency files name the object that is no longer written.
        if a in ("-MD", "-MMD"):
            continue
        if a in ("-MF", "-MT", "-MQ"):
            skip = True
            continue
        out.append(a)
    # ccache keeps a check's result like an object, so an unchanged unit is not
    # parsed again; it honours CCACHE_DISABLE.
    launcher = shutil.which("ccache")
    if launcher and out and os.path.basename(out[0]) != "ccache":
        out = [launcher] + out
    return out + ["-fsyntax-only"]


def units(build_dir, root):
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    seen = {}
    core_command = None
    for e in entries:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        # Files the build writes (the commit stamp) are not sources.
        if not path.startswith(root + os.sep) or path.startswith(os.path.realpath(build_dir) + os.sep):
            continue
        if "command" in e:
            command = e["command"]
        else:
            command = shlex.join(e["arguments"])
        seen.setdefault(path, (e["directory"], command))
        if core_command is None and "/src/core/" in path:
            core_command = (e["directory"], command, path)
    # The fuzz drivers: clang's tree alone builds them; they stand on the core.
    fuzz_dir = os.path.join(root, "fuzz")
    if core_command is not None and os.path.isdir(fuzz_dir):
        directory, command, path = core_command
        extra = " ".join(["-I" + shlex.quote(os.path.join(root, d)) for d in FUZZ_INCLUDES] +
                         ["-D" + d for d in FUZZ_DEFINES])
        for name in sorted(os.listdir(fuzz_dir)):
            if name.endswith(".cpp"):
                fuzz = os.path.join(fuzz_dir, name)
                if fuzz not in seen:
                    seen[fuzz] = (directory, command.replace(path, fuzz) + " " + extra)
    return seen


def self_test(build_dir, root):
    """A source with one include taken out must fail the check, named."""
    units_found = units(build_dir, root)
    # Any command of the core gives the flags: a batched tree lists its batch
    # files, whose flags are the same.
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    template = None
    for e in entries:
        command = e.get("command") or shlex.join(e["arguments"])
        if "velvcoreobjects" in command:
            template = (e["directory"], command, os.path.normpath(os.path.join(e["directory"], e["file"])))
            break
    if template is None:
        print("self-test: no core unit in the compile commands", file=sys.stderr)
        return 2
    del units_found
    source = os.path.join(root, "src/core/storage/microdrive_catalogue.cpp")
    needed = '#include "core/machine/machine_settings.h"\n'
    with open(source, encoding="utf-8") as f:
        text = f.read()
    if needed not in text:
        print(f"self-test: {source} no longer includes the settings header", file=sys.stderr)
        return 2
    directory, command, path = template
    with tempfile.TemporaryDirectory() as tmp:
        results = {}
        for name, body in (("whole.cpp", text), ("planted.cpp", text.replace(needed, ""))):
            copy = os.path.join(tmp, name)
            with open(copy, "w", encoding="utf-8") as f:
                f.write(body)
            results[name] = check((copy, (directory, command.replace(path, copy))))
    whole, planted = results["whole.cpp"], results["planted.cpp"]
    if whole[1] != 0:
        print("self-test: the unchanged copy does not compile:\n" + whole[2], file=sys.stderr)
        return 1
    if planted[1] == 0 or "MachineSettings" not in planted[2] or "planted.cpp" not in planted[2]:
        print("self-test: the copy without its include was not caught:\n" + planted[2], file=sys.stderr)
        return 1
    print("self-test: the copy without its include fails, named, and the whole one passes")
    return 0


def check(item):
    path, (directory, command) = item
    proc = subprocess.run(syntax_only(command), cwd=directory, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    return path, proc.returncode, proc.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", help="check only the files whose path matches this")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build_dir = os.path.realpath(args.build_dir)
    if not os.path.isfile(os.path.join(build_dir, "compile_commands.json")):
        print(f"check_includes: {build_dir} has no compile_commands.json (configure it first)",
              file=sys.stderr)
        return 2
    if args.self_test:
        return self_test(build_dir, root)
    todo = units(build_dir, root)
    if args.only:
        pattern = re.compile(args.only)
        todo = {p: c for p, c in todo.items() if pattern.search(p)}
    if not todo:
        print("check_includes: no units to check", file=sys.stderr)
        return 2
    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, code, output in pool.map(check, sorted(todo.items())):
            if code != 0:
                failed.append(path)
                print(f"== {os.path.relpath(path, root)} does not compile on its own:", file=sys.stderr)
                sys.stderr.write(output)
    seconds = time.monotonic() - start
    if failed:
        print(f"check_includes: {len(failed)} of {len(todo)} units do not compile on their own "
              f"(each must include what it uses):", file=sys.stderr)
        for path in failed:
            print(f"  {os.path.relpath(path, root)}", file=sys.stderr)
        return 1
    print(f"check_includes: all {len(todo)} units compile on their own ({seconds:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
