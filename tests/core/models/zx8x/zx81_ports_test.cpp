// ZX80 and ZX81 ports and keyboard, and the tape traps on the shared ROMs.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/basic/zx8x_program_image.h"
#include "core/foundations/data_source.h"
#include "core/peripherals/controller_profiles.h"
#include "test_support.h"
#include "zx81_test_util.h"

namespace {

using zx81test::Rig;
using zx81test::TestZX81;
namespace key = zx81test::key;

void Hold(KeyboardState& keys, const std::vector<uint8_t>& held) {
  keys.matrix.fill(0);
  for (uint8_t k : held) keys.matrix[k / 5] |= static_cast<uint8_t>(1u << (k % 5));
}

TEST(ZX81Ports, KeyboardRowsBySelectedAddressLines) {
  struct Case {
    std::vector<uint8_t> held;
    uint16_t port;
    uint8_t value;
  };
  const Case cases[] = {
      {{key::shift}, 0xFEFE, 0xFE},
      {{key::shift}, 0xFDFE, 0xFF},          // another row
      {{key::a}, 0x00FE, 0xFE},              // every row at once
      {{key::a, key::x}, 0x00FE, 0xFA},
      {{key::enter, key::l}, 0xBFFE, 0xFC},
      {{key::space}, 0x7FFE, 0xFE},
      {{key::shift}, 0xFEFF, 0xFF},          // odd ports read no keys
      {{}, 0x00FE, 0xFF},
  };
  Rig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.port);
    Hold(rig.keys, c.held);
    rig.HoldKeys();
    EXPECT_EQ(rig.m->ReadPort(c.port), c.value);
  }
}

// The rig's host answers from its own profiles: the keyboard emulates the
// native cursor keys.
TEST(ZX81Ports, HostKeysControllersAndCursorKeys) {
  struct Case {
    Model model;
    bool zx81ROM;
    int input;
    uint16_t word;
    uint16_t port;
    uint8_t value;
  };
  const Case cases[] = {
      {Model::zx81, true, 0, 0x01, 0xFEFE, 0xFE},  // left: Shift and 5
      {Model::zx81, true, 0, 0x01, 0xF7FE, 0xEF},
      {Model::zx81, true, 0, 0x02, 0xEFFE, 0xFB},  // right: 8
      {Model::zx81, true, 0, 0x04, 0xEFFE, 0xF7},  // up: 7
      {Model::zx81, true, 0, 0x08, 0xEFFE, 0xEF},  // down: 6
      {Model::zx81, true, 0, 0x10, 0xBFFE, 0xFE},  // fire: Shift and Enter
      {Model::zx81, true, 0, 0x10, 0xFEFE, 0xFE},
      {Model::zx80, false, 0, 0x10, 0x00FE, 0xFF},  // the ZX80 ROM: nothing
      {Model::zx80, true, 0, 0x10, 0xBFFE, 0xFE},
      {Model::zx81, true, 0, 0x40, 0xEFFE, 0xFE},  // DELETE: Shift and 0
      {Model::zx81, true, 0, 0x40, 0xFEFE, 0xFE},
      {Model::zx81, true, 0, 0x2000, 0xFEFE, 0xEE},  // Shift and V
      {Model::zx81, true, 0, 0x100, 0x00FE, 0xFF},  // presses nothing here
      {Model::zx81, true, 1, 0x10, 0xEFFE, 0xFE},  // Cursor joystick fire: 0
      {Model::zx81, true, 1, 0x10, 0xFEFE, 0xFF},  // without Shift
      {Model::zx81, true, 1, 0x01, 0xF7FE, 0xEF},  // left: 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(c.model) << " input " << c.input
                                    << " word " << c.word << " port " << std::hex << c.port);
    Rig rig(c.model, 16, c.zx81ROM);
    if (c.input == 1) {
      rig.host.profiles.FindOrCreateProfile(1, "Pad", 1)->emulatedJoystick = EmulatedJoystick::cursor;
    }
    rig.keys.directions[static_cast<std::size_t>(c.input)] = c.word;
    rig.HoldKeys();
    EXPECT_EQ(rig.m->ReadPort(c.port), c.value);
    // A key let go between two reads is gone at the next one.
    rig.keys.directions.fill(0);
    rig.HoldKeys();
    EXPECT_EQ(rig.m->ReadPort(c.port), 0xFF);
  }
}

