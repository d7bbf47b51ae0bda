// The console program end to end: the real executable as a child process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_velvcon.h"

namespace {

using velvcontest::Contains;
using velvcontest::RunVelvcon;

TEST(Velvcon, UsageAndCommandLineErrors) {
  auto dir = velvtest::MakeTempDir("run");

  auto usage = RunVelvcon({}, dir);
  EXPECT_EQ(usage.status, 0);
  EXPECT_TRUE(Contains(usage.output, "Velvane Tool ")) << usage.output;
  EXPECT_TRUE(Contains(usage.output, "--playrzxfolder"));

  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "Type velvcon -? for help"},
      {{"--timeout", "nan", "--state"}, "for option '--timeout' is invalid"},
      {{"--machine", "spectrum"}, "Unrecognised --machine name 'spectrum'."},
      {{"--recgif", "--savegif", "--state"}, "--recgif and --savegif are mutually exclusive."},
      {{"--recgif"}, "Options:"},
      {{"--avcfg", "videobps"}, "is missing a '='"},
      // A bare output option leaves the next argument to be loaded; one
      // that names a file of the option's own kind gets told how to write it.
      {{"--savegif", "shot.gif"}, "use --savegif=shot.gif"},
      {{"--state", "--recgif", "anim.gif"}, "use --recgif=anim.gif"},
      {{"--recav", "Clip.MP4"}, "use --recav=Clip.MP4"},
      {{"--recaudio", "tune.wav"}, "use --recaudio=tune.wav (to load tune.wav, use --load)"},
  };
  for (const auto& c : cases) {
    auto run = RunVelvcon(c.args, dir);
    EXPECT_EQ(run.status, 2) << c.args[0] << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.message)) << c.args[0] << "\n" << run.output;
  }
  // Nothing was written in the current folder by any of these.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
