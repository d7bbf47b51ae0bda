// Recording on a 48K driven by key presses, written as an .rzx file and
// played in a fresh host: the playback ends where the recording did.

#include <gtest/gtest.h>

#include "core/foundations/formatting.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine_breakpoints.h"
#include "core/machine/keyboard_state.h"
#include "core/database/trevix3.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/rzx_serialiser.h"
#include "core/rzx/snapshot_rzx.h"
#include "rzx_test_support.h"
#include "settings_value.h"

namespace {

using namespace rzxtest;

struct MachineFingerprint {
  std::string ram;
  std::vector<uint32_t> registers;
  bool operator==(const MachineFingerprint&) const = default;
};

void PrintTo(const MachineFingerprint& f, std::ostream* os) {
  *os << f.ram.substr(0, 8) << " regs";
  for (uint32_t r : f.registers) *os << " " << std::hex << r;
}

// The registers end with the T-state within the frame: a playback runs
// every instruction at the T-state the recorder ran it at.
MachineFingerprint Fingerprint(Machine& m) {
  std::vector<uint8_t> ram;
  for (uint32_t a = 0x4000; a < 0x10000; ++a) ram.push_back(m.ReadByte(static_cast<uint16_t>(a)));
  const velvz80::Z80& z = m.GetZ80();
  return {utils::SHA1Hex(memview(ram.data(), ram.size())),
          {z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.IX.W, z.IY.W, z.SP, z.PC, z.AF_.W, z.BC_.W, z.DE_.W,
           z.HL_.W, z.I, static_cast<uint32_t>(z.R & 0x7F), z.IFF1, z.IFF2, z.InterruptMode, z.TStates}};
}

class RZXRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::LocateRoms();
    host = std::make_unique<MachineHost>();
    ASSERT_NE(host->CreateMachine(Model::spectrum_48k), nullptr);
    host->SetPaused(false);
    for (int i = 0; i < 80; ++i) host->UpdateNow();  // the ROM's start-up
    host->Recording().GetRZXGenerator().SetClock([this] { return now; });
    dir = velvtest::MakeTempDir("rt");
  }
  void TearDown() override {
    host.reset();
  }

  // One frame with a key pattern that changes every few frames.
  void Frame() {
    Keys();
    host->UpdateNow();
  }
  void Keys() {
    ++frame;
    keys.matrix.fill(0);
    if ((frame / 7) % 3 == 1) keys.matrix[static_cast<size_t>(frame / 21) % 8] = static_cast<uint8_t>(1u << (frame % 5));
    host->SetKeyboardState(keys);
    now += 1000000000;  // a second a frame for the rollback timer
  }

  // Records ~500 frames with rollback points, stops and resumes between
  // frames and while paused mid-frame; stops at the end.
  void Record(int plain = 0) {
    RZXGenerator& gen = host->Recording().GetRZXGenerator();
    if (plain > 0) {
      EXPECT_EQ(gen.StartRecording(), Status::ok);
      for (int i = 0; i < plain; ++i) Frame();
      EXPECT_EQ(gen.StopRecording(), Status::ok);
      expected = Reference();
      return;
    }
    ASSERT_EQ(gen.StartRecording(), Status::ok);
    for (int i = 0; i < 500; ++i) {
      Frame();
      if (i == 100) {
        EXPECT_EQ(gen.AddRollbackPoint(), Status::ok);
        EXPECT_EQ(gen.AddRollbackPoint(), Status::prohibited);
      }
      if (i == 200) {
        ASSERT_EQ(gen.StopRecording(), Status::ok);
        ASSERT_EQ(gen.StartRecording(), Status::ok);
      }
      if (i == 300) {
        host->SetPaused(true);
        for (int s = 0; s < 7; ++s) host->SingleStep();
        EXPECT_NE(host->GetMachine()->GetScheduler().GetNextDueIndex(), 0u) << "paused mid-frame";
        ASSERT_EQ(gen.StopRecording(), Status::ok);
        ASSERT_EQ(gen.StartRecording(), Status::ok);
        for (int s = 0; s < 3; ++s) host->SingleStep();
        host->SetPaused(false);
      }
      if (i == 400) {
        host->SetPaused(true);
        for (int s = 0; s < 5; ++s) host->SingleStep();
        EXPECT_EQ(gen.AddRollbackPoint(), Status::ok);  // mid-frame rollback point
        host->SetPaused(false);
      }
    }
    ASSERT_EQ(gen.StopRecording(), Status::ok);
    EXPECT_TRUE(gen.Validate(true));
    // Playback ends where the recording ended: the interrupt of its last
    // frame still to come, as on the recording host.
    expected = Reference();
  }

  MachineFingerprint Reference() { return Reference(*host); }
  static MachineFingerprint Reference(MachineHost& h) {
    return Fingerprint(*h.GetMachine());
  }

  // Plays the file in a fresh host to its end.
  MachineFingerprint Play(const std::filesystem::path& file, bool& finished, uint64_t frames = 0) {
    MachineHost player;
    EXPECT_EQ(player.LoadFile(file, false), Status::ok);
    player.SetPaused(false);
    // Exactly the recorded frames; the next frame read finds the end of the
    // file (the machine would run on after it).
    if (frames == 0) frames = host->Recording().GetRZXGenerator().GetFrameCount();
    for (uint64_t i = 0; i < frames && player.Media().IsPlayingRecording(); ++i) player.UpdateNow();
    auto* reader = dynamic_cast<SnapshotRZX*>(player.Media().GetSnapshotReader());
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr) return {};
    const MachineFingerprint state = Fingerprint(*player.GetMachine());
    EXPECT_TRUE(reader->IsPlaying());
    EXPECT_FALSE(reader->NextFrame());
    finished = reader->GetPlaybackSucceeded();
    bool message = false;
    MessageForUser m;
    while (player.PopMessageForUser(m)) message |= m.text == "Recording playback successful: " + file.filename().string();
    EXPECT_TRUE(message);
    return state;
  }

  KeyboardState keys;
  std::unique_ptr<MachineHost> host;
  std::filesystem::path dir;
  int64_t now = 0;
  int frame = 0;
  MachineFingerprint expected;
};

