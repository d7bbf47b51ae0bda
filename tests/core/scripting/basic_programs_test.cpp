// velv.get_basic_program and velv.get_basic_programs_from_tape: the BASIC
// program in the 48K's memory, the programs on real tape images for the 48K
// and the ZX81, and the shapes of the tables they give.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/models/ace/jupiter.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/zx8x/zx81.h"
#include "core/scripting/lua_interface.h"
#include "core/tape/tape_deck.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "platform/folders.h"
#include "test_support.h"
#include "velv_cases.h"

using luatest::DeckHost;
using luatest::RunCases;

namespace {

// Calls the two BASIC listing functions from Lua and checks the status and the table they return,
// with no machine, a 48K, a ZX81 and a Jupiter Ace. Use puts a machine into the fake host, Insert
// loads a tape through the script interface itself, and the Lua helpers memory and tape return the
// status and leave the table in the global P. A test has to run kHelpers first, and its cases
// depend on their order: those that read P look at the table of the last call before them.
class VelvBasicPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    m_host.deck = std::make_unique<TapeDeck>(m_host);
    m_lua = LuaInterface::Create(m_host.Self());
  }
  void TearDown() override {
    // The script interface was made last and on top of the host, so it goes first, before the
    // host's deck.
    m_lua.reset();
    m_host.deck.reset();
  }
  // The fixture owns the machine and the host gets a bare pointer. The reference is taken before
  // the move and stays good, since moving a unique_ptr leaves the object in place. EXPECT is used
  // because ASSERT needs a function returning void.
  template <typename M>
  M& Use(Model model) {
    auto machine = std::make_unique<M>(static_cast<int32_t>(model), m_host);
    EXPECT_EQ(machine->Initialise(), Status::ok);
    M& ref = *machine;
    m_machine = std::move(machine);
    m_host.machine = m_machine.get();
    return ref;
  }
  void Insert(const std::string& path) {
    ASSERT_EQ(Lua("return velv.insert_tape('" + path + "')"), "0");
  }
  std::string Lua(const std::string& code) { return luatest::Eval(*m_lua, code); }
  static std::string Shared(const char* name) { return velvtest::SharedPath(name).string(); }

  DeckHost m_host;
  std::unique_ptr<Machine> m_machine;
  std::unique_ptr<LuaInterface> m_lua;
};

// Lua helpers: the keys of a table, sorted, and a program table's texts.
const char kHelpers[] = R"(
  function keys(t) local k = {} for n in pairs(t) do k[#k + 1] = tostring(n) end
    table.sort(k) return table.concat(k, ' ') end
  function memory(...) local s, t = velv.get_basic_program(...) P = t return s end
  function tape(...) local s, t = velv.get_basic_programs_from_tape(...) P = t return s end
)";

// 10 PRINT 1 (its hidden number 2), 20 GO TO 10, a second line 10 REM; the
// variable a = 5.
void PokeProgram(Machine& m) {
  // The printed 1 and its hidden 2 differ, so a listing shows which it used: PRINT 1, or PRINT
  // 1[2] when hidden numbers are asked for. Line number 10 occurs twice, which a table keyed by
  // number can hold only once.
  const std::vector<uint8_t> program = {
      0x00, 0x0A, 0x09, 0x00, 0xF5, '1', 0x0E, 0x00, 0x00, 0x02, 0x00, 0x00, 0x0D,
      0x00, 0x14, 0x0A, 0x00, 0xEC, '1', '0', 0x0E, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x0D,
      0x00, 0x0A, 0x02, 0x00, 0xEA, 0x0D};
  const std::vector<uint8_t> variables = {0x61, 0x00, 0x00, 0x05, 0x00, 0x00, 0x80};
  const uint16_t prog = 23755;
  // The areas lie back to back: 33 bytes of program from 23755 put the variables at 23788, and
  // their 7 bytes put eLine at 23795.
  const uint16_t vars = static_cast<uint16_t>(prog + program.size());
  const uint16_t eLine = static_cast<uint16_t>(vars + variables.size());
  uint16_t at = prog;
  for (uint8_t b : program) m.WriteByte(at++, b);
  for (uint8_t b : variables) m.WriteByte(at++, b);
  // The system variables PROG, VARS and E_LINE, low byte first, must match the bytes just written,
  // as they mark where the program starts and where the variables start and end.
  for (auto [address, value] : {std::pair<uint16_t, uint16_t>{23635, prog}, {23627, vars},
                                {23641, eLine}}) {
    m.WriteByte(address, static_cast<uint8_t>(value));
    m.WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  }
}

TEST_F(VelvBasicPrograms, WithoutAMachine) {
  Lua(kHelpers);
  // Status 19 still comes with a whole table: all four keys are there and blocks has length 0, so
  // a script can index it without a check for nil.
  EXPECT_EQ(RunCases(*m_lua, {{"memory()", "19"},
                              {"keys(P), P.header, P.footer, P.source, #P.blocks",
                               "blocks footer header source,,,,0"},
                              {"tape(true)", "19"},
                              {"keys(P), #P.blocks", "blocks footer header source,0"}}),
            "");
}

