# Sourced by the other scripts: paths and build settings they share.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELV_SHARED="${VELV_SHARED:-$(cd "$ROOT/.." && pwd)/shared}"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
JOBS="${JOBS:-$(nproc)}"

configure_and_build() {  # tree-name, extra cmake args...
  local tree="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/build/$tree" -DVELV_SHARED_DEFAULT="$VELV_SHARED" "$@" >/dev/null
  cmake --build "$ROOT/build/$tree" -j "$JOBS"
}