TEST_F(RZXRoundTripTest, PlainRecording) {
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
  Record(100);
  const auto file = dir / "plain.rzx";
  ASSERT_EQ(host->Recording().GetRZXGenerator().WriteFile(file.string()), Status::ok);
  bool finished = false;
  EXPECT_EQ(Play(file, finished), expected);
  EXPECT_TRUE(finished);
}

TEST_F(RZXRoundTripTest, WrittenRecordingPlaysToTheSameState) {
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbackMinutes = 1; });
  Record();
  RZXGenerator& gen = host->Recording().GetRZXGenerator();
  int snapshots = 0;
  for (const RZXPart& p : gen.GetParts()) snapshots += p.type == RZXPartType::Snapshot;
  EXPECT_GE(snapshots, 8) << "base, automatic and manual rollback points, stops";
  EXPECT_GT(gen.GetFrameCount(), 490u);

  for (bool settings : {true, false}) {
    SCOPED_TRACE(settings);
    velvtest::ChangeHostSettings(*host, [&](MachineSettings& s) {
      s.CompressRZXPlaybackData = s.RZXLastFrameOptimisation = settings;
    });
    const auto file = dir / (settings ? "on.rzx" : "off.rzx");
    ASSERT_EQ(gen.WriteFile(file.string()), Status::ok);
    bool finished = false;
    EXPECT_EQ(Play(file, finished), expected);
    EXPECT_TRUE(finished);
  }
}

