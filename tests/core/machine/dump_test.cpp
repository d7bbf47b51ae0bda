// The machine state dump for a known state.

#include <gtest/gtest.h>

#include <algorithm>

#include "breakpoint_fakes.h"
#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "machine_fixture.h"

namespace machinetest {
namespace {

// Puts a machine into a known state and compares the text of its state dump with literal lines.
// The machine class supplies the model's own state line and a simple keyboard translation whose
// readiness the test controls. Dump methods append to the caller's list, and those for memory,
// mapping and peripherals also take a set of referenced pages. Find and Section cut single blocks
// out of the whole report, so a test can compare one section without knowing where it starts. The
// log forms are checked against the same dump lines.
class DumpMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  // Keyboard assist of the Spectrum protocol, one key per character, the
  // ROM ready as the test says.
  int32_t GetKeyboardAssistMode() const override { return 1; }
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override {
    request.text = text;
    for (char c : text) request.keys.push_back(static_cast<uint8_t>(c));
    return Status::ok;
  }
  bool IsReadyForKeystroke() const override { return ready; }
  int32_t GetKeyHoldCount() const override { return 1; }
  // Cleared by a test to hold the keyboard assist between two keys, which freezes its state for
  // the dump.
  bool ready = true;
  void GetStateText(std::vector<std::string>& lines) const override {
    lines.push_back("  Model line");
  }
};

// Level 0 leaves the frame event list out of the dump; level 1 adds it at the end.
class ScopedEventLogLevel : public velvtest::ScopedSetting<int32_t> {
 public:
  ScopedEventLogLevel(NullMachineContext& context, int32_t level)
      : ScopedSetting(context.Settings().EventLogLevel, level) {}
};

// Index of the first line equal to text, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i] == text) return static_cast<int>(i);
  }
  return -1;
}

// The lines from the heading box titled `title` up to the next box.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
  const int at = Find(lines, title);
  // A heading box is a rule, the title and a rule, so a title at index 0 has no rule above it and
  // is treated like a missing one.
  if (at < 1) return {};
  // Skips the title, the lower rule and the first body line. A section therefore needs at least
  // one body line to be cut correctly.
  std::size_t end = static_cast<std::size_t>(at) + 3;
  // The next box is recognised by a line of dashes exactly as long as the nonempty line after it.
  // That line must not begin with a dash itself, or two rules in a row would pass for a rule and
  // its title.
  while (end + 1 < lines.size() &&
         !(lines[end + 1] != "" && lines[end] == std::string(lines[end + 1].size(), '-') &&
           lines[end + 1][0] != '-')) {
    ++end;
  }
  // No further box was found, so the section runs to the end and includes the last line, which the
  // loop stops short of.
  if (end + 1 >= lines.size()) end = lines.size();
  return std::vector<std::string>(lines.begin() + at - 1, lines.begin() + static_cast<long>(end));
}

class StateDumpTest : public ::testing::Test {
 protected:
  FakeDebugLink debug;
  FakeHostLink& host = debug;
  // Event logging is off so that the breakpoints close the report, and hardware logging is at 1
  // because port accesses are not counted at 0. Both change settings of debug, which must be
  // constructed before them.
  ScopedEventLogLevel events{debug, 0};
  ScopedHardwareLogLevel hardware{debug, 1};
  DumpMachine m{debug};
};

