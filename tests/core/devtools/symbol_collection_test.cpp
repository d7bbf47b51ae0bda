// The symbol collection and the system-variable catalogue, on machines of a
// real host.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/devtools/symbol_collection.h"
#include "core/devtools/symbol_reader_cache.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "page_key.h"
#include "settings_value.h"
#include "test_support.h"

namespace fs = std::filesystem;

using devtoolstest::Key;

namespace {

// Checks the system-variable tables as plain data and the choice of tables by model, then the
// symbol collection reached through a host's debugger. The fixture supplies a host, a temporary
// folder and switches for two settings; its tests write small symbol files, load them into the
// program slot or ROM slot 0, and look symbols up by paged address and by name. Page or ROM 255 in
// a key stands for no particular one. FakeCache counts calls, so a test can tell a parsed file
// from a cached answer.
TEST(SystemVariableTablesTest, RowCountsAndContiguousRows) {
  struct Case {
    const char* name;
    std::span<const SystemVariable> rows;
    std::size_t count;
    uint16_t first;
  } cases[] = {
      {"48K", sysvars::Table48K(), 70, 0x5C00},
      {"Interface 1", sysvars::TableInterface1(), 33, 0x5CB6},
      {"128K", sysvars::Table128K(), 39, 0x5B00},
      {"+2A/+3", sysvars::TablePlus3(), 34, 0x5B00},
      {"ZX80", sysvars::TableZX80(), 24, 0x4000},
      {"ZX81", sysvars::TableZX81(), 42, 0x4000},
      {"Jupiter Ace", sysvars::TableJupiterAce(), 25, 0x3C00},
  };
  // Where a row does not follow the one before it.
  const std::vector<std::pair<std::string, uint16_t>> gaps = {{"ROW01", 0x5B88},
                                                              {"TSTACK", 0x5BFF}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.rows.size(), c.count) << c.name;
    EXPECT_EQ(c.rows.front().address, c.first) << c.name;
    // Reads one row past the span on purpose: each table is followed by a closing row with address
    // 0 that its size does not count.
    EXPECT_EQ(c.rows.data()[c.count].address, 0) << c.name << ": the closing row";
    for (std::size_t i = 1; i < c.rows.size(); ++i) {
      const SystemVariable& prev = c.rows[i - 1];
      const SystemVariable& row = c.rows[i];
      EXPECT_FALSE(row.description.empty()) << row.name;
      // A row must begin where the one before it ends. FRAMES at 5C78 takes 3 bytes, so its
      // successor belongs at 5C7B.
      const uint16_t follows = static_cast<uint16_t>(prev.address + prev.GetSize());
      bool isGap = false;
      // Name and address must both match, so a row of the same name at another address still has
      // to follow on directly.
      for (const auto& [name, at] : gaps) isGap |= (row.name == name && row.address == at);
      if (isGap) {
        // A listed gap has to be a real one: a row that touches or overlaps its predecessor fails
        // here.
        EXPECT_GT(row.address, follows) << c.name << " " << row.name;
      } else {
        EXPECT_EQ(row.address, follows) << c.name << " " << row.name;
      }
    }
  }
  // Fixed points of the published maps.
  auto at = [](std::span<const SystemVariable> rows, std::string_view name) -> int {
    for (const auto& r : rows)
      if (r.name == name) return r.address;
    // No 16-bit address equals -1, so a missing name fails the comparison.
    return -1;
  };
  EXPECT_EQ(at(sysvars::Table48K(), "ERR_NR"), 0x5C3A);
  EXPECT_EQ(at(sysvars::Table48K(), "K_CUR"), 0x5C5B);
  EXPECT_EQ(at(sysvars::Table48K(), "FRAMES"), 0x5C78);
  EXPECT_EQ(at(sysvars::Table48K(), "P_RAMT"), 0x5CB4);
  EXPECT_EQ(at(sysvars::TableInterface1(), "COPIES"), 0x5CEF);
  EXPECT_EQ(at(sysvars::Table128K(), "BANK_M"), 0x5B5C);
  EXPECT_EQ(at(sysvars::TablePlus3(), "BANK678"), 0x5B67);
  EXPECT_EQ(at(sysvars::TableZX81(), "CH_ADD"), 0x4016);
  EXPECT_EQ(at(sysvars::TableZX81(), "MEMBOT"), 0x405D);
  EXPECT_EQ(at(sysvars::TableJupiterAce(), "BASE"), 0x3C3F);
  EXPECT_EQ(sysvars::Table48K()[0].description, "Used in reading the keyboard");
  for (const auto& r : sysvars::Table48K()) {
    if (r.name == "FRAMES") {
      EXPECT_EQ(r.description,
                "3 byte (least significant first), frame counter. Incremented every 20ms");
    }
  }
}

