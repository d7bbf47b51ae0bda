#!/usr/bin/env bash
# The console program as a whole process, in the optimised tree:
#   1. the 48K at the BASIC prompt, unthrottled, for 60 emulated seconds
#      (3000 frames): frames per second and the ratio to real time;
#   2. the same run with --recgif (the factory settings: 25 GIF frames a
#      second, one every second emulated frame, both encoder optimisations):
#      the extra cost of the recording per emulated frame and per GIF frame;
#   3. the 48K paced to real time (throttle on, 100 % speed) for PACED
#      emulated seconds (default 10), run once: the processor time (user and
#      system) it costs per emulated second, the share of one core.
# Each run of 1 and 2 is timed RUNS times (default 3) and the fastest counts.
# Usage: bench/velvcon_run.sh [path/to/velvcon]   (default build/release/cli/velvcon)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELVCON="${1:-$ROOT/build/release/cli/velvcon}"
SHARED="${VELV_SHARED:-$ROOT/../shared}"
FRAMES=3000
RUNS="${RUNS:-3}"
PACED="${PACED:-10}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/config"
ln -s "$SHARED/roms" "$work/base/Roms"
# Unthrottled, then wait (far) longer than the time limit: the limit ends it.
printf 'velv.throttle(false)\nvelv.sleep(100000)\n' > "$work/run.lua"
# The same wait with the throttle left on.
printf 'velv.sleep(100000)\n' > "$work/paced.lua"

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //' || uname -m)"
echo "velvcon: $VELVCON"

# Runs velvcon once; prints the seconds it took, or nothing when it failed.
run_once() {  # label, extra args...
  local label="$1"; shift
  local start end
  start=$(date +%s.%N)
  if (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" \
        "$VELVCON" --machine 48k --noloadconfig --quiet --timeout 60 --load "$work/run.lua" "$@" \
        >"$work/$label.out" 2>&1); then
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
  fi
}

# The fastest of RUNS runs; nothing when one failed.
run() {  # label, extra args...
  local best="" t i
  for ((i = 0; i < RUNS; i++)); do
    t=$(run_once "$@")
    [ -z "$t" ] && return 0
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}

t1=$(run plain)
if [ -z "$t1" ]; then echo "velvcon failed:"; cat "$work/plain.out"; exit 1; fi
awk -v t="$t1" -v f="$FRAMES" 'BEGIN {
  printf "48K, %d frames (60 emulated s) unthrottled: %.2f s, %.0f frames/s, %.1fx real time\n", f, t, f / t, 60 / t }'

# 3 (before the GIF runs, which may be refused). Paced to real time:
# processor time per emulated second.
paced_times=$( { TIMEFORMAT='%R %U %S'; time (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" \
    VELVANE_BASE="$work/base" "$VELVCON" --machine 48k --noloadconfig --quiet --timeout "$PACED" \
    --load "$work/paced.lua" >"$work/paced.out" 2>&1); } 2>&1 ) || true
if ! grep -q "timeout value" "$work/paced.out"; then
  echo "paced run: not measured, velvcon failed:"
  sed 's/^/  /' "$work/paced.out"
  exit 1
fi
echo "$paced_times" | awk -v s="$PACED" '{
  cpu = $2 + $3
  printf "48K paced at 1x, %d emulated s: %.2f s wall, %.3f s processor (%.3f user, %.3f system), %.1f ms per emulated s, %.1f%% of one core\n", s, $1, cpu, $2, $3, cpu * 1000 / s, cpu * 100 / $1 }'

t2=$(run gif --recgif="$work/rec.gif")
if [ -z "$t2" ]; then
  echo "with --recgif: not measured, velvcon refused it:"
  sed 's/^/  /' "$work/gif.out"
  exit 0
fi
awk -v t1="$t1" -v t2="$t2" -v f="$FRAMES" 'BEGIN {
  printf "with --recgif: %.2f s, %.0f frames/s, GIF recording %.1f us per emulated frame\n", t2, f / t2, (t2 - t1) * 1e6 / f }'
if command -v ffprobe >/dev/null; then
  taken=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
          -of csv=p=0 "$work/rec.gif" 2>/dev/null || true)
  # The encoder folds unchanged pictures into the previous frame's delay, so
  # the file may hold fewer frames than were taken (FRAMES / 2 at 25 a second).
  awk -v t1="$t1" -v t2="$t2" -v f="$FRAMES" -v n="${taken:-?}" 'BEGIN {
    printf "GIF frames taken: %d (%s in the file), %.1f us per frame taken\n", f / 2, n, (t2 - t1) * 1e6 / (f / 2) }'
fi
ls -l "$work/rec.gif" | awk '{print "GIF size: " $5 " bytes"}'

