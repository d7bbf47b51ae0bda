#!/usr/bin/env bash
# Host instructions, counted by valgrind's cachegrind, so the figures repeat
# from run to run whatever else the machine is doing (but for the script
# calls, see below):
#   start-up  `velvcon --machine 48k --timeout -1` whole, with its peak
#             resident memory (a run outside valgrind), beside the reference
#             emulator's one-frame run;
#   per frame the programs each run FIRST and then LAST frames, and the
#             difference divided by LAST - FIRST frames is the cost of one
#             frame with start-up left out: the 48K idle at the BASIC prompt
#             and loading explodingplanets.tzx edge by edge (flash loading
#             off), the 128K and the +3 idle at their start-up menus;
#             replay and replay128: recordings of the 48K idle at the BASIC
#             prompt and of the 128K at its menu, FIRST and LAST frames long
#             (made by the program measured, see velvcon_common.sh), played
#             with --playrecording (the peer: --playback), beside the same
#             machines running live (idle and idle128).
# The reference emulator (Debian fuse-emulator-sdl) runs directly, as
# prepared by ../shared/peers/fuse48.sh. With BASELINE=path/to/an/older/
# velvcon that binary is counted as well. A run valgrind cannot count (it
# fails, or leaves no count) ends the script with an error.
# NO_PEER=1 leaves the reference emulator out (see velvcon_common.sh).
# The cases zx81 and ace count the idle frame of those machines (no peer),
# also per emulated T-state (65,000 a frame). The cases peek and poke count
# one velv.peek(16384) or velv.poke(32768, 7) of a script's loop (no peer):
# a run of CALLS rounds (200,000; velv.still_here every 2,000) less the
# same script with none, divided by CALLS, against the goal of 300. The case
# floor counts the same loops in bench_lua_call_floor (FLOOR, by default the
# optimised tree's): a bare state of the same Lua library whose peek and
# poke only read and write an array, what Lua itself costs of such a call,
# and a velv.nop(16384) that does nothing.
# These counts move by about ten from run to run: Lua seeds its string
# hashes afresh for each state (from the time and addresses), and where the
# global velv lands in its table decides a step more or less in the look-up.
# Usage: bench/velvcon_instructions.sh [path/to/velvcon]   (needs valgrind, sqlite3)
# Environment: CASES (default "start idle replay tape idle128 replay128
# menu+3"; also zx81, ace, peek, poke, floor), FIRST and LAST (frames,
# default 500 and 1500), CALLS, BASELINE, NO_PEER, FLOOR.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/velvcon_common.sh"
FIRST="${FIRST:-500}"
LAST="${LAST:-1500}"
CALLS="${CALLS:-200000}"
FLOOR="${FLOOR:-$ROOT/build/release/bench/bench_lua_call_floor}"
BASELINE="${BASELINE:-}"
[ -z "$BASELINE" ] || BASELINE="$(cd "$(dirname "$BASELINE")" && pwd)/$(basename "$BASELINE")"
command -v valgrind >/dev/null || { echo "cannot measure: valgrind missing" >&2; exit 1; }

echo "CPU: $(cpu_model)"
cd "$work"
flash_loading_off
prepare_peer
printf 'velv.throttle(false)\nvelv.sleep(100000)\n' > "$work/run.lua"

