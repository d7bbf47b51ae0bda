// Address parsing, snippets, the script resumed by the tick, the BASIC
// report and the media the build cannot take yet.

#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/machine/basic_program_listing.h"
#include "core/scripting/lua_interface.h"
#include "core/storage/interface1.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

using hosttest::HostLogCapture;
using hosttest::HostTest;

TEST_F(HostTest, AddressesWithAndWithoutPagePrefix) {
  // The starting value that every case is parsed over. Its address 7 and page_3 match no
  // successful result by accident, so a field that still holds them afterwards was not written by
  // the parser.
  const PageDescriptor preset{7, RAMPage::page_3, ROMType::any};
  const struct {
    const char* text;
    bool ok;
    PageDescriptor expected;
  } cases[] = {
      {"SPEC:4660", true, {4660, RAMPage::any, ROMType::zx_48k}},
      {"SPEC:0x1234", true, {4660, RAMPage::any, ROMType::zx_48k}},
      {"RAM05:49152", true, {49152, RAMPage::page_5, ROMType::any}},
      {"+3R2:16", true, {16, RAMPage::any, ROMType::zx_plus3_2}},
      {"RAMCH:1", true, {1, RAMPage::page_chroma, ROMType::any}},
      {":100", true, {100, RAMPage::page_3, ROMType::any}},  // page fields untouched
      {"200+1", true, {201, RAMPage::page_3, ROMType::any}},
      {"65535", true, {65535, RAMPage::page_3, ROMType::any}},
      {"spec:4660", false, preset},  // prefixes are case sensitive
      {"SPEC: 4660", false, {7, RAMPage::any, ROMType::zx_48k}},
      {"SPEC:", false, {7, RAMPage::any, ROMType::zx_48k}},
      {"BOGUS:1", false, preset},
      {"65536", false, preset},
      {"0-1", false, preset},
      {"\t5", false, preset},
      {"", false, preset},
      {"1+", false, preset},
  };
  // A known prefix is stored before the number is read, so "SPEC:" fails with its page and ROM
  // already changed but address 7 kept. An unknown prefix such as "BOGUS:1" fails with nothing
  // changed. Numbers are evaluated as sums, so "200+1" gives 201, while 65536 and 0-1 fall outside
  // the 16-bit range and are refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts afresh for each case, since a failed parse can leave fields changed.
    PageDescriptor out = preset;
    EXPECT_EQ(host->ParseAddress(out, c.text), c.ok);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(HostTest, SnippetsRunInTheHostsScriptState) {
  Config::Get().snippets.slots[3].code = "snippet_ran = 3";
  Config::Get().snippets.slots[4].code = "error('bad snippet')";
  EXPECT_EQ(host->Scripting().RunSnippet(3, true), Status::ok);
  // Reads the global from the host's own main state, which shows that the snippet ran there and
  // not in a state made for it.
  lua_State* L = host->Scripting().GetLuaInterface()->GetState()->GetMainState();
  lua_getglobal(L, "snippet_ran");
  EXPECT_EQ(lua_tointeger(L, -1), 3);
  // Every lua_getglobal pushes a value; popping it leaves the host's stack as it was found.
  lua_pop(L, 1);

  // With the second argument false a failing script still returns its error, but no message is
  // queued for the user.
  EXPECT_EQ(host->Scripting().RunSnippet(4, false), Status::script_error);
  EXPECT_EQ(host->GetQueuedMessageCount(), 0u);
  EXPECT_EQ(host->Scripting().RunSnippet(4, true), Status::script_error);
  MessageForUser out;
  ASSERT_TRUE(host->PopMessageForUser(out));
  // rfind with position 0 can match only at the start, so this tests for a prefix; the Lua error
  // text follows it.
  EXPECT_EQ(out.text.rfind("Error while executing snippet: ", 0), 0u);
  EXPECT_NE(out.text.find("bad snippet"), std::string::npos);
  EXPECT_EQ(out.style, MessageStyle::warning);

  // Unlike a script error, a slot number out of range queues its message whether or not reporting
  // is asked for. Each pass pops its own message, so the second pass cannot succeed on one left by
  // the first.
  for (bool report : {true, false}) {
    EXPECT_EQ(host->Scripting().RunSnippet(10, report), Status::bad_param);
    ASSERT_TRUE(host->PopMessageForUser(out));
    EXPECT_EQ(out.text, "RunSnippet - snippet out of range: 10");
    EXPECT_EQ(out.style, MessageStyle::warning);
  }
}

TEST_F(HostTest, TheTickResumesASuspendedScript) {
  const auto dir = velvtest::MakeTempDir("resume");
  // Two yields cut the script into three parts: loading runs the first, and each later tick runs
  // one more, so steps counts the parts done.
  velvtest::WriteFileText(dir / "steps.lua",
                          "steps = 1\ncoroutine.yield()\nsteps = 2\ncoroutine.yield()\nsteps = 3\n");
  ASSERT_EQ(host->LoadFile(dir / "steps.lua", false), Status::ok);
  lua_State* L = host->Scripting().GetLuaInterface()->GetState()->GetMainState();
  // Reads the value anew at each call and leaves the Lua stack balanced.
  auto steps = [&] {
    lua_getglobal(L, "steps");
    const lua_Integer v = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return v;
  };
  EXPECT_EQ(steps(), 1);
  host->Update(1);  // no machine: the script still moves on
  EXPECT_EQ(steps(), 2);
  host->Update(2);
  EXPECT_EQ(steps(), 3);
  // The last part ran to the script's end without another yield, so nothing is left to resume.
  EXPECT_FALSE(host->Scripting().GetLuaInterface()->IsScriptRunning());
}

TEST_F(HostTest, ScriptErrorsInTheTickBecomeUserMessages) {
  const auto dir = velvtest::MakeTempDir("fail");
  // The yield comes first so that the load itself succeeds and the error is raised only when the
  // tick resumes the script.
  velvtest::WriteFileText(dir / "late.lua", "coroutine.yield()\nerror('late failure')\n");
  ASSERT_EQ(host->LoadFile(dir / "late.lua", false), Status::ok);
  host->Update(1);
  MessageForUser out;
  ASSERT_TRUE(host->PopMessageForUser(out));
  EXPECT_NE(out.text.find("late failure"), std::string::npos);
  EXPECT_EQ(out.style, MessageStyle::error);
}

TEST_F(HostTest, SingleStepWithoutMachineDoesNothing) {
  host->SingleStep();
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  EXPECT_TRUE(observer.events.empty());
}

TEST(HostReport, ListingLinesGoToTheLogInOrder) {
  BasicProgramListing listing;
  listing.SetTitle("ZX Spectrum 48k", "t.tap");
  BasicProgramBlock program;
  program.name = "Program: demo";
  program.programLines = {{10, "10 PRINT \"HI\""}, {20, "20 GO TO 10"}};
  BasicProgramBlock variablesOnly;
  variablesOnly.name = "Program: no lines";
  // A block with variables but no program lines: the expected log omits it entirely, its name
  // included.
  variablesOnly.variables = {0x61, 0, 0, 1, 0, 0};
  listing.entries = {program, variablesOnly};

  // The capture has to exist before the report is written, or the lines would be missed.
  HostLogCapture log;
  LogHostReport(listing);
  std::vector<std::string> texts;
  for (const auto& l : log.lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "[HOST] --- START OF TAPE (ZX Spectrum 48k) ---", "[HOST] Program: demo",
                       "[HOST] 10 PRINT \"HI\"", "[HOST] 20 GO TO 10",
                       "[HOST] --- END OF TAPE (ZX Spectrum 48k) ---"}));
}

