#!/usr/bin/env bash
# The console program as a whole process, in the optimised tree:
#   1. the 48K at the BASIC prompt, unthrottled, for 60 emulated seconds
#      (3000 frames): frames per second and the ratio to real time;
#   2. the same run recording an animated GIF of every frame: the extra cost
#      per frame of the recording.
# Usage: bench/velvcon_run.sh [path/to/velvcon]   (default build/release/cli/velvcon)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELVCON="${1:-$ROOT/build/release/cli/velvcon}"
SHARED="${VELV_SHARED:-$ROOT/../shared}"
FRAMES=3000

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/config"
ln -s "$SHARED/roms" "$work/base/Roms"
# Unthrottled, then wait (far) longer than the time limit: the limit ends it.
printf 'velv.throttle(false)\nvelv.sleep(100000)\n' > "$work/run.lua"

run() {  # label, extra args...
  local label="$1"; shift
  local start end
  start=$(date +%s.%N)
  (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" \
     "$VELVCON" --machine 48k --noloadconfig --quiet --timeout 60 --load "$work/run.lua" "$@" \
     >"$work/$label.out" 2>&1) || { echo "$label: velvcon failed"; cat "$work/$label.out"; exit 1; }
  end=$(date +%s.%N)
  echo "$start $end"
}

read -r s1 e1 < <(run plain)
read -r s2 e2 < <(run gif --recgif="$work/rec.gif")
awk -v s1="$s1" -v e1="$e1" -v s2="$s2" -v e2="$e2" -v f="$FRAMES" 'BEGIN {
  t1 = e1 - s1; t2 = e2 - s2;
  printf "48K, %d frames (60 emulated s) unthrottled: %.2f s, %.0f frames/s, %.1fx real time\n", f, t1, f / t1, 60 / t1;
  printf "with --recgif:                              %.2f s, %.0f frames/s, GIF cost %.1f us/frame\n", t2, f / t2, (t2 - t1) * 1e6 / f;
}'
ls -l "$work/rec.gif" | awk '{print "GIF size: " $5 " bytes"}'
