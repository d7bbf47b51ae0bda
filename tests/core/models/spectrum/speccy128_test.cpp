// The 128K and +2 without running their ROMs: paging through 7FFD and its
// lock, contention per page, the frame timings, the display copy against
// the beam, banked memory, the start-up menu keys and the services' answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/basic/spectrum_texts.h"
#include "core/models/spectrum/speccy128.h"
#include "core/snapshot/snapshot_image.h"
#include "core/tape/tape_deck.h"
#include "speccy_test_util.h"

namespace {

// Remembers the texts that keyboard assist was asked to type.
class RecordingSpeccy128 : public Speccy128 {
 public:
  using Speccy128::Speccy128;
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override {
    typed.push_back(text);
    return Speccy128::TextToKeystrokes(text, request);
  }
  std::vector<std::string> typed;
};

class Speccy128Test : public ::testing::Test {
 protected:
  void SetUp() override { m = Make(Model::spectrum_128k); }

  std::unique_ptr<RecordingSpeccy128> Make(Model model) {
    speccytest::LocateRoms();
    auto made = std::make_unique<RecordingSpeccy128>(static_cast<int32_t>(model), context);
    EXPECT_EQ(made->Initialise(), Status::ok);
    return made;
  }

  uint8_t* Page(uint8_t page) { return m->GetRAMPagePointer(page); }

  // Puts the processor at a beam position (line 0 the first display line).
  void SetBeam(int32_t line, int32_t column) {
    m->GetZ80().TStates = static_cast<uint32_t>((line + 63) * 228 + column * 4);
  }

  uint8_t CopyBitmap(int32_t line, int32_t column) const {
    return m->GetSpeccyDisplay().screenCopy[static_cast<std::size_t>(line * 64 + column)];
  }
  uint8_t CopyAttribute(int32_t line, int32_t column) const {
    return m->GetSpeccyDisplay().screenCopy[static_cast<std::size_t>(line * 64 + 32 + column)];
  }

  // The keys the 128 editor ready state and the menu need.
  void ShowMenu(uint8_t highlighted) {
    m->GetZ80().IY.W = 0x5C3A;
    m->WriteByte(0x5C00, 0xFF);
    m->WriteByte(0x5C04, 0xFF);
    m->WriteByte(0x5C3B, 0x00);  // FLAGS: no key waits unread
    Page(7)[0xEC0D - 0xC000] = 0x82;  // waiting for a key, menu shown
    Page(7)[0xEC0C - 0xC000] = highlighted;
  }

