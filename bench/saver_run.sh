#!/usr/bin/env bash
# The screen saver as a whole process:
#   1. headless: 3,000 frame steps (60 seconds of the virtual clock) of a
#      package that plays the busy scene's snapshot; the time taken and how
#      many times faster than real time that is (the goal: at least 20);
#   2. at real speed on virtual X servers, each contestant a bare process
#      pinned to one CPU, the contestants in turn, ROUNDS times after one
#      warm-up each, per scene:
#        "full screen"  the saver covering both monitors of a server of two
#                       1280 x 1024 screens: the picture on the first, the
#                       second black (the saver plays on one screen);
#        "test window"  its test window (--test) on a server of one screen;
#        the peer       the Debian emulator fuse-sdl (package
#                       fuse-emulator-sdl) full screen on a server of one
#                       1280 x 1024 screen, graphics filter 3x, the same
#                       snapshot (no peer for the saver's own package);
#      the scenes: "still" the 48K's copyright screen (a package that only
#      waits), "sprite" and "busy" (bench/scene_snapshots.py: a 16 x 8 pixel
#      block, every attribute changing each frame), "demo" the saver's own
#      package (texts moving over the picture every frame).
#      with BEFORE=<an older Velvane2>, that build's full screen and test
#      window as well, in the same rounds (its headless run beside ours);
#      For every run: the processor time of all the process's threads as a
#      share of one core over SECONDS (after SETTLE seconds of start-up),
#      its wake-ups (voluntary context switches a second), the X server's
#      processor time meanwhile and the process's system calls a second
#      (counted with perf when it can, "-" otherwise). Medians come last,
#      with the cost per screen that shows the picture: the process's share
#      and the X server's together (drawing is the server's work too), and
#      the goal: at most 10 % of one core per screen.
# Any run that cannot be measured stops the benchmark with a message and
# exit status 2.
#
# usage: bench/saver_run.sh [path/to/Velvane2 [SECONDS [ROUNDS]]]
#   (default build/release/saver/Velvane2, 10 seconds, 3 rounds)
# environment: CPU (the CPU to pin to, default 3), SETTLE (default 4),
#   SCENES (default "still sprite busy demo"), BEFORE, VELV_SHARED.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SAVER="${1:-$ROOT/build/release/saver/Velvane2}"
SECONDS_RUN=${2:-10}
ROUNDS=${3:-3}
CPU=${CPU:-3}
SETTLE=${SETTLE:-4}
SCENES=${SCENES:-still sprite busy demo}
BEFORE=${BEFORE:-}
SHARED="${VELV_SHARED:-}"
if [ -z "$SHARED" ]; then
  # The folder the optimised tree was configured with, else ../shared.
  SHARED="$(sed -n 's/^VELV_SHARED_DEFAULT:PATH=//p' "$ROOT/build/release/CMakeCache.txt" 2>/dev/null || true)"
  [ -n "$SHARED" ] || SHARED="$ROOT/../shared"
fi
SHARED="$(cd "$SHARED" && pwd)"

fail() { echo "saver_run: $*" >&2; exit 2; }
source "$ROOT/bench/realtime_common.sh"
[ -x "$SAVER" ] || fail "no program at $SAVER (build the release tree's Velvane2)"
SAVER="$(cd "$(dirname "$SAVER")" && pwd)/$(basename "$SAVER")"
if [ -n "$BEFORE" ]; then
  [ -x "$BEFORE" ] || fail "no program at $BEFORE (BEFORE)"
  BEFORE="$(cd "$(dirname "$BEFORE")" && pwd)/$(basename "$BEFORE")"
fi
[ -f "$SHARED/roms/48.rom" ] || fail "no ROMs under $SHARED/roms"
for tool in Xvfb taskset fuse-sdl python3; do
  command -v "$tool" >/dev/null || fail "$tool missing"
done
taskset -c "$CPU" true 2>/dev/null || fail "cannot pin to CPU $CPU"

work="$(mktemp -d "${TMPDIR:-/tmp}/velv-saver-run.XXXXXX")"
xpids=()
cleanup() {
  local pid
  for pid in "${xpids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

echo "CPU: $(cpu_model), pinned to CPU $CPU"
echo "Velvane2: $SAVER"
[ -z "$BEFORE" ] || echo "before: $BEFORE"

python3 "$ROOT/bench/scene_snapshots.py" "$work/busy.sna" "$work/sprite.sna"
[ -s "$work/busy.sna" ] && [ -s "$work/sprite.sna" ] || fail "could not write the scenes' snapshots"

# A base folder per scene: the package that plays its snapshot (none for
# the demo: the saver then plays its own).
for scene in $SCENES; do
  case $scene in still | sprite | busy | demo) ;; *) fail "no scene $scene (still, sprite, busy, demo)" ;; esac
  mkdir -p "$work/$scene/base/Scripts" "$work/$scene/config" "$work/$scene/home"
  ln -s "$SHARED/roms" "$work/$scene/base/Roms"
  load=""
  if [ "$scene" = sprite ] || [ "$scene" = busy ]; then load="velv.LoadSnapshot(\"$work/$scene.sna\")"; fi
  [ "$scene" = demo ] || cat >"$work/$scene/base/Scripts/play.lua" <<LUA
Script_Details = { name = "Bench" }
function Script_Start()
  $load
  while true do velv.Sleep(1) end
end
LUA
done
mkdir -p "$work/peer/home"
ln -s "$SHARED/roms/48.rom" "$work/peer/48.rom"

# 1. Headless.
mkdir -p "$work/headless/base/Scripts" "$work/headless/config" "$work/headless/home"
ln -s "$SHARED/roms" "$work/headless/base/Roms"
cat >"$work/headless/base/Scripts/play.lua" <<LUA
Script_Details = { name = "Bench" }
function Script_Start()
  velv.LoadSnapshot("$work/busy.sna")
  velv.Text(10, 10, "Benchmark", 120, "white")
  while true do velv.Sleep(1) end