TEST_F(StateDumpTest, KnownStateGivesKnownSections) {
  velvz80::Z80& z = m.GetZ80();
  z.TStates = 1234;
  z.PC = 0x8000;
  z.SP = 0xFFFF;
  z.WZ = 0x1111;
  z.AF.W = 0x0102;
  z.BC.W = 0x0304;
  z.DE.W = 0x0506;
  z.HL.W = 0x0708;
  z.AF_.W = 0xA1A2;
  z.BC_.W = 0xB1B2;
  z.DE_.W = 0xD1D2;
  z.HL_.W = 0xE1E2;
  z.InterruptMode = 1;
  z.I = 0x3F;
  // R is printed with its low seven bits from R and the top bit from R7: 0xFF and 0x00 give $7F.
  z.R = 0xFF;
  z.R7 = 0x00;
  z.IFF1 = 1;
  z.IFF2 = 1;
  z.Halted = true;
  z.IntLine = LineState::low;
  // 7 is not a valid LineState; the dump must print a placeholder for it instead of failing.
  z.WaitLine = static_cast<LineState>(7);
  // Stack: the word at $FFFF/$0000 wraps into the ROM's first byte.
  m.WriteByte(0xFFFF, 0x00);
  m.WriteByte(0xC000, 0xAB);

  Breakpoint b;
  b.type = 16;
  b.address = 0x8000;
  m.Breakpoints().AddBreakpoint(b);
  Breakpoint port;
  port.type = 4;
  port.address = 0xFE;
  port.mask = 0xFF;
  // Hidden breakpoints are left out of the id list but do appear in the dump, as entry 2.
  port.hidden = true;
  m.Breakpoints().AddBreakpoint(port);

  // The higher port is read first, yet the section lists $00FE before it: the ports are sorted by
  // number, and the (2) in the title counts ports, not reads.
  m.TracePortRead(0x7FFE, 0xFF);
  m.TracePortRead(0x00FE, 0xFF);
  m.TracePortRead(0x00FE, 0xFF);
  m.TracePortWrite(0x00FE, 0x07);
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("LOAD \"\"", true), Status::ok);
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("RUN", false), Status::ok);
  // The first key pressed and taken: the gap after it (state 3), both
  // requests still pending.
  ASSERT_EQ(m.Spooler().GetKeyboardAssistKey(), 'L');
  m.ready = false;
  (void)m.Spooler().GetKeyboardAssistKey();
  ASSERT_EQ(m.Spooler().GetKeyboardAssistState(), 3);

  // A line already in the list must survive, since the dump appends and does not clear.
  std::vector<std::string> lines{"kept"};
  m.StateDump().DumpState(lines);
  EXPECT_EQ(lines[0], "kept");

  // The sections come in their order, and nothing follows the breakpoints.
  std::vector<int> order;
  for (const char* title :
       {"Base Machine - ZX Spectrum 48k", "Base System Memory", "Active Address Mapping", "Z80",
        "Peripherals", "Referenced ROM and RAM Pages", "Ports Read (2) :", "Port Writes (1) :",
        "Keyboard Assist", "Breakpoints"}) {
    order.push_back(Find(lines, title));
    EXPECT_GT(order.back(), 0) << title;
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  // The title's index plus 2 skips the lower rule, so the model's line is the first one under the
  // heading.
  EXPECT_EQ(lines[static_cast<std::size_t>(order[0]) + 2], "  Model line");

  // Each stack line shows the word, then the eight bytes it points to. The ROM bytes rise by 7
  // from 01, modulo 256, so $0001 and $0002 hold 08 and 0F and give $0F08. From $4740 on the words
  // point into RAM that was not written, which reads as zeros.
  EXPECT_EQ(Section(lines, "Z80"),
            (std::vector<std::string>{
                "---",
                "Z80",
                "---",
                "  T-States: 1234",
                "  PC : $8000, SP : $FFFF, WZ : $1111",
                "  AF : $0102, BC : $0304, DE : $0506, HL : $0708",
                "  AF': $A1A2, BC': $B1B2, DE': $D1D2, HL': $E1E2",
                "  IM: $01, I: $3F, R: $7F, IFF1: $01, IFF2: $01",
                "  Halted: true, Post-EI: false, Last Instruction Set Flags: false",
                "  INT line: low, interrupt pending: true",
                "  NMI line: high, NMI pending: false",
                "  WAIT line: <bad LineState>",
                "Stack Dump:",
                "  ($FFFF) = $0100 -> 01 08 0F 16 1D 24 2B 32",
                "  ($0001) = $0F08 -> 39 40 47 4E 55 5C 63 6A",
                "  ($0003) = $1D16 -> 9B A2 A9 B0 B7 BE C5 CC",
                "  ($0005) = $2B24 -> FD 04 0B 12 19 20 27 2E",
                "  ($0007) = $3932 -> 5F 66 6D 74 7B 82 89 90",
                "  ($0009) = $4740 -> 00 00 00 00 00 00 00 00",
                "  ($000B) = $554E -> 00 00 00 00 00 00 00 00",
                "  ($000D) = $635C -> 00 00 00 00 00 00 00 00",
                "  ($000F) = $716A -> 00 00 00 00 00 00 00 00",
                "  ($0011) = $7F78 -> 00 00 00 00 00 00 00 00",
            }));

  EXPECT_EQ(Section(lines, "Ports Read (2) :"),
            (std::vector<std::string>{"----------------", "Ports Read (2) :", "----------------",
                                      "  Port $00FE, 2 reads", "  Port $7FFE, 1 reads"}));
  EXPECT_EQ(Section(lines, "Port Writes (1) :"),
            (std::vector<std::string>{"-----------------", "Port Writes (1) :",
                                      "-----------------", "  Port $00FE, 1 writes"}));
  // Quotes inside the text are not escaped, so LOAD "" ends in three quotes. The first request
  // stays listed although its first key has been taken.
  EXPECT_EQ(Section(lines, "Keyboard Assist"),
            (std::vector<std::string>{"---------------", "Keyboard Assist", "---------------",
                                      "  Active: true", "   State: 3", "  Requests Pending: 2",
                                      "    Request #1: \"LOAD \"\"\". Send ENTER: true",
                                      "    Request #2: \"RUN\". Send ENTER: false"}));
  // The bitmap joins the types 16 and 4 as 0b10100. A mask is shown only for the port breakpoint,
  // whose mask is not the full $FFFF.
  const std::vector<std::string> breakpoints{
      "-----------",
      "Breakpoints",
      "-----------",
      "  Breakpoints dirty: true",
      " Breakpoints bitmap: 0b10100",
      "         Breakpoint: [1] Op-Code Read UNMAP:$8000",
      "         Breakpoint: [2] Port Read $00FE. Mask: $00FF",
  };
  EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end()), breakpoints);

  std::vector<std::string> alone;
  m.StateDump().DumpBreakpoints(alone);
  EXPECT_EQ(alone, breakpoints);

  // The dump reads memory without bus cycles: no breakpoint fired.
  EXPECT_FALSE(z.ExitRequested);
  EXPECT_EQ(m.Breakpoints().GetBreakpoints()[0].hitCount, 0u);
}

