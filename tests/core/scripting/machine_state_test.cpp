// velv functions for pages, checksums, the state report, the model, system
// variables, BASIC reports and breakpoints, run against 48K and 128K
// machines behind a stand-in host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/models/spectrum/speccy128.h"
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

// The stand-in host with the debugger's system-variable catalogue.
class CatalogueHost : public FakeHost {
 public:
  // Passes the request on to the catalogue, so that velv.sysvar in these tests looks names up in
  // the real tables.
  void GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                               SystemVariableTables& tables) override {
    sysvars::GetSystemVariableTables(model, peripheralMask, tables);
  }
};

// Here the test owns the machine and the host only points to it, so a test can swap in another
// model or none by assigning m_host.machine.
class VelvMachineState : public ::testing::Test {
 protected:
  // The machine is built with the host and initialised before the host points to it, and the Lua
  // interface comes last, when the host is complete.
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    m_machine = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), m_host);
    ASSERT_EQ(m_machine->Initialise(), Status::ok);
    m_host.machine = m_machine.get();
    m_lua = LuaInterface::Create(m_host.Self());
  }

  std::string Lua(const std::string& code) { return Eval(*m_lua, code); }

  // Declared first so that it is destroyed last: the machine and the Lua interface were both
  // created with this host and go before it.
  CatalogueHost m_host;
  std::unique_ptr<Machine> m_machine;
  std::unique_ptr<LuaInterface> m_lua;
};

// Compares the Lua checksum functions with values taken from the machine's memory in C++, then
// runs the name, range and lookup cases.
TEST_F(VelvMachineState, NamesModelsAndChecksums) {
  const std::string empty = utils::SHA1Hex(std::vector<uint8_t>{});
  // Address 65535 is RAM and can be given a known byte, while address 0 is ROM and can only be
  // read. A range of two bytes from 65535 covers both and has to wrap.
  m_machine->WriteByte(65535, 0x11);
  const uint8_t at0 = m_machine->ReadByte(0);
  const std::string wrapped = m_machine->Memory().Crc32OfMemory(65535, 2);
  // The wrapped range is the bytes at 65535 and 0, in that order.
  Speccy48 copy(static_cast<int32_t>(Model::spectrum_48k), m_host);
  ASSERT_EQ(copy.Initialise(), Status::ok);
  copy.WriteByte(32768, 0x11);
  copy.WriteByte(32769, at0);
  // The checksum depends on the bytes alone and not on where they lie, so the same pair stored
  // contiguously at 32768 must give the same text.
  EXPECT_EQ(copy.Memory().Crc32OfMemory(32768, 2), wrapped);

  // The whole address space once.
  std::vector<uint8_t> all = m_machine->Memory().ReadMemoryBlock(0, 65536);
  ASSERT_EQ(all.size(), 65536u);
  all.push_back(all.front());
  const std::string whole = m_machine->Memory().Crc32OfMemory(0, 65536);
  // Guards the upper limit: if a size of 65536 were clamped to 65535, both checksums would be
  // equal.
  EXPECT_NE(whole, m_machine->Memory().Crc32OfMemory(0, 65535));
  // The end() - 1 leaves out the byte appended above, so exactly 65536 bytes are hashed.
  EXPECT_EQ(utils::SHA1Hex(std::vector<uint8_t>(all.begin(), all.end() - 1)),
            m_machine->Memory().Sha1OfMemory(0, 65536));

  // Some rows fix an order or a distinction. With both arguments out of range, the start is
  // reported before the size. A size of 0 is valid and gives the checksum of no data. Only a real
  // true selects the short model name, since 1 still gives the long one. A system variable must
  // match in full and in case, otherwise both results are nil.
  const std::vector<luatest::ScriptCase> cases = {
      {"velv.get_rom_name(0)", "ZX Spectrum 48K"},
      {"velv.get_rom_name(256)", "ZX Spectrum 48K"},
      {"velv.get_rom_name(255)", "error: invalid ROM at parameter #1"},
      {"velv.get_rom_name('x')", "error: bad argument #1 to 'get_rom_name'"},
      {"velv.get_ram_name(9)", "Chroma RAM"},
      {"velv.get_ram_name(5)", "RAM Page 5"},
      {"velv.get_ram_name(10)", "error: invalid RAM page at parameter #1"},
      {"velv.get_model_name(9)", "<none>"},
      {"velv.get_model_name(10)", "<unknown Model>"},
      {"velv.get_model_name(-1)", "<unknown Model>"},
      {"velv.get_model_name(5, true)", "+3"},
      {"velv.get_model_name(5, 1)", "ZX Spectrum +3"},
      {"velv.get_machine_model()", "1,ZX Spectrum 48k,48k"},
      {"velv.crc32_from_memory(65535, 2)", wrapped},
      {"velv.crc32_from_memory(0, 65536)", whole},
      {"velv.crc32_from_memory(0, 0)", "00000000"},
      {"velv.sha1_from_memory(100, 0)", empty},
      {"velv.crc32_from_memory(65536, 1)", "error: Start out of range"},
      {"velv.crc32_from_memory(65536, 65537)", "error: Start out of range"},
      {"velv.crc32_from_memory(0, 65537)", "error: Size out of range"},
      {"velv.sha1_from_memory(0, -1)", "error: Size out of range"},
      {"velv.sysvar('KSTATE')", "23552,Used in reading the keyboard"},
      {"velv.sysvar('kstate')", "nil,nil"},
      {"velv.sysvar('KSTAT')", "nil,nil"},
      // No multi-level snapshot loaded: unexpected and an empty table.
      {"(function() local s, t = velv.get_slt_levels() return s, velv.table_size(t) end)()",
       "33,0"},
  };
  EXPECT_EQ(RunCases(*m_lua, cases), "");
}