# Instructions of one run: the command's words, with valgrind put in front of
# the program (after env and its settings, for the peer).
count() {  # command...
  local -a cmd=("$@") pre=()
  local i
  if [ "${cmd[0]}" = env ]; then
    for ((i = 0; i < ${#cmd[@]}; i++)); do [ "${cmd[i]}" = fuse-sdl ] && break; done
    pre=("${cmd[@]:0:i}"); cmd=("${cmd[@]:i}")
  fi
  rm -f "$work/cg.out"
  if ! "${pre[@]}" valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file="$work/cg.out" \
      "${cmd[@]}" >"$work/cg.log" 2>&1; then
    echo "cannot measure: valgrind could not run $*:" >&2
    tail -n 15 "$work/cg.log" | sed 's/^/  /' >&2
    exit 1
  fi
  local n
  n=$(awk '/^summary:/ { print $2 }' "$work/cg.out" 2>/dev/null || true)
  if [ -z "$n" ] || [ "$n" = 0 ]; then
    echo "cannot measure: no instruction count for $*" >&2
    tail -n 15 "$work/cg.log" | sed 's/^/  /' >&2
    exit 1
  fi
  echo "$n"
}

# Peak resident memory of one run outside valgrind, in MB.
peak_rss() {  # command...
  /usr/bin/time -f '%M' -o "$work/rss.out" "$@" >/dev/null 2>&1 ||
    { echo "cannot measure: $* failed" >&2; exit 1; }
  awk '{ printf "%.1f", $1 / 1024 }' "$work/rss.out"
}

ours_start() { printf '%s\n' "$1" --machine 48k --timeout -1; }
ours_idle() { printf '%s\n' "$1" --machine 48k --quiet --timeout "-$2" --load "$work/run.lua"; }
ours_tape() { printf '%s\n' "$1" --machine 48k --quiet --timeout "-$2" --load "$TAPE" --playtape; }
ours_idle128() { printf '%s\n' "$1" --machine 128k --quiet --timeout "-$2" --load "$work/run.lua"; }
ours_menu3() { printf '%s\n' "$1" --machine plus3 --quiet --timeout "-$2" --load "$work/run.lua"; }
ours_zx81() { printf '%s\n' "$1" --machine zx81 --quiet --timeout "-$2" --load "$work/run.lua"; }
ours_ace() { printf '%s\n' "$1" --machine ace --quiet --timeout "-$2" --load "$work/run.lua"; }
ours_replay() { printf '%s\n' "$1" --quiet --playrecording "$work/replay48-$2.rzx"; }
ours_replay128() { printf '%s\n' "$1" --quiet --playrecording "$work/replay128-$2.rzx"; }
peer_idle() { peer_command 48 "$2"; }
peer_replay() { peer_playback 48 "$2" "$work/replay48-$2.rzx"; }
peer_replay128() { peer_playback 128 "$2" "$work/replay128-$2.rzx"; }
peer_tape() { peer_command 48 "$2" "$TAPE"; }
peer_idle128() { peer_command 128 "$2"; }
peer_menu3() { peer_command plus3 "$2"; }

start_up() {  # label, builder, program
  local -a cmd
  mapfile -t cmd < <($2 "$3" 1)
  local n rss
  n=$(count "${cmd[@]}")
  rss=$(peak_rss "${cmd[@]}")
  awk -v n="$n" -v r="$rss" -v l="start-up $1" \
    'BEGIN { printf "%-26s %8.1f M instructions, peak RSS %s MB\n", l, n / 1e6, r }'
}

per_frame() {  # label, builder, program, [T-states per frame]
  local -a c1 c2
  mapfile -t c1 < <($2 "$3" "$FIRST")
  mapfile -t c2 < <($2 "$3" "$LAST")
  local a b
  a=$(count "${c1[@]}")
  b=$(count "${c2[@]}")
  awk -v a="$a" -v b="$b" -v f=$((LAST - FIRST)) -v l="$1" -v t="${4:-0}" \
    'BEGIN { printf "%-26s %8.3f M instructions per frame", l, (b - a) / f / 1e6
             if (t > 0) printf ", %5.2f per T-state", (b - a) / f / t
             printf "\n" }'
}

# One call of a script's loop: the loop of CALLS rounds less the same loop
# of none. The command runs the script file named after its words.
per_call() {  # label, call, command...
  local label="$1" call="$2" n rounds
  shift 2
  for rounds in 0 "$CALLS"; do
    printf 'for j = 1, %d do for i = 1, 2000 do %s end velv.still_here() end\n' \
      $((rounds / 2000)) "$call" > "$work/calls.lua"
    # A run the watchdog stopped did not make every call: no figure.
    if ! "$@" "$work/calls.lua" >"$work/calls.out" 2>&1; then
      echo "cannot measure: $call failed in $1:" >&2; cat "$work/calls.out" >&2; exit 1
    fi
    n[rounds]=$(count "$@" "$work/calls.lua")
    grep -q "not responding" "$work/cg.log" &&
      { echo "cannot measure: the watchdog stopped $call under valgrind" >&2; exit 1; }
  done
  awk -v a="${n[0]}" -v b="${n[$CALLS]}" -v c="$CALLS" -v l="$label" \
    'BEGIN { printf "%-26s %8.0f host instructions a call (goal at most 300)\n", l, (b - a) / c }'
}

CASES="${CASES:-start idle replay tape idle128 replay128 menu+3}"
for c in $CASES; do
  case "$c" in
    start)
      start_up velvcon ours_start "$VELVCON"
      [ -z "$BASELINE" ] || start_up baseline ours_start "$BASELINE"
      [ "$NO_PEER" = 1 ] || start_up fuse peer_idle fuse ;;
    idle | tape | idle128 | menu+3)
      f="${c/+/}"
      per_frame "$c velvcon" "ours_$f" "$VELVCON"
      [ -z "$BASELINE" ] || per_frame "$c baseline" "ours_$f" "$BASELINE"
      [ "$NO_PEER" = 1 ] || per_frame "$c fuse" "peer_$f" fuse ;;
    replay | replay128)
      m=48; [ "$c" = replay ] || m=128
      for n in "$FIRST" "$LAST"; do make_recording "${m}k" "$n" "$work/replay$m-$n.rzx"; done
      per_frame "$c velvcon" "ours_$c" "$VELVCON"
      [ -z "$BASELINE" ] || per_frame "$c baseline" "ours_$c" "$BASELINE"
      [ "$NO_PEER" = 1 ] || per_frame "$c fuse" "peer_$c" fuse ;;
    peek | poke)
      call='velv.peek(16384)'; [ "$c" = peek ] || call='velv.poke(32768, 7)'
      per_call "$c velvcon" "$call" "$VELVCON" --machine 48k --quiet
      [ -z "$BASELINE" ] || per_call "$c baseline" "$call" "$BASELINE" --machine 48k --quiet ;;
    floor)
      [ -x "$FLOOR" ] || { echo "cannot measure: no $FLOOR (target bench_lua_call_floor)" >&2; exit 1; }
      per_call "nop, Lua alone" 'velv.nop(16384)' "$FLOOR"
      per_call "peek, Lua alone" 'velv.peek(16384)' "$FLOOR"
      per_call "poke, Lua alone" 'velv.poke(32768, 7)' "$FLOOR" ;;
    zx81 | ace)
      per_frame "$c velvcon" "ours_$c" "$VELVCON" 65000
      [ -z "$BASELINE" ] || per_frame "$c baseline" "ours_$c" "$BASELINE" 65000 ;;
    *) echo "unknown case $c" >&2; exit 1 ;;
  esac
done
