#!/usr/bin/env bash
# Installs what is missing, builds the optimised tree and runs the console
# program with the given arguments (a short default job without any).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/deps.sh"
configure_and_build release -DCMAKE_BUILD_TYPE=Release -DVELV_QUICK_TESTS=OFF >/dev/null

velvcon="$ROOT/build/release/cli/velvcon"
if [ ! -x "$velvcon" ]; then
  echo "The console program is not built yet. Built in build/release:"
  find "$ROOT/build/release" -maxdepth 3 -type f \( -name '*.a' -o -perm -u+x \) \
       ! -path '*/CMakeFiles/*' -printf '  %P\n' | sort
  exit 0
fi
exec "$velvcon" "$@"
