// The Jupiter Ace machine without its ROM running: memory map, RAM sizes,
// ports, keyboard, the picture, the snapshot image, the save trap and the
// Forth services on hand-built memory.

#include <gtest/gtest.h>

#include "core/peripherals/controller_profiles.h"
#include "jupiter_rig.h"

using acetest::Rig;
namespace key = acetest::key;

TEST(JupiterMemory, MirrorsCharacterRAMAndROM) {
  Rig rig(3);
  Jupiter& m = *rig.m;
  const uint8_t romByte = m.ReadByte(0x0100);
  m.WriteByte(0x0100, static_cast<uint8_t>(~romByte));
  EXPECT_EQ(m.ReadByte(0x0100), romByte);

  m.WriteByte(0x2000, 0x41);
  EXPECT_EQ(m.ReadByte(0x2400), 0x41);
  m.WriteByte(0x27FF, 0x42);
  EXPECT_EQ(m.ReadByte(0x23FF), 0x42);

  // Character RAM: write-only, both halves the same 1 KB.
  m.WriteByte(0x2808, 0x3C);
  m.WriteByte(0x2C09, 0x66);
  EXPECT_EQ(m.ReadByte(0x2808), 0xFF);
  EXPECT_EQ(m.ReadByte(0x2C08), 0xFF);
  EXPECT_EQ(m.GetCharacterRAM()[8], 0x3C);
  EXPECT_EQ(m.GetCharacterRAM()[9], 0x66);

  m.WriteByte(0x3000, 0x5A);
  for (uint16_t a : {0x3000, 0x3400, 0x3800, 0x3C00}) EXPECT_EQ(m.ReadByte(a), 0x5A) << a;
  EXPECT_EQ(m.ReadByte(0x4000), 0xFF);  // nothing above 3 K

  // The picture: character 1 at the first cell and, inverted, at the second.
  m.WriteByte(0x2000, 0x01);
  m.WriteByte(0x2001, 0x81);
  m.EndFrame();
  const auto& screen = m.GetDisplay().screenCopy;
  EXPECT_EQ(screen[0], 0x3C);
  EXPECT_EQ(screen[64], 0x66);
  EXPECT_EQ(screen[1], 0xC3);
  EXPECT_EQ(screen[65], 0x99);
  EXPECT_EQ(screen[32], 0x07);  // white on black

  // The snapshot image: the address space with the character RAM readable.
  std::vector<uint8_t> image;
  m.GetSnapshotImage(image);
  ASSERT_EQ(image.size(), 0x4000u);
  EXPECT_EQ(image[0x3000], image[0x3C00]);
  EXPECT_EQ(image[0x2808], 0x3C);
  EXPECT_EQ(image[0x2C08], 0x3C);
  EXPECT_EQ(image[0x2401], 0x81);
}

TEST(JupiterMemory, RAMSizesAndTheirTops) {
  struct Case {
    uint16_t kb;
    uint16_t top;
  };
  const Case cases[] = {{3, 0x3FFF}, {19, 0x7FFF}, {35, 0xBFFF}, {51, 0xFFFF},
                        {16, 0x3FFF}, {0, 0x3FFF},  {67, 0x3FFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kb);
    Rig rig(c.kb);
    EXPECT_EQ(rig.m->GetRAMTop(), c.top);
    uint16_t first = 1;
    uint16_t last = 0;
    rig.m->GetRAMRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, c.top);
    rig.m->WriteByte(c.top, 0x77);
    EXPECT_EQ(rig.m->ReadByte(c.top), 0x77);
  }
  Rig rig(3);
  EXPECT_TRUE(rig.m->SetRAMSize(35 * 1024));
  EXPECT_EQ(rig.m->GetRAMTop(), 0xBFFF);
  EXPECT_TRUE(rig.m->SetRAMSize(20 * 1024));
  EXPECT_EQ(rig.m->GetRAMTop(), 0x3FFF);
  EXPECT_EQ(rig.m->GetZ80().PC, 0);
}

