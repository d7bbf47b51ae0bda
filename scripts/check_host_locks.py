#!/usr/bin/env python3
"""Counts the places in the windowed program that take a host's lock.

The windows reach a host by jobs (OnHost, PostToHost in src/gui/host_lock.h);
holding the host's lock from the GUI thread is the exception, for a
consistent view that no job can give, and each place that takes it says why.
This check lists those places in src/gui (outside the lock's own files):
a HostLock or HostGuard made there, or a call of a function that returns
one (the function makes it for its caller, so the call is the place). Each
must carry its reason, a comment on its line or just above it, and there
may be at most LIMIT of them.

Usage: check_host_locks.py [--root DIR] [--list]
       (exit 0 within the limit and every place with a reason, 1 otherwise)
       check_host_locks.py --self-test  (plants a place without a reason)
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

# The places left (a file load with the reading of its outcome, a change of
# model, the menu's states); new work goes to the emulation thread as a job.
LIMIT = 3

# The lock's own files: the lock, the token and the runner's guard.
OWN_FILES = {"host_lock.h", "host_lock.cpp", "host_access.h", "machine_run_thread.h", "machine_run_thread.cpp"}

MADE = re.compile(r"\b(?:HostLock|HostGuard)\s+\w+\s*[({]|\b(?:HostLock|HostGuard)\s*\(|"
                  r"make_unique<(?:HostLock|HostGuard)>|optional<(?:HostLock|HostGuard)>\s+\w+\s*\(")
# A function that returns a lock to its caller: NAME in its definition.
HELPER = re.compile(r"(?:std::unique_ptr<HostLock>|std::optional<HostLock>|\bHostLock)\s+(?:\w+::)?(\w+)\s*\(")


def sources(root):
    gui = os.path.join(root, "src", "gui")
    for folder, _dirs, files in os.walk(gui):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")) and not (folder == gui and name in OWN_FILES):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(path, root), f.read().split("\n")


def code_of(line):
    return line.split("//", 1)[0]


def has_reason(lines, index):
    if "//" in lines[index]:
        return True
    at = index - 1
    while at >= 0 and index - at <= 8 and lines[at].strip():
        if lines[at].strip().startswith("//"):
            return True
        at -= 1
    return False


def places(root):
    files = list(sources(root))
    helpers = set()
    for _rel, lines in files:
        for line in lines:
            code = code_of(line).strip()
            m = HELPER.search(code)
            if m and code.endswith("{"):
                helpers.add(m.group(1))
    call = re.compile(r"\b(?:" + "|".join(sorted(helpers)) + r")\s*\(\s*\)") if helpers else None
    found = []
    for rel, lines in files:
        for index, line in enumerate(lines):
            code = code_of(line).strip()
            if not code or code.startswith(("class ", "struct ", "#")):
                continue
            helper = HELPER.search(code)
            if helper and helper.group(1) in helpers and "=" not in code:
                continue  # the helper's definition or declaration
            made = MADE.search(code) and not code.startswith("return ")
            called = call is not None and call.search(code)
            if made or called:
                found.append((rel, index + 1, line.strip(), has_reason(lines, index)))
    return found


def check(root, show):
    found = places(root)
    problems = [f"{rel}:{number}: takes the host's lock without saying why: {text}"
                for rel, number, text, reason in found if not reason]
    if len(found) > LIMIT:
        problems.append(f"{len(found)} places take the host's lock (at most {LIMIT}): hand the work to the "
                        "host's thread (OnHost) instead")
    if show or problems:
        for rel, number, text, _reason in found:
            print(f"  {rel}:{number}: {text}")
    for problem in problems:
        print(problem)
    if not problems:
        print(f"host locks: {len(found)} places (at most {LIMIT}), each with its reason")
    return 1 if problems else 0


def self_test(root):
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(os.path.join(root, "src", "gui"), os.path.join(tmp, "src", "gui"))
        before = places(tmp)
        planted = os.path.join(tmp, "src", "gui", "about_dlg.cpp")
        with open(planted, "a", encoding="utf-8") as f:
            f.write("\nvoid Planted(HostHandle host) {\n  HostLock lock(host);\n}\n")
        after = places(tmp)
        new = [p for p in after if p[:2] not in {b[:2] for b in before}]
        if len(new) != 1 or new[0][3] or not new[0][0].endswith("about_dlg.cpp"):
            print("self-test failed: the planted lock was not found as one without a reason:", new)
            return 1
    print("self-test passed: a planted lock without a reason is reported")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--list", action="store_true", help="list every place")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.self_test:
        return self_test(root)
    return check(root, args.list)


if __name__ == "__main__":
    sys.exit(main())