  NullMachineContext context;
  std::unique_ptr<RecordingSpeccy128> m;
};

TEST_F(Speccy128Test, PagingByPort7FFD) {
  for (uint8_t page = 0; page < 8; ++page) Page(page)[0] = static_cast<uint8_t>(0xA0 + page);
  const std::vector<MachineROMImage>& roms = m->GetROMImages();
  ASSERT_EQ(roms.size(), 2u);
  ASSERT_NE(roms[0].bytes[0x0001], roms[1].bytes[0x0001]);  // tells the ROMs apart

  // After reset: the editor ROM, page 0 at 0xC000, the screen in page 5.
  EXPECT_EQ(m->GetLast7FFD(), 0);
  EXPECT_EQ(m->ReadByte(0x0001), roms[0].bytes[0x0001]);
  EXPECT_EQ(m->ReadByte(0xC000), 0xA0);
  EXPECT_EQ(m->ReadByte(0x4000), 0xA5);
  EXPECT_EQ(m->ReadByte(0x8000), 0xA2);

  for (uint8_t value = 0; value < 0x20; ++value) {
    SCOPED_TRACE(static_cast<int>(value));
    m->Write7FFD(value);
    EXPECT_EQ(m->ReadByte(0xC000), 0xA0 + (value & 7));
    EXPECT_EQ(m->ReadByte(0x0001), roms[(value >> 4) & 1].bytes[0x0001]);
    EXPECT_EQ(m->GetVisibleScreenPage(), (value & 8) ? 7 : 5);
    EXPECT_EQ(m->GetScreenMemory(), Page((value & 8) ? 7 : 5));
    uint8_t paged = 0xFF;
    EXPECT_TRUE(m->GetPagedRAMPage(paged));
    EXPECT_EQ(paged, value & 7);
    // The tables a write leaves are those of a whole rebuild.
    const auto tables = [&] {
      std::vector<std::tuple<const uint8_t*, uint8_t*, ROMType, RAMPage>> t;
      for (uint32_t slot = 0; slot < kMemorySlotCount; ++slot) {
        t.emplace_back(m->GetReadPage(slot), m->GetWritePage(slot), m->Memory().GetSlotROMPage(slot),
                       m->Memory().GetSlotRAMPage(slot));
      }
      return t;
    };
    const auto afterWrite = tables();
    const auto regions = m->ContendedRegions();
    m->BuildMemoryMap();
    EXPECT_EQ(afterWrite, tables());
    EXPECT_EQ(regions, m->ContendedRegions());
  }

  // 0x17: page 7 at 0xC000, 48 BASIC, the screen still in page 5; a write
  // through 0xC000 lands in page 7 and nowhere else.
  m->Write7FFD(0x17);
  m->GetProcessor().WriteMemory(0xC000, 0x77);
  EXPECT_EQ(Page(7)[0], 0x77);
  EXPECT_EQ(Page(0)[0], 0xA0);
  EXPECT_EQ(m->GetVisibleScreenPage(), 5);
  // The ROM area takes no writes.
  m->GetProcessor().WriteMemory(0x0001, 0x5A);
  EXPECT_EQ(m->ReadByte(0x0001), roms[1].bytes[0x0001]);
}

TEST_F(Speccy128Test, TheLockHoldsUntilReset) {
  m->Write7FFD(0x20);
  m->Write7FFD(0x07);
  EXPECT_EQ(m->GetLast7FFD(), 0x20);
  EXPECT_EQ(m->GetRAMPageAtC000(), 0);
  EXPECT_TRUE(m->IsLocked());
  // The services answer as a 48K; the machine itself stays a 128K.
  EXPECT_EQ(m->GetModel(), static_cast<int32_t>(Model::spectrum_48k));
  EXPECT_EQ(static_cast<const Machine&>(*m).GetModel(), static_cast<int32_t>(Model::spectrum_128k));
  EXPECT_EQ(m->SelectStartupMenuItem(1), Status::unsupported);
  m->WriteByte(0x5C41, 0);  // MODE
  m->WriteByte(0x5C3B, 0);  // FLAGS
  EXPECT_EQ(m->GetCursorMode(), std::optional<char>('K'));
  EXPECT_EQ(m->GetRunCommand(), std::optional<std::string>("RUN"));
  EXPECT_EQ(m->GetAutoLoadCommand(), std::optional<std::string>("LOAD\"\""));
  // Reading the port does not get past the lock either.
  m->ReadPort(0x7FFD);
  EXPECT_EQ(m->GetLast7FFD(), 0x20);

  // A snapshot keeps the machine it was: a 128K with the lock set.
  SnapshotImage image;
  ASSERT_EQ(m->CaptureSnapshotImage(image), Status::ok);
  EXPECT_EQ(image.model, Model::spectrum_128k);
  EXPECT_EQ(image.port7FFD, std::optional<uint8_t>(0x20));

  m->Reset();
  EXPECT_FALSE(m->IsLocked());
  EXPECT_EQ(m->GetModel(), static_cast<int32_t>(Model::spectrum_128k));
  EXPECT_EQ(m->GetCursorMode(), std::nullopt);
  m->Write7FFD(0x07);
  EXPECT_EQ(m->GetRAMPageAtC000(), 7);
}

TEST_F(Speccy128Test, PortDecodingAndTheReadQuirk) {
  struct Case {
    uint16_t port;
    bool pages;
  };
  // A15 and A1 low select the latch, whatever the other lines say.
  for (const Case& c : {Case{0x7FFD, true}, Case{0x7FFF - 2, true}, Case{0x0001, true},
                        Case{0xFFFD, false}, Case{0x7FFF, false}, Case{0xBFFD, false}}) {
    SCOPED_TRACE(c.port);
    m->Reset();
    m->WritePort(c.port, 0x03);
    EXPECT_EQ(m->GetRAMPageAtC000(), c.pages ? 3 : 0);
  }
  // An even port is the ULA's as well: the one write pages and sets the
  // border. An odd one leaves the border alone.
  m->Reset();
  m->WritePort(0x7FFC, 0x05);
  EXPECT_EQ(m->GetRAMPageAtC000(), 5);
  EXPECT_EQ(m->GetLastPortFEWrite(), 0x05);
  m->WritePort(0x7FFD, 0x02);
  EXPECT_EQ(m->GetRAMPageAtC000(), 2);
  EXPECT_EQ(m->GetLastPortFEWrite(), 0x05);

  // A read puts the floating bus byte into the latch: here the first byte
  // the ULA fetches, 0x13 (page 3, 48 BASIC).
  m->Reset();
  Page(5)[0] = 0x13;
  m->GetZ80().TStates = m->GetSpeccyTimings().firstFetchTState;
  EXPECT_EQ(m->ReadPort(0x7FFD), 0x13);
  EXPECT_EQ(m->GetLast7FFD(), 0x13);
  EXPECT_EQ(m->GetRAMPageAtC000(), 3);
}

TEST_F(Speccy128Test, ContentionFollowsThePagedRAM) {
  for (uint8_t page = 0; page < 8; ++page) {
    SCOPED_TRACE(static_cast<int>(page));
    m->Write7FFD(page);
    EXPECT_EQ(m->IsRAMPageContended(page), (page & 1) != 0);
    const std::array<bool, 8> expected = {false, false, true, true, false, false,
                                          (page & 1) != 0, (page & 1) != 0};
    EXPECT_EQ(m->ContendedRegions(), expected);
  }
}

TEST_F(Speccy128Test, Timings) {
  const SpeccyTimings& t = m->GetSpeccyTimings();
  EXPECT_EQ(m->GetClockHz(), 3546900u);
  EXPECT_EQ(m->GetFrameLength(), 70908u);
  EXPECT_EQ(t.tstatesPerLine, 228u);
  EXPECT_EQ(t.intPulseLength, 36u);
  EXPECT_EQ(t.linesBeforeDisplay, 63u);
  // Contention from 14361 (one later with late timings, which only the
  // 128K has), 6 5 4 3 2 1 0 0, 128 T-states of each 228-T-state line.
  const uint32_t late = m->GetLateTimings() && context.Settings().LateTimings ? 1 : 0;
  const uint32_t first = 14361 + late;
  EXPECT_EQ(t.firstContendedTState, first);
  EXPECT_EQ(t.firstFetchTState, 14364 + late);
  EXPECT_EQ(m->GetContentionDelay(first - 1), 0);
  EXPECT_EQ(m->GetContentionDelay(first), 6);
  EXPECT_EQ(m->GetContentionDelay(first + 6), 0);
  EXPECT_EQ(m->GetContentionDelay(first + 228), 6);
  EXPECT_EQ(m->GetContentionDelay(first + 128), 0);
  // The floating bus from 14364.
  const uint32_t fetch = t.firstFetchTState;
  Page(5)[0] = 0x42;
  Page(5)[0x1800] = 0x38;
  EXPECT_EQ(m->FloatingBusValue(fetch - 1), std::nullopt);
  EXPECT_EQ(m->FloatingBusValue(fetch), std::optional<uint8_t>(0x42));
  EXPECT_EQ(m->FloatingBusValue(fetch + 1), std::optional<uint8_t>(0x38));
  // It reads the screen being shown.
  Page(7)[0] = 0x24;
  m->Write7FFD(0x08);
  EXPECT_EQ(m->FloatingBusValue(fetch), std::optional<uint8_t>(0x24));

  // A whole frame is 70,908 T-states; the INT line rises after 36.
  m->RunFrame();
  m->RunFrame();
  // (The last instruction of a frame may run past its end.)
  EXPECT_GE(m->GetTotalTStates(), 2 * 70908u);
  EXPECT_LT(m->GetTotalTStates(), 2 * 70908u + 24);

  EXPECT_TRUE(m->SupportsLateTimings());
  auto plus2 = Make(Model::spectrum_plus2);
  EXPECT_FALSE(plus2->SupportsLateTimings());
  EXPECT_EQ(plus2->GetSpeccyTimings().firstContendedTState, 14361u);
  EXPECT_EQ(plus2->GetSpeccyTimings().firstFetchTState, 14364u);
}

TEST_F(Speccy128Test, ScreenWritesAgainstTheBeam) {
  m->OnFrameStartDisplay();
  // Beam at display line 10, column 5.
  struct Case {
    uint16_t address;
    bool bitmap;
    int32_t line;
    int32_t column;
    bool lands;
  };
  const uint16_t line9 = 0x4000 + 0x100;    // line 9 is line 1 of character row 1
  const uint16_t line10 = 0x4000 + 0x220;   // line 2 of character row 1
  const uint16_t line11 = 0x4000 + 0x320;
  const Case cases[] = {
      {static_cast<uint16_t>(line10 + 4), true, 10, 4, false},
      {static_cast<uint16_t>(line10 + 5), true, 10, 5, false},  // under the beam: too late
      {static_cast<uint16_t>(line10 + 6), true, 10, 6, true},
      {static_cast<uint16_t>(line9 + 0x20 + 31), true, 9, 31, false},
      {static_cast<uint16_t>(line11), true, 11, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    SetBeam(10, 5);
    m->GetProcessor().WriteMemory(c.address, 0x99);
    EXPECT_EQ(CopyBitmap(c.line, c.column) == 0x99, c.lands);
  }

  // An attribute of character row 1 (lines 8-15), column 5: lines 8 and 9
  // are passed, line 10 is reached at the beam's own column.
  SetBeam(10, 5);
  m->GetProcessor().WriteMemory(0x5800 + 32 + 5, 0x47);
  for (int32_t line = 8; line < 16; ++line) {
    EXPECT_EQ(CopyAttribute(line, 5) == 0x47, line >= 10) << line;
  }
  SetBeam(10, 6);
  m->GetProcessor().WriteMemory(0x5800 + 32 + 5, 0x46);
  EXPECT_EQ(CopyAttribute(10, 5), 0x47);
  EXPECT_EQ(CopyAttribute(11, 5), 0x46);

  // With page 7 shown, neither the page 5 writes nor page 7's own through
  // 0xC000 reach the copy.
  m->Write7FFD(0x0F);
  m->OnFrameStartDisplay();
  const std::vector<uint8_t> before = m->GetSpeccyDisplay().screenCopy;
  SetBeam(-10, 0);
  m->GetProcessor().WriteMemory(0x4000, 0x5A);
  m->GetProcessor().WriteMemory(0xC000, 0x5B);
  m->GetProcessor().WriteMemory(0xD800, 0x5C);
  EXPECT_EQ(m->GetSpeccyDisplay().screenCopy, before);
}

TEST_F(Speccy128Test, ScreenSwitchesCatchUpTheCopy) {
  std::memset(Page(5), 0x11, 0x1B00);
  std::memset(Page(7), 0x77, 0x1B00);
  m->OnFrameStartDisplay();
  // Switch to page 7 at line 50 column 10, back to page 5 at line 100: the
  // span between shows page 7.
  SetBeam(50, 10);
  m->Write7FFD(0x08);
  SetBeam(100, 0);
  m->Write7FFD(0x00);
  EXPECT_EQ(CopyBitmap(50, 9), 0x11);
  EXPECT_EQ(CopyBitmap(50, 10), 0x77);
  EXPECT_EQ(CopyAttribute(50, 10), 0x77);
  EXPECT_EQ(CopyBitmap(99, 31), 0x77);
  EXPECT_EQ(CopyBitmap(100, 0), 0x11);
  EXPECT_EQ(CopyBitmap(20, 0), 0x11);

  // A switch to page 7 at line 150 shows page 7 from there to the end of
  // the frame.
  SetBeam(150, 0);
  m->Write7FFD(0x08);
  EXPECT_EQ(CopyBitmap(170, 0), 0x11);
  m->EndFrame();
  EXPECT_EQ(CopyBitmap(149, 31), 0x11);
  EXPECT_EQ(CopyBitmap(150, 0), 0x77);
  EXPECT_EQ(CopyAttribute(191, 31), 0x77);
}

TEST_F(Speccy128Test, BankedMemory) {
  Page(3)[0x10] = 0x33;
  const std::vector<MachineROMImage>& roms = m->GetROMImages();
  uint8_t value = 0;
  // Any page at 0xC000 and above, whatever is paged.
  EXPECT_TRUE(m->ReadBankedMemory(PageDescriptor{0xC010, RAMPage::page_3, ROMType::any}, value));
  EXPECT_EQ(value, 0x33);
  EXPECT_TRUE(m->ReadBankedMemory(PageDescriptor{0x0001, RAMPage::any, ROMType::zx_128k_1}, value));
  EXPECT_EQ(value, roms[1].bytes[1]);
  EXPECT_FALSE(m->ReadBankedMemory(PageDescriptor{0x0001, RAMPage::any, ROMType::zx_plus2_1}, value));
  EXPECT_FALSE(m->ReadBankedMemory(PageDescriptor{0x8000, RAMPage::page_2, ROMType::any}, value));
  EXPECT_FALSE(m->ReadBankedMemory(PageDescriptor{0xC000, static_cast<RAMPage>(8), ROMType::any}, value));

  EXPECT_TRUE(m->WriteBankedMemory(PageDescriptor{0xFFFF, RAMPage::page_6, ROMType::any}, 0x66));
  EXPECT_EQ(Page(6)[0x3FFF], 0x66);
  EXPECT_FALSE(m->WriteBankedMemory(PageDescriptor{0x4000, RAMPage::page_5, ROMType::any}, 1));
  EXPECT_FALSE(m->WriteBankedMemory(PageDescriptor{0x0000, RAMPage::any, ROMType::zx_128k_0}, 1));

  // PeekMemory goes through it.
  PageDescriptor where{0xC010, RAMPage::page_3, ROMType::any};
  EXPECT_EQ(m->Memory().PeekMemory(where), 0x33);

  // PokeMemory writes a page that is not paged in, and leaves the page there.
  const uint8_t mappedBefore = m->ReadByte(0xC020);
  PageDescriptor poke{0xC020, RAMPage::page_3, ROMType::any};
  m->Memory().PokeMemory(poke, 0x44);
  EXPECT_EQ(Page(3)[0x20], 0x44);
  EXPECT_EQ(poke.ramPage, RAMPage::page_3);
  EXPECT_EQ(poke.address, 0xC020);
  EXPECT_EQ(m->ReadByte(0xC020), mappedBefore) << "the paged-in bank is untouched";
  // A ROM page is not written, paged in or not.
  PageDescriptor rom{0x0001, RAMPage::any, ROMType::zx_128k_1};
  const uint8_t romBefore = roms[1].bytes[1];
  m->Memory().PokeMemory(rom, static_cast<uint8_t>(romBefore ^ 0xFF));
  EXPECT_EQ(roms[1].bytes[1], romBefore);
  PageDescriptor mapped{0x0001, RAMPage::any, ROMType::any};
  EXPECT_EQ(m->Memory().PeekMemory(mapped), m->ReadByte(0x0001));

  std::vector<uint8_t> pages = {9, 9};
  m->AppendRAMPageIds(pages);
  EXPECT_EQ(pages, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Speccy128Test, StartupMenuKeys) {
  const std::string down(1, '\x0A');
  const std::string enter(1, '\x0D');
  const std::string right3(3, '\x01');
  struct Case {
    Model model;
    int32_t item;
    uint8_t highlighted;
    std::string typed;
  };
  const Case cases[] = {
      // Item 7 of the 128K's 5 entries is entry 2: one down from entry 1.
      {Model::spectrum_128k, 7, 1, down + enter + right3},
      // The tape loader reads no keys after ENTER.
      {Model::spectrum_128k, 0, 1, down + down + down + down + enter},
      {Model::spectrum_128k, 1, 1, enter + right3},
      // The +2 has 4 entries: item 7 is entry 3.
      {Model::spectrum_plus2, 7, 1, down + down + enter + right3},
      {Model::spectrum_plus2, -1, 0, down + down + down + enter + right3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    m = Make(c.model);
    ShowMenu(c.highlighted);
    ASSERT_EQ(m->SelectStartupMenuItem(c.item), Status::ok);
    ASSERT_EQ(m->typed.size(), 1u);
    EXPECT_EQ(m->typed[0], c.typed);
    EXPECT_EQ(m->Spooler().GetKeyboardAssistQueueLength(), 1u);
  }

  // Waiting for keys without the menu: nothing is typed.
  m = Make(Model::spectrum_128k);
  ShowMenu(0);
  Page(7)[0xEC0D - 0xC000] = 0x80;
  EXPECT_EQ(m->SelectStartupMenuItem(1), Status::cancelled);
  EXPECT_EQ(m->Spooler().GetKeyboardAssistQueueLength(), 0u);
  // Not waiting for keys yet (booting): the presses count from the top.
  m->GetZ80().IY.W = 0;
  ASSERT_EQ(m->SelectStartupMenuItem(2), Status::ok);
  EXPECT_EQ(m->typed.back(), down + down + enter + right3);
}

// The 128 editor is ready for a key only once it has read the last one: after
// a report it redraws its screen first, and a key given meanwhile would
// replace the unread one. In 48 BASIC (locked) the 48K's rule stands.
TEST_F(Speccy128Test, ReadyForAKeyOnlyWithNoKeyUnread) {
  struct Case {
    uint8_t editorFlags;
    uint8_t flags;
    bool locked;
    bool ready;
  };
  for (const Case& c : {Case{0x88, 0x1D, false, true}, Case{0x88, 0x3D, false, false},
                        Case{0x08, 0x1D, false, false}, Case{0x08, 0x3D, true, true}}) {
    SCOPED_TRACE(::testing::Message() << int(c.editorFlags) << " " << int(c.flags) << " " << c.locked);
    m = Make(Model::spectrum_128k);
    if (c.locked) m->Write7FFD(0x20);
    ShowMenu(0);
    Page(7)[0xEC0D - 0xC000] = c.editorFlags;
    m->WriteByte(0x5C3B, c.flags);
    EXPECT_EQ(m->IsReadyForKeystroke(), c.ready);
  }
}

TEST_F(Speccy128Test, KeysFromTextSpellKeywordsOutUnlessLocked) {
  KeyboardAssistRequest spelled;
  ASSERT_EQ(m->TextToKeystrokes("PRINT 1", spelled), Status::ok);
  // P, R, I, N, T with Caps Shift, a blank and the 1.
  EXPECT_EQ(spelled.keys, (std::vector<uint16_t>{0x2722, 0x270D, 0x2712, 0x2708, 0x2705, 0xFF20, 0xFF24}));

  // The menu keys become cursor down, ENTER and cursor right.
  KeyboardAssistRequest menu;
  ASSERT_EQ(m->TextToKeystrokes(std::string("\x0A\x0D\x01", 3), menu), Status::ok);
  EXPECT_EQ(menu.keys, (std::vector<uint16_t>{zxkeys::kCursorDown, zxkeys::kEnter,
                                              zxkeys::kCursorRight}));

  m->Write7FFD(0x30);
  KeyboardAssistRequest tokenised;
  ASSERT_EQ(m->TextToKeystrokes("PRINT 1", tokenised), Status::ok);
  EXPECT_LT(tokenised.keys.size(), spelled.keys.size());
}

TEST_F(Speccy128Test, CommandsForTapes) {
  const std::string select = std::string("\x0A\x0D\x01\x01", 4);
  auto header = [](uint8_t type) {
    std::vector<uint8_t> h(19, 0);
    h[1] = type;
    std::memcpy(&h[2], "name      ", 10);
    return h;
  };
  const std::vector<uint8_t> data = {0xFF, 1, 2, 3, 0xFF};
  struct Case {
    uint8_t type;
    std::string command;
  };
  for (const Case& c : {Case{3, select + "LOAD \"\"CODE"}, Case{0, ""}}) {
    TapeDeck deck(context);
    for (const auto& bytes : {header(c.type), data}) {
      ASSERT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::zx_spectrum, 0, bytes.size(),
                                     CassetteBlock::TAPBlock{bytes}),
                Status::ok);
    }
    EXPECT_EQ(m->GetAutoLoadCommand(deck), c.command);
  }
  // No deck to look at: ENTER alone picks the tape loader.
  EXPECT_EQ(m->GetAutoLoadCommand(), std::optional<std::string>(""));
  EXPECT_EQ(m->GetRunCommand(), std::optional<std::string>(select + "RUN"));
}

TEST_F(Speccy128Test, ErrorCodesAndPeripherals) {
  struct Code {
    int32_t code;
    bool valid;
  };
  for (const Code& c : {Code{0, true}, Code{27, true}, Code{28, true}, Code{43, true},
                        Code{44, false}, Code{63, false}, Code{64, true}, Code{0x57, true},
                        Code{0x58, false}, Code{-1, false}, Code{0xC0, false}}) {
    EXPECT_EQ(m->IsValidErrorCode(c.code), c.valid) << c.code;
  }
  EXPECT_EQ(m->GetErrorCodeText(43), "Bad parameter");
  EXPECT_EQ(m->GetErrorCodeText(28), "Merge error");

  const std::vector<int32_t> supported = {0, 1, 2, 3, 4, 5, 6, 13, 22, 26, 27};
  for (int32_t id = -1; id < 32; ++id) {
    const bool expected = std::find(supported.begin(), supported.end(), id) != supported.end();
    EXPECT_EQ(m->IsPeripheralSupported(id), expected) << id;
  }
  for (FileType type : {FileType::sna, FileType::z80, FileType::scr, FileType::mlt, FileType::szx}) {
    EXPECT_TRUE(m->IsSnapshotTypeSupported(type));
  }
  EXPECT_FALSE(m->IsSnapshotTypeSupported(FileType::sp));
  EXPECT_FALSE(m->IsSnapshotTypeSupported(FileType::snx));
}

TEST_F(Speccy128Test, StateTextAndModels) {
  m->Write7FFD(0x1B);
  std::vector<std::string> lines;
  m->GetStateText(lines);
  const std::vector<std::string> expected = {
      "Spectrum 128 State:",         "  RAM page at $C000: $03",
      "  Display RAM page: 7",       "  ROM paged in: 128R1",
      "  Last port $7FFD value: $1B", "  Port $7FFD disabled: false",
  };
  auto at = std::find(lines.begin(), lines.end(), expected[0]);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 6), expected);

  auto plus2 = Make(Model::spectrum_plus2);
  EXPECT_EQ(plus2->GetROMImages()[0].page, ROMType::zx_plus2_0);
  EXPECT_EQ(plus2->GetBASIC48ROMType(), ROMType::zx_plus2_1);
  EXPECT_EQ(m->GetBASIC48ROMType(), ROMType::zx_128k_1);

  // The +2A and +3 are another machine; so is the 48K.
  for (Model other : {Model::spectrum_plus2A, Model::spectrum_plus3, Model::spectrum_48k}) {
    Speccy128 wrong(static_cast<int32_t>(other), context);
    EXPECT_EQ(wrong.Initialise(), Status::bad_param);
  }
}

}  // namespace
