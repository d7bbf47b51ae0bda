#!/usr/bin/env bash
# Installs what is missing, builds the trees and runs every test: the quick
# suite under AddressSanitizer + UBSan, the long exercisers in the optimised
# tree, the threaded programs (the host's and the windowed program's tests)
# under ThreadSanitizer, then each fuzz driver for a bounded time in a clang
# tree.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/deps.sh"

# Most tests boot machines on the ROM images and read the sample media of the
# shared data folder; without it they are skipped, each saying so.
if [ ! -d "$VELV_SHARED/roms" ]; then
  echo "== the shared data folder \"$VELV_SHARED\" is missing: the tests that need it will be" \
       "skipped (set VELV_SHARED to the folder holding roms/ and testdata/)" >&2
fi

failed=()

# Every source and test file compiles on its own: a tree configured without
# batches (and never built) gives each unit's command, and each is compiled
# syntax-only, in parallel; ccache keeps the units that passed unchanged.
configure_tree units -DCMAKE_BUILD_TYPE=Debug
echo "== every unit on its own (build/units)"
python3 "$ROOT/scripts/check_includes.py" "$ROOT/build/units" --jobs "$JOBS" || failed+=("units")
# A call of a host from the wrong thread does not compile: each form of one,
# written as a window would, is compiled with the same tree's flags and must
# fail on its own lines, while the right way of writing it compiles.
echo "== wrong-thread calls refused (build/units)"
python3 "$ROOT/scripts/check_thread_rule.py" "$ROOT/build/units" --jobs "$JOBS" || failed+=("thread rule")

# The test trees compile their sources in batches (VELV_UNITY_BUILD): under
# half the build time, but a batch hides a file that does not include what it
# uses, which the stage above finds.
configure_and_build asan -DCMAKE_BUILD_TYPE=Debug -DVELV_SANITIZE=ON -DVELV_UNITY_BUILD=ON
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Work that does not wait on the processor leaves it idle: the window suites
# wait on emulated time and the X server. The work after such a stage runs
# behind it, at the lowest priority, taking only the processor time it
# leaves; its output is shown when it is waited for. One job runs behind at a
# time. The live sound of the long window suite needs the processors to
# itself: nothing runs behind it.
behind_pid=""
behind_log="$ROOT/build/behind.log"
behind_failed="$ROOT/build/behind.failed"
# function [args...]: starts the function behind what follows, in a process
# group of its own, which goes with the script if it ends first.
run_behind() {
  mkdir -p "$ROOT/build"
  rm -f "$behind_failed"
  set -m
  ( renice -n 19 -p "$BASHPID" >/dev/null; "$@" ) >"$behind_log" 2>&1 &
  behind_pid=$!
  set +m
}
trap 'if [ -n "$behind_pid" ]; then kill -- "-$behind_pid" 2>/dev/null; wait "$behind_pid" 2>/dev/null; fi; true' EXIT
# stage-name, command...: a stage of the work behind; its failure is counted
# when the work is waited for.
stage_behind() {
  local name="$1"; shift
  echo "== $name"
  "$@" || echo "$name" >>"$behind_failed"
}
# Waits for the work behind, shows its output, counts its failed stages and
# returns its status.
wait_behind() {
  local status=0 name
  wait "$behind_pid" || status=$?
  behind_pid=""
  cat "$behind_log"
  rm -f "$behind_log"
  if [ -f "$behind_failed" ]; then
    while read -r name; do failed+=("$name"); done <"$behind_failed"
    rm -f "$behind_failed"
  fi
  return "$status"
}

# The optimised tree builds only the programs of the long tests here; the
# benchmarks and the programs build there on demand (bench/, scripts/run.sh).
# Only the threaded test programs (and what they start) in the third tree:
# the host's, and the windowed program's: its units and its whole window
# suite (the emulation thread and the windows that hand it their work), the
# suites that drive the real program as a user does among them.
TSAN_TARGETS=(host_tests gui_units_tests gui_window_tests)
TSAN_TESTS=(host_tests gui_units_tests gui_window_tests gui_user_tests)
later_builds() {
  configure_and_build release "${RELEASE_TREE_ARGS[@]}" -- long_tests
  configure_and_build tsan -DCMAKE_BUILD_TYPE=Debug -DVELV_TSAN=ON -DVELV_UNITY_BUILD=ON -- "${TSAN_TARGETS[@]}"
  # The fuzz drivers and their seeds only, on the core below the machine models.
  configure_and_build fuzz -DCMAKE_BUILD_TYPE=Debug -DVELV_LIBFUZZER=ON -DVELV_UNITY_BUILD=ON \
    -DVELV_BUILD_TESTS=OFF -DVELV_BUILD_BENCH=OFF -DVELV_BUILD_GUI=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -- fuzz_all
}

later_tests() {
  stage_behind "long tests (build/release)" \
    ctest --test-dir "$ROOT/build/release" --output-on-failure -j "$JOBS" -L long --no-tests=error
  # VELV_FUZZ_SECONDS (a cache option of the tree) bounds each driver's run.
  stage_behind "fuzz runs (build/fuzz)" \
    ctest --test-dir "$ROOT/build/fuzz" --output-on-failure -j "$JOBS" -L long --no-tests=error
}

# Every stage runs whatever the ones before it gave; the script fails at the
# end when any did, at once when a tree does not build.
# The window suites, started first as the costliest, spend much of their time
# waiting on emulated time and the X server: one test more than processors
# keeps the processors busy meanwhile.
TEST_SLOTS=$((JOBS + 1))
run_behind later_builds
echo "== quick tests (build/asan), the other trees building behind them"
(cd "$ROOT/build/asan" && ctest --output-on-failure -j "$TEST_SLOTS" -LE long) || failed+=("quick")
echo "== the optimised, thread and fuzz trees"
if ! wait_behind; then
  echo "== a tree did not build (see above); failed stages before it: ${failed[*]:-none}" >&2
  exit 1
fi

run_behind later_tests
echo "== thread tests (build/tsan), the long tests and the fuzz runs behind them"
tsan_regex="^($(IFS='|'; echo "${TSAN_TESTS[*]}"))\$"
(cd "$ROOT/build/tsan" && ctest --output-on-failure -j "$TEST_SLOTS" -R "$tsan_regex" --no-tests=error) ||
  failed+=("thread")
echo "== the work behind: the long tests and the fuzz runs"
wait_behind || failed+=("the work behind")
# The window tests are built in the sanitised tree only: their long suite
# (a minute of live sound) runs there, alone, as the sound keeps real time.
if [ -n "$(cd "$ROOT/build/asan" && ctest -N -L long -R '^gui_long_tests$' | grep 'gui_long_tests')" ]; then
  echo "== the long window suite (build/asan)"
  (cd "$ROOT/build/asan" && ctest --output-on-failure -L long -R '^gui_long_tests$') || failed+=("long window suite")
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed stages: ${failed[*]} (see above)" >&2
  exit 1
fi
echo "== all tests passed"
