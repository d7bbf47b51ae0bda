# Sourced by the whole-process benchmarks: the binary to time, the shared
# data and the reference emulator, and a scratch base folder with the ROMs.
# Sets ROOT, VELVCON (first argument, default the optimised tree's), SHARED,
# PEER, TAPE and work (removed on exit).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELVCON="${1:-$ROOT/build/release/cli/velvcon}"
# The shared data: VELV_SHARED, else the folder the build was configured with,
# else ../shared beside the checkout.
SHARED="${VELV_SHARED:-}"
cache="$(dirname "$VELVCON")/../CMakeCache.txt"
if [ -z "$SHARED" ] && [ -f "$cache" ]; then
  SHARED="$(sed -n 's/^VELV_SHARED_DEFAULT:[A-Z]*=//p' "$cache")"
fi
SHARED="$(cd "${SHARED:-$ROOT/../shared}" && pwd)"
PEER="$SHARED/peers/fuse48.sh"
TAPE="$SHARED/testdata/tapes/explodingplanets.tzx"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/base" "$work/config"
ln -s "$SHARED/roms" "$work/base/Roms"
