// The memory find dialog's work without windows: reading byte lists, text
// and instructions, searching the address space as the map shows it, and
// writing replacements and repeated patterns.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "memory/memory_find_logic.h"
#include "platform/folders.h"

namespace {

using memory_find::ByteList;
using Bytes = std::vector<uint8_t>;

// Checks the work behind the memory find dialog on an emulated 48K: typed text becomes a ByteList,
// FindPattern and Search look for it in the address space, and the write functions put bytes
// there. Text and Plain build lists that differ only in the flag kept for each byte, which decides
// whether a letter may match in either case. Tests that touch memory call Make first, since
// machine is null until then; the parsing tests need only the host's evaluator.
ByteList Text(const std::string& text) {
  ByteList list;
  for (const char c : text) {
    list.bytes.push_back(static_cast<uint8_t>(c));
    list.text.push_back(true);
  }
  return list;
}

// The flags run parallel to the bytes, so both vectors must have the same length.
ByteList Plain(const Bytes& bytes) { return ByteList{bytes, std::vector<bool>(bytes.size(), false)}; }

class MemoryFindTest : public ::testing::Test {
 protected:
  // Runs once, before any test here creates a machine, because the ROMs are found through this
  // folder. Without VELVANE_BASE the folders stay as they are.
  static void SetUpTestSuite() {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
  }
  // Config is one shared object, so the defaults are restored on both sides of a test. The flag is
  // set after SetDefaults so that the reset cannot undo it.
  void SetUp() override {
    Config::Get().SetDefaults();
    Config::Get().DebuggerExposeSysVars = false;
  }
  void TearDown() override { Config::Get().SetDefaults(); }

  // A 48K whose RAM holds nothing but zeros.
  Machine& Make() {
    machine = host.CreateMachine(Model::spectrum_48k);
    // ASSERT_NE cannot stand here: it returns without a value, and this function must return a
    // Machine&.
    EXPECT_NE(machine, nullptr);
    // The counter has 32 bits because a uint16_t never reaches 0x10000 and the loop would not end.
    // It starts at 0x4000, above the ROM.
    for (uint32_t a = 0x4000; a < 0x10000; ++a) machine->WriteByte(static_cast<uint16_t>(a), 0);
    return *machine;
  }
  // In both forms the cast wraps the address, so bytes poked past 0xFFFF go on at 0.
  void Poke(uint16_t at, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      machine->WriteByte(static_cast<uint16_t>(at + i), static_cast<uint8_t>(bytes[i]));
    }
  }
  void Poke(uint16_t at, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) machine->WriteByte(static_cast<uint16_t>(at + i), bytes[i]);
  }

  MachineHost host;
  Machine* machine = nullptr;
};

TEST_F(MemoryFindTest, ByteListsTextAndInstructions) {
  struct Case {
    const char* text;
    bool valid;
    Bytes bytes;
    std::vector<bool> flags;
  };
  // Each number is cut to its low byte: 256 becomes 0, $1234 becomes 0x34 and -1 becomes 255.
  const Case cases[] = {
      {"1,2,3", true, {1, 2, 3}, {false, false, false}},
      {"'abc'", true, {'a', 'b', 'c'}, {true, true, true}},
      {"'HELLO',13", true, {'H', 'E', 'L', 'L', 'O', 13}, {true, true, true, true, true, false}},
      {"\"it's\"", true, {'i', 't', '\'', 's'}, {true, true, true, true}},
      // Text ends at the first quote of its kind; the rest of the item goes.
      {"'ab'cd'", true, {'a', 'b'}, {true, true}},
      {"256", true, {0}, {false}},
      {"$1234", true, {0x34}, {false}},
      {"-1,2*3", true, {255, 6}, {false, false}},
      // Empty items, open quotes, too-short quotes and bad expressions.
      {"", false, {}, {}},
      {"1,,2", false, {}, {}},
      {"1,2,", false, {}, {}},
      {"'abc", false, {}, {}},
      {"'abc\"", false, {}, {}},
      {"''", false, {}, {}},
      {"'", false, {}, {}},
      {"1,nosuchname", false, {}, {}},
      {"ld a,1", false, {}, {}},
  };
  for (const Case& c : cases) {
    // The list starts with a stale 9, so good text has to replace the contents and bad text has to
    // empty them.
    ByteList out = Plain({9});
    EXPECT_EQ(memory_find::ParseByteList(c.text, host.Debugger().GetDebuggerEvaluator(), out), c.valid) << c.text;
    EXPECT_EQ(out.bytes, c.bytes) << c.text;
    EXPECT_EQ(out.text, c.flags) << c.text;
  }

  // What is not a byte list may be one instruction.
  velvz80::Z80Instruction assembler(&host.Debugger().GetDebuggerEvaluator(), {});
  ByteList out;
  ASSERT_TRUE(memory_find::ParseData("ld a,1", host.Debugger().GetDebuggerEvaluator(), assembler, out));
  EXPECT_EQ(out.bytes, (Bytes{62, 1}));
  EXPECT_EQ(out.text, (std::vector<bool>{false, false}));
  // Quoted text cannot hold a comma: the comma splits it into open quotes.
  EXPECT_FALSE(memory_find::ParseData("'ld a,1'", host.Debugger().GetDebuggerEvaluator(), assembler, out));
  EXPECT_FALSE(memory_find::ParseData("ld q,1", host.Debugger().GetDebuggerEvaluator(), assembler, out));
  // The successful call had left 62 and 1 here, so a failed parse also clears the list.
  EXPECT_TRUE(out.empty());
}

