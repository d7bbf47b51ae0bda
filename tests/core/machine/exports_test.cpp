// Breakpoint texts and the machine's exports: BASIC in memory, the screen
// as text and as a GIF.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "breakpoint_fakes.h"
#include "core/database/config.h"
#include "core/machine/basic_program_listing.h"
#include "machine_fixture.h"
#include "test_support.h"

namespace machinetest {
namespace {

// The fixed id gives the "[7]" that starts each expected text. The default mask 0xFFFF covers the
// whole address and adds no "Mask" part.
Breakpoint MakeBreakpoint7(uint32_t type, uint16_t address, uint16_t mask = 0xFFFF) {
  Breakpoint b;
  b.id = 7;
  b.type = type;
  b.address = address;
  b.mask = mask;
  return b;
}

TEST(BreakpointTextTest, FormatsEachPartInOrder) {
  FakeDebugLink debug;
  TestMachine m{debug};
  debug.Settings().DebuggerResolveInHex = true;

  Breakpoint opcode = MakeBreakpoint7(16, 0x8000);
  opcode.ramPage = static_cast<RAMPage>(2);
  Breakpoint withSymbol = MakeBreakpoint7(1, 0x0038);
  withSymbol.rom = ROMType::zx_48k;
  // The symbol is filed under the breakpoint's own page descriptor, taken after the ROM type is
  // set, so that the formatter's lookup finds it.
  debug.symbols.push_back({withSymbol.GetPageDescriptor(), "MASK_INT"});
  Breakpoint port = MakeBreakpoint7(4, 0x00FE, 0x00FF);
  Breakpoint everything = MakeBreakpoint7(16, 0x8000, 0xFF00);
  everything.condition = "A==3";
  everything.snippet = 4;
  everything.text = "look";
  Breakpoint condition = MakeBreakpoint7(256, 0x1234, 0x00FF);
  condition.condition = "HL>0";
  Breakpoint combined = MakeBreakpoint7(17, 0x8000);
  combined.ramPage = static_cast<RAMPage>(2);

  struct Case {
    // Some rows below build their breakpoint in place. Brace initialisation of an aggregate
    // extends such a temporary's life to that of the array; a constructor added to Case would end
    // that and leave the reference dangling.
    const Breakpoint& b;
    bool withAddress;
    std::string text;
  } cases[] = {
      {opcode, true, "[7] Op-Code Read RAM02:$8000"},
      {opcode, false, "[7] Op-Code Read"},
      {withSymbol, true, "[7] Memory Read  SPEC:$0038 (MASK_INT)"},
      {port, true, "[7] Port Read $00FE. Mask: $00FF"},
      {MakeBreakpoint7(8, 0x00FE), true, "[7] Port Write $00FE"},
      {everything, true, "[7] Op-Code Read UNMAP:$8000. Mask: $FF00. When A==3. Snip #4. look"},
      {everything, false, "[7] Op-Code Read. Mask: $FF00. When A==3. Snip #4. look"},
      {condition, true, "[7] Condition. When HL>0"},
      {combined, true, "[7]  $8000"},
      {MakeBreakpoint7(64, 0), true, "[7] Int. Taken"},
  };
  // Without the address, the page and symbol go too, but mask, condition, snippet and text remain.
  // A condition breakpoint shows neither address nor mask even when asked. Type 17 is 16 and 1
  // together and matches no single name, so its name part is empty.
  for (const Case& c : cases) EXPECT_EQ(m.Breakpoints().FormatBreakpoint(c.b, c.withAddress), c.text);

  debug.Settings().DebuggerResolveInHex = false;
  // The setting switches address and mask alike: 0x00FE becomes 254 and 0x00FF becomes 255,
  // without the dollar sign.
  EXPECT_EQ(m.Breakpoints().FormatBreakpoint(port, true), "[7] Port Read 254. Mask: 255");
}

// A machine whose BASIC readers and screen a test sets.
class ExportMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  Status DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                       std::optional<bool> listing) override {
    // The optional is stored as received, so a test can tell a flag passed as true or false from
    // one not passed at all.
    listingSeen = listing;
    lines = program;
    return programStatus;
  }
  Status ReadBASICVariables(std::vector<uint8_t>& bytes) override {
    bytes = variables;
    return variablesStatus;
  }
  void ScreenToText(std::vector<std::string>& lines) const override {
    // Appends to the caller's lines, whereas the two BASIC readers above replace what they are
    // given.
    lines.insert(lines.end(), screen.begin(), screen.end());
  }

  std::vector<std::pair<uint32_t, std::string>> program;
  std::vector<uint8_t> variables;
  Status programStatus = Status::ok;
  Status variablesStatus = Status::ok;
  std::optional<bool> listingSeen;
  std::vector<std::string> screen;
};