TEST(JupiterPorts, KeyboardSpeakerAndOddPorts) {
  Rig rig;
  Jupiter& m = *rig.m;
  m.PressKey(rig.keys, key::shift);
  rig.HoldKeys();
  EXPECT_EQ(m.ReadPort(0xFEFE), 0x3E);
  EXPECT_EQ(m.ReadPort(0xFFFE), 0x3F);  // A8 high: not that half-row
  EXPECT_EQ(m.ReadPort(0x00FE), 0x3E);
  rig.keys.matrix.fill(0);
  rig.HoldKeys();
  EXPECT_EQ(m.ReadPort(0xFEFE), 0x3F);

  EXPECT_EQ(m.ReadPort(0xFEFF), 0x20);  // odd, nothing attached
  EXPECT_EQ(m.ReadPort(0x0001), 0x20);

  Beeper& beeper = m.GetBeeper();
  beeper.StartFrame();
  m.WritePort(0x00FE, 0xFF);
  EXPECT_NE(beeper.GetLevel(), 0);
  m.ReadPort(0x00FE);
  EXPECT_EQ(beeper.GetLevel(), 0);
  m.WritePort(0x0002, 0x00);
  EXPECT_NE(beeper.GetLevel(), 0);
  m.WritePort(0x0001, 0x00);  // odd: the speaker stays
  EXPECT_NE(beeper.GetLevel(), 0);

  EXPECT_TRUE(m.IsPeripheralSupported(10));
  EXPECT_TRUE(m.IsPeripheralSupported(23));
  EXPECT_FALSE(m.IsPeripheralSupported(0));
  EXPECT_FALSE(m.IsPeripheralSupported(6));
}

// The rig's host answers from its own profiles: the keyboard emulates the
// native cursor keys.
TEST(JupiterPorts, HostKeysAndCursorKeysPressTheAcesKeys) {
  struct Case {
    int input;
    uint16_t word;
    uint16_t port;
    uint8_t value;
  };
  const Case cases[] = {
      {0, 0x04, 0xEFFE, 0x2F},  // up: SHIFT and 6
      {0, 0x04, 0xFEFE, 0x3E},
      {0, 0x08, 0xEFFE, 0x37},  // down: SHIFT and 7
      {0, 0x01, 0xF7FE, 0x2F},  // left: 5
      {0, 0x02, 0xEFFE, 0x3B},  // right: 8
      {0, 0x10, 0x00FE, 0x3F},  // fire presses nothing
      {0, 0x40, 0xEFFE, 0x3E},  // DELETE: SHIFT and 0
      {0, 0x100, 0x7FFE, 0x3D},  // '.': SYMBOL SHIFT and M
      {0, 0x100, 0xFEFE, 0x3D},
      {1, 0x10, 0xEFFE, 0x3E},  // Cursor joystick fire: 0, no SHIFT
      {1, 0x10, 0xFEFE, 0x3F},
      {1, 0x04, 0xEFFE, 0x2F},  // up: 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input << " word " << c.word << " port "
                                    << std::hex << c.port);
    Rig rig;
    if (c.input == 1) {
      rig.host.profiles.FindOrCreateProfile(1, "Pad", 1)->emulatedJoystick = EmulatedJoystick::cursor;
    }
    rig.keys.directions[static_cast<std::size_t>(c.input)] = c.word;
    rig.HoldKeys();
    EXPECT_EQ(rig.m->ReadPort(c.port), c.value);
    rig.keys.directions.fill(0);
    rig.HoldKeys();
    EXPECT_EQ(rig.m->ReadPort(c.port), 0x3F);
  }
}