// Digits give 0 to 9, 'A' to 'R' give 10 to 27 and 'a' to 'p' give 28 to 43. Other texts and
// types, even the float 1.0, become 127. Integers outside the byte range become 255, but are cut
// to 32 bits first: 4294967297 is 2^32 + 1 and therefore counts as 1.
TEST_F(VelvMachineState, ErrorCodeArguments) {
  // Each argument names the code byte the machine is asked about.
  const std::vector<std::pair<std::string, int32_t>> codes = {
      {"'0'", 0},  {"'9'", 9},   {"'A'", 10},   {"'R'", 27},  {"'a'", 28}, {"'p'", 43},
      {"'S'", 127}, {"'q'", 127}, {"'AB'", 127}, {"1.0", 127}, {"nil", 127}, {"{}", 127},
      {"-1", 255}, {"256", 255}, {"1000", 255}, {"0", 0},     {"12", 12},  {"4294967297", 1},
  };
  std::vector<luatest::ScriptCase> cases;
  for (const auto& [argument, code] : codes) {
    // The expected text comes from the machine itself, so these cases test how the argument is
    // converted and not the wording of the reports.
    cases.emplace_back("velv.system_error_str(" + argument + ")",
                       m_machine->GetErrorCodeText(code));
    cases.emplace_back("velv.is_system_error_code(" + argument + ")",
                       m_machine->IsValidErrorCode(code) ? "true" : "false");
  }
  EXPECT_EQ(RunCases(*m_lua, cases), "");
  // One fixed answer, because the cases above would also agree if the machine rejected every code.
  EXPECT_EQ(Lua("return velv.is_system_error_code('A')"), "true");
}

TEST_F(VelvMachineState, PageTablesOf48KAnd128K) {
  // Counts with pairs because the 48K's only ROM page has key 0, which Lua's # operator does not
  // see. The length of 40 is that of a SHA-1 in hex digits.
  EXPECT_EQ(Lua("local t = velv.get_rom_pages() local n = 0 for k, v in pairs(t) do n = n + 1 "
                "assert(#v == 40) end return n .. ',' .. tostring(t[0] ~= nil)"),
            "1,true");
  const auto ram48 = m_machine->Memory().GetRAMPageHashes();
  EXPECT_EQ(Lua("return velv.table_size(velv.get_ram_pages())"), std::to_string(ram48.size()));
  // Takes the same report directly from the machine as the reference. Lua tables start at 1, so
  // t[1] is compared with state[0].
  const std::vector<std::string> state = [&] {
    std::vector<std::string> lines;
    m_machine->StateDump().DumpState(lines);
    return lines;
  }();
  EXPECT_EQ(Lua("local t = velv.get_machine_state() return #t .. '|' .. t[1]"),
            std::to_string(state.size()) + "|" + state[0]);

  // The 128K is local to this test while the host holds just a plain pointer, so the host must
  // stop pointing to it before the test ends.
  auto machine128 = std::make_unique<Speccy128>(static_cast<int32_t>(Model::spectrum_128k), m_host);
  ASSERT_EQ(machine128->Initialise(), Status::ok);
  m_host.machine = machine128.get();
  // The 128K's two ROM pages have the keys 1 and 2, not the key 0 of the 48K.
  EXPECT_EQ(Lua("local t = velv.get_rom_pages() return tostring(t[1] ~= nil) .. tostring(t[2] ~= nil) "
                ".. velv.table_size(t)"),
            "truetrue2");
  EXPECT_EQ(Lua("local t = velv.get_ram_pages() local n = 0 for k = 0, 7 do "
                "if t[k] then n = n + 1 end end return n"),
            "8");
  EXPECT_EQ(Lua("return (velv.get_machine_model())"), "2");
  // The 128K's own table is searched first, then the 48K's.
  EXPECT_EQ(Lua("return (velv.sysvar('KSTATE'))"), "23552");
  // Without a machine the two page functions return nil, whereas sysvar raises an error.
  m_host.machine = nullptr;
  EXPECT_EQ(Lua("return tostring(velv.get_rom_pages()) .. tostring(velv.get_ram_pages())"),
            "nilnil");
  EXPECT_THAT(Lua("return velv.sysvar('KSTATE')"), HasSubstr("no machine"));
  // Restores the pointer set up by the fixture, so the host refers to a living machine during the
  // teardown.
  m_host.machine = m_machine.get();
}

}  // namespace