TEST_F(StateDumpTest, MemorySectionsNameWhatIsMapped) {
  // A map with a hole and an entry that neither reads nor writes.
  MemoryMapEntries entries = m.Memory().GetMemoryMapEntries();
  // Keeps the ROM at $0000 and page 5 at $4000. After the empty 1 KiB entry below, everything from
  // $8400 up has no entry at all.
  entries.resize(2);
  MemoryMapEntry nothing;
  nothing.start = 0x8000;
  nothing.length = 0x0400;
  entries.push_back(nothing);
  m.SetMapEntries(entries);

  std::vector<std::string> lines;
  MachineStateDump::ReferencedPages pages;
  m.StateDump().DumpMemorySummary(lines, pages);
  EXPECT_EQ(Find(lines, "  $0000-$3FFF  SPEC R/O: " +
                            utils::SHA1Hex(memview(m.GetROMImages()[0].bytes.data(), 0x4000)) +
                            " (16384 bytes)"),
            4);
  // Without data there is no hash, which leaves two spaces before the size.
  EXPECT_NE(Find(lines, "  $8000-$83FF Unmapped NON:  (1024 bytes)"), -1);
  EXPECT_NE(Find(lines, "System RAM (Pageable: no)"), -1);
  EXPECT_NE(Find(lines, "System ROMs"), -1);
  EXPECT_EQ(pages.roms, (std::set<uint8_t>{0}));
  // Pages 0 and 2 are no longer in the map, so they come from the list of the machine's RAM and
  // not from the mapped entries.
  EXPECT_EQ(pages.rams, (std::set<uint8_t>{0, 2, 5}));

  lines.clear();
  m.StateDump().DumpAddressMapping(lines, pages);
  // Three heading lines and 16 rows of four 1 KiB blocks cover 64 KiB. The row of an address is 3
  // plus the address divided by 0x1000, so $4000 is at index 7 and $8000 at 11.
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[3],
            "  $0000-$03FF R/O  SPEC, $0400-$07FF R/O  SPEC, $0800-$0BFF R/O  SPEC, "
            "$0C00-$0FFF R/O  SPEC");
  EXPECT_EQ(lines[7],
            "  $4000-$43FF R/W RAM05, $4400-$47FF R/W RAM05, $4800-$4BFF R/W RAM05, "
            "$4C00-$4FFF R/W RAM05");
  // The first block has an entry without data and the other three have none, but all print alike.
  EXPECT_EQ(lines[11],
            "  $8000-$83FF UNMAPPED , $8400-$87FF UNMAPPED , $8800-$8BFF UNMAPPED , "
            "$8C00-$8FFF UNMAPPED ");
}

