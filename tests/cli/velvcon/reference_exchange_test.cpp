// Files passed between the console program and the reference emulator
// (fuse-sdl): snapshots saved here that it records from, and recordings made
// here that it plays.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "recording_files.h"
#include "reference_emulator.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::ReferenceComplaints;
using velvcontest::RunReference;
using velvcontest::RunVelvcon;

namespace {

uint32_t Le32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Where the body of the first block with the id starts in a file of blocks
// (a block: id, 32-bit length of the whole block); 0 when none.
std::size_t FirstRZXBlock(const std::vector<unsigned char>& file, unsigned char id) {
  std::size_t at = 10;
  while (at + 5 <= file.size()) {
    if (file[at] == id) return at;
    const uint32_t length = Le32(file, at + 1);
    if (length == 0) return 0;
    at += length;
  }
  return 0;
}

// A snapshot saved at the end of a run stands a few T-states into a frame,
// the frame's interrupt still to be taken. The reference records from it
// with its own rule for that interrupt; its recording then supplies every
// interrupt, and plays here to its end.
TEST(ReferenceExchange, SnapshotSavedHereRecordedThereAndPlayedHere) {
  VELV_REQUIRE_REFERENCE();
  struct Case {
    const char* ours;
    const char* theirs;
    const char* extension;
  };
  for (const Case& c : {Case{"48k", "48", "szx"}, Case{"48k", "48", "z80"},
                        Case{"128k", "128", "szx"}, Case{"plus3", "plus3", "z80"}}) {
    SCOPED_TRACE(std::string(c.ours) + " ." + c.extension);
    const fs::path dir = velvtest::MakeTempDir("exchange");
    const std::string snapshot = (dir / (std::string("start.") + c.extension)).string();
    auto run = RunVelvcon({"--machine", c.ours, "--prescript", "velv.throttle(false)",
                           "--timeout=-300", "--save", snapshot},
                          dir);
    ASSERT_EQ(run.status, 0) << run.output;
    if (std::string(c.extension) == "szx") {
      // Saved inside the interrupt pulse: the request is still held.
      const auto bytes = velvtest::ReadFileBytes(snapshot);
      std::size_t z80r = 8;
      while (z80r + 8 <= bytes.size() && std::string(bytes.begin() + z80r, bytes.begin() + z80r + 4) != "Z80R") {
        z80r += 8 + Le32(bytes, z80r + 4);
      }
      ASSERT_LT(z80r + 45, bytes.size());
      const uint32_t tstates = Le32(bytes, z80r + 37);
      const uint32_t pulse = std::string(c.ours) == "128k" ? 36 : 32;
      ASSERT_LT(tstates, pulse);
      EXPECT_EQ(bytes[z80r + 41], pulse - tstates);
    }
    const std::string recording = (dir / "there.rzx").string();
    const auto reference = RunReference(c.theirs, 200, {"--snapshot", snapshot, "--record", recording});
    ASSERT_TRUE(fs::exists(recording)) << reference.output;
    EXPECT_EQ(ReferenceComplaints(reference.output), std::vector<std::string>{});
    run = RunVelvcon({"--playrecording", recording}, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "lost sync")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Recording playback successful: there.rzx")) << run.output;
  }
}

// A recording started while interrupts are disabled starts at the frame's
// end without an interrupt: it begins with the T-state counted into the new
// frame, so that no frame of it is longer than a frame. The reference plays
// it without a complaint, and so does this program.
TEST(ReferenceExchange, RecordingStartedWithInterruptsDisabledPlaysThere) {
  VELV_REQUIRE_REFERENCE();
  const fs::path dir = velvtest::MakeTempDir("exchange");
  const std::string script =
      std::string(velvcontest::kLuaPacing) +
      "frames(200) "
      "velv.poke(30000, 0xF3) velv.poke(30001, 0x18) velv.poke(30002, 0xFE) "  // DI; JR $
      "velv.set_z80_register('pc', 30000) frames(3) "
      "velv.start_recording_rzx() frames(300) velv.save_rzx_recording('di.rzx')";
  auto run = RunVelvcon({"--machine", "48k", "--postscript", script}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto file = velvtest::ReadFileBytes(dir / "di.rzx");
  const std::size_t input = FirstRZXBlock(file, 0x80);
  ASSERT_NE(input, 0u);
  EXPECT_LT(Le32(file, input + 10), 69888u) << "the first frame's starting T-state";

  const auto reference = RunReference("48", 320, {"--playback", (dir / "di.rzx").string()});
  EXPECT_EQ(reference.status, 0) << reference.output;
  EXPECT_EQ(ReferenceComplaints(reference.output), std::vector<std::string>{});

  run = RunVelvcon({"--playrecording", "di.rzx"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Recording playback successful: di.rzx")) << run.output;
}

// A recording stopped within a frame (at a breakpoint) ends with the part
// of the frame that ran, its port reads with it: the reference plays that
// frame too (it checks its reads) without a complaint.
TEST(ReferenceExchange, RecordingStoppedWithinAFramePlaysThere) {
  VELV_REQUIRE_REFERENCE();
  for (const auto& [ours, theirs] : {std::pair{"48k", "48"}, std::pair{"128k", "128"}}) {
    SCOPED_TRACE(ours);
    const fs::path dir = velvtest::MakeTempDir("exchange");
    auto run = velvcontest::RecordThroughScript(dir, ours, true, 100);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto reference = RunReference(theirs, 140, {"--playback", (dir / "r.rzx").string()});
    EXPECT_EQ(reference.status, 0) << reference.output;
    EXPECT_EQ(ReferenceComplaints(reference.output), std::vector<std::string>{});
  }
}

}  // namespace
