// The disassembly view's model without a display: the rows of a paint,
// the backward step, packed locations, the navigation history, the keys,
// the scroll bar and the commands on the caret's row.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "debugger/disassembly_model.h"
#include "host_lock.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

using disasm_view::DisassemblyModel;
using disasm_view::DisassemblyRow;
using disasm_view::kEmptyLocation;

constexpr int kLine = 10;  // row height of the tests

PageDescriptor Loc(uint16_t address, uint8_t ram, uint8_t rom) {
  return PageDescriptor{address, static_cast<RAMPage>(ram), static_cast<ROMType>(rom)};
}

struct FakeDisplay : disasm_view::Display {
  void MoveCaret(int y) override {
    caretY = y;
    caretShown = true;
  }
  void HideCaret() override { caretShown = false; }
  void Repaint() override { ++repaints; }
  void SetScrollPosition(int position) override { scroll = position; }
  int caretY = -1;
  bool caretShown = false;
  int repaints = 0;
  int scroll = -1;
};

struct RowLog : disasm_view::RowSink {
  void DrawRow(const DisassemblyRow& row) override { rows.push_back(row); }
  std::vector<DisassemblyRow> rows;
};

struct EventLog : IObserver {
  void Notify(int code, int value) override { events.emplace_back(code, value); }
  std::vector<std::pair<int, int>> Of(ObserverEvent e) const {
    std::vector<std::pair<int, int>> out;
    for (const auto& ev : events)
      if (ev.first == ToCode(e)) out.push_back(ev);
    return out;
  }
  std::vector<std::pair<int, int>> events;
};

class DisassemblyModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
  }
  void SetUp() override {
    Config::Get().SetDefaults();
    Config::Get().DebuggerExposeSysVars = false;
    host.AddObserver(&events);
  }
  void TearDown() override {
    host.RemoveObserver(&events);
    Config::Get().SetDefaults();
  }

  // A paused 48K with the bytes at `at`, PC there, and a model with its top
  // on the PC, ten rows high.
  DisassemblyModel& Make(const std::vector<uint8_t>& code, uint16_t at = 0x8000, int rows = 10) {
    machine = host.CreateMachine(Model::spectrum_48k);
    EXPECT_NE(machine, nullptr);
    host.SetPaused(true);
    // Power-on RAM holds no fixed pattern: the tests' rows depend on the
    // bytes around the program, so the upper 32K starts as NOPs.
    Poke(0x8000, std::vector<uint8_t>(0x8000, 0x00));
    Poke(at, code);
    machine->GetZ80().PC = at;
    model = std::make_unique<DisassemblyModel>(Access(), &display, Mapped(at).Packed());
    model->SetLineHeight(kLine);
    model->SetClientHeight(rows * kLine);
    events.events.clear();
    return *model;
  }
  void Poke(uint16_t at, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      machine->WriteByte(static_cast<uint16_t>(at + i), bytes[i]);
    }
  }
  PageDescriptor Mapped(uint16_t address) const {
    return Loc(address, static_cast<uint8_t>(machine->Memory().GetSlotRAMPage(address >> 10)),
               static_cast<uint8_t>(machine->Memory().GetSlotROMPage(address >> 10)));
  }
  std::vector<DisassemblyRow> Paint() {
    RowLog log;
    model->Paint(Access(), &log);
    return log.rows;
  }
  void Symbols(const std::string& text) {
    const auto dir = velvtest::MakeTempDir("sym");
    velvtest::WriteFileText(dir / "p.sym", text);
    ASSERT_TRUE(host.Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot,
                                              AssemblerImportType::sjasmplus, dir / "p.sym"));
  }
  void Listing(const std::string& text) {
    const auto dir = velvtest::MakeTempDir("lst");
    velvtest::WriteFileText(dir / "p.lst", "# file opened: t.asm\n" + text);
    ASSERT_TRUE(host.Debugger().GetSymbols().LoadListing(SymbolCollection::kProgramSlot,
                                              AssemblerImportType::sjasmplus, dir / "p.lst"));
  }

  // The model's calls take the host's token; the test's host has no thread.
  HostAccess& Access() { return lock.Access(); }

  MachineHost host;
  HostLock lock{HostHandle(host)};
  Machine* machine = nullptr;
  FakeDisplay display;
  EventLog events;
  std::unique_ptr<DisassemblyModel> model;
};

// The small program of most tests, at $8000:
//   8000 3E 05     ld a,5       "start"
//   8002 06 10     ld b,16      listing line "ld b,16 ; count"
//   8004 10 FE     djnz $8004   a branch: blank row after it
//   8006 CD 00 90  call $9000   "sub" at $9000
//   8009 C9        ret
//   800A 00        nop
const std::vector<uint8_t> kProgram = {0x3E, 0x05, 0x06, 0x10, 0x10, 0xFE,
                                       0xCD, 0x00, 0x90, 0xC9, 0x00};

