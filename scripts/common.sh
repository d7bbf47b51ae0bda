# Sourced by the other scripts: paths and build settings they share.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELV_SHARED="${VELV_SHARED:-$(cd "$ROOT/.." && pwd)/shared}"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
JOBS="${JOBS:-$(nproc)}"

# The optimised tree's configuration, the same for the test script (which
# builds its long tests there) and the run script (which builds the programs):
# whichever comes first on a fresh clone configures the tree the other uses.
RELEASE_TREE_ARGS=(-DCMAKE_BUILD_TYPE=Release -DVELV_QUICK_TESTS=OFF -DVELV_UNITY_BUILD=ON)

# command...: runs a step whose output is only wanted when it fails. On
# success it prints nothing; on failure it shows the step's error lines (the
# compiler's message, the failing command) and the command itself, keeps the
# whole output in a log, and returns the step's status.
quiet_step() {
  local log
  log="$(mktemp "${TMPDIR:-/tmp}/velvane-step.XXXXXX")"
  local status=0
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    rm -f "$log"
    return 0
  fi
  {
    echo "== failed (status $status): $*"
    # Ninja and make mark the failing command; the compiler's lines follow it.
    if grep -qE '^FAILED:|error:|Error [0-9]' "$log"; then
      grep -nE -A 25 '^FAILED:|error:|Error [0-9]|fatal' "$log" | head -n 120
    else
      tail -n 60 "$log"
    fi
    echo "== the whole output: $log"
  } >&2
  return "$status"
}

# tree-name, extra cmake args...: configures the tree. A new tree is built
# with Ninja, whose job pool keeps the heaviest units from all compiling at
# once; a tree made earlier keeps its generator.
configure_tree() {
  local tree="$1"; shift
  local args=("$@")
  if [ ! -f "$ROOT/build/$tree/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    args=(-G Ninja "${args[@]}")
  fi
  cmake -S "$ROOT" -B "$ROOT/build/$tree" -DVELV_SHARED_DEFAULT="$VELV_SHARED" "${args[@]}" >/dev/null
}

# tree-name, extra cmake args... [-- targets...]: everything without targets.
configure_and_build() {
  local tree="$1"; shift
  local args=() targets=() t
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for t in "$@"; do targets+=(--target "$t"); done
  configure_tree "$tree" "${args[@]}"
  cmake --build "$ROOT/build/$tree" -j "$JOBS" "${targets[@]}"
}
