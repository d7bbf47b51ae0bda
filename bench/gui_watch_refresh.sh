#!/usr/bin/env bash
# Runs the windowed program's watch window benchmark on a virtual X server
# (optimised tree: build/release).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/release/bench/bench_gui_watch_refresh" "$@"