// Tables are compared by pointer, so the result must refer to the catalogue's own rows. Order
// matters too: the 128K or +3 table comes first, then the 48K one, then Interface 1.
TEST(SystemVariableTablesTest, ChoiceByModelAndInterface1) {
  const SystemVariable* k48 = sysvars::Table48K().data();
  const SystemVariable* if1 = sysvars::TableInterface1().data();
  const SystemVariable* k128 = sysvars::Table128K().data();
  const SystemVariable* p3 = sysvars::TablePlus3().data();
  struct Case {
    int32_t model;
    // Bit 0x10 adds the Interface 1 table for models 1 and 3, but models 4 and 6 are unaffected by
    // it. In model 3's mask the extra 0x2 changes nothing.
    uint32_t mask;
    SystemVariableTables expected;
  } cases[] = {
      {0, 0, {k48, nullptr, nullptr}},
      {1, 0x10, {k48, if1, nullptr}},
      {2, 0, {k128, k48, nullptr}},
      {3, 0x10 | 0x2, {k128, k48, if1}},
      {4, 0x10, {p3, k48, nullptr}},
      {5, 0, {p3, k48, nullptr}},
      {6, 0x10, {sysvars::TableZX80().data(), nullptr, nullptr}},
      {7, 0, {sysvars::TableZX81().data(), nullptr, nullptr}},
      {8, 0, {sysvars::TableJupiterAce().data(), nullptr, nullptr}},
      {9, 0x10, {nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    // Filled with a real pointer beforehand, so an entry the call fails to clear shows up, above
    // all for model 9, where three nulls are expected.
    SystemVariableTables tables{k48, k48, k48};
    sysvars::GetSystemVariableTables(c.model, c.mask, tables);
    EXPECT_EQ(tables, c.expected) << "model " << c.model;
  }
}

// Counts the cache's calls and answers from a reader of its own.
class FakeCache final : public ISymbolReaderCache {
 public:
  // Counts the request even on a miss. A hit passes through bytes, so the caller's reader is
  // filled by Deserialise and shares nothing with stored.
  bool LoadContainer(const fs::path&, SymbolReader& reader, int kind) override {
    ++loads;
    if (!have) return false;
    std::vector<uint8_t> bytes;
    stored.Serialise(kind, bytes);
    return reader.Deserialise(kind, bytes);
  }
  void StoreContainer(const fs::path&, SymbolReader& reader, int kind) override {
    ++stores;
    std::vector<uint8_t> bytes;
    reader.Serialise(kind, bytes);
    // The cache answers later loads only if this copy could be read back.
    have = stored.Deserialise(kind, bytes);
  }
  // One container for all paths: the path argument is ignored and a new store takes the place of
  // the last.
  SymbolReader stored;
  bool have = false;
  int loads = 0;
  int stores = 0;
};

class SymbolCollectionTest : public ::testing::Test {
 protected:
  // Sets expose off explicitly, so that symbol counts do not depend on the default. The cache
  // setting is left to the test that needs it.
  void SetUp() override {
    Expose(false);
    dir = velvtest::MakeTempDir("symcol");
  }
  // The host's DebuggerExposeSysVars and DebuggerUseAsmCache settings.
  void Expose(bool on) {
    velvtest::ChangeHostSettings(host, [on](MachineSettings& s) { s.DebuggerExposeSysVars = on; });
  }
  void UseCache(bool on) {
    velvtest::ChangeHostSettings(host, [on](MachineSettings& s) { s.DebuggerUseAsmCache = on; });
  }
  fs::path Write(const std::string& name, const std::string& text) {
    velvtest::WriteFileText(dir / name, text);
    return dir / name;
  }

  fs::path dir;
  MachineHost host;
};

// "02:0000" is found at 8000 when page 2 is seen there and not with page 7. The lines without a
// page answer for whichever page is asked. Two names share 9000: the lookup by address gives the
// first, while the second can still be found by name.
TEST_F(SymbolCollectionTest, ProgramSymbolsByPageAndAddress) {
  SymbolCollection& symbols = host.Debugger().GetSymbols();
  std::string name;
  EXPECT_FALSE(symbols.HasSymbols());
  ASSERT_TRUE(symbols.LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::automatic,
                                  Write("p.sym", "02:0000 paged\n:9000 any\n:9000 second\n")));
  EXPECT_TRUE(symbols.HasSymbols());
  EXPECT_TRUE(symbols.FindSymbol(Key(0x8000, 2, 255), name));
  EXPECT_EQ(name, "paged");
  EXPECT_FALSE(symbols.FindSymbol(Key(0x8000, 7, 255), name));
  for (uint8_t page : {2, 7, 255}) {
    ASSERT_TRUE(symbols.FindSymbol(Key(0x9000, page, 255), name)) << int(page);
    EXPECT_EQ(name, "any");
  }
  PageDescriptor at;
  ASSERT_TRUE(symbols.FindAddress("second", at));
  EXPECT_EQ(at, Key(0x9000, 255, 255));
  EXPECT_FALSE(symbols.FindAddress("", at));
  // Without a machine only the program slot is visited.
  int visited = 0;
  symbols.ForEachSymbol([&visited](const PageDescriptor&, const std::string&) { ++visited; });
  EXPECT_EQ(visited, 3);

  host.Debugger().ClearProgramSymbols();
  EXPECT_FALSE(symbols.FindAddress("second", at));
  EXPECT_FALSE(symbols.HasSymbols());
  // A failed load keeps the path and the type.
  EXPECT_FALSE(symbols.LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::pasmo,
                                   dir / "missing.sym"));
  EXPECT_EQ(symbols.GetSlot(SymbolCollection::kProgramSlot).symbolFile, dir / "missing.sym");
  EXPECT_EQ(symbols.GetSlot(SymbolCollection::kProgramSlot).importType,
            AssemblerImportType::pasmo);
}