// A shorter recording with one rollback point, for the ways a recording
// travels: the database, a rollback, an import.
TEST_F(RZXRoundTripTest, DatabaseRollbackAndImportKeepPlaybackExact) {
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
  RZXGenerator& gen = host->Recording().GetRZXGenerator();
  ASSERT_EQ(gen.StartRecording(), Status::ok);
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_EQ(gen.AddRollbackPoint(), Status::ok);
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_EQ(gen.StopRecording(), Status::ok);
  // Back to the rollback point, a different future.
  ASSERT_EQ(gen.Rollback(2), Status::ok);
  for (int i = 0; i < 40; ++i) {
    keys.matrix.fill(0);
    keys.matrix[3] = static_cast<uint8_t>(i & 0x1F);
    host->SetKeyboardState(keys);
    host->UpdateNow();
  }
  ASSERT_EQ(gen.StopRecording(), Status::ok);
  expected = Reference();
  const uint64_t frames = gen.GetFrameCount();
  bool finished = false;

  const auto file = dir / "rolled.rzx";
  ASSERT_EQ(gen.WriteFile(file.string()), Status::ok);
  EXPECT_EQ(Play(file, finished), expected);
  EXPECT_TRUE(finished);

  // Through the database into another host's recorder.
  Trevix3 db;
  db.SetStorageMode(1);
  db.SetDatabasePath(dir / "Velvane.sqlite");
  ASSERT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  ASSERT_EQ(RZXSerialiser(db, gen).SaveToDatabase(), Status::ok);
  MachineHost second;
  ASSERT_EQ(RZXSerialiser(db, second.Recording().GetRZXGenerator()).RestoreFromDatabase(), Status::ok);
  const auto fromDb = dir / "db.rzx";
  ASSERT_EQ(second.Recording().GetRZXGenerator().WriteFile(fromDb.string()), Status::ok);
  EXPECT_EQ(Play(fromDb, finished), expected);
  EXPECT_TRUE(finished);

  // Stopped while paused mid-frame, kept in the database, resumed in
  // another host: the open frame goes on there.
  ASSERT_EQ(gen.StartRecording(), Status::ok);
  for (int i = 0; i < 10; ++i) Frame();
  host->SetPaused(true);
  for (int s = 0; s < 9; ++s) host->SingleStep();
  ASSERT_EQ(gen.StopRecording(), Status::ok);
  ASSERT_TRUE(gen.GetParts().back().openFrame.has_value());
  ASSERT_EQ(RZXSerialiser(db, gen).SaveToDatabase(), Status::ok);
  MachineHost resumed;
  RZXGenerator& later = resumed.Recording().GetRZXGenerator();
  ASSERT_EQ(RZXSerialiser(db, later).RestoreFromDatabase(), Status::ok);
  ASSERT_TRUE(later.GetParts().back().openFrame.has_value());
  ASSERT_EQ(later.StartRecording(), Status::ok);
  resumed.SetPaused(false);
  for (int i = 0; i < 10; ++i) resumed.UpdateNow();
  ASSERT_EQ(later.StopRecording(), Status::ok);
  const MachineFingerprint resumedState = Reference(resumed);
  const auto resumedFile = dir / "resumed.rzx";
  ASSERT_EQ(later.WriteFile(resumedFile.string()), Status::ok);
  EXPECT_EQ(Play(resumedFile, finished, later.GetFrameCount()), resumedState);
  EXPECT_TRUE(finished);

  // Imported, the file gives one base snapshot and its frames.
  MachineHost third;
  RZXGenerator& imported = third.Recording().GetRZXGenerator();
  ASSERT_EQ(imported.ImportRZXFile(file.string()), Status::ok);
  EXPECT_EQ(imported.GetCreator(), "Velvane 2.0.7");
  ASSERT_EQ(imported.GetParts().size(), 2u);
  EXPECT_EQ(imported.GetParts().front().kind, RZXSnapshotKind::Base);
  EXPECT_EQ(imported.GetFrameCount(), frames);
  EXPECT_TRUE(third.IsPaused());
  const auto reexported = dir / "imported.rzx";
  ASSERT_EQ(imported.WriteFile(reexported.string()), Status::ok);
  EXPECT_EQ(Play(reexported, finished, frames), expected);
  EXPECT_TRUE(finished);
  // The writer names the first recorder of an imported recording.
  const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(reexported);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("<OriginallyRecordedBy>Velvane 2.0.7</OriginallyRecordedBy>"),
            std::string::npos);

  // A damaged file, or a file that is no recording, leaves the recording.
  std::vector<unsigned char> damaged = velvtest::ReadFileBytes(file);
  for (unsigned char b : {0x12, 0, 0, 0, 0, 0}) damaged.push_back(b);
  velvtest::WriteFileBytes(dir / "damaged.rzx", damaged);
  const uint64_t kept = gen.GetFrameCount();
  EXPECT_EQ(gen.ImportRZXFile((dir / "damaged.rzx").string()), Status::malformed);
  EXPECT_EQ(gen.GetFrameCount(), kept);
  std::vector<uint8_t> szx = CaptureSZX(*host);
  velvtest::WriteFileBytes(dir / "plain.szx", szx);
  EXPECT_EQ(gen.ImportRZXFile((dir / "plain.szx").string()), Status::unsupported);
  EXPECT_EQ(gen.GetFrameCount(), kept);
  EXPECT_EQ(gen.GetParts().front().kind, RZXSnapshotKind::Base);
}