class ProgramTest : public DisassemblyModelTest {
 protected:
  void SetUp() override {
    DisassemblyModelTest::SetUp();
    Config& c = Config::Get();
    c.DebuggerResolveInHex = true;
    c.DebuggerBlankLineAfterBranch = true;
    c.DebuggerShowSymbols = true;
    c.DebuggerShowSource = true;
    c.DebuggerShowOpcodes = false;
    c.DebuggerShowFullAddress = false;
    Make(kProgram);
    Symbols("start: EQU 0x00008000\nsub: EQU 0x00009000\n");
    Listing("2      8002 06 10         ld b,16 ; count\n");
  }
};

TEST_F(ProgramTest, RowsWithSymbolsListingLinesAndBlankRows) {
  machine->Breakpoints().AddBreakpoint(Breakpoint{});  // op-code read at $0000, any page: not on screen
  Breakpoint marker;
  marker.address = 0x8004;  // any page
  machine->Breakpoints().AddBreakpoint(marker);
  const std::vector<DisassemblyRow> rows = Paint();
  using K = DisassemblyRow::Kind;
  struct Want {
    K kind;
    uint16_t address;
    const char* text;
    int linkStart;
    bool pc;
    bool breakpoint;
  };
  const Want want[] = {
      {K::label, 0x8000, "start:", -1, false, false},
      {K::instruction, 0x8000, "ld      a,$05", -1, true, false},
      {K::instruction, 0x8002, "ld b,16 ; count", -1, false, false},
      {K::instruction, 0x8004, "djnz    $8004", -1, false, true},
      {K::blank, 0, nullptr, -1, false, false},
      {K::instruction, 0x8006, "call    sub", 8, false, false},
      {K::instruction, 0x8009, "ret", -1, false, false},
      {K::blank, 0, nullptr, -1, false, false},
      {K::instruction, 0x800A, "nop", -1, false, false},
  };
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].y, static_cast<int>(i) * kLine);
    EXPECT_EQ(rows[i].kind, want[i].kind);
    if (want[i].kind == K::blank) continue;
    EXPECT_EQ(rows[i].location, Loc(want[i].address, 2, 255));
    EXPECT_EQ(rows[i].text, want[i].text);
    EXPECT_EQ(rows[i].linkStart, want[i].linkStart);
    EXPECT_EQ(rows[i].pcRow, want[i].pc);
    EXPECT_EQ(rows[i].breakpoint != nullptr, want[i].breakpoint);
  }
  EXPECT_EQ(rows[5].linkLength, 3);
  EXPECT_EQ(rows[1].addressText, "$8000");
  // The label row and its instruction row record one location; blank rows
  // the empty one.
  const std::vector<PageDescriptor>& recorded = model->GetRows();
  ASSERT_EQ(recorded.size(), 10u);
  EXPECT_EQ(recorded[0], recorded[1]);
  EXPECT_EQ(recorded[4], kEmptyLocation);
  EXPECT_EQ(model->GetPcRow(), 1);
  EXPECT_EQ(model->GetFirstRowLength(), 2);
  // The caret is on the cursor's row (the PC's instruction, not its label).
  EXPECT_TRUE(display.caretShown);
  EXPECT_EQ(display.caretY, kLine);
  EXPECT_EQ(model->GetVisibleLocations().size(), 8u);

  // A caret on a blank row stands for the instruction above it.
  model->SetCaretRow(Access(), 7 * kLine);
  PageDescriptor at;
  ASSERT_TRUE(model->GetCaretLocation(at));
  EXPECT_EQ(at.address, 0x8009);
  model->SetCaretRow(Access(), 12 * kLine);  // past the rows: the top
  EXPECT_FALSE(model->GetCaretLocation(at));
  EXPECT_EQ(model->GetCursor(), model->GetTop());

  // Copy On-Screen Disassembly: one line for the label and its instruction.
  const std::string text = model->GetVisibleText(Access());
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "$8000  ld      a,$05\n$8002  ld b,16 ; count\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

