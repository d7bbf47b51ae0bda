#!/usr/bin/env python3
"""Compiles every unit of a tree on its own, syntax only.

The test trees compile their sources in batches, where a file that forgets an
include still builds because an earlier file of its batch brought the name.
This check takes the compile commands of a tree configured without batches
(compile_commands.json) and runs each one with -fsyntax-only, in parallel, so
that every source and test file must include what it uses. The fuzz drivers,
built only by clang's tree, are checked with the core's flags.

Usage: check_includes.py BUILD_DIR [--jobs N] [--only REGEX]
       (exit 0 when every unit compiles, 1 naming each one that does not)
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import time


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
    # A launcher (ccache) in front of the compiler caches nothing here.
    if out and os.path.basename(out[0]) == "ccache":
        out = out[1:]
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
        for name in sorted(os.listdir(fuzz_dir)):
            if name.endswith(".cpp"):
                fuzz = os.path.join(fuzz_dir, name)
                if fuzz not in seen:
                    seen[fuzz] = (directory, command.replace(path, fuzz))
    return seen


def check(item):
    path, (directory, command) = item
    t = time.monotonic()
    proc = subprocess.run(syntax_only(command), cwd=directory, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    return path, proc.returncode, proc.stdout, time.monotonic() - t


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", help="check only the files whose path matches this")
    args = parser.parse_args()
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build_dir = os.path.realpath(args.build_dir)
    if not os.path.isfile(os.path.join(build_dir, "compile_commands.json")):
        print(f"check_includes: {build_dir} has no compile_commands.json (configure it first)",
              file=sys.stderr)
        return 2
    todo = units(build_dir, root)
    if args.only:
        pattern = re.compile(args.only)
        todo = {p: c for p, c in todo.items() if pattern.search(p)}
    if not todo:
        print("check_includes: no units to check", file=sys.stderr)
        return 2
    start = time.monotonic()
    failed = []
    times = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for path, code, output, took in pool.map(check, sorted(todo.items())):
            times.append((took, path))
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