// Snapshots between input blocks, as recorders with automatic checkpoints
// write them: one taken as a frame ended, before the interrupt that starts
// the next, and the recording's start snapshot once more, taken just after
// an interrupt was accepted. Playback goes on in step through both.
TEST_F(RZXRoundTripTest, SnapshotsBetweenInputBlocks) {
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
  const Bytes checkpointed = RecordWithCheckpoint(*host, 300, 150, [this](uint32_t) { Keys(); });
  ASSERT_FALSE(checkpointed.empty());
  expected = Reference();
  const auto file = dir / "checkpointed.rzx";
  velvtest::WriteFileBytes(file, checkpointed);
  bool finished = false;
  EXPECT_EQ(Play(file, finished), expected);
  EXPECT_TRUE(finished);

  Bytes base;
  RZXFrameList frames;
  for (const RZXPart& p : host->Recording().GetRZXGenerator().GetParts()) {
    if (p.type == RZXPartType::Snapshot && base.empty()) base = p.snapshot->GetData();
    if (p.type == RZXPartType::InputFrames && frames.empty()) frames = p.frames;
  }
  ASSERT_GT(frames.size(), 100u);
  frames.resize(100);
  const Bytes part = Join({SnapshotBlock("szx", base, true), InputBlock(frames, true, true)});
  velvtest::WriteFileBytes(dir / "once.rzx", Join({Header(), part}));
  velvtest::WriteFileBytes(dir / "twice.rzx", Join({Header(), part, part}));
  const MachineFingerprint once = Play(dir / "once.rzx", finished, 100);
  EXPECT_TRUE(finished);
  EXPECT_EQ(Play(dir / "twice.rzx", finished, 200), once);
  EXPECT_TRUE(finished);
}

// An IM 2 handler that enables interrupts again while the INT pulse still
// lasts takes the interrupt a second time in the same frame: the recording
// holds that as a frame of its own, and the playback takes the second
// interrupt where the live run took it, and no other.
TEST_F(RZXRoundTripTest, AnInterruptTakenAgainWithinItsPulsePlaysAsLive) {
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
  struct Case {
    Bytes handler;
    uint16_t perFrame;
  };
  // The interrupt is looked for again 29 T-states after it was accepted,
  // inside the 48K's pulse of 32.
  const Case cases[] = {{{0xFB, 0x13, 0xC9}, 2}};  // EI; INC DE; RET
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perFrame);
    Machine& m = *host->GetMachine();
    // 8000: DI; LD A,81h; LD I,A; IM 2; LD DE,0; EI; loop: HALT; JR loop.
    const Bytes main = {0xF3, 0x3E, 0x81, 0xED, 0x47, 0xED, 0x5E, 0x11, 0x00, 0x00, 0xFB, 0x76, 0x18, 0xFD};
    for (size_t i = 0; i < main.size(); ++i) m.WriteByte(static_cast<uint16_t>(0x8000 + i), main[i]);
    for (uint32_t a = 0x8100; a <= 0x8200; ++a) m.WriteByte(static_cast<uint16_t>(a), 0x82);
    for (size_t i = 0; i < c.handler.size(); ++i) m.WriteByte(static_cast<uint16_t>(0x8282 + i), c.handler[i]);
    m.GetZ80().PC = 0x8000;
    host->UpdateNow();  // into the HALT loop
    const uint16_t before = m.GetZ80().DE.W;

    RZXGenerator& gen = host->Recording().GetRZXGenerator();
    ASSERT_EQ(gen.StartRecording(), Status::ok);
    constexpr uint64_t kFrames = 50;
    for (uint64_t i = 0; i < kFrames; ++i) host->UpdateNow();
    ASSERT_EQ(gen.StopRecording(), Status::ok);
    expected = Reference();
    // The recording starts from a snapshot loaded into a new machine.
    const uint16_t live = static_cast<uint16_t>(host->GetMachine()->GetZ80().DE.W - before);
    EXPECT_GE(live, c.perFrame * kFrames - 1);
    EXPECT_LE(live, c.perFrame * kFrames);
    EXPECT_GE(gen.GetFrameCount(), c.perFrame * kFrames - 1);
    const auto file = dir / (std::to_string(c.perFrame) + ".rzx");
    ASSERT_EQ(gen.WriteFile(file.string()), Status::ok);
    bool finished = false;
    EXPECT_EQ(Play(file, finished), expected);
    EXPECT_TRUE(finished);

    // Played, the debugger tells the interrupts apart as it does live: the
    // first of each pulse is taken, the next one retriggered.
    MachineHost player;
    ASSERT_EQ(player.LoadFile(file, false), Status::ok);
    MachineBreakpoints& breakpoints = player.GetMachine()->Breakpoints();
    Breakpoint taken;
    taken.type = MachineBreakpoints::bp_interrupt_taken;
    taken.hitMode = MachineBreakpoints::hit_never;
    const uint32_t takenId = breakpoints.AddBreakpoint(taken);
    Breakpoint again = taken;
    again.type = MachineBreakpoints::bp_retriggered_interrupt;
    const uint32_t againId = breakpoints.AddBreakpoint(again);
    breakpoints.UpdateBreakpointMask();
    player.SetPaused(false);
    for (uint64_t i = 0; i < gen.GetFrameCount() && player.Media().IsPlayingRecording(); ++i) player.UpdateNow();
    ASSERT_NE(breakpoints.FindBreakpoint(takenId), nullptr);
    ASSERT_NE(breakpoints.FindBreakpoint(againId), nullptr);
    const uint32_t takenHits = breakpoints.FindBreakpoint(takenId)->hitCount;
    const uint32_t againHits = breakpoints.FindBreakpoint(againId)->hitCount;
    // The interrupt that closes the last frame is still to come; the
    // recording starts and stops within a frame.
    EXPECT_EQ(takenHits + againHits + 1, live);
    EXPECT_GE(takenHits, kFrames - 1);
    EXPECT_LE(takenHits, kFrames + 1);
    EXPECT_GE(againHits + 2, (c.perFrame - 1) * kFrames);
  }
}