TEST_F(ProgramTest, RowsWithoutOptionsAndWhileRunning) {
  Config& c = Config::Get();
  c.DebuggerShowSymbols = false;
  c.DebuggerShowSource = false;
  c.DebuggerBlankLineAfterBranch = false;
  c.DebuggerResolveInHex = false;
  host.SetPaused(false);
  const std::vector<DisassemblyRow> rows = Paint();
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0].location.address, 0x8000);
  EXPECT_EQ(rows[2].text, "djnz    32772");
  EXPECT_EQ(rows[3].text, "call    36864");
  EXPECT_EQ(rows[3].linkStart, -1);  // found by the plain search when drawn
  EXPECT_EQ(rows[4].text, "ret");
  // Running: no PC bar, the caret hidden.
  for (const DisassemblyRow& r : rows) EXPECT_FALSE(r.pcRow);
  EXPECT_FALSE(display.caretShown);
}

TEST_F(ProgramTest, PartlyVisibleLastRowIsNotRecorded) {
  model->SetClientHeight(3 * kLine + kLine / 2);
  const std::vector<DisassemblyRow> rows = Paint();
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(model->GetRows().size(), 3u);
  EXPECT_EQ(model->GetLastRowAddress(), 0x8004);
}

// ---- Packed locations ---------------------------------------------------------------

TEST(DisassemblyLocations, PackedForm) {
  struct Case {
    PageDescriptor where;
    uint32_t packed;
  };
  const Case cases[] = {
      {Loc(0x1234, 5, 255), 0xFF051234u},
      {Loc(0xFFFF, 255, 0), 0x00FFFFFFu},
      {Loc(0x0038, 255, 255), 0xFFFF0038u},
      {kEmptyLocation, 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.where.Packed(), c.packed);
    EXPECT_EQ(PageDescriptor::FromPacked(c.packed), c.where);
  }
  EXPECT_TRUE(disasm_view::IsEmpty(PageDescriptor::FromPacked(0)));
  EXPECT_FALSE(disasm_view::IsEmpty(Loc(0, 255, 0)));
}

