#!/usr/bin/env bash
# What a file's shape costs beside its size: SLT snapshots and TAP tapes made
# of many tiny entries (the shapes whose cost once grew faster than the
# file) and of large ones, each of several sizes, loaded by `velvcon` as a
# bare process pinned to one processor. Prints, for every case, the exit
# status, the wall time and the peak resident memory (GNU time), per
# megabyte of file: the memory above that of a run that loads nothing.
# A file refused as beyond what a real one holds shows status 1 (with its
# cost until the refusal). BASELINE=<older velvcon> measures that build in
# the same go, the two taking turns.
# Usage: bench/input_size_run.sh [velvcon]
#        SIZES (megabytes, default "0.25 1 4 16"), RUNS (3, the median is shown),
#        PIN (the processor, default the last)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/velvcon_common.sh"
SIZES="${SIZES:-0.25 1 4 16}"
RUNS="${RUNS:-3}"
PIN="${PIN:-$(($(nproc) - 1))}"
BASELINE="${BASELINE:-}"
[ -x /usr/bin/time ] || { echo "cannot measure: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
command -v taskset >/dev/null || { echo "cannot measure: taskset is missing" >&2; exit 1; }
if [ -n "$BASELINE" ]; then
  [ -x "$BASELINE" ] || { echo "cannot measure: no baseline program at $BASELINE" >&2; exit 1; }
  BASELINE="$(cd "$(dirname "$BASELINE")" && pwd)/$(basename "$BASELINE")"
fi

echo "CPU: $(cpu_model); pinned to processor $PIN; median of $RUNS runs"

# The .z80 part of the SLT files: a 48K snapshot the program writes itself.
(cd "$work" && "$VELVCON" --noloadconfig --quiet --machine 48k --timeout -1 --save base.z80) \
  >"$work/setup.out" 2>&1 || true
[ -s "$work/base.z80" ] || { echo "cannot measure: no snapshot to build on:" >&2; cat "$work/setup.out" >&2; exit 1; }

# kind, megabytes, file: writes the file of that shape and about that size.
make_file() {
  python3 - "$1" "$2" "$3" "$work/base.z80" <<'EOF'
import struct, sys
kind, megabytes, path, z80 = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
size = int(megabytes * 1048576)
out = bytearray()
if kind == 'tap-tiny':          # one-byte blocks
    out += b'\x01\x00\xff' * (size // 3)
elif kind == 'tap-large':       # blocks of 65000 bytes
    body = b'\xff' + bytes(64999)
    while len(out) + 65002 <= size:
        out += struct.pack('<H', len(body)) + body
else:
    base = open(z80, 'rb').read()
    if kind == 'slt-duplicates':    # every level number defined again and again, one byte each
        n = (size - len(base)) // 9
        entries = [(1, k % 65536, b'\x42') for k in range(n)]
    else:                            # 'slt-large': levels of 65280 bytes, 1 KB encoded each
        run = b'\xed\xed\xff\x00' * 256
        n = (size - len(base)) // (len(run) + 8)
        entries = [(1, k % 65536, run) for k in range(n)]
    out += base + b'\x00\x00\x00SLT'
    for t, level, data in entries:
        out += struct.pack('<HHI', t, level, len(data))
    out += bytes(8)
    for _, _, data in entries:
        out += data
open(path, 'wb').write(out)
EOF
}

# program, file (or "-" for none): prints "status seconds kilobytes".
measure_once() {
  # The file is loaded and one frame run: what loading it costs.
  local args=(--noloadconfig --quiet --machine 48k --timeout -1)
  [ "$2" = - ] || args+=("$2")
  local status=0
  (cd "$work" && /usr/bin/time -o "$work/time.out" -f "%e %M" taskset -c "$PIN" "$1" "${args[@]}") \
    >"$work/run.out" 2>&1 || status=$?
  local figures
  figures="$(tail -n 1 "$work/time.out")"
  if ! [[ "$figures" =~ ^[0-9.]+\ [0-9]+$ ]]; then
    echo "cannot measure: no figures for $1 on $2:" >&2
    cat "$work/time.out" "$work/run.out" >&2
    exit 1
  fi
  # GNU time reports the program's own status inside its line when it was
  # not 0; the last line holds the figures either way.
  echo "$status $figures"
}

median() { sort -n | awk 'NF { v[++n] = $1 } END { print v[int((n + 1) / 2)] }'; }

# program, file: the medians, "status seconds kilobytes".
measure() {
  local i line statuses="" seconds="" kilobytes=""
  for ((i = 0; i < RUNS; i++)); do
    line="$(measure_once "$1" "$2")"
    statuses+="${line%% *}"$'\n'
    seconds+="$(cut -d' ' -f2 <<<"$line")"$'\n'
    kilobytes+="$(cut -d' ' -f3 <<<"$line")"$'\n'
  done
  echo "$(median <<<"$statuses") $(median <<<"$seconds") $(median <<<"$kilobytes")"
}

programs=("$VELVCON")
[ -n "$BASELINE" ] && programs+=("$BASELINE")
declare -A idle
for program in "${programs[@]}"; do
  idle[$program]="$(measure "$program" - | cut -d' ' -f3)"
done

printf '%-9s %-15s %6s %6s %9s %9s %9s %11s\n' build case MB status seconds s/MB peakMB "MB/MB file"
for kind in tap-tiny tap-large slt-duplicates slt-large; do
  for mb in $SIZES; do
    file="$work/$kind-$mb.${kind%%-*}"
    make_file "$kind" "$mb" "$file"
    megabytes="$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.2f", b / 1048576 }')"
    for program in "${programs[@]}"; do
      name=new
      [ "$program" = "$BASELINE" ] && name=baseline
      read -r status seconds kilobytes <<<"$(measure "$program" "$file")"
      awk -v n="$name" -v k="$kind" -v mb="$megabytes" -v st="$status" -v s="$seconds" \
          -v kb="$kilobytes" -v idle="${idle[$program]}" 'BEGIN {
        printf "%-9s %-15s %6.2f %6d %9.2f %9.3f %9.1f %11.2f\n", n, k, mb, st, s, s / mb,
               kb / 1024, (kb - idle) / 1024 / mb }'
    done
    rm -f "$file"
  done
done
echo "(status 1: refused as more than a real file holds; the idle run's peak, subtracted: ${idle[$VELVCON]} KB)"
