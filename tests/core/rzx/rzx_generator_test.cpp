// The recorder's rules: states, rollback numbering and refusals, the
// automatic rollback timer, frames too large for the format, and the writer's
// file layout and metadata.

#include <gtest/gtest.h>

#include "core/rzx/rzx_generator.h"
#include "core/rzx/snapshot_writer_rzx.h"
#include "core/snapshot/snapshot_metadata.h"
#include "rzx_test_support.h"
#include "settings_value.h"

namespace {

using namespace rzxtest;

// Runs a 48K machine inside the host and gives its recorder a clock that the test controls. Time
// stands still except in Frames(), so the results of the rollback timer do not depend on how fast
// the test runs.
class RZXGeneratorTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Make48K();
    host->SetPaused(false);
    for (int i = 0; i < 10; ++i) host->UpdateNow();
    gen().SetClock([this] { return now; });
  }
  RZXGenerator& gen() { return host->Recording().GetRZXGenerator(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // One second passes for each frame, in nanoseconds, and it passes before the update so that
      // the frame already sees the new time. An interval of 300 seconds is therefore 300 frames.
      now += 1000000000;
      host->UpdateNow();
    }
  }
  // Ids come in the order of the parts, so back() is the newest snapshot still in the recording.
  std::vector<int32_t> SnapshotIds() {
    std::vector<int32_t> ids;
    for (const RZXPart& p : gen().GetParts())
      if (p.type == RZXPartType::Snapshot) ids.push_back(p.id);
    return ids;
  }
  int64_t now = 0;
};

TEST_F(RZXGeneratorTest, StatesAndRefusals) {
  EXPECT_TRUE(gen().Validate(false));
  EXPECT_EQ(gen().AddRollbackPoint(), Status::not_recording);
  EXPECT_EQ(gen().Rollback(2), Status::not_recording);
  EXPECT_EQ(gen().WriteFile("x.rzx"), Status::not_recording);

  ASSERT_EQ(gen().StartRecording(), Status::ok);
  // Starting from nothing only arms the recorder. The base snapshot waits for the next interrupt,
  // which is why stopping at this point leaves no parts.
  EXPECT_EQ(gen().GetState(), RZXGenerator::State::Armed);
  EXPECT_EQ(gen().StartRecording(), Status::recording_in_progress);
  EXPECT_EQ(gen().StopRecording(), Status::ok);
  EXPECT_TRUE(gen().GetParts().empty()) << "stopped while armed";

  ASSERT_EQ(gen().StartRecording(), Status::ok);
  Frames(3);
  EXPECT_EQ(gen().GetState(), RZXGenerator::State::Recording);
  EXPECT_TRUE(host->IsRZXRecording());
  ASSERT_EQ(gen().StopRecording(), Status::ok);
  const RZXPart& last = gen().GetParts().back();
  EXPECT_EQ(last.type, RZXPartType::Snapshot);
  EXPECT_EQ(last.kind, RZXSnapshotKind::RollbackPoint);
  EXPECT_EQ(last.snapshot->GetFileType(), FileType::szx);
  EXPECT_EQ(gen().GetParts().front().kind, RZXSnapshotKind::Base);
  EXPECT_EQ(gen().GetParts().front().snapshot->GetData().empty(), false);
  // The first tick's interrupt takes the base snapshot: two whole frames.
  EXPECT_EQ(gen().GetFrameCount(), 2u);
  EXPECT_TRUE(gen().Validate(true));

  // Resumes from the final snapshot in the frame that was running there (the
  // ROM's start-up runs with interrupts disabled, so the frame end had
  // opened it): two more whole frames, and the one now open.
  ASSERT_EQ(gen().StartRecording(), Status::ok);
  // No armed state this time: the snapshot added by the stop is already there to continue from.
  EXPECT_EQ(gen().GetState(), RZXGenerator::State::Recording);
  Frames(2);
  EXPECT_EQ(gen().GetFrameCount(), 5u);
  gen().DeleteRecording();
  EXPECT_TRUE(gen().GetParts().empty());
  EXPECT_EQ(gen().GetState(), RZXGenerator::State::Idle);
}

