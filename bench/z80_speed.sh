#!/usr/bin/env bash
# The processor's speed figures in one go, each beside an older build's and
# the peers': zexdoc by CPU time (bench_z80_zexdoc, against libz80ex and the
# redcode peer, the older build's core alone each round, pinned to one CPU),
# zexdoc's host instructions per T-state (cachegrind, 2*10^8 T-states: the
# same figure on a busy machine), and host instructions per idle frame of the
# 48K (beside the reference emulator), the ZX81 and the Ace
# (velvcon_instructions.sh).
# Usage: bench/z80_speed.sh [older release tree] [this release tree]
# Environment: CPU (the CPU to pin the timed runs to, default 2), ROUNDS.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OLD="${1:-}"
NEW="${2:-$ROOT/build/release}"
CPU="${CPU:-2}"
SHARED="${VELV_SHARED:-$(sed -n 's/^VELV_SHARED_DEFAULT:[A-Z]*=//p' "$NEW/CMakeCache.txt")}"
PEER="$SHARED/peers/zexred"
ZEXDOC="$SHARED/testdata/z80/zexdoc.com"
for f in "$NEW/bench/bench_z80_zexdoc" "$NEW/cli/velvcon"; do
  [ -x "$f" ] || { echo "cannot measure: no $f" >&2; exit 1; }
done
if [ -n "$OLD" ]; then
  for f in "$OLD/bench/bench_z80_zexdoc" "$OLD/cli/velvcon"; do
    [ -x "$f" ] || { echo "cannot measure: no $f" >&2; exit 1; }
  done
fi
command -v valgrind >/dev/null || { echo "cannot measure: valgrind missing" >&2; exit 1; }
command -v taskset >/dev/null || { echo "cannot measure: taskset missing" >&2; exit 1; }

echo "== zexdoc, 2*10^9 T-states, by CPU time, pinned to CPU $CPU"
BASELINE="${OLD:+$OLD/bench/bench_z80_zexdoc}" taskset -c "$CPU" "$NEW/bench/bench_z80_zexdoc"

echo "== zexdoc, host instructions per T-state (first 2*10^8 T-states)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
instructions() {  # label, command...
  local label="$1"
  shift
  if ! valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file="$work/cg.out" "$@" \
      >"$work/cg.log" 2>&1; then
    echo "cannot measure: valgrind could not run $*" >&2; tail -n 5 "$work/cg.log" >&2; exit 1
  fi
  awk -v l="$label" '/^summary:/ { printf "%-10s %6.2f host instructions per T-state\n", l, $2 / 2e8 }' \
    "$work/cg.out"
}
ONLY=ours ROUNDS=1 instructions ours "$NEW/bench/bench_z80_zexdoc" 200000000 "$ZEXDOC"
[ -z "$OLD" ] || ONLY=ours ROUNDS=1 instructions baseline "$OLD/bench/bench_z80_zexdoc" 200000000 "$ZEXDOC"
[ ! -x "$PEER" ] || instructions zexred "$PEER" "$ZEXDOC" 200000000

echo "== host instructions per idle frame"
CASES="idle zx81 ace" BASELINE="${OLD:+$OLD/cli/velvcon}" "$ROOT/bench/velvcon_instructions.sh" "$NEW/cli/velvcon"
