/*
 * Checks the memory images built around a tokenised program for the ZX80 and ZX81. An image holds
 * system variables, then the program and, on the ZX81, a display file, with the end byte 0x80 of
 * the variables area last. Pointers among the system variables shift with the program's size, so
 * an empty program and one of 100 bytes are both built. The last two tests let BASICGenerator wrap
 * machine code in a program and look for that code in the image at the address it returned.
 */
#include <gtest/gtest.h>

#include "basic_test_util.h"
#include "core/basic/basic_generator.h"
#include "core/basic/character_table.h"
#include "core/basic/zx8x_program_image.h"

namespace {

using basictest::Bytes;

// Words are stored low byte first. The range is not checked here, so the tests assert the image's
// size before reading through this.
uint16_t Word(const Bytes& image, std::size_t offset) {
  return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

// The system variable at `address` of a ZX80 image (which starts at 0x4000).
uint16_t ZX80Var(const Bytes& image, uint16_t address) { return Word(image, address - 0x4000u); }
// The same for a ZX81 image, which starts at VERSN (0x4009).
uint16_t ZX81Var(const Bytes& image, uint16_t address) { return Word(image, address - 0x4009u); }

TEST(ZX80ProgramImage, SystemVariablesAroundTheProgram) {
  struct Case {
    std::size_t programSize;
    uint16_t vars;
  };
  // VARS lies right behind the 40 bytes of system variables and the program: 0x4000 + 40 + 100 =
  // 0x408C.
  for (const Case& c : {Case{0, 0x4028}, Case{100, 0x408C}}) {
    SCOPED_TRACE(c.programSize);
    const Bytes program(c.programSize, 0x2A);
    Bytes image{1, 2, 3};  // replaced, not appended to
    ASSERT_EQ(BuildZX80ProgramImage(program, image), Status::ok);
    ASSERT_EQ(image.size(), 41 + c.programSize);
    EXPECT_EQ(image[0], 0xFF);                       // ERR_NR
    EXPECT_EQ(image[1], 0x88);                       // FLAGS
    EXPECT_EQ(ZX80Var(image, 0x4002), 0xFFFE);       // PPC
    EXPECT_EQ(ZX80Var(image, 0x4004), c.vars + 2);   // P_PTR
    EXPECT_EQ(ZX80Var(image, 0x4006), 10);           // E_PPC
    EXPECT_EQ(ZX80Var(image, 0x4008), c.vars);       // VARS
    // The area at VARS is just the end byte, so E_LINE is the first address past the image. The
    // display file addresses, from VARS + 3 on, point beyond what the image contains.
    EXPECT_EQ(ZX80Var(image, 0x400A), c.vars + 1);   // E_LINE
    EXPECT_EQ(ZX80Var(image, 0x400C), c.vars + 3);   // D_FILE
    EXPECT_EQ(ZX80Var(image, 0x400E), c.vars + 4);   // DF_EA
    EXPECT_EQ(ZX80Var(image, 0x4010), c.vars + 4);   // DF_END
    EXPECT_EQ(image[0x12], 2);                       // DF_SZ
    EXPECT_EQ(ZX80Var(image, 0x401A), 0x07B0);       // T_ADDR
    EXPECT_EQ(image[0x24], 33);                      // S_POSN_X
    EXPECT_EQ(image[0x25], 23);                      // S_POSN_Y
    EXPECT_EQ(ZX80Var(image, 0x4026), c.vars + 2);   // CH_ADD
    EXPECT_EQ(Bytes(image.begin() + 40, image.end() - 1), program);
    EXPECT_EQ(image.back(), 0x80);
  }
}

TEST(ZX81ProgramImage, SystemVariablesAndDisplayFile) {
  struct Case {
    std::size_t programSize;
    uint16_t dfile, vars;
  };
  // The 116 bytes from 0x4009 end at 0x407D, where the program starts, so 100 bytes of program put
  // D_FILE at 0x40E1. The display file takes 793 bytes, which puts VARS at 0x40E1 + 0x319 =
  // 0x43FA.
  for (const Case& c : {Case{0, 0x407D, 0x4396}, Case{100, 0x40E1, 0x43FA}}) {
    SCOPED_TRACE(c.programSize);
    const Bytes program(c.programSize, 0x2A);
    // The vector starts longer than the larger image, which has 1010 bytes, so leftovers would
    // show in the size.
    Bytes image(5000, 7);
    ASSERT_EQ(BuildZX81ProgramImage(program, image), Status::ok);
    const std::size_t p = c.programSize;
    ASSERT_EQ(image.size(), 116 + p + 793 + 1);
    EXPECT_EQ(image[0], 0);                          // VERSN
    EXPECT_EQ(ZX81Var(image, 0x400A), 10);           // E_PPC
    EXPECT_EQ(ZX81Var(image, 0x400C), c.dfile);      // D_FILE
    EXPECT_EQ(ZX81Var(image, 0x400E), c.vars);       // DF_CC
    EXPECT_EQ(ZX81Var(image, 0x4010), c.vars);       // VARS
    EXPECT_EQ(ZX81Var(image, 0x4014), c.vars + 1);   // E_LINE
    EXPECT_EQ(ZX81Var(image, 0x4016), c.vars + 3);   // CH_ADD
    EXPECT_EQ(ZX81Var(image, 0x401A), c.vars + 3);   // STKBOT
    EXPECT_EQ(ZX81Var(image, 0x401C), c.vars + 3);   // STKEND
    EXPECT_EQ(image[0x401E - 0x4009], 0xFF);         // BERG
    EXPECT_EQ(image[0x4022 - 0x4009], 2);            // DF_SZ
    EXPECT_EQ(ZX81Var(image, 0x4025), 0xFFFF);       // LAST_K
    EXPECT_EQ(image[0x4028 - 0x4009], 55);           // MARGIN
    EXPECT_EQ(image[0x4039 - 0x4009], 33);           // S_POSN_X
    EXPECT_EQ(ZX81Var(image, 0x407B), 0);            // NotUsed2
    EXPECT_EQ(Bytes(image.begin() + 116, image.begin() + 116 + static_cast<long>(p)), program);

    // The expanded display file: NEWLINE, then 24 lines of 32 blanks and a
    // NEWLINE; the variables area's end byte after it, at VARS.
    const std::size_t d = 116 + p;
    // Indexes 0, 33, 66 and so on up to 792 hold the NEWLINEs: the leading one and one after each
    // of the 24 lines.
    for (std::size_t i = 0; i < 793; ++i) {
      EXPECT_EQ(image[d + i], i % 33 == 0 ? 0x76 : 0x00) << i;
    }
    EXPECT_EQ(image.size() - 1, c.vars - 0x4009u);
    EXPECT_EQ(image.back(), 0x80);
  }
}

TEST(ZX81ProgramImage, LoaderProgramLandsWhereTheGeneratorSaid) {
  const uint8_t code[] = {0x3E, 0x01, 0xC9};
  BASICGenerator g(GetZX81CharacterTable(), Model::zx81);
  const uint16_t address = g.BuildZX81Program(memview(code, sizeof code), 1);
  Bytes image;
  ASSERT_EQ(BuildZX81ProgramImage(g.program, image), Status::ok);
  // The returned address is absolute and the image starts at VERSN, so that base comes off. The
  // bytes match only while generator and image builder agree on where the program starts, 0x407D.
  const std::size_t at = address - 0x4009u;
  ASSERT_LT(at + 3, image.size());
  EXPECT_EQ(Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at) + 3),
            Bytes(code, code + 3));
}

TEST(ZX80ProgramImage, LoaderProgramLandsWhereTheGeneratorSaid) {
  const uint8_t code[] = {0x3E, 0x01, 0xC9};
  BASICGenerator g(GetZX80CharacterTable(), Model::zx80);
  const uint16_t address = g.BuildZX80Program(memview(code, sizeof code), 0);
  Bytes image;
  ASSERT_EQ(BuildZX80ProgramImage(g.program, image), Status::ok);
  const std::size_t at = address - 0x4000u;
  // The fatal form ends the test here if the code would not fit, since forming iterators past the
  // end is undefined behaviour.
  ASSERT_LT(at + 3, image.size());
  EXPECT_EQ(Bytes(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at) + 3),
            Bytes(code, code + 3));
}

}  // namespace
