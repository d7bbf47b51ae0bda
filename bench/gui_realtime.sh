#!/usr/bin/env bash
# The windowed program at real speed (1x) on a virtual X server, beside the
# Debian emulator fuse in its GTK build (fuse-gtk, package
# fuse-emulator-gtk; its SDL build fuse-sdl when the GTK one is missing,
# which the report then says) on the same server:
# each runs as a bare process pinned to one CPU, the two in turn, ROUNDS
# times after one warm-up each, in three scenes: "still", the 48K's
# copyright screen after start-up; "busy", a hand-made snapshot whose
# program changes every attribute of the screen in every frame (a picture
# to draw each frame); and "sprite", one whose program changes a 16 x 8
# pixel block in every frame, as a game's sprite does (a little to draw). For every run the script reads the process's own accounting
# from /proc over a window of SECONDS (after SETTLE seconds of start-up):
# the processor time of all its threads as a share of one core, its
# wake-ups (the voluntary context switches of all its threads, a second),
# its peak resident memory (VmHWM, start-up included), beside it the
# processor time the X server spent meanwhile, and its system calls a second
# (all threads; counted with perf when it can, "-" otherwise). Medians, the spread of the
# processor shares (lowest to highest) and the ratios to the peer come last.
#
# usage: bench/gui_realtime.sh [SECONDS [ROUNDS]]   (optimised tree: build/release)
# environment: CPU (the CPU to pin to, default 2), SETTLE (default 4),
#   SCENES (default "still busy sprite"), PEER (fuse-gtk or fuse-sdl, default the
#   GTK build when installed), PEER_FILTER (the peer's graphics filter,
#   default 2x: the picture at the size of the program's default scale;
#   "normal" is its own default), VELVANE64 (the program, default
#   build/release/src/gui/Velvane64), BEFORE (another build of Velvane64,
#   such as main's, measured in the same rounds, in turn with the two).
# The program runs with its default settings (a 48K, scale 2, half the
# border, sound on); so does the peer (sound on). The sound of both goes to
# the same SDL driver, AUDIO (default "disk", paced as a device is, writing
# to /dev/null: the peer's GTK build often dies at start-up on SDL's "dummy"
# driver). Any run that cannot be measured stops the benchmark with a
# message and exit status 2.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_RUN=${1:-15}
ROUNDS=${2:-3}
SCENES=${SCENES:-still busy sprite}
CPU=${CPU:-2}
SETTLE=${SETTLE:-4}
PEER_FILTER=${PEER_FILTER:-2x}
AUDIO=${AUDIO:-disk}
PROGRAM=${VELVANE64:-$ROOT/build/release/src/gui/Velvane64}
BEFORE=${BEFORE:-}
SHARED=${VELV_SHARED:-$ROOT/../shared}

fail() { echo "gui_realtime: $*" >&2; exit 2; }
source "$ROOT/bench/realtime_common.sh"
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM (build the release tree's Velvane64)"
[ -z "$BEFORE" ] || [ -x "$BEFORE" ] || fail "no program at $BEFORE (BEFORE)"
[ -f "$SHARED/roms/48.rom" ] || fail "no ROMs under $SHARED/roms"
if [ -z "${PEER:-}" ]; then
  PEER=fuse-gtk
  command -v fuse-gtk >/dev/null || PEER=fuse-sdl
fi
case $PEER in fuse-gtk | fuse-sdl) ;; *) fail "PEER is fuse-gtk or fuse-sdl" ;; esac
for tool in Xvfb taskset "$PEER" python3; do
  command -v "$tool" >/dev/null || fail "$tool missing"
done
taskset -c "$CPU" true 2>/dev/null || fail "cannot pin to CPU $CPU"

work=$(mktemp -d "${TMPDIR:-/tmp}/velv-gui-realtime.XXXXXX")
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The virtual X server, on a display it picks.
start_xvfb "$work/display" 1280x1024x24 || fail "the X server did not start"
xpid=$XVFB_PID
export DISPLAY=$XVFB_DISPLAY

# Private folders: the program's settings and database, the peer's
# settings and its ROM (found in its working folder).
for name in velvane before; do
  mkdir -p "$work/$name/home" "$work/$name/config" "$work/$name/base"
  ln -s "$(cd "$SHARED/roms" && pwd)" "$work/$name/base/Roms"
done
mkdir -p "$work/peer/home"
ln -s "$(cd "$SHARED/roms" && pwd)/48.rom" "$work/peer/48.rom"

# The busy and sprite scenes (bench/scene_snapshots.py).
python3 "$ROOT/bench/scene_snapshots.py" "$work/busy.sna" "$work/sprite.sna"
[ -s "$work/busy.sna" ] && [ -s "$work/sprite.sna" ] || fail "could not write the scenes' snapshots"

