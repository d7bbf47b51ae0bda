#!/usr/bin/env bash
# Host instructions per emulated frame, counted by valgrind's cachegrind, so
# the figure repeats from run to run whatever else the machine is doing:
# the console program and the reference emulator (../shared/peers/fuse48.sh)
# each run FIRST and then LAST frames, and the difference divided by
# LAST - FIRST frames is the cost of one frame with start-up left out.
# Cases as in velvcon_run.sh: idle at the BASIC prompt, and loading
# explodingplanets.tzx edge by edge (flash loading off).
# With BASELINE=path/to/an/older/velvcon that binary is counted as well.
# Usage: bench/velvcon_instructions.sh [path/to/velvcon]   (needs valgrind, sqlite3)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/velvcon_common.sh"
FIRST="${FIRST:-500}"
LAST="${LAST:-1500}"
BASELINE="${BASELINE:-}"

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
printf 'velv.throttle(false)\nvelv.sleep(100000)\n' > "$work/run.lua"

velv() {  # binary, args...
  local bin="$1"; shift
  (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" \
     "$bin" --machine 48k "$@")
}
velv "$VELVCON" --quiet --timeout -1 >/dev/null 2>&1 || true
db="$(find "$work/config" -name '*.sqlite' | head -n 1)"
sqlite3 "$db" "UPDATE guiconfig SET cfg_value='0' WHERE cfg_key='TapeFlashLoad';"

# Instructions of the whole run, every process of it (the peer is a script
# around its emulator), in the hermetic folders.
count() {  # command...
  rm -f "$work"/cg.*
  (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" \
     valgrind --tool=cachegrind --cache-sim=no --trace-children=yes \
       --cachegrind-out-file="$work/cg.%p" "$@" >/dev/null 2>&1) || true
  cat "$work"/cg.* | awk '/^summary:/ { n += $2 } END { print n + 0 }'
}

per_frame() {  # label, command-builder (takes the frame count)
  local label="$1" builder="$2" a b
  a=$(count $($builder "$FIRST"))
  b=$(count $($builder "$LAST"))
  awk -v a="$a" -v b="$b" -v f=$((LAST - FIRST)) -v l="$label" \
    'BEGIN { printf "%-26s %8.3f M instructions per frame\n", l, (b - a) / f / 1e6 }'
}

ours_idle() { echo "$VELVCON" --machine 48k --quiet --timeout "-$1" --load "$work/run.lua"; }
ours_tape() { echo "$VELVCON" --machine 48k --quiet --timeout "-$1" --load "$TAPE" --playtape; }
base_idle() { echo "$BASELINE" --machine 48k --quiet --timeout "-$1" --load "$work/run.lua"; }
base_tape() { echo "$BASELINE" --machine 48k --quiet --timeout "-$1" --load "$TAPE" --playtape; }
peer_idle() { echo "$PEER" "$1"; }
peer_tape() { echo "$PEER" "$1" "$TAPE"; }

per_frame "idle velvcon" ours_idle
[ -n "$BASELINE" ] && per_frame "idle baseline" base_idle
[ -x "$PEER" ] && per_frame "idle fuse48" peer_idle
per_frame "tape velvcon" ours_tape
[ -n "$BASELINE" ] && per_frame "tape baseline" base_tape
[ -x "$PEER" ] && per_frame "tape fuse48" peer_tape
exit 0