TEST_F(StateDumpTest, OptionalSectionsFollowTheMachineState) {
  // Overrides the fixture's level 1 until the test ends, so the port read below leaves no trace.
  ScopedHardwareLogLevel quiet(host, 0);
  std::vector<std::string> lines;
  m.TracePortRead(0xFE, 0);  // not counted at level 0
  m.StateDump().DumpState(lines);
  EXPECT_EQ(Find(lines, "Ports Read (0) :"), -1);
  // Looks for any line that begins with "Port", which covers the headings of both reads and
  // writes.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Port", 0) == 0; }),
            0);
  const int peripherals = Find(lines, "Peripherals");
  // With no peripheral attached the section has no body, so the next box's rule of 28 dashes
  // follows the heading directly.
  EXPECT_EQ(lines[static_cast<std::size_t>(peripherals) + 2], "----------------------------");
  EXPECT_EQ(lines[static_cast<std::size_t>(peripherals) + 3], "Referenced ROM and RAM Pages");
  EXPECT_EQ(lines.back(), " Breakpoints bitmap: 0b0");

  // With event logging the frame event list closes the report.
  ScopedEventLogLevel events(host, 1);
  m.RegisterStandardEvents();
  std::vector<std::string> withEvents;
  m.StateDump().DumpState(withEvents);
  std::vector<std::string> eventLines;
  m.GetScheduler().DumpState(eventLines);
  ASSERT_FALSE(eventLines.empty());
  ASSERT_GT(withEvents.size(), eventLines.size());
  // Compares the scheduler's own dump with the tail of the report, so anything written after the
  // event list would fail.
  EXPECT_TRUE(std::equal(eventLines.begin(), eventLines.end(),
                         withEvents.end() - static_cast<long>(eventLines.size())));
}

TEST_F(StateDumpTest, PeripheralsShowTheirInformationAndMap) {
  FakePeripheralFactory factory{host};
  std::vector<uint8_t> rom(0x2000, 0xC9);
  // Set before the peripheral is attached, because the callback gives it its memory map. The entry
  // holds only a pointer into rom, so that buffer has to live through the dump.
  factory.setUp = [&](Peripheral& p) {
    MemoryMapEntry e;
    e.start = 0;
    e.length = 0x2000;
    e.dataSize = 0x2000;
    e.readData = rom.data();
    e.romPage = ROMType::zx_if1;
    SetPeripheralMap(p, {e}, false);
  };
  ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true));
  std::vector<std::string> lines;
  MachineStateDump::ReferencedPages pages;
  m.StateDump().DumpPeripherals(lines, pages);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "  $0000-$1FFF " + ROMTypeToShortString(ROMType::zx_if1) + " R/O: " +
                              utils::SHA1Hex(memview(rom.data(), rom.size())) + " (8192 bytes)");
  // The ROM is recorded as referenced although it belongs to a peripheral and not to the base
  // machine.
  EXPECT_EQ(pages.roms, (std::set<uint8_t>{static_cast<uint8_t>(ROMType::zx_if1)}));
}

TEST_F(StateDumpTest, LogFormsWriteOneRecordPerLine) {
  MachLogCapture capture;
  m.StateDump().LogZ80State();
  const std::vector<std::string> logged = capture.Take();
  std::vector<std::string> lines;
  m.StateDump().DumpZ80State(lines);
  ASSERT_EQ(logged.size(), lines.size());
  // Each dump line becomes its own log record, differing only by the prefix.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(logged[i], "[MACH] " + lines[i]);

  m.StateDump().LogState();
  std::vector<std::string> all;
  m.StateDump().DumpState(all);
  EXPECT_EQ(capture.Take().size(), all.size());
  m.StateDump().LogBreakpoints();
  // With no breakpoints there are three heading lines, the dirty flag and the bitmap.
  EXPECT_EQ(capture.Take().size(), 5u);
}

}  // namespace
}  // namespace machinetest