# start NAME SCENE: starts one in the background (pid in $!).
start() {
  local name=$1 scene=$2
  local file=()
  [ "$scene" = still ] || file=("$work/$scene.sna")
  if [ "$name" = velvane ] || [ "$name" = before ]; then
    local program=$PROGRAM
    [ "$name" = before ] && program=$BEFORE
    (cd "$work/$name" && HOME=$work/$name/home XDG_CONFIG_HOME=$work/$name/config \
       VELVANE_BASE=$work/$name/base GDK_BACKEND=x11 NO_AT_BRIDGE=1 SDL_AUDIODRIVER=$AUDIO SDL_DISKAUDIOFILE=/dev/null \
       exec taskset -c "$CPU" "$program" --machine=48k "${file[@]}" </dev/null >/dev/null 2>&1) &
  else
    (cd "$work/peer" && HOME=$work/peer/home XDG_CONFIG_HOME=$work/peer/home \
       SDL_AUDIODRIVER=$AUDIO SDL_DISKAUDIOFILE=/dev/null SDL_VIDEODRIVER=x11 GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
       exec taskset -c "$CPU" "$PEER" --machine 48 --no-autosave-settings \
         --graphics-filter "$PEER_FILTER" "${file[@]}" </dev/null >/dev/null 2>&1) &
  fi
}

stop() {  # the program closes on SIGTERM; the peer is stopped outright
  if [ "$1" = peer ]; then stop_process "$2" kill; else stop_process "$2"; fi
}

# run NAME SCENE: starts one, measures it, stops it; prints
# "cpu% wakeups/s peakMB xcpu% syscalls/s".
run() {
  local name=$1 scene=$2 pid peak cpu wake xcpu calls
  start_settled "$name" "$scene" || fail "$name ended during start-up"
  pid=$STARTED
  if ! measure "$pid" "$xpid" "$SECONDS_RUN"; then
    stop "$name" "$pid"
    fail "$name or the X server ended while measured, or $name used no processor time"
  fi
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  stop "$name" "$pid"
  read -r cpu wake xcpu calls <<<"$MEASURED"
  awk -v c="$cpu" -v k="$wake" -v x="$xcpu" -v peak="$peak" -v s="$calls" \
    'BEGIN {printf "%s %s %.1f %s %s\n", c, k, peak / 1024, x, s}'
}

# The contestants, in the order of each round.
names=(velvane peer)
[ -n "$BEFORE" ] && names=(before velvane peer)
label() { case $1 in velvane) echo Velvane64 ;; before) echo "Velvane64 before" ;; peer) echo "$PEER" ;; esac; }

echo "CPU: $(cpu_model), pinned to CPU $CPU"
echo "Velvane64 48K (default settings) and $PEER 48K (graphics filter $PEER_FILTER), 1x, ${SECONDS_RUN} s each, $ROUNDS rounds, sound to SDL's $AUDIO driver"
[ "$PEER" = fuse-gtk ] || echo "(the peer is fuse's SDL build: its GTK build, fuse-gtk, is not installed)"
[ -n "$SYSCALL_COUNTER" ] || echo "(system calls not counted: perf cannot count raw_syscalls:sys_enter here)"
echo "Velvane64: $PROGRAM"
[ -n "$BEFORE" ] && echo "Velvane64 before: $BEFORE"
summary=()
for scene in $SCENES; do
  case $scene in still | busy | sprite) ;; *) fail "no scene $scene (still, busy, sprite)" ;; esac
  echo "scene $scene (cpu% of one core / wake-ups a second / peak MB / X server cpu% / system calls a second)"
  run_rounds "$scene" 30 "${names[@]}"
  for name in "${names[@]}"; do
    c=$(cut -d' ' -f1 "$work/$name.runs" | median)
    lo=$(cut -d' ' -f1 "$work/$name.runs" | sort -g | head -1)
    hi=$(cut -d' ' -f1 "$work/$name.runs" | sort -g | tail -1)
    k=$(cut -d' ' -f2 "$work/$name.runs" | median)
    m=$(cut -d' ' -f3 "$work/$name.runs" | median)
    x=$(cut -d' ' -f4 "$work/$name.runs" | median)
    n=$(cut -d' ' -f5 "$work/$name.runs" | median_or_none)
    printf -v "cpu_$name" %s "$c"
    printf -v "mem_$name" %s "$m"
    printf -v "wake_$name" %s "$k"
    printf -v "calls_$name" %s "$n"
    summary+=("$(printf "%-6s %-17s %6.2f%% of one core (%.2f-%.2f), %5.0f wake-ups/s, %6s system calls/s, %6.1f MB peak, X server %5.2f%%" \
      "$scene" "$(label "$name")" "$c" "$lo" "$hi" "$k" "$n" "$m" "$x")")
  done
  summary+=("$(awk -v s="$scene" -v p="$PEER" -v vc="$cpu_velvane" -v vk="$wake_velvane" -v vm="$mem_velvane" \
    -v pc="$cpu_peer" -v pk="$wake_peer" -v pm="$mem_peer" -v vn="$calls_velvane" -v pn="$calls_peer" \
    'BEGIN {n = (vn == "-" || pn == "-" || pn == 0) ? "-" : sprintf("%.2f", vn / pn)
            printf "%-6s Velvane64 / %s: CPU %.2f, wake-ups %.2f, system calls %s, RSS %.2f", s, p, vc / pc, vk / pk, n, vm / pm}')")
  if [ -n "$BEFORE" ]; then
    summary+=("$(awk -v s="$scene" -v vc="$cpu_velvane" -v vm="$mem_velvane" -v bc="$cpu_before" -v bm="$mem_before" \
      'BEGIN {printf "%-6s Velvane64 / before:   CPU %.2f, RSS %.2f", s, vc / bc, vm / bm}')")
  fi
done
echo "medians (goal for Velvane64: at most the peer's share of a core, <= 60 MB peak RSS):"
printf '%s\n' "${summary[@]}"