TEST_F(VelvBasicPrograms, MemoryOfThe48K) {
  Machine& m = Use<Speccy48>(Model::spectrum_48k);
  Lua(kHelpers);
  PokeProgram(m);
  // The first flag keys the program by line number, so three lines leave two keys; the second adds
  // hidden numbers. The 1 in memory(1) is truthy in Lua but no boolean, so that listing stays
  // indexed from 1 and has a third entry.
  EXPECT_EQ(
      RunCases(*m_lua,
               {{"memory()", "0"},
                {"P.header, P.footer, P.source",
                 "--- Start ZX Spectrum 48k BASIC In Memory ---,"
                 "--- End ZX Spectrum 48k BASIC In Memory ---,"},
                {"#P.blocks, keys(P.blocks[1])", "1,program vars"},
                {"table.concat(P.blocks[1].program, '|')", "  10 PRINT 1|  20 GO TO 10|  10 REM "},
                {"table.concat(P.blocks[1].vars, '|')", "a=5"},
                // Keyed by line number, a number met twice keeps its last text.
                {"memory(true)", "0"},
                {"keys(P.blocks[1].program), P.blocks[1].program[10], P.blocks[1].program[20]",
                 "10 20,  10 REM ,  20 GO TO 10"},
                // Only booleans count as flags.
                {"memory(1)", "0"},
                {"P.blocks[1].program[3]", "  10 REM "},
                {"memory(false, true)", "0"},
                {"P.blocks[1].program[1]", "  10 PRINT 1[2]"},
                {"memory(false, false)", "0"},
                {"P.blocks[1].program[1]", "  10 PRINT 1"}}),
      "");
}

TEST_F(VelvBasicPrograms, TapeOnThe48K) {
  Use<Speccy48>(Model::spectrum_48k);
  Lua(kHelpers);
  EXPECT_EQ(RunCases(*m_lua, {{"tape()", "36"},
                              {"P.header, P.footer, P.source, #P.blocks", ",,,0"}}),
            "");
  const std::string path = Shared("testdata/tapes/3dbasic.tap");
  Insert(path);
  // The raw name keeps the full 10 characters and the shorter one must be its beginning. Start
  // block 0 gives exactly one program, while 1000 and -1 both fail with status 2, and the table
  // after -1 has no blocks.
  EXPECT_EQ(RunCases(*m_lua,
                     {{"tape()", "0"},
                      {"P.header, P.footer, P.source",
                       "--- START OF TAPE (ZX Spectrum 48k) ---,"
                       "--- END OF TAPE (ZX Spectrum 48k) ---," + path},
                      {"keys(P.blocks[1])", "filename program raw_filename tape_block_num vars"},
                      {"P.blocks[1].tape_block_num, #P.blocks[1].raw_filename", "0,10"},
                      {"P.blocks[1].raw_filename:sub(1, #P.blocks[1].filename) == "
                       "P.blocks[1].filename",
                       "true"},
                      {"#P.blocks[1].program > 0, P.blocks[1].program[1]:match('^ *%d+ ') ~= nil",
                       "true,true"},
                      // One program from a start block; a float start block
                      // is no start block.
                      {"tape(false, nil, 0)", "0"},
                      {"#P.blocks", "1"},
                      {"tape(false, nil, 1000)", "2"},
                      {"tape(false, nil, -1)", "2"},
                      {"#P.blocks", "0"},
                      {"tape(false, nil, 2.0)", "0"},
                      {"#P.blocks >= 1", "true"}}),
            "");
}

TEST_F(VelvBasicPrograms, TapeOnTheZX81) {
  Use<ZX81>(Model::zx81);
  Lua(kHelpers);
  Insert(Shared("testdata/zx81/printtrap_test.p"));
  // The raw name is ten zero bytes here, not an empty string. In the last case the first key next
  // finds is not 1, as it would be in a plain list, because the lines are keyed by their numbers.
  EXPECT_EQ(RunCases(*m_lua,
                     {{"tape()", "0"},
                      {"P.header, P.footer",
                       "--- START OF TAPE (ZX81) ---,--- END OF TAPE (ZX81) ---"},
                      {"#P.blocks, P.blocks[1].tape_block_num", "1,0"},
                      {"P.blocks[1].raw_filename == string.rep('\\0', 10)", "true"},
                      {"#P.blocks[1].program > 0", "true"},
                      {"tape(true, nil, 0)", "0"},
                      {"next(P.blocks[1].program) ~= 1", "true"}}),
            "");
}

TEST_F(VelvBasicPrograms, TheJupiterAceListsNoTapes) {
  Use<Jupiter>(Model::ace);
  Lua(kHelpers);
  Insert(Shared("testdata/tapes/3dbasic.tap"));
  // The same tape lists on the 48K; here the call gives 7 and no blocks although the tape was
  // inserted.
  EXPECT_EQ(RunCases(*m_lua, {{"tape()", "7"}, {"#P.blocks, P.header", "0,"}}), "");
}

}  // namespace
