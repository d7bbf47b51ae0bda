// velvcon --load of an assembler source: the whole path from the source to
// the machine and the snapshot it asks for, and the assembler's error text
// printed after a failed source.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "test_support.h"

namespace {

using velvcontest::Contains;
using velvcontest::RunVelvcon;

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

}  // namespace