TEST(DisassemblyLocations, HistoryDistance) {
  struct Case {
    PageDescriptor from, to;
    bool worthy;
  };
  const Case cases[] = {
      {Loc(0x8000, 2, 255), Loc(0x8015, 2, 255), false},  // 21 bytes
      {Loc(0x8000, 2, 255), Loc(0x8016, 2, 255), true},   // 22 bytes
      {Loc(0x8016, 2, 255), Loc(0x8000, 2, 255), true},
      {Loc(0x0000, 2, 255), Loc(0xFFFF, 2, 255), true},  // no wrap
      {Loc(0x8000, 2, 255), Loc(0x8001, 5, 255), true},  // another page
      {Loc(0x0000, 255, 0), Loc(0x0001, 255, 1), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(disasm_view::IsHistoryWorthy(c.from, c.to), c.worthy)
        << c.from.address << " " << c.to.address;
  }
}

TEST(DisassemblyLinks, NumberTokensAndLinkTexts) {
  struct Case {
    const char* text;
    int start;  // -1: none
    int length;
  };
  const Case cases[] = {
      {"ld a,($4000)", 6, 5},   {"jp $", -1, 0},          {"jp $ + $12", 7, 3},
      {"ld a,10h", 5, 3},       {"ld a,0FFh", 5, 4},      {"ld a,($12345)", 6, 5},
      {"ld b,c ; 12", -1, 0},   {"call label2", -1, 0},   {"rst 38", 4, 2},
      {"12", 0, 2},             {"", -1, 0},
  };
  for (const Case& c : cases) {
    std::size_t start = 0, length = 0;
    const bool found = disasm_view::FindNumberToken(c.text, start, length);
    EXPECT_EQ(found, c.start >= 0) << c.text;
    if (found && c.start >= 0) {
      EXPECT_EQ(static_cast<int>(start), c.start) << c.text;
      EXPECT_EQ(static_cast<int>(length), c.length) << c.text;
    }
  }
  struct Link {
    const char* text;
    bool ok;
    uint16_t address;
  };
  const Link links[] = {{"$8000", true, 0x8000}, {"32768", true, 0x8000}, {"8000h", true, 0x8000},
                        {"70000", true, 70000 & 0xFFFF}, {"", false, 0}, {"$", false, 0},
                        {"12x", false, 0},       {"nosuch", false, 0}};
  for (const Link& l : links) {
    uint16_t address = 0;
    EXPECT_EQ(disasm_view::ResolveLinkText(nullptr, l.text, address), l.ok) << l.text;
    if (l.ok) {
      EXPECT_EQ(address, l.address) << l.text;
    }
  }
}

TEST_F(ProgramTest, LinksThroughSymbols) {
  uint16_t address = 0;
  ASSERT_TRUE(disasm_view::ResolveLinkText(&host.Debugger().GetSymbols(), "sub", address));
  EXPECT_EQ(address, 0x9000);
  int length = 0;
  SymbolCollection& symbols = host.Debugger().GetSymbols();
  EXPECT_EQ(disasm_view::FindListingLink(symbols, "call sub", length), 5);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(disasm_view::FindListingLink(symbols, "sub: call start", length), 10);
  EXPECT_EQ(disasm_view::FindListingLink(symbols, "ld a,(ix+5) ; sub", length), -1);
  EXPECT_EQ(disasm_view::FindListingLink(symbols, "ld a,1", length), -1);

  std::string peek;
  ASSERT_TRUE(model->BuildPeekText(Access(), "start", peek));
  EXPECT_EQ(std::count(peek.begin(), peek.end(), '\n'), 5);
  EXPECT_EQ(peek.substr(0, peek.find('\n')), "$8000  ld      a,$05");
  EXPECT_NE(peek.find("call    sub"), std::string::npos);
  EXPECT_FALSE(model->BuildPeekText(Access(), "nosuch", peek));
}

// ---- Backward step -------------------------------------------------------------------

TEST_F(DisassemblyModelTest, BackwardStepProbes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> before;  // the bytes just before the top, at top - size
    const char* listing;          // a listing line, or null
    uint16_t newTop;
  };
  // The top is $8010 in every case.
  const Case cases[] = {
      // 3E 05 (ld a,5): top - 1 holds 05, the one-byte dec b, which ends at
      // the top: the nearest fit wins over the two-byte instruction.
      {"nearest fit", {0x3E, 0x05}, nullptr, 0x800F},
      // 01 xx xx (ld bc,nn) ends at the top from top - 3; nothing nearer fits.
      {"three bytes", {0x01, 0xCD, 0xCD}, nullptr, 0x800D},
      // Nothing ends at the top: top - 4 is taken.
      {"no fit", {0x00, 0x3E, 0xCD, 0xCD}, nullptr, 0x800C},
      // A listing line within four bytes is taken before any decoding.
      {"listing", {0x00, 0x3E, 0xCD, 0xCD}, "1      800E 00              nop\n", 0x800E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(16, 0x00);
    bytes.insert(bytes.end(), c.before.begin(), c.before.end());
    bytes.push_back(0x00);
    Make(bytes, static_cast<uint16_t>(0x8010 - 16 - c.before.size()));
    host.Debugger().GetSymbols().ClearSlot(SymbolCollection::kProgramSlot);
    if (c.listing) Listing(c.listing);
    model->GoToAddress(Access(), Mapped(0x8010), false, false);
    Paint();
    ASSERT_EQ(model->GetTop().address, 0x8010);
    model->ScrollUpOneRow(Access());
    EXPECT_EQ(model->GetTop().address, c.newTop);
    EXPECT_EQ(model->GetCursor(), Mapped(c.newTop));
  }
}

TEST_F(DisassemblyModelTest, BackwardStepBeforeAnyPaintAndAtZero) {
  // No rows yet (right after opening): the step starts from the top, with
  // a listing as without one.
  Make({0x3E, 0x05, 0x00}, 0x8000);
  model->GoToAddress(Access(), Mapped(0x8002), false, false);
  ASSERT_TRUE(model->GetRows().empty());
  model->ScrollUpOneRow(Access());
  EXPECT_EQ(model->GetTop().address, 0x8001);
  Listing("1      7FFF 00              nop\n");
  model->ScrollUpOneRow(Access());
  EXPECT_EQ(model->GetTop(), Mapped(0x7FFF));
  // Several steps before the next paint go on from the new top each time.
  Make({0x00, 0x00, 0x00, 0x00}, 0x8000);
  Poke(0x7FF0, std::vector<uint8_t>(16, 0x00));
  Paint();
  model->ScrollRows(Access(), -3);
  EXPECT_EQ(model->GetTop().address, 0x7FFD);
  EXPECT_EQ(display.scroll, 0x7FFD);

  // At address 0 the step wraps to the end of memory.
  model->GoToAddress(Access(), Mapped(0x0000), false, false);
  Paint();
  ASSERT_EQ(model->GetTop().address, 0);
  model->ScrollUpOneRow(Access());
  EXPECT_GE(model->GetTop().address, 65532);
}

// ---- Positioning --------------------------------------------------------------------------

TEST_F(ProgramTest, GoToAddressOnAndOffTheScreen) {
  Paint();
  const PageDescriptor top = model->GetTop();
  // On a row: only the caret moves.
  model->GoToAddress(Access(), Mapped(0x8009), false, false);
  EXPECT_EQ(model->GetTop(), top);
  EXPECT_EQ(model->GetCursor(), Mapped(0x8009));
  EXPECT_EQ(display.caretY, 6 * kLine);
  EXPECT_EQ(events.Of(ObserverEvent::DisassemblyLineChanged).back().second,
            static_cast<int>(Mapped(0x8009).Packed()));
  // Off the screen in the top's pages: half the rows (in bytes) before it,
  // and the next paused paint puts the caret on it.
  model->GoToAddress(Access(), Mapped(0x8100), false, false);
  EXPECT_EQ(model->GetTop().address, 0x8100 - 5);
  EXPECT_EQ(model->GetTarget(), Mapped(0x8100));
  Poke(0x80FB, {0, 0, 0, 0, 0, 0});
  Paint();
  EXPECT_TRUE(disasm_view::IsEmpty(model->GetTarget()));
  EXPECT_EQ(model->GetCursor(), Mapped(0x8100));
  EXPECT_EQ(display.caretY, 5 * kLine);
  EXPECT_EQ(display.scroll, 0x8100);
  EXPECT_FALSE(model->IsLayoutChanged());
  // In another page: the target becomes the top.
  model->GoToAddress(Access(), Mapped(0x0038), false, false);
  EXPECT_EQ(model->GetTop(), Mapped(0x0038));
  EXPECT_EQ(model->GetRomSelection(), 0);
  EXPECT_EQ(model->GetRamSelection(), 255);
}

TEST_F(ProgramTest, TargetOnNoRowBecomesTheTop) {
  Paint();
  // A target inside an instruction is on no row: the next paint starts there.
  model->GoToAddress(Access(), Mapped(0x8007), false, true);
  EXPECT_EQ(model->GetTop().address, 0x8007 - 5);
  const int repaints = display.repaints;
  Paint();
  EXPECT_EQ(model->GetTop(), Mapped(0x8007));
  EXPECT_GT(display.repaints, repaints);
  Paint();
  EXPECT_EQ(model->GetCursor(), Mapped(0x8007));
  EXPECT_EQ(display.caretY, 0);
}

TEST_F(ProgramTest, PageSelection) {
  Paint();
  model->SelectRamPage(Access(), 2);  // the page already shown: nothing
  EXPECT_EQ(model->GetRamSelection(), 2);
  const int repaints = display.repaints;
  model->SelectRamPage(Access(), 2);
  EXPECT_EQ(display.repaints, repaints);
  // Another ROM: the top in that ROM.
  model->SelectRom(Access(), 0);
  EXPECT_EQ(model->GetRomSelection(), 0);
  EXPECT_EQ(model->GetTop().rom, ROMType::zx_48k);
  EXPECT_EQ(model->GetTarget().rom, ROMType::zx_48k);
}

// ---- Navigation history ----------------------------------------------------------------------

TEST_F(ProgramTest, HistoryPushesAndWalks) {
  Paint();
  // The first push records the cursor and the target.
  model->GoToAddress(Access(), Mapped(0x9000), true, false);
  ASSERT_EQ(model->GetHistory().size(), 2u);
  EXPECT_EQ(model->GetHistory()[0], Mapped(0x8000));
  EXPECT_EQ(model->GetHistoryIndex(), 2u);
  EXPECT_EQ(events.Of(ObserverEvent::DisassemblyNavigation).back().second, 1);
  Paint();
  // 21 bytes in one page: not recorded; 22: recorded.
  model->GoToAddress(Access(), Mapped(0x9015), true, false);
  EXPECT_EQ(model->GetHistory().size(), 2u);
  Paint();
  model->GoToAddress(Access(), Mapped(0x9015 + 22), true, false);
  EXPECT_EQ(model->GetHistory().size(), 3u);

  // Seventeen jumps: sixteen entries, the oldest dropped.
  for (int i = 0; i < 17; ++i) {
    Paint();
    model->GoToAddress(Access(), Mapped(static_cast<uint16_t>(0xA000 + 0x100 * i)), true, false);
  }
  ASSERT_EQ(model->GetHistory().size(), 16u);
  EXPECT_EQ(model->GetHistoryIndex(), 16u);
  EXPECT_EQ(model->GetHistory().back().address, 0xA000 + 0x100 * 16);
  EXPECT_EQ(model->GetHistory().front().address, 0xA000 + 0x100 * 1);

  // Back twice, then a new jump drops the two newer entries.
  model->NavigateBack(Access());
  model->NavigateBack(Access());
  EXPECT_EQ(model->GetHistoryIndex(), 14u);
  EXPECT_EQ(events.Of(ObserverEvent::DisassemblyNavigation).back().second, 3);
  EXPECT_EQ(model->GetTarget().address, 0xA000 + 0x100 * 14);
  model->NavigateForward(Access());
  EXPECT_EQ(model->GetHistoryIndex(), 15u);
  model->NavigateBack(Access());
  Paint();
  model->GoToAddress(Access(), Mapped(0xC000), true, false);
  ASSERT_EQ(model->GetHistory().size(), 15u);
  EXPECT_EQ(model->GetHistory().back().address, 0xC000);
  EXPECT_EQ(events.Of(ObserverEvent::DisassemblyNavigation).back().second, 1);
  model->NavigateForward(Access());  // at the end: nothing
  EXPECT_EQ(model->GetHistoryIndex(), 15u);

  // The menu: newest first, the current entry checked; an entry picks its
  // position.
  const auto items = model->GetHistoryMenuItems(Access());
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(items[0].menuId, 16646);
  EXPECT_TRUE(items[0].checked);
  EXPECT_EQ(items[0].label, "$C000");
  model->NavigateToEntry(Access(), 16646 + 14);
  EXPECT_EQ(model->GetHistoryIndex(), 1u);
  EXPECT_EQ(events.Of(ObserverEvent::DisassemblyNavigation).back().second, 2);
  model->NavigateBack(Access());  // at the start: nothing
  EXPECT_EQ(model->GetHistoryIndex(), 1u);
  model->NavigateToEntry(Access(), 16661);  // no such entry
  EXPECT_EQ(model->GetHistoryIndex(), 1u);

  // Cleared without a notification.
  const std::size_t before = events.events.size();
  model->ClearNavigation();
  EXPECT_TRUE(model->GetHistory().empty());
  EXPECT_EQ(model->GetNavigationState(), 0);
  EXPECT_EQ(events.events.size(), before);
}

TEST_F(ProgramTest, HistoryMenuLabels) {
  Listing("9      9000 00              " + std::string(150, 'x') + "\n");
  model->PushHistory(Access(), Mapped(0x8006), Mapped(0x9000));
  const auto items = model->GetHistoryMenuItems(Access());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "$9000 (sub) : " + std::string(100, 'x') + "...");
  EXPECT_EQ(items[1].label, "$8006");
  Config::Get().DebuggerShowFullAddress = true;
  EXPECT_EQ(model->GetHistoryMenuItems(Access())[1].label.find("8006") != std::string::npos, true);
  EXPECT_NE(model->GetHistoryMenuItems(Access())[1].label, "$8006");
}

