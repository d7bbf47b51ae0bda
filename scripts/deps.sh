#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
# Idempotent and quiet when everything is already present.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

packages=(
  # build
  cmake g++ make ninja-build ccache pkg-config
  # libraries
  zlib1g-dev libminizip-dev libfmt-dev libboost-dev
  libsqlite3-dev libcgif-dev liblua5.4-dev
  libboost-program-options-dev libboost-nowide-dev
  libtinyxml2-dev libdeflate-dev
  # MP4 recording: H.264 (libx264), AAC, the MP4 muxer and the converters
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 sqlite3
  # the peak memory of a console run (GNU time)
  time
  libz80ex-dev
  # BASIC and tape oracles: zmakebas, listbasic, tzxlist, tapeconv, tape2pulses
  zmakebas fuse-emulator-utils
  # the whole-machine speed peer of the benchmarks (../shared/peers/fuse48.sh,
  # the full-screen peer of bench/saver_run.sh) and the windowed program's
  # peer at real speed (its GTK build, bench/gui_realtime.sh)
  fuse-emulator-sdl fuse-emulator-gtk
  # host instructions counted by the benchmarks (cachegrind)
  valgrind
  # WAV tape oracle: re-encodes tape2wav's recordings (16-bit, stereo, A-law)
  sox
  # GIF oracle: ImageMagick decodes every frame of a recorded animation
  imagemagick
  # snapshot oracle (libspectrum, run in a separate process), picture, WAV and
  # MP4 decoding (ffmpeg, ffprobe)
  libspectrum-dev ffmpeg
  # disk image oracle: dskid and dsktrans read the saved .dsk images
  libdsk-utils
  # the free 48K ROM used by the default run
  opense-basic
  # the voice of the allophone pack the speech boards play
  espeak-ng
  # disassembler and symbol-file oracles: objdump for the Z80, z80dasm, pasmo
  binutils-z80 z80dasm pasmo
  # the fuzz tree: clang with libFuzzer and the sanitiser runtimes
  clang libclang-rt-dev
  # the windowed program: wxWidgets on GTK 3, SDL2 sound; its tests run on a
  # virtual X server
  libwxgtk3.2-dev libgtk-3-dev libsdl2-dev xvfb xauth
  # its tests type keys into the real program and resize its window, some
  # under a window manager (openbox; xprop tells when it runs)
  xdotool openbox x11-utils
  # the screen saver's overlay text: SDL2_ttf and DejaVu Sans Bold; the
  # monitors it covers: Xlib with RandR and Xinerama
  libsdl2-ttf-dev fonts-dejavu-core libx11-dev libxrandr-dev libxinerama-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Quiet when it works; apt's own error lines and the failed command otherwise.
if ! quiet_step "${sudo_cmd[@]}" apt-get update -qq ||
   ! quiet_step "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "deps: could not install the packages above (${missing[*]})" >&2
  exit 1
fi
still=()
for p in "${missing[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    still+=("$p")
  fi
done
if [ ${#still[@]} -gt 0 ]; then
  echo "deps: apt-get finished but these packages are still not installed: ${still[*]}" >&2
  exit 1
fi
