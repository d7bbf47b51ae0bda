#!/usr/bin/env bash
# Installs what is missing, builds the program in the optimised tree (only
# when its sources changed) and runs the console program with the given
# arguments (a short default job without any). The programs are
# build/release/cli/velvcon, build/release/src/gui/Velvane64 and
# build/release/saver/Velvane2.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

gui=0
saver=0
if [ "${1:-}" = "--gui" ]; then
  gui=1
  shift
elif [ "${1:-}" = "--saver" ]; then
  saver=1
  shift
fi

velvcon="$ROOT/build/release/cli/velvcon"
velvane64="$ROOT/build/release/src/gui/Velvane64"
velvane2="$ROOT/build/release/saver/Velvane2"
target=velvcon
[ "$gui" = 1 ] && target=Velvane64
[ "$saver" = 1 ] && target=Velvane2

# Installing, configuring and building cost seconds even when nothing
# changed, so they run only when the program is missing or a file it is
# built from is newer than its last build here. The stamp, not the program,
# keeps the time: a change that leaves the program as it was (a comment, a
# file of another program) relinks nothing.
stamp="$ROOT/build/release/.run-$target.stamp"
case "$target" in
  velvcon) program="$velvcon" ;;
  Velvane64) program="$velvane64" ;;
  *) program="$velvane2" ;;
esac
sources_newer() {
  [ -e "$stamp" ] && [ -x "$program" ] || return 0
  [ -n "$(find "$ROOT/CMakeLists.txt" "$ROOT/src" "$ROOT/cli" "$ROOT/saver" \
               "$ROOT/scripts/common.sh" "$ROOT/scripts/deps.sh" \
               -newer "$stamp" -print -quit 2>/dev/null)" ]
}
if sources_newer; then
  "$ROOT/scripts/deps.sh"
  echo "Building $target in build/release (the first build takes several minutes)..."
  quiet_step configure_tree release "${RELEASE_TREE_ARGS[@]}"
  # The stamp is taken before the build: a file changed while it runs is
  # newer than the stamp and is built next time.
  mkdir -p "$ROOT/build/release"
  touch "$stamp.new"
  quiet_step cmake --build "$ROOT/build/release" -j "$JOBS" --target "$target"
  mv "$stamp.new" "$stamp"
fi

# The ROM folder the program will use: "Roms" in the first of these folders
# that has one (the program's folder, $VELVANE_BASE, the "Base Folder" value
# of our registry file, then the three folders above the program's folder).
# When none has one, build/release/Roms is made. A "48.rom" is placed there
# from the free OpenSE BASIC ROM when missing; a user's file is never touched.
rom_folder() {
  local exe_dir="$ROOT/build/release/cli" reg base=""
  reg="${XDG_CONFIG_HOME:-$HOME/.config}/Harrowmere Software/Velvane 2/registry.ini"
  if [ -f "$reg" ]; then
    base=$(sed -n 's/^[[:space:]]*[Bb][Aa][Ss][Ee] [Ff][Oo][Ll][Dd][Ee][Rr][[:space:]]*=[[:space:]]*//p' "$reg" | head -n1 | sed 's/[[:space:]]*$//')
  fi
  local c
  for c in "$exe_dir" "${VELVANE_BASE:-}" "$base" "$ROOT/build/release" "$ROOT/build" "$ROOT"; do
    if [ -n "$c" ] && [ -d "$c/Roms" ]; then echo "$c/Roms"; return; fi
  done
  mkdir -p "$ROOT/build/release/Roms"
  echo "$ROOT/build/release/Roms"
}
roms="$(rom_folder)"

# Before anything is placed in it: a ROM folder that is a link (test and
# benchmark bases link theirs to the read-only shared data) becomes a real
# folder of links to the same files, so nothing is ever written through it.
own_rom_folder() {
  [ -L "$roms" ] || return 0
  local target f
  target="$(readlink -f "$roms")"
  rm "$roms"
  mkdir "$roms"
  for f in "$target"/* "$target"/.[!.]*; do
    [ -e "$f" ] && ln -s "$f" "$roms/"
  done
  echo "Made \"$roms\" a folder of its own, linking the files of \"$target\"."
}

if [ ! -e "$roms/48.rom" ] && [ -f /usr/share/spectrum-roms/opense.rom ]; then
  own_rom_folder
  cp /usr/share/spectrum-roms/opense.rom "$roms/48.rom"
  echo "Placed the free OpenSE BASIC ROM as \"$roms/48.rom\"."
fi

# The allophone pack the speech boards play, synthesised from espeak-ng once
# into the build tree; a pack already in the ROM folder is never replaced.
pack="$ROOT/build/release/sp0256al2.apac"
if [ ! -e "$roms/sp0256al2.apac" ]; then
  if [ -s "$pack" ] || python3 "$ROOT/scripts/make_allophone_pack.py" "$pack" >/dev/null; then
    own_rom_folder
    cp "$pack" "$roms/sp0256al2.apac"
    echo "Placed the espeak-ng allophone pack as \"$roms/sp0256al2.apac\"."
  else
    echo "Could not build the allophone pack: the speech boards stay unavailable." >&2
  fi
fi
if [ "$gui" = 1 ]; then
  # The windowed program, with whatever arguments followed --gui.
  exec "$velvane64" "$@"
fi
if [ "$saver" = 1 ]; then
  # The screen saver, with whatever arguments followed --saver.
  exec "$velvane2" "$@"
fi
if [ $# -gt 0 ]; then
  exec "$velvcon" "$@"
fi

# The default job: boot the 48K on that ROM, let it run three seconds (a
# time limit alone runs the machine that long), and write the screen as a
# GIF.
job="$ROOT/build/release/run-default"
mkdir -p "$job"
echo "Booting the 48K for three seconds..."
"$velvcon" --machine 48k --noloadconfig --timeout 3 --savegif="$job/screen.gif"
echo "The screen after three seconds: $job/screen.gif"