// ---- Keys, clicks and the scroll bar -----------------------------------------------------------

TEST_F(ProgramTest, ClicksAndHistory) {
  Paint();
  // Three rows below (under the label), 4 bytes away: no history entry.
  model->ClickRow(Access(), 3 * kLine + 4);
  EXPECT_EQ(model->GetCursor(), Mapped(0x8004));
  EXPECT_EQ(display.caretY, 3 * kLine);
  EXPECT_TRUE(model->GetHistory().empty());
  Poke(0x8010, std::vector<uint8_t>(32, 0x00));
  Config::Get().DebuggerBlankLineAfterBranch = false;
  Config::Get().DebuggerShowSymbols = false;
  model->SetClientHeight(40 * kLine);
  Paint();
  model->ClickRow(Access(), 0);
  model->ClickRow(Access(), 30 * kLine);  // far below: recorded
  EXPECT_EQ(model->GetHistory().size(), 2u);
}

TEST_F(ProgramTest, KeysMoveTheCaretAndScroll) {
  Config::Get().DebuggerBlankLineAfterBranch = false;
  Config::Get().DebuggerShowSymbols = false;
  Poke(0x800B, std::vector<uint8_t>(32, 0x00));
  model->SetClientHeight(5 * kLine);
  Paint();
  // Rows: 8000 8002 8004 8006 8009.
  model->KeyEnd(Access());
  EXPECT_EQ(model->GetCursor().address, 0x8009);
  model->KeyHome(Access());
  EXPECT_EQ(model->GetCursor().address, 0x8000);
  model->KeyDown(Access());
  model->KeyDown(Access());
  model->KeyDown(Access());
  EXPECT_EQ(model->GetCaretY(), 3 * kLine);
  // Down on the second-last visible row scrolls by one instruction.
  model->KeyDown(Access());
  EXPECT_EQ(model->GetTop().address, 0x8002);
  EXPECT_EQ(model->GetCursor().address, 0x8006);
  Paint();
  EXPECT_EQ(display.caretY, 2 * kLine);
  // Up on the first row steps the top back and keeps the caret there
  // (the nearest fit: the 05 of ld a,5 read as dec b).
  model->KeyHome(Access());
  model->KeyUp(Access());
  EXPECT_EQ(model->GetTop().address, 0x8001);
  EXPECT_EQ(model->GetCursor().address, 0x8001);
  Paint();
  EXPECT_EQ(display.caretY, 0);
  // Page Down keeps the caret's screen row.
  model->KeyDown(Access());
  model->KeyPageDown();
  EXPECT_EQ(model->GetTop().address, 0x8009);
  Paint();
  EXPECT_EQ(model->GetCursor().address, 0x800A);
  EXPECT_EQ(display.caretY, kLine);
  // Scrolled away from the cursor, Page Down returns to it.
  model->OnScroll(Access(), DisassemblyModel::Scroll::thumb, 0xC000);
  EXPECT_EQ(display.scroll, 0xC000);
  Paint();
  model->KeyPageDown();
  EXPECT_EQ(model->GetTop().address, 0x800A);
  EXPECT_EQ(model->GetTarget().address, 0x800A);
}