// Both machines boot, take LOAD "" from the keyboard, and the trap copies
// the program straight in; the program then runs from where it was saved.
TEST(ZX81TapeTraps, LoadsAProgramFileThroughTheTrap) {
  Rig rig(Model::zx81);
  rig.Frames(150);
  auto source = std::make_shared<DataSource>(velvtest::SharedPath("testdata/zx81/printtrap_test.p").string());
  ASSERT_EQ(rig.host.deck->InsertTape(source), Status::ok);
  const std::vector<uint8_t>& image = rig.host.deck->GetBlocks().at(0).GetDataBytes()
                                          ? *rig.host.deck->GetBlocks().at(0).GetDataBytes()
                                          : std::vector<uint8_t>{};
  ASSERT_GT(image.size(), 0x80u);
  rig.Type({key::j});  // LOAD
  rig.Type({key::shift, key::p});
  rig.Type({key::shift, key::p});
  rig.Type({key::enter});
  rig.Frames(100);
  // The system variables and program of the image are in memory (E_PPC
  // onwards: the running program changes the ones before).
  const uint16_t vars = static_cast<uint16_t>(image[7] | (image[8] << 8));
  EXPECT_EQ(rig.Word(0x407D), static_cast<uint16_t>(image[0x74] | (image[0x75] << 8)))
      << "the first program line";
  EXPECT_EQ(rig.Word(0x4010), vars);
  EXPECT_EQ(rig.host.deck->GetStatus(), TapeDeckStatus::stopped) << "past its last block";
  // It ran: "HOLA" printed and the program stopped.
  const uint8_t hola[] = {0x2D, 0x34, 0x31, 0x26};
  EXPECT_TRUE(zx81test::DisplayFileHoldsText(*rig.m, hola, sizeof hola)) << "HOLA on the screen";
}

// LOAD "" with no tape in the deck, and LOAD "X" when neither the tape (a
// program A) nor its folder holds X: the ROM hears no signal and waits,
// testing BREAK as it does, and BREAK stops it with report D.
TEST(ZX81TapeTraps, ALoadThatFindsNothingWaitsAndBreakStopsIt) {
  const std::filesystem::path dir = velvtest::MakeTempDir("zx81wait");
  std::vector<uint8_t> image;
  (void)BuildZX81ProgramImage({0x00, 0x0A, 0x02, 0x00, 0xE3, 0x76}, image);  // 10 STOP
  velvtest::WriteFileBytes(dir / "A.p", image);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "LOAD \"X\"" : "LOAD \"\" without a tape");
    Rig rig;
    rig.Frames(150);
    if (named) {
      auto source = std::make_shared<DataSource>();
      source->SetPath(dir / "A.p");
      ASSERT_EQ(rig.host.deck->InsertTape(source), Status::ok);
    }
    rig.Type({key::j});  // LOAD
    rig.Type({key::shift, key::p});
    if (named) rig.Type({key::x});
    rig.Type({key::shift, key::p});
    rig.Type({key::enter});
    rig.Frames(100);
    const uint16_t pc = rig.m->GetZ80().PC;
    EXPECT_TRUE(pc >= 0x0340 && pc < 0x03A8) << "at " << pc;
    // BREAK held for a frame (held longer, the editor takes the SPACE too).
    rig.Type({key::space}, 1, 50);
    const uint8_t report[] = {0x29, 0x18, 0x1C};  // D/0
    std::vector<std::string> screen;
    rig.m->ScreenToText(screen);
    EXPECT_TRUE(zx81test::DisplayFileHoldsText(*rig.m, report, sizeof report)) << screen.back();
    EXPECT_TRUE(rig.m->IsAtEditLine());
  }
}