TEST_F(MemoryFindTest, AddressAndCountFields) {
  utils::Evaluator& e = host.Debugger().GetDebuggerEvaluator();
  struct Case {
    const char* text;
    bool address;
    uint16_t addressValue;
    bool count;
    uint16_t countValue;
  };
  // The two parsers part above 65535: an address of 65536 wraps to 0, while a count of 65536 is
  // refused. Both take -1 as 65535.
  const Case cases[] = {
      {"-1", true, 65535, true, 65535}, {"65535", true, 65535, true, 65535},
      {"65536", true, 0, false, 0},     {"0", true, 0, true, 0},
      {"$8000+2", true, 0x8002, true, 0x8002}, {"1+", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    uint16_t address = 7;
    uint16_t count = 7;
    EXPECT_EQ(memory_find::ParseAddress(c.text, e, address), c.address) << c.text;
    EXPECT_EQ(memory_find::ParseCount(c.text, e, count), c.count) << c.text;
    // Values are compared only after success; nothing is expected of the output when the text is
    // refused.
    if (c.address) {
      EXPECT_EQ(address, c.addressValue) << c.text;
    }
    if (c.count) {
      EXPECT_EQ(count, c.countValue) << c.text;
    }
  }
}

TEST_F(MemoryFindTest, APatternRunsOnPastTheEndOfTheAddressSpace) {
  Machine& m = Make();
  // 65535 is RAM; 0 and 1 are the ROM's first two bytes.
  m.WriteByte(0xFFFF, 33);
  // The ROM bytes are read from the machine, so the test does not depend on their values. A match
  // has to span 65535, 0 and 1.
  const ByteList pattern = Plain({33, m.ReadByte(0), m.ReadByte(1)});
  EXPECT_EQ(memory_find::FindPattern(m, 0x8000, pattern, true), std::optional<uint16_t>(0xFFFF));
  EXPECT_EQ(memory_find::FindPattern(m, 0xFFFF, pattern, true), std::optional<uint16_t>(0xFFFF));
}

TEST_F(MemoryFindTest, OnlyQuotedLettersIgnoreCase) {
  Make();
  // '[' lands at 0x9005 and 'x' at 0x9006. '{' is '[' plus 0x20, the same gap as between 'X' and
  // 'x', so folding case by that bit alone would wrongly match the two.
  Poke(0x9000, std::string("HELLO[x"));
  struct Case {
    ByteList pattern;
    bool caseSensitive;
    int at;  // -1: not found
  };
  const Case cases[] = {
      {Text("hello"), false, 0x9000},
      {Text("HeLLo"), false, 0x9000},
      {Text("hello"), true, -1},
      {Text("HELLO"), true, 0x9000},
      {Plain({104, 101, 108, 108, 111}), false, -1},  // not typed as text
      {Text("{X"), false, -1},                        // '[' and '{' are not letters
      {Text("[X"), false, 0x9005},
  };
  for (const Case& c : cases) {
    const auto at = memory_find::FindPattern(*machine, 0x8000, c.pattern, c.caseSensitive);
    // Widened to int so that -1 for no match stays distinct from address 0xFFFF.
    EXPECT_EQ(at ? int(*at) : -1, c.at) << std::string(c.pattern.bytes.begin(), c.pattern.bytes.end());
  }
}

TEST_F(MemoryFindTest, TheNextSearchContinuesBehindAMatchUntilOneFails) {
  Make();
  const Bytes code{0xDD, 0xFD, 0xDD, 0x76, 0xED};
  Poke(0x9000, code);
  Poke(0xA000, code);
  const ByteList pattern = Plain(code);
  memory_find::Search search;
  EXPECT_EQ(search.FindNext(*machine, 0x8000, pattern, true), std::optional<uint16_t>(0x9000));
  // The address given no longer counts once a match is remembered.
  EXPECT_EQ(search.FindNext(*machine, 0xB000, pattern, true), std::optional<uint16_t>(0xA000));
  // No copy lies above 0xA000, so the search passes the end of the address space and comes round
  // to the first one.
  EXPECT_EQ(search.FindNext(*machine, 0xB000, pattern, true), std::optional<uint16_t>(0x9000));
  // A failure forgets the match: the next search starts at the address.
  EXPECT_EQ(search.FindNext(*machine, 0xB000, Plain({0xDD, 0xDD, 0xDD, 0xDD}), true), std::nullopt);
  EXPECT_EQ(search.LastMatch(), std::nullopt);
  EXPECT_EQ(search.FindNext(*machine, 0x9800, pattern, true), std::optional<uint16_t>(0xA000));
}

TEST_F(MemoryFindTest, WritesRepeatAndWrapAndAreLimitedTo64K) {
  // The limit is size times count, at most 65536. The product needs more than 16 bits: 2 * 32769 =
  // 65538 would shrink to 2, and 128 * 65535 to 65408, and both would seem to fit.
  EXPECT_TRUE(memory_find::WriteFits(2, 32768));
  EXPECT_FALSE(memory_find::WriteFits(2, 32769));
  EXPECT_TRUE(memory_find::WriteFits(1, 65535));
  EXPECT_FALSE(memory_find::WriteFits(128, 65535));
  EXPECT_TRUE(memory_find::WriteFits(5, 0));

  Machine& m = Make();
  // The result is the address after the last byte written: 0x8000 + 2 * 3 = 0x8006. A count of 0
  // writes nothing and returns the start.
  EXPECT_EQ(memory_find::WritePattern(m, 0x8000, {1, 2}, 3), 0x8006);
  EXPECT_EQ(m.ReadByte(0x8005), 2);
  EXPECT_EQ(m.ReadByte(0x8006), 0);
  EXPECT_EQ(memory_find::WritePattern(m, 0x9000, {7}, 0), 0x9000);
  EXPECT_EQ(m.ReadByte(0x9000), 0);
  // Round the end: 65535 takes the first byte, the ROM at 0 drops the second.
  const uint8_t rom0 = m.ReadByte(0);
  // The returned address wraps as well: 0xFFFF + 2 becomes 1, even though the ROM ignored the
  // second byte.
  EXPECT_EQ(memory_find::WritePattern(m, 0xFFFF, {1, 2}, 1), 1);
  EXPECT_EQ(m.ReadByte(0xFFFF), 1);
  EXPECT_EQ(m.ReadByte(0), rom0);
  // The whole address space at once.
  EXPECT_EQ(memory_find::WritePattern(m, 0x4000, {0xAA, 0x55}, 32768), 0x4000);
  EXPECT_EQ(m.ReadByte(0xFFFE), 0xAA);
  EXPECT_EQ(m.ReadByte(0xFFFF), 0x55);

  // 9 and 8 fill the top two addresses and 7 goes on to address 0 in the ROM, so only the first
  // two are read back.
  memory_find::WriteBytes(m, 0xFFFE, {9, 8, 7});
  EXPECT_EQ(m.ReadByte(0xFFFE), 9);
  EXPECT_EQ(m.ReadByte(0xFFFF), 8);
}

}  // namespace