TEST_F(DisassemblyModelTest, ScrollBarAndPageUpBounds) {
  Make(std::vector<uint8_t>(0x80, 0x00), 0x8000);  // nop rows
  struct Case {
    DisassemblyModel::Scroll kind;
    uint16_t top;
    int rows;  // client height in rows
    uint16_t expected;
  };
  using S = DisassemblyModel::Scroll;
  const Case cases[] = {
      {S::bottom, 0x8000, 17, 0xFFEF},   // bottom row $8010 lands at $FFFF
      {S::pageUp, 0x8040, 17, 0x8030},
      {S::pageDown, 0x8010, 17, 0x8020},
      {S::lineDown, 0x8010, 17, 0x8011},
      {S::top, 0x8010, 17, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    model->SetClientHeight(c.rows * kLine);
    model->SetTop(Mapped(c.top));
    Paint();
    ASSERT_EQ(model->GetLastRowAddress(), c.top + c.rows - 1);
    model->OnScroll(Access(), c.kind, 0);
    EXPECT_EQ(model->GetTop().address, c.expected);
    EXPECT_EQ(display.scroll, c.expected);
  }
  // Page up near the start of memory stops at 0 instead of wrapping.
  model->SetClientHeight(40 * kLine);
  model->SetTop(Mapped(0x0010));
  Paint();
  ASSERT_GT(model->GetLastRowAddress(), 0x0020);
  model->OnScroll(Access(), S::pageUp, 0);
  EXPECT_EQ(model->GetTop().address, 0);
  model->SetTop(Mapped(0x0010));
  Paint();
  model->SetCaretRow(Access(), 0);  // the cursor in view
  model->KeyPageUp();
  EXPECT_EQ(model->GetTop().address, 0);
}

TEST_F(DisassemblyModelTest, WheelRowsDown) {
  Make({0x3E, 0x05, 0x01, 0x00, 0x00, 0x00});
  model->ScrollRows(Access(), 2);
  EXPECT_EQ(model->GetTop().address, 0x8005);
  model->ScrollRows(Access(), 0);
  EXPECT_EQ(model->GetTop().address, 0x8005);
}

// ---- Row commands ----------------------------------------------------------------------------

TEST_F(ProgramTest, ToggleBreakpointAddsAndRemovesButKeepsSystemOnes) {
  Paint();
  model->SetCaretRow(Access(), 3 * kLine);  // $8004
  model->ToggleBreakpoint(Access());
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  const Breakpoint& added = machine->Breakpoints().GetBreakpoints()[0];
  EXPECT_EQ(added.type, 16u);
  EXPECT_EQ(added.GetPageDescriptor(), Mapped(0x8004));
  EXPECT_EQ(model->FindMatchingBreakpoint(Access(), Mapped(0x8004)), &added);
  model->ToggleBreakpoint(Access());
  EXPECT_TRUE(machine->Breakpoints().GetBreakpoints().empty());

  host.Debugger().RunTo(Mapped(0x8004));  // a hidden run-to breakpoint
  host.SetPaused(true);
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  model->ToggleBreakpoint(Access());
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);

  // A branch condition on a conditional instruction only.
  host.Debugger().RemoveRunToBreakpoint();
  Poke(0x8004, {0x20, 0xFE});  // jr nz
  model->SetBranchBreakpoint(Access(), true);
  ASSERT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_FALSE(machine->Breakpoints().GetBreakpoints()[0].condition.empty());
  model->SetCaretRow(Access(), 4 * kLine + kLine);  // ret (not conditional)
  model->SetBranchBreakpoint(Access(), true);
  EXPECT_EQ(machine->Breakpoints().GetBreakpoints().size(), 1u);
}