TEST_F(HostTest, DisksAndCartridgesMakeTheMachinesThatTakeThem) {
  const auto dir = velvtest::MakeTempDir("media");
  velvtest::WriteFileBytes(dir / "a.dsk", std::vector<unsigned char>(256, 0xE5));
  // 543 bytes is exactly one cartridge sector, which is why one sector is expected below; the 542
  // bytes of bad.mdr fall one short.
  velvtest::WriteFileBytes(dir / "c.mdr", std::vector<unsigned char>(543, 0));

  auto cart = std::make_shared<DataSource>();
  cart->SetPath(dir / "c.mdr");
  // Loading through Media() directly needs a machine to be there already, whereas LoadFile below
  // makes one that suits the file.
  EXPECT_EQ(host->Media().LoadMicrodriveCartridge(cart), Status::no_machine);

  Make48K();
  // What is no disk image is refused before anything changes; a disk makes
  // a +3.
  EXPECT_NE(host->LoadFile(dir / "a.dsk", false), Status::ok);
  // The refused image left the 48K in place, so the change to a +3 below comes from the valid disk
  // alone.
  EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  const std::filesystem::path disk = velvtest::SharedPath("testdata/disks/testdsk.dsk");
  VELV_REQUIRE_FILE(disk);
  EXPECT_EQ(host->LoadFile(disk, false), Status::ok);
  EXPECT_EQ(host->GetModel(), Model::spectrum_plus3);

  // A cartridge makes a 48K (the +3 takes no Interface 1), attaches an
  // Interface 1 with the configured number of units and puts the cartridge
  // in the first.
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.IF1Microdrives = 3; });
  EXPECT_EQ(host->LoadFile(dir / "c.mdr", false), Status::ok);
  EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  // This pointer is used again after two more loads, so the checks at the end depend on those
  // loads keeping this machine and its Interface 1.
  auto* interface1 = dynamic_cast<Interface1*>(
      host->GetMachine()->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if1)));
  ASSERT_NE(interface1, nullptr);
  EXPECT_EQ(interface1->GetMicrodriveCount(), 3u);
  // Units are numbered from 1 here, not from 0.
  EXPECT_TRUE(interface1->GetUnit(1)->m_cartridgePresent);
  EXPECT_EQ(interface1->GetUnit(1)->m_sectors.size(), 1u);
  // The same file again goes into the same unit; a file that is no
  // cartridge is refused and leaves the cartridge in.
  EXPECT_EQ(host->LoadFile(dir / "c.mdr", false), Status::ok);
  velvtest::WriteFileBytes(dir / "bad.mdr", std::vector<unsigned char>(542, 0));
  EXPECT_EQ(host->LoadFile(dir / "bad.mdr", false), Status::malformed);
  EXPECT_TRUE(interface1->GetUnit(1)->m_cartridgePresent);
  EXPECT_EQ(interface1->GetUnit(1)->m_sectors.size(), 1u);
}

}  // namespace