TEST(ZX81TapeTraps, SaveIsTakenOnlyWhenTheDeckRecords) {
  struct Case {
    Model model;
    uint16_t eLine;
    bool interruptsOn;
    bool recording;
    bool taken;
  };
  const Case cases[] = {
      {Model::zx81, 0x4200, false, true, true},
      {Model::zx81, 0x40FF, false, true, false},  // too short to be a program
      {Model::zx81, 0x4200, true, true, false},
      {Model::zx81, 0x4200, false, false, false},
      {Model::zx80, 0x4100, false, true, true},
      {Model::zx80, 0x4100, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << static_cast<int>(c.model) << " E_LINE "
                                    << std::hex << c.eLine << " IFF1 " << c.interruptsOn
                                    << " recording " << c.recording);
    Rig rig(c.model);
    TestZX81& m = *rig.m;
    velvz80::Z80& z = m.GetProcessor();
    if (c.recording) {
      ASSERT_EQ(rig.host.deck->ToggleRecording(), Status::ok);
    }
    const bool zx80 = c.model == Model::zx80;
    z.IFF1 = c.interruptsOn;
    z.SP = 0x7F00;
    z.PC = 0x1234;
    if (zx80) {
      z.InstructionStartPC = ZX81::kZX80SaveAddress;
      m.WriteByte(0x400A, static_cast<uint8_t>(c.eLine));
      m.WriteByte(0x400B, static_cast<uint8_t>(c.eLine >> 8));
    } else {
      m.WriteByte(0x7F00, 0x02);
      m.WriteByte(0x7F01, 0x03);  // the return address 0x0302
      m.WriteByte(0x4014, static_cast<uint8_t>(c.eLine));
      m.WriteByte(0x4015, static_cast<uint8_t>(c.eLine >> 8));
      z.HL.W = 0x7000;
      m.WriteByte(0x7000, 0x26);  // A
      m.WriteByte(0x7001, 0xA7);  // B, the last
      m.WriteByte(0x7002, 0x28);
    }
    m.TrapTapeSave(*rig.host.deck);
    const auto& blocks = rig.host.deck->GetBlocks();
    if (!c.taken) {
      EXPECT_TRUE(blocks.empty());
      EXPECT_EQ(z.PC, 0x1234);
      EXPECT_EQ(z.SP, 0x7F00);
      continue;
    }
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(z.SP, 0x7F02);
    if (zx80) {
      EXPECT_EQ(blocks[0].type, CassetteBlockType::zx80);
      EXPECT_EQ(blocks[0].Payload<CassetteBlock::ZX80Block>().data.size(), 0x100u);
      EXPECT_EQ(z.PC, 0x0203);
    } else {
      EXPECT_EQ(blocks[0].type, CassetteBlockType::zx81);
      EXPECT_EQ(blocks[0].Payload<CassetteBlock::ZX81Block>().data.size(), 0x4200u - 0x4009u);
      EXPECT_EQ(blocks[0].Payload<CassetteBlock::ZX81Block>().name, "AB");
      EXPECT_EQ(z.PC, 0x0207);
    }
  }
}

TEST(ZX81TapeTraps, LoadTrapCopiesTheBlockAndStopsTheDeck) {
  for (Model model : {Model::zx81, Model::zx80}) {
    SCOPED_TRACE(static_cast<int>(model));
    Rig rig(model);
    TestZX81& m = *rig.m;
    velvz80::Z80& z = m.GetProcessor();
    const bool zx80 = model == Model::zx80;
    // No tape: nothing happens.
    z.InstructionStartPC = zx80 ? ZX81::kZX80LoadAddress : ZX81::kZX81LoadAddress;
    z.SP = 0x7F00;
    z.PC = 0x1234;
    m.TrapTapeLoad(*rig.host.deck);
    EXPECT_EQ(z.PC, 0x1234);

    std::vector<uint8_t> program(64);
    for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(0x80 + i);
    std::vector<uint8_t> image;
    (void)(zx80 ? BuildZX80ProgramImage(program, image) : BuildZX81ProgramImage(program, image));
    auto source = std::make_shared<DataSource>();
    source->SetNameAndData(zx80 ? "t.o" : "t.p", image);
    ASSERT_EQ(rig.host.deck->InsertTape(source), Status::ok);
    // Elsewhere in the ROM a keyboard read does not load.
    z.InstructionStartPC = 0x0000;
    m.ReadPort(0xFEFE);
    EXPECT_EQ(z.PC, 0x1234);
    z.InstructionStartPC = zx80 ? ZX81::kZX80LoadAddress : ZX81::kZX81LoadAddress;
    m.ReadPort(0x7FFE);
    const uint16_t start = zx80 ? 0x4000 : 0x4009;
    for (std::size_t i = 0; i < image.size(); ++i) {
      ASSERT_EQ(m.ReadByte(static_cast<uint16_t>(start + i)), image[i]) << i;
    }
    EXPECT_EQ(z.PC, zx80 ? 0x0203 : 0x0207);
    EXPECT_EQ(z.SP, zx80 ? 0x7F02 : 0x7F04);
    EXPECT_EQ(rig.host.deck->GetStatus(), TapeDeckStatus::stopped) << "past its last block";
  }
}

}  // namespace

