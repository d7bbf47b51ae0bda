// A tape loaded while a recording runs, on the 48K and the 128K, played back
// from the recording: a run of a thousand and more frames each way.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "test_support.h"

using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::StoreSetting;

namespace {

using Bytes = std::vector<unsigned char>;

// A recording made while a tape auto-loads, with flash loading on or off,
// replays the load: the ROM reads the tape edge by edge into the recording,
// and playback ends with the screen the recording ended with (the header's
// name and the load's report), the program in memory.
TEST(VelvconTapeLong, ARecordingOfATapeLoadingPlaysBack) {
  const std::string tape = velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string();
  // Loaded and reported by frame 650 on both machines.
  constexpr const char kRecord[] =
      "velv.throttle(false)\n"
      "velv.start_recording_rzx()\n"
      "local start = velv.get_num_frames_executed()\n"
      "repeat velv.sleep(0.01) until velv.get_num_frames_executed() - start >= 750\n"
      "local prog = velv.peek(23635) + 256 * velv.peek(23636)\n"
      "print(velv.peek(prog) ~= 0x80 and 'program loaded' or 'no program')\n"
      "print('saved ' .. velv.save_rzx_recording('load.rzx'))\n";
  for (const char* machine : {"48k", "128k"}) {
    for (const bool flash : {true, false}) {
      SCOPED_TRACE(std::string(machine) + (flash ? " flash loading" : " edge loading"));
      auto dir = velvtest::MakeTempDir("taperzx");
      auto config = velvtest::MakeTempDir("config");
      ASSERT_EQ(RunVelvcon({"--machine", machine, "--state"}, dir, config).status, 0);
      StoreSetting(config, "TapeFlashLoad", flash);
      auto run = RunVelvcon({"--machine", machine, "--postscript", kRecord, "--save", "recorded.sna", tape},
                            dir, config);
      ASSERT_EQ(run.status, 0) << run.output;
      ASSERT_TRUE(Contains(run.output, "program loaded")) << run.output;
      ASSERT_TRUE(Contains(run.output, "saved 0")) << run.output;

      run = RunVelvcon({"--playrecording", "--save", "played.sna", "load.rzx"}, dir, config);
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_FALSE(Contains(run.output, "lost sync")) << run.output;
      EXPECT_TRUE(Contains(run.output, "Recording playback successful: load.rzx")) << run.output;
      const Bytes recorded = velvtest::ReadFileBytes(dir / "recorded.sna");
      const Bytes played = velvtest::ReadFileBytes(dir / "played.sna");
      ASSERT_GE(recorded.size(), 27u + 6912u);
      ASSERT_GE(played.size(), 27u + 6912u);
      EXPECT_TRUE(std::equal(recorded.begin() + 27, recorded.begin() + 27 + 6912, played.begin() + 27))
          << "the screens differ";
    }
  }
}

}  // namespace