TEST_F(ProgramTest, SetNextInstruction) {
  Paint();
  model->SetCaretRow(Access(), 5 * kLine);
  EXPECT_EQ(model->SetNextInstruction(Access()), DisassemblyModel::NextInstruction::set);
  EXPECT_EQ(machine->GetZ80().PC, 0x8006);
  EXPECT_EQ(events.Of(ObserverEvent::MachineStateChanged).size(), 1u);
  // From a ROM address to one in RAM: the halves differ, accepted.
  machine->GetZ80().PC = 0x0038;
  EXPECT_EQ(model->SetNextInstruction(Access()), DisassemblyModel::NextInstruction::set);
  EXPECT_EQ(machine->GetZ80().PC, 0x8006);
}

TEST_F(DisassemblyModelTest, SetNextInstructionToAnotherRamPageIsRefused) {
  machine = host.CreateMachine(Model::spectrum_128k);
  ASSERT_NE(machine, nullptr);
  host.SetPaused(true);
  machine->GetZ80().PC = 0xC000;
  model = std::make_unique<DisassemblyModel>(Access(), &display, Mapped(0xC000).Packed());
  model->SetLineHeight(kLine);
  model->SetClientHeight(5 * kLine);
  model->SelectRamPage(Access(), machine->Memory().GetSlotRAMPage(0xC000 >> 10) == RAMPage::page_7 ? 6 : 7);
  Paint();
  ASSERT_NE(model->GetTop().ramPage, machine->Memory().GetSlotRAMPage(0xC000 >> 10));
  model->SetCaretRow(Access(), kLine);
  EXPECT_EQ(model->SetNextInstruction(Access()), DisassemblyModel::NextInstruction::otherPage);
  EXPECT_EQ(machine->GetZ80().PC, 0xC000);
}