end
LUA
headless() {  # PROGRAM LABEL
  local t0 t1
  t0=$(date +%s.%N)
  HOME=$work/headless/home XDG_CONFIG_HOME=$work/headless/config VELVANE_BASE=$work/headless/base \
    XDG_RUNTIME_DIR=$work SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
    "$1" --headless 3000 --dump "$work/out.png" 2>"$work/headless.log" || fail "the headless run ($2) failed"
  t1=$(date +%s.%N)
  grep -q 'Script loaded OK: "play.lua"' "$work/headless.log" || fail "the package did not play headless ($2)"
  awk -v a="$t0" -v b="$t1" -v l="$2" \
    'BEGIN {t = b - a; printf "headless 3000 steps%s: %.2f s, %.1fx real time (goal >= 20x)\n", l, t, 60 / t}'
}
headless "$SAVER" ""
[ -z "$BEFORE" ] || headless "$BEFORE" ", before"

# 2. At real speed: a server of two screens and one of one.
start_xvfb "$work/display2" 1280x1024x24 1280x1024x24 || fail "the X server of two screens did not start"
xpids+=("$XVFB_PID")
x2pid=$XVFB_PID
x2display=$XVFB_DISPLAY
start_xvfb "$work/display1" 1280x1024x24 || fail "the X server of one screen did not start"
xpids+=("$XVFB_PID")
x1pid=$XVFB_PID
x1display=$XVFB_DISPLAY

# start NAME SCENE: starts one in the background (pid in $!); sets xpid to
# its X server's.
start() {
  local name=$1 scene=$2
  if [ "$name" = peer ]; then
    local file=()
    [ "$scene" = still ] || file=("$work/$scene.sna")
    xpid=$x1pid
    (cd "$work/peer" && HOME=$work/peer/home XDG_CONFIG_HOME=$work/peer/home DISPLAY=$x1display \
       SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_VIDEODRIVER=x11 \
       exec taskset -c "$CPU" fuse-sdl --machine 48 --no-autosave-settings --full-screen \
         --graphics-filter 3x "${file[@]}" </dev/null >/dev/null 2>&1) &
    return
  fi
  local mode=--fullscreen display=$x2display program=$SAVER
  xpid=$x2pid
  case $name in before-*) program=$BEFORE ;; esac
  if [ "${name#before-}" = test ]; then
    mode=--test
    display=$x1display
    xpid=$x1pid
  fi
  (HOME=$work/$scene/home XDG_CONFIG_HOME=$work/$scene/config VELVANE_BASE=$work/$scene/base \
     XDG_RUNTIME_DIR=$work DISPLAY=$display SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
     exec taskset -c "$CPU" "$program" "$mode" </dev/null >/dev/null 2>"$work/$name-$scene.log") &
}

stop() {  # the saver ends on SIGTERM; the peer is stopped outright
  if [ "$1" = peer ]; then stop_process "$2" kill; else stop_process "$2"; fi
}

# run NAME SCENE: starts one, measures it, stops it; prints
# "cpu% wakeups/s xcpu% syscalls/s".
run() {
  local name=$1 scene=$2 pid
  start_settled "$name" "$scene" || fail "$name ($scene) ended during start-up"
  pid=$STARTED
  if ! measure "$pid" "$xpid" "$SECONDS_RUN"; then
    stop "$name" "$pid"
    fail "$name ($scene) or the X server ended while measured, or $name used no processor time"
  fi
  stop "$name" "$pid"
  if [ "$name" != peer ] && ! grep -q "Drawing with the" "$work/$name-$scene.log"; then
    fail "$name ($scene) drew nothing: $(tail -3 "$work/$name-$scene.log")"
  fi
  echo "$MEASURED"
}

label() {
  case $1 in
    full) echo "full screen (1 of 2)" ;;
    test) echo "test window" ;;
    peer) echo "fuse-sdl full screen" ;;
    before-full) echo "full screen, before" ;;
    before-test) echo "test window, before" ;;
  esac
}

echo "at real speed, ${SECONDS_RUN} s each, $ROUNDS rounds; sound to SDL's disk driver (paced as a device is)"
[ -n "$SYSCALL_COUNTER" ] || echo "(system calls not counted: perf cannot count raw_syscalls:sys_enter here)"
summary=()
for scene in $SCENES; do
  names=(full test)
  [ -z "$BEFORE" ] || names+=(before-full before-test)
  [ "$scene" = demo ] || names+=(peer)
  echo "scene $scene (cpu% of one core / wake-ups a second / X server cpu% / system calls a second)"
  run_rounds "$scene" 26 "${names[@]}"
  for name in "${names[@]}"; do
    c=$(cut -d' ' -f1 "$work/$name.runs" | median)
    k=$(cut -d' ' -f2 "$work/$name.runs" | median)
    x=$(cut -d' ' -f3 "$work/$name.runs" | median)
    calls=$(cut -d' ' -f4 "$work/$name.runs" | median_or_none)
    summary+=("$(awk -v s="$scene" -v l="$(label "$name")" -v c="$c" -v k="$k" -v x="$x" -v q="$calls" \
      'BEGIN {printf "%-6s %-21s %6.2f%% of one core, X server %5.2f%%, %6.2f%% per screen with the X server, %4.0f wake-ups/s, %6s system calls/s", s, l, c, x, c + x, k, q}')")
  done
done
echo "medians (goals for Velvane2: <= 10% of one core per screen, the X server's work included; the busy scene full screen <= 5%):"
printf '%s\n' "${summary[@]}"
