# Sourced by the whole-process benchmarks: the binary to time, the shared
# data and the reference emulator, and a scratch base folder with the ROMs.
# Sets ROOT, VELVCON (first argument, default the optimised tree's), SHARED,
# PEER, TAPE and work (removed on exit), and exports the hermetic HOME,
# XDG_CONFIG_HOME and VELVANE_BASE, so that a timed run is the program alone.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELVCON="${1:-$ROOT/build/release/cli/velvcon}"
[ -x "$VELVCON" ] || { echo "cannot measure: no program at $VELVCON" >&2; exit 1; }
VELVCON="$(cd "$(dirname "$VELVCON")" && pwd)/$(basename "$VELVCON")"
# The shared data: VELV_SHARED, else the folder the build was configured with,
# else ../shared beside the checkout.
SHARED="${VELV_SHARED:-}"
cache="$(dirname "$VELVCON")/../CMakeCache.txt"
if [ -z "$SHARED" ] && [ -f "$cache" ]; then
  SHARED="$(sed -n 's/^VELV_SHARED_DEFAULT:[A-Z]*=//p' "$cache")"
fi
SHARED="$(cd "${SHARED:-$ROOT/../shared}" && pwd)"
PEER="$SHARED/peers/fuse48.sh"
TAPE="$SHARED/testdata/tapes/explodingplanets.tzx"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/config"
ln -s "$SHARED/roms" "$work/base/Roms"
export HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base"

cpu_model() { grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'; }

# The settings database with flash loading off, made by a first short run, so
# that a tape loads edge by edge as it does in the reference emulator.
flash_loading_off() {
  (cd "$work" && "$VELVCON" --machine 48k --quiet --timeout -1) >"$work/setup.out" 2>&1 || true
  local db
  db="$(find "$work/config" -name '*.sqlite' | head -n 1)"
  if [ -z "$db" ] || ! command -v sqlite3 >/dev/null; then
    echo "cannot set up the settings (needs sqlite3):" >&2; cat "$work/setup.out" >&2; exit 1
  fi
  sqlite3 "$db" "UPDATE guiconfig SET cfg_value='0' WHERE cfg_key='TapeFlashLoad';"
  if [ "$(sqlite3 "$db" "SELECT cfg_value FROM guiconfig WHERE cfg_key='TapeFlashLoad';")" != 0 ]; then
    echo "cannot switch flash loading off" >&2; exit 1
  fi
}

# The reference emulator run directly, no script around it: its first call
# through fuse48.sh builds the frame counter it is preloaded with, and a
# folder here holds the ROMs under the names it looks for. peer_command
# prints the command for a machine (48, 128 or plus3), a frame count and an
# optional tape, one word a line; env execs the emulator (no shell).
# NO_PEER=1 leaves the reference emulator out on purpose (a machine without
# fuse-emulator-sdl): the script says so and prints only our own figures
# (and the baseline's); without it a peer that cannot run ends the script.
NO_PEER="${NO_PEER:-0}"
PEER_READY=0
prepare_peer() {
  [ "$PEER_READY" = 1 ] && return 0
  if [ "$NO_PEER" = 1 ]; then
    echo "reference emulator left out (NO_PEER=1): no ratio to it is measured"
    return 0
  fi
  if ! "$PEER" 1 >"$work/peer-check.out" 2>&1; then
    echo "cannot measure: the reference emulator did not run:" >&2
    cat "$work/peer-check.out" >&2
    exit 1
  fi
  PEER_SO="${TMPDIR:-/tmp}/velv-peers/fuse48/pollcount.so"
  [ -f "$PEER_SO" ] || { echo "cannot measure: no $PEER_SO after $PEER ran" >&2; exit 1; }
  mkdir -p "$work/peer/home"
  ln -s "$SHARED/roms/48.rom" "$work/peer/48.rom"
  ln -s "$SHARED/roms/128-0.rom" "$work/peer/128-0.rom"
  ln -s "$SHARED/roms/128-1.rom" "$work/peer/128-1.rom"
  local i
  for i in 0 1 2 3; do ln -s "$SHARED/roms/plus3-40-$i.rom" "$work/peer/plus3-$i.rom"; done
  PEER_READY=1
}
peer_command() {  # machine, frames, [tape]
  local tape=()
  [ $# -ge 3 ] && tape=(--no-traps --no-accelerate-loader "$3")
  peer_with "$1" "$2" "${tape[@]}"
}
# The same with a recording played (fuse's --playback) instead of a tape.
peer_playback() {  # machine, frames, recording
  peer_with "$1" "$2" --playback "$3"
}
peer_with() {  # machine, frames, further arguments...
  local machine="$1" frames="$2"
  shift 2
  printf '%s\n' env -C "$work/peer" HOME="$work/peer/home" XDG_CONFIG_HOME="$work/peer/home" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$PEER_SO" POLL_LIMIT=$((frames + 6)) \
    fuse-sdl --machine "$machine" --no-sound --speed 100000 --no-autosave-settings "$@"
}

# An input recording of a machine idle at its start-up screen (the 48K at
# the BASIC prompt, the 128K at its menu): the program measured boots it,
# lets 100 frames pass, then records the given number of frames and saves
# them. The replays of such recordings are the replay cases.
make_recording() {  # machine (48k or 128k), frames, file
  local script
  script="velv.throttle(false)
local function frames(n)
  local s = velv.get_num_frames_executed()
  while velv.get_num_frames_executed() - s < n do velv.sleep(0) end
end
frames(100)
if velv.start_recording_rzx() ~= 0 then error('the recording did not start') end
frames($2)
if velv.save_rzx_recording('$3') ~= 0 then error('the recording was not saved') end"
  rm -f "$3"
  if ! (cd "$work" && "$VELVCON" --machine "$1" --quiet --postscript "$script") >"$work/record.out" 2>&1 ||
      [ ! -s "$3" ]; then
    echo "cannot measure: no recording of $2 frames of the $1 was made:" >&2
    sed 's/^/  /' "$work/record.out" >&2
    exit 1
  fi
}