TEST_F(RZXGeneratorTest, RollbackNumbering) {
  ASSERT_EQ(gen().StartRecording(), Status::ok);
  Frames(3);
  ASSERT_EQ(gen().AddRollbackPoint(), Status::ok);
  // No frame has run since the point just added, so a second one is refused.
  EXPECT_EQ(gen().AddRollbackPoint(), Status::prohibited);
  Frames(3);
  ASSERT_EQ(gen().AddRollbackPoint(), Status::ok);
  Frames(3);
  const std::vector<int32_t> ids = SnapshotIds();  // base, A, B
  ASSERT_EQ(ids.size(), 3u);

  struct Case {
    int32_t n;
    Status status;
    int32_t lastSnapshot;  // index into ids, -1 unchanged
  };
  // A positive number counts snapshots from the start with the base as 1, and a negative one
  // counts back from the newest. The base is no target: 1 is a bad parameter, and -3, which would
  // reach it among three snapshots, is not found. 4 lies past the end.
  const Case refused[] = {{0, Status::bad_param, -1}, {1, Status::bad_param, -1},
                          {4, Status::not_found, -1}, {-3, Status::not_found, -1}};
  for (const Case& c : refused) EXPECT_EQ(gen().Rollback(c.n), c.status) << c.n;

  // The order matters, as each move works on what the last one left. -1 and 3 both name B and keep
  // it; -2 then goes back to A and drops B, after which 2 names A, now the newest.
  const Case moves[] = {{-1, Status::ok, 2}, {3, Status::ok, 2}, {-2, Status::ok, 1}, {2, Status::ok, 1}};
  for (const Case& c : moves) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(gen().Rollback(c.n), c.status);
    EXPECT_EQ(SnapshotIds().back(), ids[static_cast<size_t>(c.lastSnapshot)]);
    EXPECT_EQ(gen().GetState(), RZXGenerator::State::Recording);
    // Gives the next move frames to discard. After the return to A none are run, so the last move
    // rolls back to a point with nothing recorded after it.
    if (c.lastSnapshot == 2) Frames(2);
  }
  EXPECT_EQ(SnapshotIds(), (std::vector<int32_t>{ids[0], ids[1]}));
}

TEST_F(RZXGeneratorTest, FailedRollbackKeepsTheParts) {
  ASSERT_EQ(gen().StartRecording(), Status::ok);
  Frames(2);
  ASSERT_EQ(gen().AddRollbackPoint(), Status::ok);
  Frames(2);
  ASSERT_EQ(gen().AddRollbackPoint(), Status::ok);
  Frames(2);
  const size_t parts = gen().GetParts().size();
  // The parts alternate: base, frames, A, frames, B, frames. Index 2 is A, the snapshot that
  // Rollback(2) has to load.
  RZXPart& target = *std::next(gen().GetParts().begin(), 2);
  ASSERT_EQ(target.type, RZXPartType::Snapshot);
  target.snapshot->GetData().assign(10, 0xEE);  // no longer a snapshot
  // The load has to fail before anything is removed; otherwise B and the frames after A would be
  // lost with no state to resume from.
  EXPECT_NE(gen().Rollback(2), Status::ok);
  EXPECT_EQ(gen().GetParts().size(), parts);
}

