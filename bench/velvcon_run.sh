#!/usr/bin/env bash
# The console program as a whole process, side by side with the reference
# emulator (../shared/peers/fuse48.sh, a black-box timing peer):
#   1. idle: the 48K at the BASIC prompt, unthrottled, for 3,000 frames
#      (60 emulated seconds);
#   2. tape: the 48K loading explodingplanets.tzx edge by edge (flash loading
#      off in both programs, no ROM traps) for TAPE_FRAMES frames (default
#      6,000; the tape is still loading when they end).
# Each case runs RUNS times (default 5), the programs taking turns, and the
# medians are compared. With BASELINE=path/to/an/older/velvcon that binary
# takes its turn as well and the speed-up over it is printed.
# Then the 48K paced to real time (throttle on, 100 % speed) for PACED
# emulated seconds (default 10), run once: the processor time (user and
# system) it costs per emulated second, the share of one core. Finally the
# idle run with --recgif gives the cost of GIF recording.
# Usage: bench/velvcon_run.sh [path/to/velvcon]   (default build/release/cli/velvcon)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/velvcon_common.sh"
FRAMES=3000
TAPE_FRAMES="${TAPE_FRAMES:-6000}"
RUNS="${RUNS:-5}"
BASELINE="${BASELINE:-}"
PACED="${PACED:-10}"

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//') ($(nproc) threads)"
echo "velvcon: $VELVCON"

# Unthrottled, then wait (far) longer than the time limit: the limit ends it.
printf 'velv.throttle(false)\nvelv.sleep(100000)\n' > "$work/run.lua"
# The same wait with the throttle left on.
printf 'velv.sleep(100000)\n' > "$work/paced.lua"

velv() {  # binary, args...
  local bin="$1"; shift
  (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" \
     "$bin" --machine 48k "$@")
}

# The settings database with flash loading off, made by a first short run.
velv "$VELVCON" --quiet --timeout -1 >"$work/setup.out" 2>&1 || true
db="$(find "$work/config" -name '*.sqlite' | head -n 1)"
if [ -z "$db" ] || ! command -v sqlite3 >/dev/null; then
  echo "cannot set up the settings (needs sqlite3):"; cat "$work/setup.out"; exit 1
fi
sqlite3 "$db" "UPDATE guiconfig SET cfg_value='0' WHERE cfg_key='TapeFlashLoad';"
if [ "$(sqlite3 "$db" "SELECT cfg_value FROM guiconfig WHERE cfg_key='TapeFlashLoad';")" != 0 ]; then
  echo "cannot switch flash loading off"; exit 1
fi

# Seconds one command took; nothing when it failed.
timed() {  # out-file, command...
  local out="$1"; shift
  local start end
  start=$(date +%s.%N)
  if "$@" >"$out" 2>&1; then
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

have_peer=1
if ! "$PEER" 1 >"$work/peer-check.out" 2>&1; then
  have_peer=0
  echo "peer not available: $(head -n 1 "$work/peer-check.out")"
fi

# One case: the programs alternate RUNS times; prints the medians and ratios.
bench_case() {  # label, frames, velvcon-args (one string), peer-args (one string)
  local label="$1" frames="$2" vargs="$3" pargs="$4"
  local i t ours=() peer=() base=()
  for ((i = 0; i < RUNS; i++)); do
    # shellcheck disable=SC2086
    t=$(timed "$work/$label-ours.out" velv "$VELVCON" $vargs)
    [ -z "$t" ] && { echo "velvcon failed ($label):"; cat "$work/$label-ours.out"; exit 1; }
    ours+=("$t")
    if [ "$have_peer" = 1 ]; then
      # shellcheck disable=SC2086
      t=$(timed "$work/$label-peer.out" "$PEER" $pargs)
      [ -z "$t" ] && { echo "peer failed ($label):"; cat "$work/$label-peer.out"; exit 1; }
      peer+=("$t")
    fi
    if [ -n "$BASELINE" ]; then
      # shellcheck disable=SC2086
      t=$(timed "$work/$label-base.out" velv "$BASELINE" $vargs)
      [ -z "$t" ] && { echo "baseline failed ($label):"; cat "$work/$label-base.out"; exit 1; }
      base+=("$t")
    fi
  done
  local mo mp mb
  mo=$(printf '%s\n' "${ours[@]}" | median)
  printf '%-5s %5d frames, median of %d: velvcon %.3f s (%.0f frames/s)' "$label" "$frames" "$RUNS" "$mo" \
    "$(awk -v t="$mo" -v f="$frames" 'BEGIN { print f / t }')"
  if [ "$have_peer" = 1 ]; then
    mp=$(printf '%s\n' "${peer[@]}" | median)
    printf ', fuse48 %.3f s: velvcon runs at %.2fx its speed' "$mp" \
      "$(awk -v a="$mo" -v b="$mp" 'BEGIN { print b / a }')"
  fi
  if [ -n "$BASELINE" ]; then
    mb=$(printf '%s\n' "${base[@]}" | median)
    printf ', baseline %.3f s (%.2fx faster than it' "$mb" "$(awk -v a="$mo" -v b="$mb" 'BEGIN { print b / a }')"
    [ "$have_peer" = 1 ] && printf '; it ran at %.2fx fuse48' "$(awk -v a="$mb" -v b="$mp" 'BEGIN { print b / a }')"
    printf ')'
  fi
  printf '\n'
}

bench_case idle "$FRAMES" "--quiet --timeout -$FRAMES --load $work/run.lua" "$FRAMES"
bench_case tape "$TAPE_FRAMES" "--quiet --timeout -$TAPE_FRAMES --load $TAPE --playtape" "$TAPE_FRAMES $TAPE"
if ! grep -q "timeout value of $TAPE_FRAMES frames" "$work/tape-ours.out"; then
  echo "note: the tape stopped before $TAPE_FRAMES frames; lower TAPE_FRAMES"
fi

# Paced to real time: processor time per emulated second.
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

# GIF recording: the idle run with --recgif (25 GIF frames a second, one every
# second emulated frame), against the idle median above.
best_idle=$(for ((i = 0; i < 3; i++)); do timed "$work/plain.out" velv "$VELVCON" --quiet --noloadconfig \
  --timeout -$FRAMES --load "$work/run.lua"; done | median)
gif=$(for ((i = 0; i < 3; i++)); do timed "$work/gif.out" velv "$VELVCON" --quiet --noloadconfig \
  --timeout -$FRAMES --load "$work/run.lua" --recgif="$work/rec.gif"; done | median)
if [ -z "$gif" ]; then
  echo "with --recgif: not measured, velvcon refused it:"
  sed 's/^/  /' "$work/gif.out"
  exit 0
fi
awk -v t1="$best_idle" -v t2="$gif" -v f="$FRAMES" 'BEGIN {
  printf "with --recgif: %.2f s against %.2f s, GIF recording %.1f us per emulated frame, %.1f us per GIF frame taken\n",
    t2, t1, (t2 - t1) * 1e6 / f, (t2 - t1) * 1e6 / (f / 2) }'
ls -l "$work/rec.gif" | awk '{print "GIF size: " $5 " bytes"}'