namespace {

// A TZX image of one generalised data block: no pilot, two one-pulse data
// symbols, one bit per symbol, carrying the bytes.
std::vector<uint8_t> GeneralisedTzx(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> t = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x19};
  const auto dword = [&t](uint32_t v) {
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  dword(static_cast<uint32_t>(20 + data.size()));
  t.insert(t.end(), {0, 0});  // pause
  dword(0);                   // pilot symbols
  t.insert(t.end(), {0, 0});  // pulses per pilot symbol, pilot alphabet
  dword(static_cast<uint32_t>(data.size() * 8));
  t.insert(t.end(), {1, 2});                // one pulse per symbol, two symbols
  t.insert(t.end(), {0, 0x57, 0x03, 0, 0xAE, 0x06});
  t.insert(t.end(), data.begin(), data.end());
  return t;
}

TEST(ZX81TapeTraps, GeneralisedDataBlocksLoadWithoutTheirName) {
  struct Case {
    std::vector<uint8_t> block;
    std::vector<uint8_t> loaded;
  };
  const Case cases[] = {
      {{0x26, 0xA7, 1, 2, 3, 4}, {1, 2, 3, 4}},  // "AB" then the image
      {{0x26, 0x27, 1, 2}, {}},                  // no name end: nothing loads
  };
  for (const Case& c : cases) {
    Rig rig(Model::zx81);
    TestZX81& m = *rig.m;
    for (uint16_t a = 0x4009; a < 0x4010; ++a) m.WriteByte(a, 0xEE);
    auto source = std::make_shared<DataSource>();
    source->SetNameAndData("g.tzx", GeneralisedTzx(c.block));
    ASSERT_EQ(rig.host.deck->InsertTape(source), Status::ok);
    ASSERT_EQ(rig.host.deck->GetBlocks().at(0).type, CassetteBlockType::tzx_generalised_data);
    velvz80::Z80& z = m.GetProcessor();
    z.SP = 0x7F00;
    z.InstructionStartPC = ZX81::kZX81LoadAddress;
    m.TrapTapeLoad(*rig.host.deck);
    for (std::size_t i = 0; i < 6; ++i) {
      const uint8_t expected = i < c.loaded.size() ? c.loaded[i] : 0xEE;
      EXPECT_EQ(m.ReadByte(static_cast<uint16_t>(0x4009 + i)), expected) << i;
    }
    EXPECT_EQ(z.PC, 0x0207);
    EXPECT_EQ(z.SP, 0x7F04);
  }
}

}  // namespace