TEST(MachineExportsTest, BASICInMemoryBecomesOneListingEntry) {
  NullMachineContext context;
  TestMachine base{context};
  BasicProgramListing listing;
  listing.openingLine = "old";
  // The plain test machine cannot read BASIC, but the opening and closing lines are still written,
  // replacing "old". With nothing read, no entry is added unless the second argument is true,
  // which keeps even an empty one.
  EXPECT_EQ(base.ListBASICInMemory(listing, false), Status::unsupported);
  EXPECT_EQ(listing.openingLine, "--- Start ZX Spectrum 48k BASIC In Memory ---");
  EXPECT_EQ(listing.closingLine, "--- End ZX Spectrum 48k BASIC In Memory ---");
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_EQ(base.ListBASICInMemory(listing, true), Status::unsupported);
  EXPECT_EQ(listing.entries.size(), 1u);

  ExportMachine m{context};
  m.program = {{10, "PRINT 1"}};
  BasicProgramListing own;
  EXPECT_EQ(m.ListBASICInMemory(own, false, true), Status::ok);
  EXPECT_EQ(m.listingSeen, std::optional<bool>(true));
  ASSERT_EQ(own.entries.size(), 1u);
  EXPECT_EQ(own.entries[0].programLines, m.program);

  // Variables alone keep the entry; the first failing reader's status wins.
  m.program.clear();
  m.variables = {0x41, 0x00};
  m.variablesStatus = Status::malformed;
  EXPECT_EQ(m.ListBASICInMemory(own, false), Status::malformed);
  // The listing is not reset between calls: the entry from the first call is still there and this
  // one makes two, although the variables reader reported malformed.
  EXPECT_EQ(own.entries.size(), 2u);
  // Now both readers fail. The program's status is reported, not the variables' malformed.
  m.programStatus = Status::bad_size;
  EXPECT_EQ(m.ListBASICInMemory(own, false), Status::bad_size);
}

TEST(MachineExportsTest, ScreenTextEndsEveryLineWithCRLF) {
  NullMachineContext context;
  ExportMachine m{context};
  for (int i = 0; i < 24; ++i) m.screen.push_back("row " + std::to_string(i));
  const auto path = velvtest::MakeTempDir("screen") / "screen.txt";
  ASSERT_EQ(m.SaveScreenAsText(path), Status::ok);
  // Binary mode keeps the CR and LF bytes as they are in the file on platforms that translate line
  // ends.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string expected;
  for (const auto& line : m.screen) expected += line + "\r\n";
  EXPECT_EQ(bytes, expected);

  m.screen.clear();
  // An empty screen is no error: it saves as a file of 0 bytes, which also shows that the earlier
  // 24 rows were overwritten.
  ASSERT_EQ(m.SaveScreenAsText(path), Status::ok);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);

  m.screen = {"x"};
  // On Linux this device opens normally but fails each write for lack of space, so the save has to
  // check the result of writing, not just of opening.
  EXPECT_EQ(m.SaveScreenAsText("/dev/full"), Status::error_saving_file);
}

// Records the calls and fails where a test asks.
class FakeGifRecorder : public MachineGifRecorder {
 public:
  // The script lives outside the recorder because the save destroys the recorder before the test
  // looks at the calls. The destructor reports through the same object.
  struct Script {
    Status begin = Status::ok, frame = Status::ok, finish = Status::ok;
    std::vector<std::string> calls;
    bool destroyed = false;
  };
  explicit FakeGifRecorder(Script& script) : m_script(script) {}
  ~FakeGifRecorder() override { m_script.destroyed = true; }
  Status Begin(Machine&, const std::filesystem::path& path, uint32_t fps, bool border) override {
    m_script.calls.push_back("begin " + path.string() + " " + std::to_string(fps) + " " +
                             (border ? "border" : "no border"));
    return m_script.begin;
  }
  Status AddFrame(Machine&) override {
    m_script.calls.push_back("frame");
    return m_script.frame;
  }
  Status Finish() override {
    m_script.calls.push_back("finish");
    return m_script.finish;
  }

 private:
  Script& m_script;
};

TEST(MachineExportsTest, GifSaveReportsTheWholeSave) {
  FakeDebugLink debug;
  TestMachine m{debug};
  EXPECT_EQ(m.SaveScreenAsGIF("a.gif", true), Status::unsupported);  // no recorder

  struct Case {
    // The first three are what the recorder returns, the last what the save must return. A failed
    // Begin ends the save at once, with neither frame nor Finish. A failed frame still gets its
    // Finish, whose ok must not hide the frame's error.
    Status begin, frame, finish, result;
    std::vector<std::string> calls;
  } cases[] = {
      {Status::ok, Status::ok, Status::ok, Status::ok, {"begin a.gif 0 border", "frame", "finish"}},
      {Status::unsupported, Status::ok, Status::ok, Status::unsupported, {"begin a.gif 0 border"}},
      {Status::ok, Status::error_saving_file, Status::ok, Status::error_saving_file,
       {"begin a.gif 0 border", "frame", "finish"}},
      {Status::ok, Status::ok, Status::error_saving_file, Status::error_saving_file,
       {"begin a.gif 0 border", "frame", "finish"}},
  };
  for (const Case& c : cases) {
    FakeGifRecorder::Script script;
    script.begin = c.begin;
    script.frame = c.frame;
    script.finish = c.finish;
    // Set anew in each round, since the lambda refers to that round's script.
    debug.makeRecorder = [&] { return std::make_unique<FakeGifRecorder>(script); };
    EXPECT_EQ(m.SaveScreenAsGIF("a.gif", true), c.result);
    EXPECT_EQ(script.calls, c.calls);
    EXPECT_TRUE(script.destroyed);
  }
}

}  // namespace
}  // namespace machinetest
