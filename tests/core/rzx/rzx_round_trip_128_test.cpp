// Recording on a 128K while a program pages memory through 7FFD, writes the
// sound chip and reads the keyboard; written as an .rzx file and played in a
// fresh host, the playback ends in the same machine: every RAM page, the
// registers, the paging port and the sound chip.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/foundations/formatting.h"
#include "core/machine/keyboard_state.h"
#include "core/models/spectrum/speccy128.h"
#include "core/peripherals/sound_boards.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/snapshot_rzx.h"
#include "rzx_test_support.h"
#include "settings_value.h"

namespace {

using namespace rzxtest;

// At 0x8000 (page 2 in every paging): counts in 0x9000, pages the count's
// low five bits through 7FFD (RAM at 0xC000, the screen and the ROM; never
// the lock), writes R into the paged RAM, selects an AY register, writes it
// with the keyboard row the count names and adds what the chip reads back
// into 0x9006.
std::vector<uint8_t> Program() {
  std::vector<uint8_t> p = {
      0x2A, 0x00, 0x90,  // ld hl,(0x9000)
      0x23,              // inc hl
      0x22, 0x00, 0x90,  // ld (0x9000),hl
      0x7D,              // ld a,l
      0xE6, 0x1F,        // and 0x1F
      0x01, 0xFD, 0x7F,  // ld bc,0x7FFD
      0xED, 0x79,        // out (c),a
      0x7C,              // ld a,h
      0xE6, 0x1B,        // and 0x1B
      0xF6, 0xE0,        // or 0xE0: 0xE000-0xFBFF
      0x57,              // ld d,a
      0x5D,              // ld e,l
      0xED, 0x5F,        // ld a,r
      0xAD,              // xor l
      0x12,              // ld (de),a
      0x7D,              // ld a,l
      0xE6, 0x0F,        // and 0x0F
      0x06, 0xFF,        // ld b,0xFF
      0xED, 0x79,        // out (c),a   ; select
      0x7D,              // ld a,l
      0xDB, 0xFE,        // in a,(0xFE) ; the rows the count names
      0xAC,              // xor h
      0x06, 0xBF,        // ld b,0xBF
      0xED, 0x79,        // out (c),a   ; data
      0x06, 0xFF,        // ld b,0xFF
      0xED, 0x78,        // in a,(c)
      0x21, 0x06, 0x90,  // ld hl,0x9006
      0x86,              // add a,(hl)
      0x77,              // ld (hl),a
  };
  p.push_back(0x18);  // jr 0x8000
  p.push_back(static_cast<uint8_t>(-static_cast<int>(p.size() + 1)));
  return p;
}

// At 0xBDBD, reached through the IM 2 table at 0xBE00: counts interrupts in
// 0x9008 and keeps the half-row of keys read there in 0x9009.
const uint8_t kHandler[] = {0xF5, 0x3A, 0x08, 0x90, 0x3C, 0x32, 0x08, 0x90, 0x3E, 0x7F, 0xDB,
                            0xFE, 0x32, 0x09, 0x90, 0xF1, 0xFB, 0xED, 0x4D};

struct State128 {
  std::array<std::string, 8> pages;
  std::vector<uint32_t> registers;
  uint8_t port7FFD = 0;
  uint8_t aySelected = 0;
  std::array<uint8_t, 16> ay{};
  bool operator==(const State128&) const = default;
};

void PrintTo(const State128& s, std::ostream* os) {
  for (const std::string& p : s.pages) *os << p.substr(0, 6) << " ";
  *os << "regs";
  for (uint32_t r : s.registers) *os << " " << std::hex << r;
  *os << " 7ffd " << int{s.port7FFD} << " ay " << int{s.aySelected} << ":";
  for (uint8_t r : s.ay) *os << " " << int{r};
}

Speccy128& As128(MachineHost& h) {
  auto* m = dynamic_cast<Speccy128*>(h.GetMachine());
  if (m == nullptr) throw std::runtime_error("no 128K machine");
  return *m;
}

// The registers end with the T-state within the frame: a playback runs
// every instruction at the T-state the recorder ran it at.
State128 Capture(Speccy128& m) {
  State128 s;
  for (uint8_t page = 0; page < 8; ++page) {
    s.pages[page] = utils::SHA1Hex(memview(m.GetRAMPagePointer(page), Speccy128::kPageSize));
  }
  const velvz80::Z80& z = m.GetZ80();
  s.registers = {z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.IX.W, z.IY.W, z.SP, z.PC, z.AF_.W, z.BC_.W, z.DE_.W,
                 z.HL_.W, z.I, static_cast<uint32_t>(z.R & 0x7F), z.IFF1, z.IFF2, z.InterruptMode, z.TStates};
  s.port7FFD = m.GetLast7FFD();
  const AY8912& chip = m.GetBuiltInAY()->GetChip();
  s.aySelected = chip.GetSelectedRegister();
  for (uint8_t reg = 0; reg < 16; ++reg) s.ay[reg] = chip.GetRegister(reg);
  return s;
}

class RZXRoundTrip128Test : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::LocateRoms();
    host = std::make_unique<MachineHost>();
    velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.RZXAutoRollbacks = false; });
    ASSERT_NE(host->CreateMachine(Model::spectrum_128k), nullptr);
    host->SetPaused(false);
    for (int i = 0; i < 100; ++i) host->UpdateNow();  // the ROM's start-up
    Speccy128& m = As128(*host);
    m.Write7FFD(0x10);
    uint8_t* page2 = m.GetRAMPagePointer(2);  // 0x8000-0xBFFF
    std::fill(page2, page2 + Speccy128::kPageSize, 0);
    const std::vector<uint8_t> program = Program();
    std::copy(program.begin(), program.end(), page2);
    std::copy(std::begin(kHandler), std::end(kHandler), page2 + 0x3DBD);
    std::fill(page2 + 0x3E00, page2 + 0x3F01, 0xBD);
    velvz80::Z80& z = m.GetZ80();
    z.PC = 0x8000;
    z.SP = 0xBD00;
    z.I = 0xBE;
    z.InterruptMode = 2;
    z.IFF1 = z.IFF2 = 1;
    z.Halted = false;
    host->Recording().GetRZXGenerator().SetClock([this] { return now; });
    dir = velvtest::MakeTempDir("rt128");
  }
  void TearDown() override {
    host.reset();
  }

  void Frame() {
    ++frame;
    keys.matrix.fill(0);
    if ((frame / 5) % 3 != 0) keys.matrix[static_cast<size_t>(frame / 15) % 8] = static_cast<uint8_t>(1u << (frame % 5));
    host->SetKeyboardState(keys);
    now += 1000000000;
    host->UpdateNow();
  }

  // ~300 frames with a rollback point in a frame's middle and a stop and
  // resume between frames.
  void Record() {
    RZXGenerator& gen = host->Recording().GetRZXGenerator();
    ASSERT_EQ(gen.StartRecording(), Status::ok);
    for (int i = 0; i < 300; ++i) {
      Frame();
      if (i == 120) {
        host->SetPaused(true);
        for (int s = 0; s < 11; ++s) host->SingleStep();
        EXPECT_EQ(gen.AddRollbackPoint(), Status::ok);
        host->SetPaused(false);
      }
      if (i == 200) {
        ASSERT_EQ(gen.StopRecording(), Status::ok);
        ASSERT_EQ(gen.StartRecording(), Status::ok);
      }
    }
    ASSERT_EQ(gen.StopRecording(), Status::ok);
    EXPECT_TRUE(gen.Validate(true));
    // Playback ends where the recording ended: its last frame's interrupt
    // still to come, as on the recording host.
    Speccy128& m = As128(*host);
    expected = Capture(m);
    // The program ran: it paged, sounded and saw keys.
    EXPECT_GT(m.ReadByte(0x9008), 0);
    EXPECT_NE(expected.port7FFD, 0x10);
    // Keys were down in some recorded port reads (a row value with a bit of
    // the five keys clear).
    size_t pressed = 0;
    for (const RZXPart& part : gen.GetParts()) {
      for (const RZXFrame& f : part.frames) {
        pressed += static_cast<size_t>(std::count_if(f.inValues.begin(), f.inValues.end(),
                                                     [](uint8_t v) { return (v & 0x1F) != 0x1F; }));
      }
    }
    EXPECT_GT(pressed, 100u);
  }

  State128 Play(const std::filesystem::path& file, bool& finished) {
    MachineHost player;
    EXPECT_EQ(player.LoadFile(file, false), Status::ok);
    player.SetPaused(false);
    const uint64_t frames = host->Recording().GetRZXGenerator().GetFrameCount();
    for (uint64_t i = 0; i < frames && player.Media().IsPlayingRecording(); ++i) player.UpdateNow();
    auto* reader = dynamic_cast<SnapshotRZX*>(player.Media().GetSnapshotReader());
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr) return {};
    auto* m = dynamic_cast<Speccy128*>(player.GetMachine());
    EXPECT_NE(m, nullptr) << "the player builds a 128K";
    if (m == nullptr) return {};
    const State128 state = Capture(*m);
    EXPECT_TRUE(reader->IsPlaying());
    EXPECT_FALSE(reader->NextFrame());
    finished = reader->GetPlaybackSucceeded();
    bool message = false;
    MessageForUser msg;
    while (player.PopMessageForUser(msg)) {
      message |= msg.text == "Recording playback successful: " + file.filename().string();
    }
    EXPECT_TRUE(message);
    return state;
  }

  KeyboardState keys;
  std::unique_ptr<MachineHost> host;
  std::filesystem::path dir;
  int64_t now = 0;
  int frame = 0;
  State128 expected;
};