// The ROM's save routine as the trap sees it: OUT (0xFE) of 0 with
// interrupts off, B and L 0, C 0 (header) or 0xFF (data), IY one below the
// first byte and DE one more than the count.
TEST(JupiterTapeTraps, SaveTrapCapturesAndRefusesBadCounts) {
  struct Case {
    uint16_t iy;
    uint16_t de;
    bool taken;
  };
  const Case cases[] = {
      {0x3FFF, 5, true},    // 4 bytes from 0x4000
      {0x3FFF, 0, false},   // a count of 0 would wrap to 0xFFFF
      {0xFFFF, 0, false},
      {0x0000, 0, false},
      {0xFFF0, 0x11, false},  // past the top of memory
      {0xFFF0, 0x10, true},   // up to 0xFFFF exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.iy << " " << c.de);
    Rig rig(51);
    TapeDeck& deck = *rig.host.deck;
    ASSERT_EQ(deck.ToggleRecording(), Status::ok);
    Jupiter& m = *rig.m;
    for (uint16_t i = 0; i < 4; ++i) m.WriteByte(static_cast<uint16_t>(0x4000 + i), 0x10 + i);
    velvz80::Z80& z = m.GetZ80();
    z.IFF1 = 0;
    z.BC.W = 0x00FF;
    z.HL.W = 0x1200;
    z.IY.W = c.iy;
    z.DE.W = c.de;
    z.AF.W = 0x00FF;
    z.SP = 0x8000;
    m.WriteByte(0x8000, 0x34);
    m.WriteByte(0x8001, 0x12);
    z.PC = 0x1900;
    m.WritePort(0x00FE, 0x00);
    ASSERT_EQ(deck.GetBlocks().size(), c.taken ? 1u : 0u);
    if (!c.taken) {
      EXPECT_EQ(z.PC, 0x1900);
      EXPECT_EQ(z.DE.W, c.de);
      continue;
    }
    EXPECT_EQ(z.PC, 0x1234);
    EXPECT_EQ(z.SP, 0x8002);
    EXPECT_EQ(z.DE.W, 0xFFFF);
    EXPECT_EQ(z.F() & 1, 0);
    const auto& block = deck.GetBlocks()[0].Payload<CassetteBlock::JupiterTAPBlock>();
    EXPECT_EQ(block.isDataBlock, 1u);
    ASSERT_EQ(block.data.size(), static_cast<std::size_t>(c.de));  // bytes and checksum
    if (c.iy == 0x3FFF) {
      EXPECT_EQ(block.data[0], 0x10);
      EXPECT_EQ(block.data[3], 0x13);
      EXPECT_EQ(block.data[4], 0x10 ^ 0x11 ^ 0x12 ^ 0x13);
    }
  }
}

namespace {

// Builds words in the memory: ROM-style words (no length field) in the
// 0x3000 mirror of the user RAM, RAM-style ones from 0x4000; the newest is
// the last one given. Names may hold any bytes.
struct Dictionary {
  Jupiter& m;
  uint16_t romNext = 0x3100;
  uint16_t ramNext = 0x4000;
  uint16_t newest = 0;

  uint16_t Add(const std::string& name, bool rom) {
    uint16_t& at = rom ? romNext : ramNext;
    for (char c : name) m.WriteByte(at++, static_cast<uint8_t>(c));
    if (!rom) {
      m.WriteByte(at++, 0);  // the length field
      m.WriteByte(at++, 0);
    }
    m.WriteByte(at++, static_cast<uint8_t>(newest & 0xFF));
    m.WriteByte(at++, static_cast<uint8_t>(newest >> 8));
    const uint16_t b = at;
    m.WriteByte(at++, static_cast<uint8_t>(name.size() | 0x40));
    newest = b;
    Publish();
    return b;
  }
  void Publish() {
    m.WriteByte(0x3C33, 0x40);
    m.WriteByte(0x3C34, 0x3C);
    m.WriteByte(0x3C40, static_cast<uint8_t>(newest & 0xFF));
    m.WriteByte(0x3C41, static_cast<uint8_t>(newest >> 8));
  }
};

}  // namespace