// Up and Down pass over the rows that would send the caret back to the
// cursor's row: the blank row after a branch and the label over the
// cursor's instruction; a label of another instruction takes the caret to
// that instruction's row.
TEST_F(ProgramTest, UpAndDownPassBlankAndLabelRows) {
  Poke(0x7FFE, {0x00, 0x00});
  model->SetTop(Mapped(0x7FFE));
  model->SetClientHeight(12 * kLine);
  model->MarkLayoutChanged();
  Paint();
  // Rows: 7FFE, 7FFF, label 8000, 8000, 8002, 8004, blank, 8006, 8009, blank.
  model->ClickRow(Access(), kLine);
  ASSERT_EQ(model->GetCursor().address, 0x7FFF);
  model->KeyDown(Access());
  EXPECT_EQ(model->GetCursor().address, 0x8000);
  EXPECT_EQ(model->GetCaretY(), 3 * kLine);
  model->KeyDown(Access());
  model->KeyDown(Access());
  EXPECT_EQ(model->GetCursor().address, 0x8004);
  model->KeyDown(Access());  // over the blank row
  EXPECT_EQ(model->GetCursor().address, 0x8006);
  EXPECT_EQ(model->GetCaretY(), 7 * kLine);
  Paint();
  EXPECT_EQ(display.caretY, 7 * kLine);
  model->KeyUp(Access());  // back over it
  EXPECT_EQ(model->GetCursor().address, 0x8004);
  EXPECT_EQ(model->GetCaretY(), 5 * kLine);
  model->KeyUp(Access());
  model->KeyUp(Access());
  EXPECT_EQ(model->GetCursor().address, 0x8000);
  model->KeyUp(Access());  // over the label
  EXPECT_EQ(model->GetCursor().address, 0x7FFF);
  EXPECT_EQ(model->GetCaretY(), kLine);
  EXPECT_EQ(model->GetTop().address, 0x7FFE);
}

// ---- Without a machine ------------------------------------------------------------------------

TEST_F(DisassemblyModelTest, WithoutAMachineTheViewIsEmpty) {
  model = std::make_unique<DisassemblyModel>(Access(), &display, Loc(0x8000, 255, 255).Packed());
  model->SetLineHeight(kLine);
  model->SetClientHeight(10 * kLine);
  EXPECT_TRUE(Paint().empty());
  EXPECT_FALSE(display.caretShown);
  const int repaints = display.repaints;
  Paint();
  EXPECT_EQ(display.repaints, repaints);  // no paint loop
  model->KeyUp(Access());
  model->KeyDown(Access());
  model->KeyPageUp();
  model->ToggleBreakpoint(Access());
  model->SetBranchBreakpoint(Access(), false);
  EXPECT_EQ(model->SetNextInstruction(Access()), DisassemblyModel::NextInstruction::none);
  model->GoToAddress(Access(), Loc(0x9000, 255, 255), true, false);
  EXPECT_EQ(model->Normalise(Access(), Loc(0x9000, 255, 255)), Loc(0x9000, 255, 255));
  EXPECT_TRUE(model->GetVisibleText(Access()).empty());
  std::string peek;
  EXPECT_FALSE(model->BuildPeekText(Access(), "$8000", peek));
}

}  // namespace
