#!/usr/bin/env python3
"""Checks that a call of a host from the wrong thread does not compile.

tests/gui/thread_rule/wrong_thread_calls.cpp writes each form of such a
call (a host operation through a window's handle, a null runner beside the
handle, the disassembly model's host, the main window's host past its owner,
a host pointer kept from a job, ...) next to the right way of writing the
same call. The unit is compiled, syntax only, with the flags of the windowed
program's unit tests taken from a tree's compile commands: once as it
stands, which must compile, then once for each form with WRONG_FORM set to
its number, which must fail with an error on the form's own lines (so that
a form failing for another reason, or not at all, is reported).

Usage: check_thread_rule.py BUILD_DIR [--jobs N]
       (exit 0 when every form is refused, 1 naming each one that is not)
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_includes import syntax_only  # noqa: E402

SCRATCH = "tests/gui/thread_rule/wrong_thread_calls.cpp"
FORM = re.compile(r"^\s*// form (\d+): (.*)$")
WRONG = re.compile(r"^#if WRONG_FORM == (\d+)\s*$")


def forms(path):
    """{number: (description, first line, last line)} of the wrong forms."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = {}
    described = {}
    for index, line in enumerate(lines):
        m = FORM.match(line)
        if m:
            described[int(m.group(1))] = m.group(2)
        m = WRONG.match(line)
        if m:
            number = int(m.group(1))
            end = index + 1
            while end < len(lines) and not lines[end].startswith(("#else", "#endif")):
                end += 1
            found[number] = (described.get(number, "?"), index + 1, end + 1)
    return found


def unit_command(build_dir):
    """(directory, command, source) of a unit of the windowed program's tests."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for e in entries:
        command = e.get("command") or shlex.join(e["arguments"])
        if "gui_units_tests.dir" in command:
            return e["directory"], command, os.path.normpath(os.path.join(e["directory"], e["file"]))
    return None


def compile_form(template, scratch, number):
    directory, command, source = template
    args = syntax_only(command.replace(source, scratch))
    args.append(f"-DWRONG_FORM={number}")
    proc = subprocess.run(args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace")
    return number, proc.returncode, proc.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    root = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
    build_dir = os.path.realpath(args.build_dir)
    if not os.path.isfile(os.path.join(build_dir, "compile_commands.json")):
        print(f"check_thread_rule: {build_dir} has no compile_commands.json (configure it first)",
              file=sys.stderr)
        return 2
    template = unit_command(build_dir)
    if template is None:
        print("check_thread_rule: the tree has no unit of gui_units_tests (a tree without the windowed "
              "program cannot check it)", file=sys.stderr)
        return 2
    scratch = os.path.join(root, SCRATCH)
    wrong = forms(scratch)
    if not wrong:
        print(f"check_thread_rule: {SCRATCH} has no forms", file=sys.stderr)
        return 2
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda n: compile_form(template, scratch, n), [0] + sorted(wrong)))
    for number, code, output in results:
        if number == 0:
            if code != 0:
                print("== the right forms do not compile:", file=sys.stderr)
                sys.stderr.write(output)
                failed.append("the right forms")
            continue
        description, first, last = wrong[number]
        at = re.compile(re.escape(os.path.basename(SCRATCH)) + r":(\d+):\d+: error:")
        lines = [int(m.group(1)) for m in at.finditer(output)]
        if code == 0:
            print(f"== form {number} compiles: {description}", file=sys.stderr)
            failed.append(f"form {number}")
        elif not any(first <= line <= last for line in lines):
            print(f"== form {number} fails, but not on its own lines ({first}-{last}): {description}",
                  file=sys.stderr)
            sys.stderr.write(output)
            failed.append(f"form {number}")
    if failed:
        print(f"check_thread_rule: {len(failed)} failed: {', '.join(failed)}", file=sys.stderr)
        return 1
    print(f"check_thread_rule: all {len(wrong)} wrong-thread forms are refused, and their right forms compile")
    return 0


if __name__ == "__main__":
    sys.exit(main())
