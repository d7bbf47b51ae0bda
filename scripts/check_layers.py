#!/usr/bin/env python3
"""Checks that every #include in the sources points down the layers.

Each folder may include itself and the folders listed for it below; an
include of any other project folder is an error. Layers, bottom first:

    foundations <- platform <- database <- basic
      <- z80 <- machine <- peripherals, tape, storage, snapshot, devtools
      <- rzx (input recordings, over the snapshot formats)
      <- models
      <- scripting, host <- cli, gui, saver

basic (tokens, character sets, number formats) needs no machine, so the
machine's system-variable display may use it. Within the middle tier the
snapshot codecs may read tape, disk and peripheral records, never the
reverse, and the peripheral factory may build the storage devices that are
peripherals (the Interface 1), never the reverse.
A model family (models/spectrum, models/zx8x, models/ace) does not include
another family. Within the windowed program the debugger's windows do not
include the memory windows (which use the debugger's dialogs): they reach
the memory find dialog through debugger/find_replace_host.h.

Usage: check_layers.py [--root DIR]   (exit 0 clean, 1 on a wrong include)
       check_layers.py --self-test    (plants a wrong include in a copy)
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

BASE = {"foundations"}
PLATFORM = BASE | {"platform"}
DATABASE = PLATFORM | {"database"}
BASIC = DATABASE | {"basic"}
Z80 = {"foundations", "z80"}
MACHINE = BASIC | {"z80", "machine"}
MIDDLE = MACHINE | {"peripherals", "tape", "storage", "snapshot", "devtools", "rzx"}
MODELS = MIDDLE | {"models"}
HOST = MODELS | {"scripting", "host"}
FRONT = HOST | {"cli", "gui", "saver"}

# What each folder may include (besides itself).
ALLOWED = {
    "foundations": BASE,
    "platform": PLATFORM,
    "database": DATABASE,
    "basic": BASIC,
    "z80": Z80,
    "machine": MACHINE,
    "peripherals": MACHINE | {"peripherals", "storage"},
    "tape": MACHINE | {"tape"},
    "storage": MACHINE | {"storage"},
    "devtools": MACHINE | {"devtools"},
    "snapshot": MACHINE | {"snapshot", "tape", "peripherals", "storage"},
    "rzx": MACHINE | {"snapshot", "rzx"},
    "models": MODELS,
    "scripting": HOST,
    "host": HOST,
    "cli": FRONT,
    "gui": FRONT,
    "saver": FRONT,
}

# The folders a source file belongs to, by path prefix.
SOURCE_ROOTS = [("src/core/", None), ("src/platform/", "platform"), ("src/gui/", "gui"),
                ("cli/", "cli"), ("saver/", "saver")]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# Folders of the windowed program (src/gui/<folder>) and the folders of it
# each may not include.
GUI_FORBIDDEN = {"debugger": {"memory"}}


def layer_of_source(rel):
    """(layer, family) of a source path relative to the root, or None."""
    for prefix, fixed in SOURCE_ROOTS:
        if rel.startswith(prefix):
            if fixed:
                return fixed, None
            parts = rel[len(prefix):].split("/")
            if len(parts) < 2:
                return None  # files at the top of src/core (build info)
            family = parts[1] if parts[0] == "models" and len(parts) > 2 else None
            return parts[0], family
    return None


def layer_of_include(path):
    """(layer, family) an include names, or None for system and local headers."""
    parts = path.split("/")
    if parts[0] == "core" and len(parts) > 2:
        family = parts[2] if parts[1] == "models" and len(parts) > 3 else None
        return parts[1], family
    if parts[0] == "core":
        return "core", None  # src/core/build_info.h: anyone may read it
    if parts[0] in ("platform", "gui", "cli", "saver") and len(parts) > 1:
        return parts[0], None
    return None


def check(root):
    problems = []
    for top in ("src", "cli", "saver"):
        for folder, _dirs, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                source = layer_of_source(rel)
                if source is None:
                    continue
                layer, family = source
                allowed = ALLOWED.get(layer)
                if allowed is None:
                    problems.append(f"{rel}: folder '{layer}' has no place in the layers")
                    continue
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        if layer == "gui":
                            here = rel.split("/")[2] if rel.count("/") >= 3 else None
                            there = m.group(1).split("/")[0]
                            if there in GUI_FORBIDDEN.get(here, set()):
                                problems.append(f"{rel}:{number}: gui/{here} may not include "
                                                f"gui/{there} ({m.group(1)})")
                        target = layer_of_include(m.group(1))
                        if target is None:
                            continue
                        tlayer, tfamily = target
                        if tlayer == "core":
                            continue
                        if tlayer != layer and tlayer not in allowed:
                            problems.append(f"{rel}:{number}: {layer} may not include "
                                            f"{tlayer} ({m.group(1)})")
                        elif (tlayer == layer == "models" and family and tfamily
                              and family != tfamily):
                            problems.append(f"{rel}:{number}: models/{family} may not include "
                                            f"models/{tfamily} ({m.group(1)})")
    return problems


def self_test(root):
    """A copy of the sources with one planted upward include must fail."""
    with tempfile.TemporaryDirectory() as tmp:
        for top in ("src", "cli"):
            if os.path.isdir(os.path.join(root, top)):
                shutil.copytree(os.path.join(root, top), os.path.join(tmp, top))
        clean = check(tmp)
        planted = os.path.join(tmp, "src", "core", "z80", "z80.cpp")
        with open(planted, "a", encoding="utf-8") as f:
            f.write('\n#include "core/host/machine_host.h"\n')
        found = check(tmp)
        new = [p for p in found if p not in clean]
        if len(new) != 1 or "z80 may not include host" not in new[0]:
            print("self-test failed: the planted include was not reported as expected:", new)
            return 1
    print("self-test passed: a planted upward include is reported")
    return 0


def main():
    parser = argparse.ArgumentParser(description="Checks the include layers.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.self_test:
        return self_test(root)
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