TEST_F(RZXGeneratorTest, AutomaticRollbackAtFiftyFrameChecks) {
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbackMinutes = 5; });
  EXPECT_FALSE(gen().IsAutoRollbackArmed());
  ASSERT_EQ(gen().StartRecording(), Status::ok);
  Frames(1);  // the base snapshot; the timer starts
  EXPECT_TRUE(gen().IsAutoRollbackArmed());
  std::vector<uint64_t> at;
  // The base snapshot is already in the list and must not be taken for an automatic point.
  size_t snapshots = 1;
  // Long enough for one automatic point but not for a second, which would fall due around frame
  // 600.
  for (int i = 0; i < 420; ++i) {
    Frames(1);
    if (SnapshotIds().size() != snapshots) {
      snapshots = SnapshotIds().size();
      at.push_back(gen().GetRecordedFrameCount());
    }
  }
  // 300 seconds have passed by frame 300, the first check after 299 s (the
  // count is seen after that interrupt has closed one more frame).
  EXPECT_EQ(at, (std::vector<uint64_t>{301}));
  // About 120 of the 300 seconds have gone since the automatic point restarted the timer, leaving
  // roughly 180; the bound allows some slack.
  EXPECT_GT(gen().SecondsToNextAutoRollback(), 170);

  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
  gen().ResetRollbackTimer();
  EXPECT_FALSE(gen().IsAutoRollbackArmed());
  EXPECT_EQ(gen().SecondsToNextAutoRollback(), 300);
}

TEST_F(RZXGeneratorTest, AFrameTooLargeStopsTheRecording) {
  ASSERT_EQ(gen().StartRecording(), Status::ok);
  Frames(2);
  // The reads below go into the open frame. The limit is met exactly only because that frame holds
  // no reads of its own yet.
  ASSERT_TRUE(gen().IsFrameOpen());
  // This count includes the open frame, hence one less once it is dropped.
  const uint64_t frames = gen().GetFrameCount();
  for (int i = 0; i < 65534; ++i) gen().AddPortRead(0xBF);
  EXPECT_EQ(gen().GetState(), RZXGenerator::State::Recording);
  gen().AddPortRead(0xBF);  // 65535 would read as the repeat code
  EXPECT_EQ(gen().GetState(), RZXGenerator::State::Idle);
  EXPECT_EQ(gen().GetLastError(), Status::rzx_recording_error);
  EXPECT_EQ(gen().GetFrameCount(), frames - 1) << "the open frame is dropped";
  EXPECT_TRUE(gen().Validate(true));
}

TEST_F(RZXGeneratorTest, StartingOnAZX81IsRefused) {
  if (host->CreateMachine(Model::zx81) == nullptr) GTEST_SKIP() << "no ZX81 in this build";
  EXPECT_EQ(gen().StartRecording(), Status::unsupported_by_snapshot);
}

// ---- The writer ----------------------------------------------------------------------------

struct Block {
  uint8_t id;
  std::vector<uint8_t> bytes;
};

// Splits a file after its 10-byte header. A block's length is little-endian and includes the id
// and the length field itself, so the bytes kept start at the id, and the offsets in the tests
// count from there.
std::vector<Block> Blocks(const std::vector<uint8_t>& file) {
  std::vector<Block> out;
  size_t at = 10;
  while (at + 5 <= file.size()) {
    const uint32_t len = file[at + 1] | (file[at + 2] << 8) | (file[at + 3] << 16) | (static_cast<uint32_t>(file[at + 4]) << 24);
    out.push_back({file[at], std::vector<uint8_t>(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + len))});
    at += len;
  }
  return out;
}