// Slot 0 holds ROM symbols. Both it and the program define "shared", at 0010 and 8000, to show
// which one a lookup by name prefers.
TEST_F(SymbolCollectionTest, RomSlotsAndSystemVariablesOnA48K) {
  ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  SymbolCollection& symbols = host.Debugger().GetSymbols();
  std::string name;
  PageDescriptor at;
  ASSERT_TRUE(symbols.LoadSymbols(0, AssemblerImportType::sjasmplus,
                                  Write("rom.sym", "rst38: EQU 0x00000038\nshared: EQU 0x00000010\n")));
  ASSERT_TRUE(symbols.LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::sjasmplus,
                                  Write("prog.sym", "shared: EQU 0x00008000\n")));
  // Stored under {0x0038, 255, 255} in slot 0: not found under ROM 0's key,
  // found by name on a machine that uses ROM 0.
  EXPECT_FALSE(symbols.FindSymbol(Key(0x0038, 255, 0), name));
  ASSERT_TRUE(symbols.FindAddress("rst38", at));
  EXPECT_EQ(at.address, 0x0038);
  ASSERT_TRUE(symbols.FindAddress("shared", at));
  EXPECT_EQ(at.address, 0x8000) << "the program's name comes first";

  // TASM keys carry the slot's ROM and are found at that ROM's addresses.
  ASSERT_TRUE(symbols.LoadSymbols(0, AssemblerImportType::tasm,
                                  Write("rom.tasm", "KEY_SCAN          028E\n")));
  ASSERT_TRUE(symbols.FindSymbol(Key(0x028E, 255, 0), name));
  EXPECT_EQ(name, "KEY_SCAN");
  EXPECT_TRUE(host.FindSymbol(Key(0x028E, 255, 0), name));

  EXPECT_FALSE(symbols.FindAddress("ERR_NR", at));
  // Takes effect at once, with no need to create the machine again or reload a file.
  Expose(true);
  ASSERT_TRUE(symbols.FindAddress("ERR_NR", at));
  EXPECT_EQ(at, Key(0x5C3A, 255, 255));
  ASSERT_TRUE(symbols.FindSymbol(Key(0x5C3A, 5, 255), name));
  EXPECT_EQ(name, "ERR_NR");
  // The lookup by name gives page 255, but the lookup by address needs RAM page 5, so the key
  // returned above cannot simply be passed back in.
  EXPECT_FALSE(symbols.FindSymbol(Key(0x5C3A, 255, 255), name));
  EXPECT_EQ(symbols.GetSystemVariableSymbols().GetSymbolCount(), 70u);

  int visited = 0;
  symbols.ForEachSymbol([&visited](const PageDescriptor&, const std::string&) { ++visited; });
  // One program symbol, three from slot 0 and 70 system variables. The three show that the second
  // load into slot 0 added KEY_SCAN to rst38 and shared and did not replace them.
  EXPECT_EQ(visited, 1 + 3 + 70);

  // The machine's own view of its tables comes from the catalogue.
  std::vector<const SystemVariable*> rows;
  host.GetMachine()->GetSystemVariables(rows);
  EXPECT_EQ(rows.size(), 70u);
}

