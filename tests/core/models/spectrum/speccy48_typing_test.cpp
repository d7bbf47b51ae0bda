// Typing into the 48K's BASIC through the keyboard matrix, as a user would:
// each key held for a few frames and released for a few before the next, so
// that the ROM's interrupt-driven keyboard scan sees every press once.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/basic/spectrum_texts.h"
#include "core/models/spectrum/speccy48.h"
#include "speccy_test_util.h"

namespace {

using speccytest::RunFrames;
using speccytest::ScreenRowText;

// One keystroke: the keys held together (a shift key and its partner).
using Chord = std::vector<std::string>;

class Speccy48Typing : public ::testing::Test {
 protected:
  void SetUp() override {
    m = speccytest::BootedSpeccy48(context);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(ScreenRowText(*m, 23).find("1982 Sinclair Research Ltd"), std::string::npos);
  }

  void Type(std::initializer_list<Chord> chords) { speccytest::TypeChords(*m, chords); }

  std::string Screen() const {
    std::string all;
    for (int row = 0; row < 24; ++row) all += ScreenRowText(*m, row) + "\n";
    return all;
  }

  uint16_t Word(uint16_t address) const {
    return static_cast<uint16_t>(m->ReadByte(address) | (m->ReadByte(static_cast<uint16_t>(address + 1)) << 8));
  }

  NullMachineContext context;
  std::unique_ptr<Speccy48> m;
};

TEST_F(Speccy48Typing, ADirectCommandRunsAndPrintsItsResult) {
  // In K mode P is PRINT; + is SYMBOL SHIFT with K.
  Type({{"P"}, {"1"}, {"Symbol Shift", "K"}, {"1"}, {"Enter"}});
  RunFrames(*m, 10);
  EXPECT_EQ(ScreenRowText(*m, 0).substr(0, 2), "2 ") << Screen();
  EXPECT_NE(ScreenRowText(*m, 23).find("0 OK, 0:1"), std::string::npos) << Screen();
  EXPECT_EQ(m->ReadByte(Speccy::kErrNrAddress), 0xFF);  // no error: ERR NR is -1
}

TEST_F(Speccy48Typing, ANumberedLineGoesIntoTheProgram) {
  Type({{"1"}, {"0"}, {"P"}, {"1"}, {"Symbol Shift", "K"}, {"1"}, {"Enter"}});
  RunFrames(*m, 10);
  // The line is listed at the top of the screen with the current-line mark.
  EXPECT_NE(ScreenRowText(*m, 0).find("10>PRINT 1+1"), std::string::npos) << Screen();
  // And stored at PROG: line number (high byte first), length, the PRINT
  // token, the text "1+1" with each number's hidden five-byte form, ENTER.
  const uint16_t prog = Word(0x5C53);
  EXPECT_EQ(m->ReadByte(prog), 0);
  EXPECT_EQ(m->ReadByte(static_cast<uint16_t>(prog + 1)), 10);
  const uint16_t length = Word(static_cast<uint16_t>(prog + 2));
  std::vector<uint8_t> body;
  for (uint16_t i = 0; i < length; ++i) body.push_back(m->ReadByte(static_cast<uint16_t>(prog + 4 + i)));
  const std::vector<uint8_t> expected = {0xF5, '1', 0x0E, 0, 0, 1, 0, 0, '+', '1', 0x0E, 0, 0, 1, 0, 0, 0x0D};
  EXPECT_EQ(body, expected);
  // Nothing after it: VARS follows the single line.
  EXPECT_EQ(Word(0x5C4B), prog + 4 + length);

  // RUN (R in K mode) prints the result.
  Type({{"R"}, {"Enter"}});
  RunFrames(*m, 10);
  EXPECT_EQ(ScreenRowText(*m, 0).substr(0, 2), "2 ") << Screen();
  EXPECT_NE(ScreenRowText(*m, 23).find("0 OK, 10:1"), std::string::npos) << Screen();
}

}  // namespace
