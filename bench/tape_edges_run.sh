#!/usr/bin/env bash
# Tape loading edge by edge, two console programs compared in one go:
# each sample TAP is rewritten as a TZX of a pure tone, a pulse sequence and
# pure data per block (the same signal, which the flash loader cannot take),
# and `velvcon --machine 48k --playtape` plays it while the ROM loads it from
# its edges. The runs of the two programs alternate; the medians of the
# "Tape playback took" times are printed with their ratio, and the final
# machine states are compared.
# Usage: bench/tape_edges_run.sh OLD_VELVCON [NEW_VELVCON]
#        (NEW defaults to build/release/cli/velvcon; RUNS, default 15)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OLD="${1:?usage: $0 OLD_VELVCON [NEW_VELVCON]}"
NEW="${2:-$ROOT/build/release/cli/velvcon}"
SHARED="${VELV_SHARED:-$ROOT/../shared}"
RUNS="${RUNS:-15}"
TAPES=(sierpinsky 3dbasic lotto-6-49)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/config"
ln -s "$SHARED/roms" "$work/base/Roms"

for t in "${TAPES[@]}"; do
  python3 - "$SHARED/testdata/tapes/$t.tap" "$work/$t.tzx" <<'EOF'
import struct, sys
tap = open(sys.argv[1], 'rb').read()
out = bytearray(b'ZXTape!\x1a\x01\x14')
i = 0
while i < len(tap):
    n = struct.unpack_from('<H', tap, i)[0]
    block = tap[i + 2:i + 2 + n]
    i += 2 + n
    out += bytes([0x12]) + struct.pack('<HH', 2168, 8063 if block[0] < 128 else 3223)
    out += bytes([0x13, 2]) + struct.pack('<HH', 667, 735)
    out += bytes([0x14]) + struct.pack('<HHBH', 855, 1710, 8, 1000) + struct.pack('<I', n)[:3] + block
open(sys.argv[2], 'wb').write(out)
EOF
done

velv() {  # velvcon, tape, extra args...
  local exe="$1" tape="$2"
  shift 2
  (cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" \
     "$exe" --machine 48k --noloadconfig --playtape --timeout -3000 "$@" "$work/$tape.tzx" 2>&1)
}
# One run: prints the playback milliseconds; a run that reports none ends
# the script.
run_once() {
  local out ms
  out=$(velv "$1" "$2") || true
  ms=$(sed -n 's/.*Tape playback took \([0-9.]*\)ms.*/\1/p' <<<"$out")
  if [ -z "$ms" ]; then
    echo "cannot measure: $1 reported no playback time for $2:" >&2
    sed 's/^/  /' <<<"$out" >&2
    exit 1
  fi
  echo "$ms"
}
# The machine state after playing, without the timings.
state() { velv "$1" "$2" --state | grep -v '^\[TIMR\]\|Couldn' || true; }

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "old: $OLD"
echo "new: $NEW"
for t in "${TAPES[@]}"; do
  : >"$work/old.times"
  : >"$work/new.times"
  for ((i = 0; i < RUNS; i++)); do
    ms=$(run_once "$OLD" "$t"); echo "$ms" >>"$work/old.times"
    ms=$(run_once "$NEW" "$t"); echo "$ms" >>"$work/new.times"
  done
  same="identical"
  cmp -s <(state "$OLD" "$t") <(state "$NEW" "$t") || same="DIFFERENT"
  old=$(median <"$work/old.times")
  new=$(median <"$work/new.times")
  awk -v t="$t" -v o="$old" -v n="$new" -v s="$same" -v r="$RUNS" \
    'BEGIN { printf "%-12s old %8.2f ms  new %8.2f ms  new/old %.3f  (median of %d; final state %s)\n", t, o, n, n / o, r, s }'
done
