// velvcon --load of an assembler source: the whole path from the source to
// the machine and the snapshot it asks for, and the assembler's error text
// printed after a failed source.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "test_support.h"

namespace {

using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::RunVelvconWithin;

TEST(VelvconAssembler, LoadingASourceAssemblesItIntoTheMachine) {
  auto dir = velvtest::MakeTempDir("asmrun");
  velvtest::WriteFileText(dir / "game.asm",
                          " ORG 8000h\nstart ld a,5\n SAVESNAP game.z80\n END start\n");
  auto run = RunVelvcon({"--load", "game.asm", "--state"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "game.z80")) << run.output;
  EXPECT_TRUE(Contains(run.output, "instructions assembled, including 0 undocumented")) << run.output;
}

// --readonly: the source still goes into the machine, but none of the files
// it asks for is written (without the option, all of them are).
TEST(VelvconAssembler, ReadOnlyWritesNoneOfTheSourcesFiles) {
  const char* outputs[] = {"game.sym", "game.lst", "game.bin", "game.hex", "game.z80", "game.tap"};
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "--readonly" : "writing");
    auto dir = velvtest::MakeTempDir("asmrun");
    velvtest::WriteFileText(dir / "game.asm",
                            " ORG 8000h\nstart ld a,5\n SAVESYMBOLS\n SAVELISTING\n SAVEBIN\n"
                            " SAVEHEX\n SAVESNAP game.z80\n SAVETAP game.tap\n END start\n");
    std::vector<std::string> args = {"--load", "game.asm", "--state"};
    if (readOnly) args.push_back("--readonly");
    auto run = RunVelvcon(args, dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "Assembled " + (dir / "game.asm").string() + " successfully"))
        << run.output;
    // Read-only there is no tape image to auto-load, so nothing resets the
    // machine after the code went in.
    if (readOnly) {
      EXPECT_TRUE(Contains(run.output, "PC : $8000")) << run.output;
    }
    for (const char* name : outputs) {
      EXPECT_EQ(std::filesystem::exists(dir / name), !readOnly) << name << "\n" << run.output;
    }
  }
}

TEST(VelvconAssembler, AFailedSourcePrintsTheAssemblersError) {
  auto dir = velvtest::MakeTempDir("asmrun");
  velvtest::WriteFileText(dir / "bad.asm", " nop\n frob a\n");
  auto run = RunVelvcon({"--load", "bad.asm"}, dir);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "bad.asm")) << run.output;
  EXPECT_TRUE(Contains(run.output, "frob")) << run.output;
}

// A REPT body is replayed whole in each repetition: an IF block in it opens
// and closes each time (the counter decides which branch), its local labels
// are private to the repetition (a forward one included), and a DEFL or
// INCBIN there runs once per repetition, none while the body is recorded. An
// IF inside a STRUCT keeps its members in the STRUCT.
TEST(VelvconAssembler, ReptBodiesAndStructsHoldConditionalBlocks) {
  auto dir = velvtest::MakeTempDir("asmrept");
  velvtest::WriteFileBytes(dir / "ab.bin", {'A', 'B'});
  velvtest::WriteFileText(dir / "game.asm",
                          " ORG 8000h\n"
                          "start nop\n"
                          "n DEFL 0\n"
                          " REPT 3\n"
                          " IF n & 1\n"
                          ".odd jr nz,.next\n"
                          " ELSE\n"
                          ".even djnz .even\n"
                          " ENDIF\n"
                          ".next\n"
                          "n DEFL n+1\n"
                          " INCBIN ab.bin\n"
                          " ENDR\n"
                          " db n\n"
                          " STRUCT S\n"
                          "a db 1\n"
                          " IF 1\n"
                          "b db 2\n"
                          " ENDIF\n"
                          " IF 0\n"
                          "x db 9\n"
                          " ENDIF\n"
                          "c db 3\n"
                          " ENDS\n"
                          "inst S\n"
                          " db S, S.c\n"
                          " SAVEBIN\n"
                          " END start\n");
  auto run = RunVelvcon({"--load", "game.asm", "--quiet"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<unsigned char> expected = {
      0x00,                          // start
      0x10, 0xFE, 'A', 'B',          // n = 0: djnz to itself
      0x20, 0x00, 'A', 'B',          // n = 1: jr nz to the next line
      0x10, 0xFE, 'A', 'B',          // n = 2
      3,                             // three repetitions counted
      1, 2, 3,                       // the instance of S
      3, 2};                         // its size and the offset of c
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "game.bin"), expected) << run.output;
}

// Sources the assembler refuses, each with an error that names the file and
// line: a main label inside a REPT of two (it would be defined twice), and
// INCBIN of what is not a regular file (a device, a folder, a pipe, which
// must not wait for a writer either).
TEST(VelvconAssembler, RefusedSourcesNameTheLineAndFile) {
  auto dir = velvtest::MakeTempDir("asmrefuse");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string folder = (dir / "folder").string(), pipe = (dir / "pipe").string();
  struct Case {
    std::string source;
    std::string error;
  };
  const Case cases[] = {
      {" ORG 8000h\nstart nop\n REPT 2\nloop nop\n ENDR\n",
       "bad.asm(4) : Label 'loop' already exists with address $8001"},
      {" ORG 8000h\n INCBIN /dev/zero\n", "bad.asm(2) : INCBIN: Unable to load: /dev/zero"},
      {" ORG 8000h\n INCBIN \"" + folder + "\"\n", "bad.asm(2) : INCBIN: Unable to load: " + folder},
      {" ORG 8000h\n nop\n INCBIN \"" + pipe + "\"\n", "bad.asm(3) : INCBIN: Unable to load: " + pipe},
      // A REPT repeated by another through a macro, 65535 x 65535 rounds:
      // stopped at the bound, within the time allowed.
      {" ORG 32768\n MACRO inner\n REPT 65535\n ENDR\n ENDM\n REPT 65535\n inner\n ENDR\n",
       "bad.asm(3) : More than 1048576 REPT repetitions and macro expansions in one pass of the assembly: "
       "REPT 65535 at " + (dir / "bad.asm").string() + "(3) inside REPT 65535 at " + (dir / "bad.asm").string() +
           "(6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    velvtest::WriteFileText(dir / "bad.asm", c.source);
    auto run = RunVelvconWithin(60, {"--load", "bad.asm"}, dir);
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.status, 124) << "timed out\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.error)) << run.output;
  }
}

}  // namespace