TEST_F(SymbolCollectionTest, SystemVariablesWithExposeOnAndNoFiles) {
  Expose(true);
  // Asked before a machine exists: the setting alone makes HasSymbols true.
  EXPECT_TRUE(host.Debugger().GetSymbols().HasSymbols());
  ASSERT_NE(host.CreateMachine(Model::spectrum_128k), nullptr);
  // A 128K machine uses its own 39 rows and the 48K table's 70, which makes 109.
  EXPECT_EQ(host.Debugger().GetSymbols().GetSystemVariableSymbols().GetSymbolCount(), 39u + 70u);
}

TEST_F(SymbolCollectionTest, CacheIsAskedFirstAndFilledAfterAParse) {
  FakeCache cache;
  SymbolCollection& symbols = host.Debugger().GetSymbols();
  symbols.SetCache(&cache);
  const fs::path file = Write("c.sym", "start: EQU 0x00008000\n");
  UseCache(false);
  ASSERT_TRUE(symbols.LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::automatic, file));
  EXPECT_EQ(cache.loads + cache.stores, 0);

  UseCache(true);
  // Clears the symbols parsed before, so that what is found later comes from the loads below.
  host.Debugger().ClearProgramSymbols();
  ASSERT_TRUE(symbols.LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::automatic, file));
  // The first load asks the cache, misses, parses the file and stores the result, hence one call
  // of each kind.
  EXPECT_EQ(cache.loads, 1);
  EXPECT_EQ(cache.stores, 1);
  host.Debugger().ClearProgramSymbols();
  fs::remove(file);  // the answer now can only come from the cache
  ASSERT_TRUE(symbols.LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::automatic, file));
  EXPECT_EQ(cache.loads, 2);
  // Still one store: a hit is not written back.
  EXPECT_EQ(cache.stores, 1);
  PageDescriptor at;
  EXPECT_TRUE(symbols.FindAddress("start", at));
  // The cache is a local that dies with this test body, while the host lives on in the fixture, so
  // the collection must let go of the pointer first.
  symbols.SetCache(nullptr);
}

}  // namespace
