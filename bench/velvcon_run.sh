#!/usr/bin/env bash
# The console program as a whole process, side by side with the reference
# emulator (Debian fuse-emulator-sdl, a black-box timing peer, run directly
# as prepared by ../shared/peers/fuse48.sh), both unthrottled and headless:
#   idle48   the 48K at the BASIC prompt for 3,000 frames (60 emulated s);
#   tape48   the 48K loading explodingplanets.tzx edge by edge (flash loading
#            off in both programs, no ROM traps) for TAPE_FRAMES frames
#            (default 6,000; the tape is still loading when they end);
#   idle128  the 128K at its start-up menu for 3,000 frames;
#   menu+3   the +3 at its start-up menu for 3,000 frames;
#   replay48, replay128  recordings of 3,000 frames of the 48K idle at the
#            BASIC prompt and of the 128K at its menu (made first by the
#            program measured, see velvcon_common.sh), played with
#            --playrecording (the peer: --playback), beside idle48 and
#            idle128, the same machines running live.
# Every run is a bare process (env and taskset exec it; nothing else runs in
# the timed part), pinned to one processor (PIN, default the last one), the
# programs taking turns RUNS times (default 7). Printed: the medians of the
# wall and processor (user + system) times and the peer's median over ours,
# that is how many times its speed ours runs at: by processor time first
# (what a busy machine disturbs least), by wall time beside it. With BASELINE=path/to/an/
# older/velvcon that binary takes its turn as well; NO_PEER=1 leaves the
# reference emulator out on purpose (see velvcon_common.sh).
# Then the 48K paced to real time for PACED emulated seconds (default 10, 0
# leaves it out): the processor time per emulated second; and the cost of
# GIF recording. Anything that cannot be measured ends the script with an
# error.
# Usage: bench/velvcon_run.sh [path/to/velvcon]   (default build/release/cli/velvcon)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/velvcon_common.sh"
FRAMES=3000
TAPE_FRAMES="${TAPE_FRAMES:-6000}"
RUNS="${RUNS:-7}"
BASELINE="${BASELINE:-}"
PACED="${PACED:-10}"
PIN="${PIN:-$(($(nproc) - 1))}"
CASES="${CASES:-idle48 replay48 tape48 idle128 replay128 menu+3}"
[ -z "$BASELINE" ] || BASELINE="$(cd "$(dirname "$BASELINE")" && pwd)/$(basename "$BASELINE")"

echo "CPU: $(cpu_model) ($(nproc) threads); runs pinned to processor $PIN"
echo "velvcon: $VELVCON"
[ -z "$BASELINE" ] || echo "baseline: $BASELINE"
cd "$work"
flash_loading_off
prepare_peer

# Unthrottled, then wait (far) longer than the time limit: the limit ends it.
printf 'velv.throttle(false)\nvelv.sleep(100000)\n' > "$work/run.lua"
# The same wait with the throttle left on.
printf 'velv.sleep(100000)\n' > "$work/paced.lua"

# One timed run: appends "wall cpu" to the times file; the output goes to
# out-file. A run that fails ends the script.
timed() {  # times-file, out-file, command...
  local times="$1" out="$2"; shift 2
  # bash's own timer (millisecond figures): the shell forks, taskset sets
  # the processor and execs the program; nothing else is in the timed part.
  local TIMEFORMAT='%3R %3U %3S' status=0 t
  t=$( { time taskset -c "$PIN" "$@" >"$out" 2>&1 || status=$?; echo "status $status" >&2; } 2>&1 ) || true
  if [ "${t##*status }" != 0 ]; then
    echo "cannot measure: this run failed: $*" >&2
    sed 's/^/  /' "$out" >&2
    exit 1
  fi
  echo "${t%%status*}" | awk 'NF == 3 { printf "%.3f %.3f\n", $1, $2 + $3 }' >>"$times"
}

median() {  # column
  awk -v c="$1" '{ print $c }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ours_args() {  # case, frames
  case "$1" in
    idle48) echo --machine 48k --quiet --timeout "-$2" --load "$work/run.lua" ;;
    tape48) echo --machine 48k --quiet --timeout "-$2" --load "$TAPE" --playtape ;;
    idle128) echo --machine 128k --quiet --timeout "-$2" --load "$work/run.lua" ;;
    menu+3) echo --machine plus3 --quiet --timeout "-$2" --load "$work/run.lua" ;;
    replay48 | replay128) echo --quiet --playrecording "$work/$1.rzx" ;;
  esac
}
peer_args() {  # case, frames
  case "$1" in
    idle48) peer_command 48 "$2" ;;
    tape48) peer_command 48 "$2" "$TAPE" ;;
    idle128) peer_command 128 "$2" ;;
    menu+3) peer_command plus3 "$2" ;;
    replay48) peer_playback 48 "$2" "$work/$1.rzx" ;;
    replay128) peer_playback 128 "$2" "$work/$1.rzx" ;;
  esac
}