TEST_F(RZXRoundTrip128Test, WrittenRecordingPlaysToTheSameState) {
  Record();
  RZXGenerator& gen = host->Recording().GetRZXGenerator();
  EXPECT_GE(gen.GetFrameCount(), 300u);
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

// FUSE's tools read the file and find a 128K snapshot in it.
TEST_F(RZXRoundTrip128Test, FuseToolsSeeA128KSnapshot) {
  VELV_REQUIRE_TOOL("rzxdump");
  VELV_REQUIRE_TOOL("rzxtool");
  VELV_REQUIRE_TOOL("snapdump");
  Record();
  RZXGenerator& gen = host->Recording().GetRZXGenerator();
  const auto file = dir / "ours.rzx";
  ASSERT_EQ(gen.WriteFile(file.string()), Status::ok);

  std::string out;
  ASSERT_EQ(velvtest::RunCommand("rzxdump '" + file.string() + "' 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("szx"), std::string::npos) << out;
  EXPECT_NE(out.find(std::to_string(gen.GetFrameCount())), std::string::npos) << out;

  const auto szx = dir / "first.szx";
  ASSERT_EQ(velvtest::RunCommand("rzxtool -e 0,'" + szx.string() + "' '" + file.string() + "' 2>&1", &out), 0) << out;
  const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(szx);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "ZXST");
  EXPECT_EQ(bytes[6], 2) << "the 128K's machine id";
  ASSERT_EQ(velvtest::RunCommand("snapdump '" + szx.string() + "' 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("machine: Spectrum 128K"), std::string::npos) << out;
  EXPECT_NE(out.find("ram_page_7"), std::string::npos) << out;
  EXPECT_NE(out.find("128 mem: 0x10"), std::string::npos) << "the paging at the start" << out;
}

}  // namespace