TEST(JupiterDictionary, ListsROMAndRAMWordsInLinesOfEighty) {
  Rig rig(19);
  Dictionary d{*rig.m};
  for (int i = 0; i < 90; ++i) d.Add(std::string(1, static_cast<char>('A' + i % 26)), true);
  d.Add(std::string("W\x01X"), false);
  d.Add("LAST", false);
  std::vector<std::pair<uint32_t, std::string>> lines;
  ASSERT_EQ(rig.m->DumpBASICArea(lines, std::nullopt), Status::ok);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], (std::pair<uint32_t, std::string>{1, "90 Words in ROM"}));
  EXPECT_EQ(lines[1].first, 2u);
  EXPECT_EQ(lines[1].second.size(), 80u);  // 40 words
  EXPECT_EQ(lines[1].second.substr(0, 4), " L K");  // newest first
  EXPECT_EQ(lines[2].second.size(), 80u);
  EXPECT_EQ(lines[3].second.size(), 20u);
  EXPECT_EQ(lines[4], (std::pair<uint32_t, std::string>{5, "2 Words in RAM"}));
  EXPECT_EQ(lines[5], (std::pair<uint32_t, std::string>{6, " LAST W?X"}));

  // A loop: the oldest word links back to the third oldest. The walk
  // stops with the warning; the listing keeps the words found before.
  const uint16_t third = 0x3100 + 2 * 4 + 3;
  rig.m->WriteByte(0x3101, static_cast<uint8_t>(third & 0xFF));
  rig.m->WriteByte(0x3102, static_cast<uint8_t>(third >> 8));
  std::vector<std::string> names;
  EXPECT_EQ(rig.m->WalkDictionary([&](const std::string& name, bool) {
    names.push_back(name);
    return true;
  }), Status::bad_param);
  EXPECT_EQ(names.size(), 92u);
  lines.clear();
  EXPECT_EQ(rig.m->DumpBASICArea(lines, std::nullopt), Status::ok);
  EXPECT_EQ(lines[0].second, "90 Words in ROM");

  // A callback that answers false stops the walk.
  int seen = 0;
  EXPECT_EQ(rig.m->WalkDictionary([&](const std::string&, bool) { return ++seen < 3; }), Status::ok);
  EXPECT_EQ(seen, 3);
}

TEST(JupiterKeystrokes, CharactersBecomeTheAcesKeys) {
  Rig rig;
  KeyboardAssistRequest request;
  request.sendEnter = true;
  ASSERT_EQ(rig.m->TextToKeystrokes("aZ 7+\"~", request), Status::ok);
  EXPECT_EQ(request.text, "aZ 7+\"~");
  const std::vector<uint16_t> expected = {
      0xFF26,  // a
      0x2717,  // SHIFT + Z
      0xFF20,  // space
      0xFF0B,  // 7
      0x1F11,  // SYMBOL SHIFT + K
      0x1F22,  // SYMBOL SHIFT + P
      0x1F26,  // SYMBOL SHIFT + A
      0xFF21,  // ENTER
  };
  EXPECT_EQ(request.keys, expected);
  // A character the Ace's set lacks is typed as the tokeniser gives it
  // back: a question mark.
  request.sendEnter = false;
  EXPECT_EQ(rig.m->TextToKeystrokes("ab\x80", request), Status::ok);
  EXPECT_EQ(request.text, "ab?");
  EXPECT_EQ(request.keys.back(), 0x1F07);  // SYMBOL SHIFT + C

  EXPECT_TRUE(rig.m->IsValidErrorCode(1));
  EXPECT_TRUE(rig.m->IsValidErrorCode(14));
  EXPECT_TRUE(rig.m->IsValidErrorCode(0x80));
  EXPECT_FALSE(rig.m->IsValidErrorCode(0));
  EXPECT_FALSE(rig.m->IsValidErrorCode(15));
  EXPECT_EQ(rig.m->GetErrorCodeText(13), "Word not found");
  std::optional<int32_t> code = 3;
  EXPECT_EQ(rig.m->GetEditorState(code), 0);
  EXPECT_FALSE(code);
}

