// velv breakpoint functions: parameters of every kind and their errors, the
// machine's limit, the order parameters apply in, amending and the tables
// scripts see.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/models/spectrum/speccy48.h"
#include "core/scripting/lua_interface.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "platform/folders.h"
#include "velv_cases.h"

using luatest::Eval;
using luatest::FakeHost;
using luatest::RunCases;
using ::testing::HasSubstr;

namespace {

// Drives the velv breakpoint functions on a real 48K machine, then checks the outcome both through
// the tables scripts get back and directly in the machine's breakpoint store. Tests also add
// breakpoints from C++ to reach states that scripts are not shown creating, such as hidden ones.
// Each test has a new machine, so ids start again at 1 and several expectations count on that.
// Config is shared by the whole process, so what a test changes there has to be put back.
class VelvBreakpoints : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    m_machine = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), m_host);
    ASSERT_EQ(m_machine->Initialise(), Status::ok);
    m_host.machine = m_machine.get();
    m_lua = LuaInterface::Create(m_host.Self());
    // The expected addresses are written in hex, such as $8000, so hex display is forced on and
    // the earlier setting kept for TearDown.
    m_hex = Config::Get().DebuggerResolveInHex;
    Config::Get().DebuggerResolveInHex = true;
  }
  void TearDown() override { Config::Get().DebuggerResolveInHex = m_hex; }

  std::string Lua(const std::string& code) { return Eval(*m_lua, code); }

  // The warning lines logged with the scripting tag while `code` runs.
  std::vector<std::string> LoggedWhile(const std::string& code, std::string& result) {
    auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"LUAI"});
    capture->SetCapture(true);
    // The log takes ownership of the emitter here and capture is empty afterwards, so the handle
    // is the way to reach it again.
    const uint64_t handle = VelvyLog::Get().AddEmitter(std::move(capture));
    result = Lua(code);
    // The text has to be fetched before the emitter is removed, since the handle is no use after
    // that.
    auto lines = VelvyLog::Get().GetCapturedText(handle, false, true, true);
    VelvyLog::Get().RemoveEmitter(handle);
    return lines;
  }

  FakeHost m_host;
  std::unique_ptr<Speccy48> m_machine;
  std::unique_ptr<LuaInterface> m_lua;
  bool m_hex = false;
};

// Adds a breakpoint from the table text and shows the named fields of its
// table.
std::string AddAndShow(const std::string& table, const std::string& fields) {
  // Builds a Lua function called on the spot, so the whole thing can stand as one expression in a
  // case. A refused breakpoint gives 0; otherwise the fields are joined with '|', an empty one
  // leaving nothing between its bars. Field names are split at white space, so a list spread over
  // several C++ literals needs a space at each join.
  return "(function() local id = velv.add_breakpoint(" + table +
         ") if id == 0 then return 0 end local b = velv.get_breakpoint(id) "
         "local out = {} for f in ('" + fields + "'):gmatch('%S+') do out[#out + 1] = tostring(b[f]) end "
         "return table.concat(out, '|') end)()";
}

