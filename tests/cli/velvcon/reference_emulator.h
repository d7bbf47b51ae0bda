#pragma once

// Runs the reference emulator (Debian's fuse-sdl, a test oracle) headless in
// a folder of its own: SDL's dummy video and audio drivers, the ROM images of
// the shared data linked under the names it looks for, its settings in a
// private home, unthrottled. It runs a given number of frames and is then
// asked to quit as a window being closed would ask it, so that it finishes
// the recording it makes: a small preloaded library, built here with the C
// compiler, answers its SDL_PollEvent (called once per frame) with a quit
// event after that many calls.

#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "test_support.h"

namespace velvcontest {

struct ReferenceRun {
  int status = -1;
  std::string output;  // its standard output and error: warnings start "fuse-sdl: "
};

// The folder the reference runs in (made once per test process); empty when
// the preload could not be built.
inline std::filesystem::path ReferenceFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path dir = velvtest::MakeTempDir("reference");
    velvtest::WriteFileText(dir / "quit_after.c", R"(#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
static int (*real_poll)(void *);
static long calls, limit = -1;
int SDL_PollEvent(void *event) {
  if (!real_poll) {
    real_poll = (int (*)(void *))dlsym(RTLD_NEXT, "SDL_PollEvent");
    const char *s = getenv("QUIT_AFTER_POLLS");
    limit = s ? atol(s) : -1;
  }
  if (++calls == limit && event) {
    memset(event, 0, 24);
    *(unsigned char *)event = 12; /* SDL 1.2's SDL_QUIT */
    return 1;
  }
  return real_poll(event);
}
)");
    if (velvtest::RunCommand("cc -O2 -shared -fPIC -o " + Quote((dir / "quit_after.so").string()) +
                             " " + Quote((dir / "quit_after.c").string()) + " -ldl 2>&1") != 0) {
      return std::filesystem::path();
    }
    std::filesystem::create_directories(dir / "home");
    const std::filesystem::path roms = velvtest::SharedPath("roms");
    for (const char* name : {"48.rom", "128-0.rom", "128-1.rom", "plus2-0.rom", "plus2-1.rom"}) {
      std::filesystem::create_symlink(roms / name, dir / name);
    }
    for (int page = 0; page < 4; ++page) {
      const std::string ours = "plus3-40-" + std::to_string(page) + ".rom";
      std::filesystem::create_symlink(roms / ours, dir / ("plus3-" + std::to_string(page) + ".rom"));
      std::filesystem::create_symlink(roms / ours, dir / ("plus2a-" + std::to_string(page) + ".rom"));
    }
    return dir;
  }();
  return folder;
}

// Runs `fuse-sdl --machine <machine> <args>` for `frames` frames; file
// arguments are best given as absolute paths.
inline ReferenceRun RunReference(const std::string& machine, int frames,
                                 const std::vector<std::string>& args) {
  ReferenceRun run;
  const std::filesystem::path dir = ReferenceFolder();
  if (dir.empty()) {
    run.output = "the preload could not be built";
    return run;
  }
  const std::string home = Quote((dir / "home").string());
  std::string command = "cd " + Quote(dir.string()) + " && HOME=" + home + " XDG_CONFIG_HOME=" + home +
                        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD=" +
                        Quote((dir / "quit_after.so").string()) +
                        " QUIT_AFTER_POLLS=" + std::to_string(frames + 6) +
                        " timeout -k 10 120 fuse-sdl --no-sound --speed 100000 --no-autosave-settings"
                        " --no-confirm-actions --machine " + machine;
  for (const std::string& a : args) command += " " + Quote(a);
  command += " </dev/null 2>&1";
  run.status = velvtest::RunCommand(command, &run.output);
  return run;
}

// The reference's own complaints (warnings and errors) in its output.
inline std::vector<std::string> ReferenceComplaints(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = output.find("fuse-sdl: ", at)) != std::string::npos) {
    const std::size_t end = output.find('\n', at);
    lines.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? output.size() : end;
  }
  return lines;
}

}  // namespace velvcontest

// Skips the test when the reference emulator or the C compiler its preload
// needs is missing (fails it under CI).
#define VELV_REQUIRE_REFERENCE()  \
  do {                            \
    VELV_REQUIRE_TOOL("fuse-sdl"); \
    VELV_REQUIRE_TOOL("cc");      \
    VELV_REQUIRE_SHARED();        \
  } while (0)