namespace {

// Typed into each ROM: a program saved while the deck records, NEW, then
// LOAD brings the program back through the traps.
TEST(ZX81TapeTraps, SaveAndLoadRoundTripThroughTheROMs) {
  struct Case {
    Model model;
    uint8_t rem, save, fresh, load;
    uint16_t prog;
    bool named;
  };
  const Case cases[] = {
      {Model::zx81, key::e, key::s, key::a, key::j, 0x407D, true},
      {Model::zx80, key::y, key::e, key::q, key::w, 0x4028, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.model));
    Rig rig(c.model);
    rig.Frames(150);
    rig.Type({key::one});
    rig.Type({key::zero});
    rig.Type({c.rem});
    rig.Type({key::enter});
    rig.Frames(50);
    ASSERT_EQ(rig.m->ReadByte(c.prog + 1), 10) << "line 10 typed in";

    ASSERT_EQ(rig.host.deck->ToggleRecording(), Status::ok);
    rig.Type({c.save});
    if (c.named) {
      rig.Type({key::shift, key::p});
      rig.Type({key::p});
      rig.Type({key::shift, key::p});
    }
    rig.Type({key::enter});
    rig.Frames(30);
    ASSERT_EQ(rig.host.deck->GetBlocks().size(), 1u) << "the save was taken";
    if (c.named) {
      EXPECT_EQ(rig.host.deck->GetBlocks()[0].Payload<CassetteBlock::ZX81Block>().name, "P");
    }
    ASSERT_EQ(rig.host.deck->ToggleRecording(), Status::ok);  // stop

    rig.Type({c.fresh});
    rig.Type({key::enter});
    rig.Frames(200);  // NEW runs the memory check again
    ASSERT_NE(rig.m->ReadByte(c.prog + 1), 10) << "NEW cleared the program";

    rig.host.deck->MoveToBlock(0);
    rig.host.deck->Stop();
    rig.Type({c.load});
    if (c.named) {
      rig.Type({key::shift, key::p});
      rig.Type({key::shift, key::p});
    }
    rig.Type({key::enter});
    rig.Frames(60);
    EXPECT_EQ(rig.m->ReadByte(c.prog), 0);
    EXPECT_EQ(rig.m->ReadByte(c.prog + 1), 10) << "line 10 loaded back";
  }
}

}  // namespace

namespace {

// Auto-loading types the machine's load command after a cold start; the
// trap then loads the program, which runs.
TEST(ZX81TapeTraps, AutoLoadRunsTheProgram) {
  Rig rig(Model::zx81);
  if (!rig.m->GetAutoLoadCommand()) GTEST_SKIP() << "this build types no load command";
  rig.host.Settings().TapeAutoLoad = true;
  auto source = std::make_shared<DataSource>(
      velvtest::SharedPath("testdata/zx81/printtrap_test.p").string());
  ASSERT_EQ(rig.host.deck->InsertTape(source), Status::ok);
  rig.host.deck->StartAutoLoad();
  rig.Frames(600);
  const uint8_t hola[] = {0x2D, 0x34, 0x31, 0x26};
  EXPECT_TRUE(zx81test::DisplayFileHoldsText(*rig.m, hola, sizeof hola)) << "HOLA on the screen";
}

}  // namespace

namespace {

// A tape whose signal has been playing for a while (the deck started it
// before the ROM reached its LOAD) still loads its block whole.
TEST(ZX81TapeTraps, LoadTakesTheWholeBlockAfterItsSignalPlayed) {
  Rig rig(Model::zx81);
  TestZX81& m = *rig.m;
  std::vector<uint8_t> program(300);
  for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> image;
  (void)BuildZX81ProgramImage(program, image);
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("t.p", image);
  ASSERT_EQ(rig.host.deck->InsertTape(source), Status::ok);
  rig.host.deck->Play();
  m.GetProcessor().PC = 0x4000;  // a HALT loop keeps the ROM out of the way
  m.WriteByte(0x4000, 0x76);
  rig.Frames(300);  // 5 s of silence lead the signal
  ASSERT_GT(rig.host.deck->GetBytePosition(), 0u) << "the signal used bytes";

  velvz80::Z80& z = m.GetProcessor();
  z.SP = 0x7F00;
  z.InstructionStartPC = ZX81::kZX81LoadAddress;
  m.TrapTapeLoad(*rig.host.deck);
  for (std::size_t i = 0; i < image.size(); ++i) {
    ASSERT_EQ(m.ReadByte(static_cast<uint16_t>(0x4009 + i)), image[i]) << i;
  }
  EXPECT_EQ(z.PC, 0x0207);
}

}  // namespace
