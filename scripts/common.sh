# Sourced by the other scripts: paths and build settings they share.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELV_SHARED="${VELV_SHARED:-$(cd "$ROOT/.." && pwd)/shared}"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
JOBS="${JOBS:-$(nproc)}"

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
