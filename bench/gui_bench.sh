#!/usr/bin/env bash
# Runs one of the windowed program's benchmarks of the optimised tree
# (build/release) on a virtual X server: bench/gui_bench.sh NAME [ARGS...]
# runs build/release/bench/bench_NAME, e.g. bench/gui_bench.sh gui_display.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 NAME [ARGS...] (NAME: a bench_NAME program, e.g. gui_display)" >&2
  exit 2
fi
PROGRAM="$ROOT/build/release/bench/bench_$1"
shift
if [ ! -x "$PROGRAM" ]; then
  echo "$PROGRAM is not built (configure build/release and build it first)" >&2
  exit 2
fi
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$PROGRAM" "$@"
