#!/usr/bin/env bash
# The screen saver as a whole process:
#   1. headless: 3,000 frame steps (60 seconds of the virtual clock) of a
#      package that plays a 48K snapshot; the time taken and how many times
#      faster than real time that is (the goal: at least 20);
#   2. windowed: the test window at real speed under a virtual X server for
#      PACED seconds (default 10); the processor time (user and system) it
#      takes as a share of one core (the goal: at most 15 %).
# Usage: bench/saver_run.sh [path/to/Velvane2]   (default build/release/saver/Velvane2)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SAVER="${1:-$ROOT/build/release/saver/Velvane2}"
SHARED="${VELV_SHARED:-}"
if [ -z "$SHARED" ]; then
  # The folder the optimised tree was configured with, else ../shared.
  SHARED="$(sed -n 's/^VELV_SHARED_DEFAULT:PATH=//p' "$ROOT/build/release/CMakeCache.txt" 2>/dev/null || true)"
  [ -n "$SHARED" ] || SHARED="$ROOT/../shared"
fi
PACED="${PACED:-10}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//') ($(nproc) threads)"
echo "Velvane2: $SAVER"

mkdir -p "$work/base/Scripts" "$work/base/Snapshots" "$work/config" "$work/home"
ln -s "$SHARED/roms" "$work/base/Roms"
# A 48K SNA whose program fills the screen and cycles the border forever.
python3 - "$work/base/Snapshots/busy.sna" <<'PY'
import struct, sys
ram = bytearray(49152)
prog = bytes([0xF3, 0x31, 0x00, 0xFF,             # DI; LD SP,0xFF00
              0x21, 0x00, 0x40, 0x01, 0x00, 0x1B,  # LD HL,0x4000; LD BC,0x1B00
              0x7C, 0xAD, 0x77, 0x23, 0x0B,        # loop: LD A,H; XOR L; LD (HL),A; INC HL; DEC BC
              0x78, 0xB1, 0xD3, 0xFE, 0x20, 0xF6,  # LD A,B; OR C; OUT (254),A; JR NZ,loop
              0x18, 0xE8])                         # JR start
ram[0x8000 - 0x4000:0x8000 - 0x4000 + len(prog)] = prog
sp = 0xFEFE
ram[sp - 0x4000] = 0x00; ram[sp - 0x4000 + 1] = 0x80   # return address 0x8000
header = struct.pack('<B9HBBHHBB', 0x3F, *([0] * 9), 0, 0, 0, sp, 1, 7)
assert len(header) == 27
open(sys.argv[1], 'wb').write(header + ram)
PY
cat > "$work/base/Scripts/play.lua" <<LUA
Script_Details = { name = "Bench" }
function Script_Start()
  velv.LoadSnapshot("$work/base/Snapshots/busy.sna")
  velv.Text(10, 10, "Benchmark", 120, "white")
  while true do velv.Sleep(1) end
end
LUA
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base"
export XDG_RUNTIME_DIR="$work" SDL_AUDIODRIVER=dummy

start=$(date +%s.%N)
SDL_VIDEODRIVER=dummy "$SAVER" --headless 3000 --dump "$work/out.png" 2>"$work/headless.log"
end=$(date +%s.%N)
grep -q 'Script loaded OK: "play.lua"' "$work/headless.log" || { echo "the package did not play"; exit 1; }
python3 -c "t=$end-$start; print(f'headless 3000 steps: {t:.2f} s, {60/t:.1f}x real time (goal >= 20x)')"

if command -v xvfb-run >/dev/null; then
  # The processor time between two readings, 3 seconds after the start
  # (start-up left out) and PACED seconds later.
  xvfb-run -a sh -c "\"$SAVER\" --test 2>\"$work/window.log\" & pid=\$!; sleep 3; \
    cat /proc/\$pid/stat > \"$work/stat0\"; sleep $PACED; \
    cat /proc/\$pid/stat > \"$work/stat1\"; kill -TERM \$pid; wait \$pid"
  python3 - "$work/stat0" "$work/stat1" "$PACED" <<'PY'
import os, sys
def ticks(path):
    fields = open(path).read().rsplit(')', 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime
used = (ticks(sys.argv[2]) - ticks(sys.argv[1])) / os.sysconf('SC_CLK_TCK')
print(f"windowed at 1x under Xvfb: {used / float(sys.argv[3]) * 100:.1f} % of one core "
      f"over {sys.argv[3]} s after start-up (goal <= 15 %)")
PY
else
  echo "cannot measure the windowed case: xvfb-run missing" >&2
  exit 1
fi