bench_case() {  # case, frames
  local label="$1" frames="$2" i
  local -a ours peer
  read -r -a ours <<<"$(ours_args "$label" "$frames")"
  [ "$NO_PEER" = 1 ] || mapfile -t peer < <(peer_args "$label" "$frames")
  : >"$work/$label.ours"; : >"$work/$label.peer"; : >"$work/$label.base"
  for ((i = 0; i < RUNS; i++)); do
    timed "$work/$label.ours" "$work/$label-ours.out" "$VELVCON" "${ours[@]}"
    # Under --quiet a run prints only warnings and errors: a run that stops
    # short (a pause, a script's failure, a recording that lost sync) says so,
    # one that runs all its frames (a replay: to the end of its recording)
    # prints nothing.
    if [ -s "$work/$label-ours.out" ]; then
      echo "cannot measure: velvcon ($label) did not run its $frames frames cleanly:" >&2
      sed 's/^/  /' "$work/$label-ours.out" >&2
      exit 1
    fi
    [ "$NO_PEER" = 1 ] || timed "$work/$label.peer" "$work/$label-peer.out" "${peer[@]}"
    if [ -n "$BASELINE" ]; then
      timed "$work/$label.base" "$work/$label-base.out" "$BASELINE" "${ours[@]}"
    fi
  done
  local wo co wp cp
  wo=$(median 1 <"$work/$label.ours"); co=$(median 2 <"$work/$label.ours")
  printf '%-8s %5d frames, medians of %d: velvcon %.3f s wall %.3f s cpu' "$label" "$frames" "$RUNS" "$wo" "$co"
  if [ "$NO_PEER" != 1 ]; then
    wp=$(median 1 <"$work/$label.peer"); cp=$(median 2 <"$work/$label.peer")
    printf '; fuse %.3f s wall %.3f s cpu; velvcon runs at %.2fx its speed by cpu (%.2fx by wall)' "$wp" "$cp" \
      "$(awk -v a="$co" -v b="$cp" 'BEGIN { print b / a }')" "$(awk -v a="$wo" -v b="$wp" 'BEGIN { print b / a }')"
  fi
  if [ -n "$BASELINE" ]; then
    local wb cb
    wb=$(median 1 <"$work/$label.base"); cb=$(median 2 <"$work/$label.base")
    printf '; baseline %.3f s wall %.3f s cpu (%.2fx faster than it by cpu, %.2fx by wall)' "$wb" "$cb" \
      "$(awk -v a="$co" -v b="$cb" 'BEGIN { print b / a }')" "$(awk -v a="$wo" -v b="$wb" 'BEGIN { print b / a }')"
    [ "$NO_PEER" = 1 ] || printf '; it ran at %.2fx fuse by cpu' "$(awk -v a="$cb" -v b="$cp" 'BEGIN { print b / a }')"
  fi
  printf '\n'
}

for c in $CASES; do
  case "$c" in
    tape48) bench_case "$c" "$TAPE_FRAMES" ;;
    idle48 | idle128 | menu+3) bench_case "$c" "$FRAMES" ;;
    replay48 | replay128)
      [ -s "$work/$c.rzx" ] || make_recording "${c#replay}k" "$FRAMES" "$work/$c.rzx"
      bench_case "$c" "$FRAMES" ;;
    *) echo "unknown case $c" >&2; exit 1 ;;
  esac
done
[ "$PACED" = 0 ] && exit 0

# Paced to real time: processor time per emulated second.
: >"$work/paced.times"
timed "$work/paced.times" "$work/paced.out" "$VELVCON" --machine 48k --noloadconfig --quiet \
  --timeout "$PACED" --load "$work/paced.lua"
[ ! -s "$work/paced.out" ] || { echo "cannot measure: the paced run did not run its time:" >&2; cat "$work/paced.out" >&2; exit 1; }
awk -v s="$PACED" '{
  printf "48K paced at 1x, %d emulated s: %.2f s wall, %.3f s processor, %.1f ms per emulated s, %.1f%% of one core\n",
    s, $1, $2, $2 * 1000 / s, $2 * 100 / $1 }' "$work/paced.times"

# GIF recording: the idle run with --recgif (25 GIF frames a second, one every
# second emulated frame), against the idle run without, by processor time.
: >"$work/plain.times"; : >"$work/gif.times"
for ((i = 0; i < 3; i++)); do
  timed "$work/plain.times" "$work/plain.out" "$VELVCON" --machine 48k --quiet --noloadconfig \
    --timeout -$FRAMES --load "$work/run.lua"
  timed "$work/gif.times" "$work/gif.out" "$VELVCON" --machine 48k --quiet --noloadconfig \
    --timeout -$FRAMES --load "$work/run.lua" --recgif="$work/rec.gif"
done
[ -s "$work/rec.gif" ] || { echo "cannot measure: --recgif wrote no file" >&2; exit 1; }
awk -v t1="$(median 2 <"$work/plain.times")" -v t2="$(median 2 <"$work/gif.times")" -v f="$FRAMES" 'BEGIN {
  printf "with --recgif: %.2f s against %.2f s processor, GIF recording %.1f us per emulated frame, %.1f us per GIF frame taken\n",
    t2, t1, (t2 - t1) * 1e6 / f, (t2 - t1) * 1e6 / (f / 2) }'
ls -l "$work/rec.gif" | awk '{print "GIF size: " $5 " bytes"}'