TEST_F(VelvBreakpoints, ParametersOfEveryKind) {
  // The name must be in place before the cases run; the lookup with 'tenth snippet' shows that
  // letter case is ignored.
  Config::Get().snippets.Slot(10).name = "Tenth Snippet";
  // Numeric addresses and masks keep their low 16 bits: 98304 is $18000 and becomes $8000, and
  // 0x1F0FF becomes $F0FF. For rom and ram, 255 means no particular page, while 21 and 10 are
  // refused. Parameters apply in name order whatever order the table gives, so rom also wins over
  // ram. Bad values raise an error, but a condition breakpoint whose text is only spaces gives 0
  // instead. The '100%d' case checks that a percent sign in the input reaches the message
  // unchanged.
  const std::vector<luatest::ScriptCase> cases = {
      {AddAndShow("{address = 32768}",
                  "type address address_mask snippet break_when break_when_count pc enabled "
                  "notify pause one_shot system condition comment hit_count symbol_refs"),
       "op_read|UNMAP:$8000|$FFFF|0|always|1|65535|true|true|true|false|false|||0|"},
      {AddAndShow("{address = 98304}", "address"), "UNMAP:$8000"},
      {AddAndShow("{address = 'RAM05:49152'}", "address"), "RAM05:$C000"},
      // "rom" is applied after "address" (name order), so it wins.
      {AddAndShow("{address = 'RAM05:49152', rom = 0}", "address"), " SPEC:$C000"},
      {AddAndShow("{rom = 'SPEC', ram = 5}", "address"), " SPEC:$0000"},
      {AddAndShow("{ram = 'RAMCH'}", "address"), "RAMCH:$0000"},
      {AddAndShow("{ram = 255, rom = 255}", "address"), "UNMAP:$0000"},
      {AddAndShow("{address_mask = '$FF00', type = 'mem_write'}", "address_mask type"),
       "$FF00|mem_write"},
      {AddAndShow("{address_mask = 0x1F0FF, type = 'di/halt'}", "address_mask type"),
       "$F0FF|di/halt"},
      {AddAndShow("{condition = '  A == 1 ', comment = ' hello  ', type = 'condition'}",
                  "condition comment type"),
       "A == 1|hello|condition"},
      {AddAndShow("{snippet = 10}", "snippet"), "10"},
      {AddAndShow("{snippet = 'tenth snippet'}", "snippet"), "10"},
      {AddAndShow("{snippet = 'no such snippet'}", "snippet"), "0"},
      {AddAndShow("{break_when = 'multiple_of', break_when_count = 3}",
                  "break_when break_when_count"),
       "multiple_of|3"},
      {AddAndShow("{one_shot = true, notify = false, pause = false}", "one_shot notify pause"),
       "true|false|false"},
      {AddAndShow("{id = 99}", "id") + " ~= 99", "true"},
      {"velv.add_breakpoint{type = 'condition', condition = '   '}", "0"},
      {"velv.add_breakpoint(5)", "error: Expected a name parameter table"},
      {"velv.add_breakpoint{type = 'OP_READ'}", "error: Invalid breakpoint type: OP_READ"},
      {"velv.add_breakpoint{type = 'none'}", "error: Invalid breakpoint type: none"},
      {"velv.add_breakpoint{type = 16}", "error: Invalid breakpoint \"type\" parameter: 16\n"},
      {"velv.add_breakpoint{one_shot = 1}",
       "error: Invalid breakpoint \"one_shot\" parameter: 1\n"},
      {"velv.add_breakpoint{comment = true}",
       "error: Invalid breakpoint \"comment\" parameter: true\n"},
      // A float is kept as its text, and that is no address.
      {"velv.add_breakpoint{address = 2.5}", "error: Invalid breakpoint address: 2.5"},
      {"velv.add_breakpoint{break_when_count = 2.0}",
       "error: Invalid breakpoint \"break_when_count\" parameter: 2.0\n"},
      {"velv.add_breakpoint{comment = 5, address = '100%d'}",
       "error: Invalid breakpoint address: 100%d"},
      {"velv.add_breakpoint{address = 'RAM09:1'}", "error: Invalid breakpoint address: RAM09:1"},
      {"velv.add_breakpoint{address_mask = 'xyz'}",
       "error: Invalid breakpoint address mask: xyz"},
      {"velv.add_breakpoint{rom = 21}", "error: Invalid ROM value: 21"},
      {"velv.add_breakpoint{rom = 'spec'}", "error: Invalid ROM name: spec"},
      {"velv.add_breakpoint{ram = 10}", "error: Invalid RAM value: 10"},
      {"velv.add_breakpoint{ram = 'RAM08'}", "error: Invalid RAM page name: RAM08"},
      {"velv.add_breakpoint{snippet = 11}", "error: Invalid snippet number: 11"},
      {"velv.add_breakpoint{snippet = -1}", "error: Invalid snippet number: -1"},
      {"velv.add_breakpoint{break_when = 'Always'}",
       "error: Invalid break_when value of \"Always\""},
      {"velv.get_breakpoint(12345)", "nil"},
      {"velv.delete_breakpoint(12345)", "false"},
      {"velv.enable_breakpoint(12345)", "false"},
      {"velv.is_breakpoint('x')", "error: bad argument #1 to 'is_breakpoint'"},
  };
  EXPECT_EQ(RunCases(*m_lua, cases), "");
  // Config outlives this test, so the name would otherwise still be found by later ones.
  Config::Get().snippets.Slot(10).name.clear();

  // The snippet-10 breakpoint is a valid one the machine keeps.
  bool found = false;
  // Reads the store directly, because Validate is not something a script table shows. The found
  // flag keeps the loop from passing when no breakpoint matches.
  for (const Breakpoint& b : m_machine->Breakpoints().GetBreakpoints()) {
    if (b.snippet == 10) {
      found = true;
      EXPECT_TRUE(b.Validate());
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(VelvBreakpoints, LimitListAndSystemBreakpoints) {
  // Ids run from 1 to 500, so the last add returns 500. The next one returns 0 rather than raising
  // an error, and both listings stay at 500.
  EXPECT_EQ(Lua("local last for i = 1, 500 do last = velv.add_breakpoint{address = i} end "
                "return last .. ',' .. velv.add_breakpoint{address = 1} .. ',' .. "
                "#velv.get_breakpoint_ids() .. ',' .. velv.table_size(velv.get_all_breakpoints())"),
            "500,0,500,500");
  Breakpoint system;
  system.hidden = true;
  // Added from C++ with 500 breakpoints already present, and still given an id: a hidden
  // breakpoint is not held back by the limit scripts meet.
  const uint32_t systemId = m_machine->Breakpoints().AddBreakpoint(system);
  ASSERT_NE(systemId, 0u);
  const std::string id = std::to_string(systemId);
  // In order: the id is known, its table says system, deleting is refused, enabling or disabling
  // is refused, and amending returns true.
  EXPECT_EQ(Lua("return tostring(velv.is_breakpoint(" + id + ")) .. tostring(velv.get_breakpoint(" +
                id + ").system) .. tostring(velv.delete_breakpoint(" + id +
                ")) .. tostring(velv.enable_breakpoint(" + id + ", false)) .. "
                "tostring(velv.amend_breakpoint{id = " + id + "})"),
            "truetruefalsefalsetrue");
  EXPECT_EQ(Lua("for _, i in ipairs(velv.get_breakpoint_ids()) do "
                "if i == " + id + " then return 'listed' end end return 'not listed'"),
            "not listed");

  // Drops what the earlier adds announced, so the count below belongs to the one deletion.
  m_host.notifications.clear();
  // The list closes up after a deletion: with id 2 gone, the second entry is 3. Ids themselves do
  // not shift.
  EXPECT_EQ(Lua("return tostring(velv.delete_breakpoint(2)) .. tostring(velv.get_breakpoint(2)) .. "
                "velv.get_breakpoint_ids()[2]"),
            "truenil3");
  EXPECT_EQ(m_host.notifications.size(), 1u);
  // Only the boolean false disables.
  EXPECT_EQ(Lua("velv.enable_breakpoint(1, false) local a = velv.get_breakpoint(1).enabled "
                "velv.enable_breakpoint(1, 0) return tostring(a) .. tostring(velv.get_breakpoint(1).enabled)"),
            "falsetrue");
  Lua("velv.delete_all_breakpoints()");
  // The one left is the hidden breakpoint, which deleting everything from a script passes over.
  EXPECT_EQ(m_machine->Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_TRUE(m_machine->Breakpoints().FindBreakpoint(systemId));
  // With no hit so far the result is still a table, showing a default breakpoint with id 0, so
  // scripts can index it without a nil check.
  EXPECT_EQ(Lua("return velv.get_last_breakpoint_hit().type .. velv.get_last_breakpoint_hit().id"),
            "op_read0");

  // Numbers with no matching name are stored from C++, as a script has to give a valid name.
  // Reading them back yields a marker with the value in eight hex digits instead of an error.
  Breakpoint odd;
  odd.type = 5;
  odd.hitMode = 7;
  const std::string oddId = std::to_string(m_machine->Breakpoints().AddBreakpoint(odd));
  EXPECT_EQ(Lua("local b = velv.get_breakpoint(" + oddId + ") return b.type .. b.break_when"),
            "<Bad Machine::BreakpointType $00000005><Bad Machine::BreakpointHitMode $00000007>");
}

TEST_F(VelvBreakpoints, AmendKeepsWhatIsNotGivenAndLogsTwice) {
  std::string result;
  // Parameter names are case-sensitive. The misspelt one is skipped with a warning, and the
  // breakpoint is still added as id 1 with its default address of 0.
  auto lines = LoggedWhile("return velv.add_breakpoint{Address = 5}", result);
  EXPECT_EQ(result, "1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("[LUAI] Ignoring unknown breakpoint parameter with name \"Address\""));
  EXPECT_EQ(m_machine->Breakpoints().FindBreakpoint(1)->address, 0);

  Lua("velv.add_breakpoint{address = 100, comment = 'keep', type = 'mem_read'}");
  // The address changes while the comment and type stay. Passing enabled = false has no effect
  // here; velv.enable_breakpoint is the call that switches a breakpoint.
  lines = LoggedWhile("return velv.amend_breakpoint{id = 2, address = 200, enabled = false}", result);
  EXPECT_EQ(result, "false");
  EXPECT_EQ(lines.size(), 2u);  // the parameters are applied twice
  const Breakpoint* b = m_machine->Breakpoints().FindBreakpoint(2);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->address, 200);
  EXPECT_EQ(b->text, "keep");
  EXPECT_EQ(b->type, 1u);
  EXPECT_TRUE(b->enabled);

  // A missing or unknown id gives true, while the amendment above that took effect gave false, so
  // the result cannot be read as a success flag.
  EXPECT_EQ(Lua("return tostring(velv.amend_breakpoint{address = 1}) .. "
                "tostring(velv.amend_breakpoint{id = 77})"),
            "truetrue");
  // The bad value raises an error, and the check after it shows that the stored breakpoint was not
  // touched.
  EXPECT_THAT(Lua("return velv.amend_breakpoint{id = 2, rom = 99}"),
              HasSubstr("Invalid ROM value: 99"));
  EXPECT_EQ(m_machine->Breakpoints().FindBreakpoint(2)->rom, ROMType::any);  // unchanged
}

}  // namespace
