// velvcon --load of an assembler source: the whole path from the source to
// the machine and the snapshot it asks for, and the assembler's error text
// printed after a failed source.

#include <gtest/gtest.h>

#include <filesystem>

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

TEST(VelvconAssembler, AFailedSourcePrintsTheAssemblersError) {
  auto dir = velvtest::MakeTempDir("asmrun");
  velvtest::WriteFileText(dir / "bad.asm", " nop\n frob a\n");
  auto run = RunVelvcon({"--load", "bad.asm"}, dir);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "bad.asm")) << run.output;
  EXPECT_TRUE(Contains(run.output, "frob")) << run.output;
}

}  // namespace
