#!/usr/bin/env bash
# One bounded run of a libFuzzer driver, as CTest starts it:
#   run_fuzzer.sh <driver> <seconds> <seed folder> <work folder>
# The run grows a corpus of its own in the work folder from the seeds, with a
# private HOME, configuration folder, VELVANE_BASE and TMPDIR there. It fails
# when the driver does: a crash, a sanitiser report, a leak, an input slower
# than 25 s or above 2 GB; the input that did it is left in the work folder,
# and running the driver on that file alone reproduces it.
set -euo pipefail
driver="$1" seconds="$2" seeds="$3" work="$4"

mkdir -p "$work/corpus" "$work/home" "$work/config" "$work/base" "$work/tmp"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" VELVANE_BASE="$work/base" TMPDIR="$work/tmp"
rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*

cd "$work"
status=0
"$driver" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
  for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$found" ] && echo "== $(basename "$driver") failed on $found; reproduce: $driver $found" >&2
  done
fi
exit "$status"