// FUSE's tools read what we write, and we play what they rewrite.
TEST_F(RZXRoundTripTest, FuseToolsAgree) {
  VELV_REQUIRE_TOOL("rzxdump");
  VELV_REQUIRE_TOOL("rzxtool");
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
  Record(60);
  RZXGenerator& gen = host->Recording().GetRZXGenerator();
  const auto file = dir / "ours.rzx";
  ASSERT_EQ(gen.WriteFile(file.string()), Status::ok);

  std::string out;
  ASSERT_EQ(velvtest::RunCommand("rzxdump '" + file.string() + "' 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("Velvane 2.0.7"), std::string::npos) << out;
  EXPECT_NE(out.find("szx"), std::string::npos) << out;
  EXPECT_NE(out.find(std::to_string(gen.GetFrameCount())), std::string::npos) << out;

  bool finished = false;
  const auto plain = dir / "plain.rzx";
  ASSERT_EQ(velvtest::RunCommand("rzxtool -u '" + file.string() + "' '" + plain.string() + "' 2>&1", &out), 0) << out;
  EXPECT_EQ(Play(plain, finished), expected);
  EXPECT_TRUE(finished);

  // The snapshot swapped for a .z80 by the tool.
  const auto z80 = dir / "swap.z80";
  const auto swapped = dir / "swapped.rzx";
  ASSERT_EQ(velvtest::RunCommand("rzxtool -e 0,'" + z80.string() + "' '" + file.string() + "' 2>&1", &out), 0) << out;
  const auto middle = dir / "middle.rzx";
  ASSERT_EQ(velvtest::RunCommand("rzxtool -d 0 '" + file.string() + "' '" + middle.string() + "' 2>&1", &out), 0) << out;
  ASSERT_EQ(velvtest::RunCommand("rzxtool -i 0,'" + z80.string() + "' '" + middle.string() + "' '" +
                                     swapped.string() + "' 2>&1", &out), 0) << out;
  std::string dump;
  velvtest::RunCommand("rzxdump '" + swapped.string() + "' 2>&1", &dump);
  EXPECT_NE(dump.find("`Z80'"), std::string::npos) << dump;
  EXPECT_EQ(Play(swapped, finished), expected);
  EXPECT_TRUE(finished);
}

}  // namespace
