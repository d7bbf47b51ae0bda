// The calculator's texts: the three result lines of a value, and whole
// expressions through the host's debugger evaluator on a 48K (registers,
// symbols and failures with the stop position marked).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "platform/folders.h"
#include "test_support.h"
#include "tools/calculator_texts.h"

namespace {

// The three texts follow different rules. Decimal is signed, with a comma between groups of three
// digits. Hexadecimal shows all sixteen digits of the two's complement pattern in groups of four.
// Binary drops leading zeros yet groups by eight from the right, so 999, which is 0x03E7, reads
// "11 11100111".
TEST(CalculatorTexts, ValuesInThreeBases) {
  struct Row {
    int64_t value;
    const char* decimal;
    const char* hexadecimal;
    const char* binary;
  };
  // The rows sit on edges. 255 and 256 straddle the point where binary gains a second group, and
  // -999 and -123456 check that no comma follows the minus sign. The minimum has no positive
  // counterpart in int64_t, so negating it as a signed value would overflow. The maximum has 63
  // significant bits, which leaves seven digits in its first binary group.
  const Row rows[] = {
      {0, "0", "0000 0000 0000 0000", "0"},
      {255, "255", "0000 0000 0000 00FF", "11111111"},
      {256, "256", "0000 0000 0000 0100", "1 00000000"},
      {999, "999", "0000 0000 0000 03E7", "11 11100111"},
      {1234567, "1,234,567", "0000 0000 0012 D687", "10010 11010110 10000111"},
      {-1, "-1", "FFFF FFFF FFFF FFFF",
       "11111111 11111111 11111111 11111111 11111111 11111111 11111111 11111111"},
      {-1234, "-1,234", "FFFF FFFF FFFF FB2E",
       "11111111 11111111 11111111 11111111 11111111 11111111 11111011 00101110"},
      {-123456, "-123,456", "FFFF FFFF FFFE 1DC0",
       "11111111 11111111 11111111 11111111 11111111 11111110 00011101 11000000"},
      {-999, "-999", "FFFF FFFF FFFF FC19",
       "11111111 11111111 11111111 11111111 11111111 11111111 11111100 00011001"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808", "8000 0000 0000 0000",
       "10000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000"},
      {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807", "7FFF FFFF FFFF FFFF",
       "1111111 11111111 11111111 11111111 11111111 11111111 11111111 11111111"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(calculator::FormatDecimal(row.value), row.decimal);
    EXPECT_EQ(calculator::FormatHexadecimal(row.value), row.hexadecimal);
    EXPECT_EQ(calculator::FormatBinary(row.value), row.binary);
  }
}

class CalculatorEvaluate : public ::testing::Test {
 protected:
  // The base folder is set before the machine is created, so creation already sees it. Without the
  // variable the default folder applies.
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    machine = host.CreateMachine(Model::spectrum_48k);
    // A fatal failure here makes googletest skip the test body, which therefore uses the host
    // without checking the machine again.
    ASSERT_NE(machine, nullptr);
  }
  MachineHost host;
  Machine* machine = nullptr;
};

TEST_F(CalculatorEvaluate, RegistersSymbolsAndFailures) {
  const auto dir = velvtest::MakeTempDir("calcsym");
  velvtest::WriteFileText(dir / "p.sym", "screen: EQU 0x00004000\n");
  ASSERT_TRUE(host.Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::automatic,
                                            dir / "p.sym"));
  // The rows below are worked out from these two values: hl is 4660 and a is 128. So "a - 0x81" is
  // 128 - 129 = -1, not wrapped to a byte, and "(hl & $ff) * %10" is 0x34 * 2 = 104.
  ASSERT_TRUE(host.Debugger().GetDebuggerEvaluator().SetRegister("hl", 0x1234));
  ASSERT_TRUE(host.Debugger().GetDebuggerEvaluator().SetRegister("a", 0x80));

  struct Row {
    const char* input;
    bool ok;
    const char* decimal;
    const char* hexadecimal;
    const char* binary;
    const char* status;
  };
  // The mark <?> stands before an unknown name, but at the end of the text for a division by zero
  // or an unclosed bracket. Names are case-sensitive: "hl" is a register while "HL" is unknown.
  // Blank input reports its message without a mark.
  const Row rows[] = {
      {"hl", true, "4,660", "0000 0000 0000 1234", "10010 00110100", "OK"},
      {"a - 0x81", true, "-1", "FFFF FFFF FFFF FFFF",
       "11111111 11111111 11111111 11111111 11111111 11111111 11111111 11111111", "OK"},
      {"screen + 6912", true, "23,296", "0000 0000 0000 5B00", "1011011 00000000", "OK"},
      {"(hl & $ff) * %10", true, "104", "0000 0000 0000 0068", "1101000", "OK"},
      {"", false, "", "", "", "No number"},
      {"   ", false, "", "", "", "No number"},
      {"1 + nowhere", false, "", "", "", "Unknown symbol: 1 + <?>nowhere"},
      {"HL + 1", false, "", "", "", "Unknown symbol: <?>HL + 1"},
      {"4 / (a - 128)", false, "", "", "", "Division by zero: 4 / (a - 128)<?>"},
      {"(1 + 2", false, "", "", "", "Mismatched brackets: (1 + 2<?>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    // One evaluator serves all the rows, so its registers must survive failures: "4 / (a - 128)"
    // still needs a to be 128 after four refused inputs.
    const calculator::Outcome outcome = calculator::Evaluate(host.Debugger().GetDebuggerEvaluator(), row.input);
    EXPECT_EQ(outcome.ok, row.ok);
    EXPECT_EQ(outcome.decimal, row.decimal);
    EXPECT_EQ(outcome.hexadecimal, row.hexadecimal);
    EXPECT_EQ(outcome.binary, row.binary);
    EXPECT_EQ(outcome.status, row.status);
  }
}

}  // namespace
