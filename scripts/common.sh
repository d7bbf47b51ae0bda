# Sourced by the other scripts: paths and build settings they share.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELV_SHARED="${VELV_SHARED:-$(cd "$ROOT/.." && pwd)/shared}"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
JOBS="${JOBS:-$(nproc)}"

# tree-name, extra cmake args... [-- targets...]: everything without targets.
configure_and_build() {
  local tree="$1"; shift
  local args=() targets=() t
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for t in "$@"; do targets+=(--target "$t"); done
  cmake -S "$ROOT" -B "$ROOT/build/$tree" -DVELV_SHARED_DEFAULT="$VELV_SHARED" "${args[@]}" >/dev/null
  cmake --build "$ROOT/build/$tree" -j "$JOBS" "${targets[@]}"
}