TEST(JupiterTapes, LoadCommandNamesTheFirstHeader) {
  struct Case {
    uint8_t fileType;
    std::string stored;
    std::string command;
  };
  const Case cases[] = {
      {0x00, "game      ", "load game"},
      {0x20, "game      ", "0 0 bload game"},
      {0x00, "a\x01" "b       ", "load a?b"},
  };
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_EQ(rig.m->GetAutoLoadCommand(), "load");
    rig.host.deck->CreateBlankTape();
    std::vector<uint8_t> header = {c.fileType};
    header.insert(header.end(), c.stored.begin(), c.stored.end());
    header.resize(26, 0);
    CassetteBlock::JupiterTAPBlock data{{1, 2, 3}, 1};
    ASSERT_EQ(rig.host.deck->GetBlockList().AddBlock(CassetteBlockType::jupiter_ace, 0, 4, data),
              Status::ok);
    EXPECT_EQ(rig.m->GetAutoLoadCommand(), "load");  // no header yet
    CassetteBlock::JupiterTAPBlock head{header, 0};
    ASSERT_EQ(rig.host.deck->GetBlockList().AddBlock(CassetteBlockType::jupiter_ace, 0, 26, head),
              Status::ok);
    EXPECT_EQ(rig.m->GetAutoLoadCommand(), c.command);
  }
  // A TZX names its first header block as the Ace saves it (flag 0, the
  // header, checksum); a Spectrum header before it does not count.
  Rig rig;
  rig.host.deck->CreateBlankTape();
  std::vector<uint8_t> spectrum(19, 0);
  std::vector<uint8_t> ace = {0x00, 0x20, 'p', 'r', 'o', 'g', ' ', ' ', ' ', ' ', ' ', ' '};
  ace.resize(26, 0);
  uint8_t sum = 0;
  for (std::size_t i = 1; i < ace.size(); ++i) sum ^= ace[i];
  ace.push_back(sum);
  for (const auto& data : {spectrum, ace}) {
    ASSERT_EQ(rig.host.deck->GetBlockList().AddBlock(
                  CassetteBlockType::tzx_standard_speed_data, 0, data.size() + 4,
                  CassetteBlock::TZXStandardSpeedDataBlock{1000, data}),
              Status::ok);
  }
  EXPECT_EQ(rig.m->GetAutoLoadCommand(), "0 0 bload prog");
}

TEST(JupiterScreen, TextOfTheScreenRAM) {
  Rig rig(3);
  const uint8_t row[] = {'O', 'K', 0x05, 0xC1, 0x60, 0x7F, 0xFF, ' '};
  for (uint16_t i = 0; i < sizeof(row); ++i) rig.m->WriteByte(static_cast<uint16_t>(0x2020 + i), row[i]);
  std::vector<std::string> lines;
  rig.m->ScreenToText(lines);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[1].size(), 32u);
  EXPECT_EQ(lines[1].substr(0, 8), "OK A$CC ");
  std::vector<std::string> state;
  rig.m->GetStateText(state);
  EXPECT_EQ(state, std::vector<std::string>{"  RAM Top: $3FFF"});
}

// The sound boards the Ace takes answer on its odd ports; a board the Ace
// does not take is refused.
TEST(JupiterPorts, SoundBoardsOnTheOddPorts) {
  struct Case {
    PeripheralId id;
    uint16_t select;
    uint16_t write;
    uint16_t read;
  };
  const Case cases[] = {
      {PeripheralId::eme_soundbox, 0x00FD, 0x00FF, 0x00FF},
      {PeripheralId::zx_128_ay, 0xFFFD, 0xBFFD, 0xFFFD},
      {PeripheralId::lex_van_ay, 0x00DD, 0x00DF, 0x00DD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    Rig rig;
    ASSERT_TRUE(rig.m->SetPeripheralAttached(static_cast<int32_t>(c.id), true));
    rig.m->WritePort(c.select, 0x00);
    rig.m->WritePort(c.write, 0x5A);
    EXPECT_EQ(rig.m->ReadPort(c.read), 0x5A);
    rig.m->Reset();
    EXPECT_FALSE(rig.m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::kempston_joystick), true));
  }
}