TEST_F(RZXGeneratorTest, WriterLayout) {
  std::list<RZXPart> parts;
  parts.emplace_back(RZXPartType::Snapshot, 1);
  parts.back().kind = RZXSnapshotKind::Base;
  parts.back().snapshot->SetNameAndData("s.szx", std::vector<uint8_t>(5000, 0));
  parts.back().snapshot->SetFileType(FileType::szx);
  parts.emplace_back(RZXPartType::InputFrames, 2);
  parts.back().startTStates = 1234;
  parts.back().frames = {RZXFrame{{1, 2}, 10}, RZXFrame{{1, 2}, 11}};
  parts.emplace_back(RZXPartType::Snapshot, 3);
  // Left without data: the writer leaves rollback points out, so only the base snapshot reaches
  // the file.
  parts.back().kind = RZXSnapshotKind::RollbackPoint;
  parts.emplace_back(RZXPartType::InputFrames, 4);
  parts.back().startTStates = 99;
  parts.back().frames = {RZXFrame{{3}, 12}};

  for (bool settings : {true, false}) {
    SCOPED_TRACE(settings);
    velvtest::ChangeHostSettings(*host, [&](MachineSettings& s) {
      s.CompressRZXPlaybackData = s.RZXLastFrameOptimisation = settings;
    });
    // Without a creator the metadata has one element fewer. The other name holds characters that
    // XML reserves, to show that they are escaped.
    for (const std::string creator : {"", "Other <&> \"x\""}) {
      SnapshotWriterRZX writer(*host, parts, creator);
      ASSERT_EQ(writer.Write(), Status::ok);
      const std::vector<uint8_t> file = writer.ConcatenateBlocks();
      EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 10),
                (std::vector<uint8_t>{'R', 'Z', 'X', '!', 0, 13, 0, 0, 0, 0}));
      const std::vector<Block> blocks = Blocks(file);
      ASSERT_EQ(blocks.size(), 3u);
      // In this block the program name starts at 5, the major version is at 25 and the metadata
      // text runs from 29 to the end.
      EXPECT_EQ(blocks[0].id, 0x10);
      EXPECT_EQ(std::string(blocks[0].bytes.begin() + 5, blocks[0].bytes.begin() + 18), "Velvane 2.0.7");
      EXPECT_EQ(blocks[0].bytes[25], 2);
      const std::string xml(blocks[0].bytes.begin() + 29, blocks[0].bytes.end());
      size_t elements = 0;
      // Child elements are indented by two spaces and close on their own line, so this pattern
      // matches each of them once and never the root.
      for (size_t p = xml.find("\n  <"); p != std::string::npos; p = xml.find("\n  <", p + 1)) ++elements;
      EXPECT_EQ(elements, creator.empty() ? 5u : 6u) << xml;
      if (!creator.empty()) {
        EXPECT_NE(xml.find("<OriginallyRecordedBy>Other &lt;&amp;&gt; &quot;x&quot;</OriginallyRecordedBy>"),
                  std::string::npos);
      }
      EXPECT_EQ(blocks[1].id, 0x30);
      // Bit 1 of the flags marks compressed data, and 5000 zero bytes are sure to shrink.
      EXPECT_EQ(blocks[1].bytes[5], settings ? 2 : 0);
      EXPECT_EQ(std::string(blocks[1].bytes.begin() + 9, blocks[1].bytes.begin() + 12), "szx");
      EXPECT_EQ(blocks[2].id, 0x80);
      EXPECT_EQ(blocks[2].bytes[5], 3) << "A and B joined";
      // The joined block keeps the start of its first part; the 99 of the second is not written.
      EXPECT_EQ(blocks[2].bytes[10] | (blocks[2].bytes[11] << 8), 1234);
      // Only the plain form can be compared byte by byte. With both settings off, the second frame
      // is written in full although it equals the first, and the frame of the later part follows
      // directly.
      if (!settings) {
        EXPECT_EQ(blocks[2].bytes[14], 0);
        const std::vector<uint8_t> data(blocks[2].bytes.begin() + 18, blocks[2].bytes.end());
        EXPECT_EQ(data, (std::vector<uint8_t>{10, 0, 2, 0, 1, 2, 11, 0, 2, 0, 1, 2, 12, 0, 1, 0, 3}));
      }
    }
  }
}

TEST(SnapshotMetadataTest, RendersOneElement) {
  SnapshotMetadata m;
  EXPECT_EQ(m.ToXML("Snapshot"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Snapshot>\n</Snapshot>\n");
  m.Add("Version", "2.0.7");
  EXPECT_EQ(m.ToXML("Snapshot"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Snapshot>\n  <Version>2.0.7</Version>\n</Snapshot>\n");
  SnapshotMetadata e;
  // All five reserved characters in one value. The ampersands that escaping itself adds must not
  // be escaped again.
  e.Add("Key", "a<b & 'c' > \"d\"");
  EXPECT_NE(e.ToXML("R").find("  <Key>a&lt;b &amp; &apos;c&apos; &gt; &quot;d&quot;</Key>\n"), std::string::npos);
}

}  // namespace
