// The console program loading ZX81 program files as the ROM's LOAD takes
// them: a loader that is all system variables, a ZIP archive under a
// program's name, and a program that loads the next part by its name.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/basic/zx8x_program_image.h"
#include "run_velvcon.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

using ProgramBytes = std::vector<uint8_t>;

void PutProgramWord(ProgramBytes& bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A 1K loader of 105 bytes, as such loaders are saved: the system variables
// up to E_LINE ($4072) alone, the file ending at it. D_FILE is left at the
// display file the machine has ($407D); NXTLIN points at a line in the
// printer buffer, 10 RAND USR 16444, which runs the code before it there:
// H and I into the first two cells of the display, then JR $. The last
// byte is the end of the variables (VARS $4071).
ProgramBytes LoaderOfSystemVariables() {
  ProgramBytes p;
  const auto word = [&p](uint16_t w) {
    p.push_back(static_cast<uint8_t>(w));
    p.push_back(static_cast<uint8_t>(w >> 8));
  };
  p.push_back(0);          // VERSN
  word(0);                 // E_PPC
  word(0x407D);            // D_FILE
  word(0x407E);            // DF_CC
  word(0x4071);            // VARS
  word(0);                 // DEST
  word(0x4072);            // E_LINE
  word(0x4073);            // CH_ADD
  word(0);                 // X_PTR
  word(0x4074);            // STKBOT
  word(0x4074);            // STKEND
  p.push_back(0);          // BERG
  word(0x405D);            // MEM
  p.push_back(0);
  p.push_back(2);          // DF_SZ
  word(0);                 // S_TOP
  word(0xFFFF);            // LAST_K
  p.push_back(0xFF);       // DB_ST
  p.push_back(55);         // MARGIN
  word(0x4048);            // NXTLIN: the line below
  word(0);                 // OLDPPC
  p.push_back(0);          // FLAGX
  word(0);                 // STRLEN
  word(0x0C8D);            // T_ADDR
  word(0);                 // SEED
  word(0xFFFF);            // FRAMES
  word(0);                 // COORDS
  p.push_back(0xBC);       // PR_CC
  word(0x1821);            // S_POSN
  p.push_back(0x40);       // CDFLAG: SLOW
  EXPECT_EQ(0x4009 + p.size(), 0x403Cu);
  // At 16444: LD A,H; LD (0x407E),A; LD A,I; LD (0x407F),A; JR $.
  p.insert(p.end(), {0x3E, 0x2D, 0x32, 0x7E, 0x40, 0x3E, 0x2E, 0x32, 0x7F, 0x40, 0x18, 0xFE});
  // 10 RAND USR 16444 (its digits, then the number's five-byte form).
  p.insert(p.end(), {0x00, 0x0A, 14, 0, 0xF9, 0xD4, 0x1D, 0x22, 0x20, 0x20, 0x20, 0x7E, 0x8F, 0x00,
                     0x78, 0x00, 0x00, 0x76});
  p.push_back(0x76);  // no line after it
  p.resize(0x4071 - 0x4009, 0);
  p.push_back(0x80);
  EXPECT_EQ(p.size(), 105u);
  return p;
}

// A program file of one line that runs as soon as it is loaded (NXTLIN at
// it), saved in SLOW mode with the print position at the top left.
ProgramBytes AutoRunProgram(const ProgramBytes& line) {
  ProgramBytes program{0x00, 0x0A, static_cast<uint8_t>(line.size() + 1), 0x00};
  program.insert(program.end(), line.begin(), line.end());
  program.push_back(0x76);
  ProgramBytes image;
  (void)BuildZX81ProgramImage(program, image);
  const uint16_t dFile = static_cast<uint16_t>(image[3] | (image[4] << 8));
  PutProgramWord(image, 5, static_cast<uint16_t>(dFile + 1));  // DF_CC
  PutProgramWord(image, 32, zx8x_image::kZX81Program);          // NXTLIN
  image[48] = 33;                                                 // S_POSN: column
  image[49] = 24;                                                 // and line
  image[50] = 0x40;                                               // CDFLAG
  return image;
}

// LOAD "BLOCK2" and PRINT "PART TWO" in the ZX81's codes.
const ProgramBytes kLoadBlock2{0xEF, 0x0B, 0x27, 0x31, 0x34, 0x28, 0x30, 0x1E, 0x0B};
const ProgramBytes kPrintPartTwo{0xF5, 0x0B, 0x35, 0x26, 0x37, 0x39, 0x00, 0x39, 0x3C, 0x34, 0x0B};

// Lua that lets the machine run until the first row of the screen starts
// with `text` (or 1,500 frames), then prints that row.
std::string UntilFirstRow(const std::string& text) {
  return "velv.throttle(false) local s = velv.get_num_frames_executed() "
         "repeat velv.sleep(0) until velv.get_screen_as_text()[1]:find('" + text + "', 1, true) == 1 "
         "or velv.get_num_frames_executed() - s > 1500 "
         "print('row 1 ' .. velv.get_screen_as_text()[1]:gsub(' +$', ''))";
}

// A loader that ends at its E_LINE among the system variables loads and
// runs, with a warning that says so; so it does from a ZIP archive named
// .p, which is opened as the archive it is, and with bytes after its end,
// which are not loaded.
TEST(VelvconZX81Media, ProgramsLoadAsTheROMTakesThem) {
  const fs::path dir = velvtest::MakeTempDir("zx81load");
  const ProgramBytes loader = LoaderOfSystemVariables();
  velvtest::WriteFileBytes(dir / "loader.p", loader);
  ASSERT_TRUE(velvtest::MakeZip(dir / "archive.p", "loader.p", loader));
  // Bytes past E_LINE, which the ROM does not load: Zs over the display.
  ProgramBytes longer = loader;
  longer.insert(longer.end(), 40, 0x3F);
  velvtest::WriteFileBytes(dir / "longer.p", longer);
  struct Case {
    const char* file;
    const char* loading;  // what the host says it loads
  } cases[] = {
      {"loader.p", "loader.p"},
      {"archive.p", "archive.p:loader.p"},
      {"longer.p", "longer.p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto run = RunVelvcon({"--machine", "48k", "--state", "--postscript", UntilFirstRow("HI"), c.file}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[HOST] Loading " + (dir / c.loading).string() + "\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[81C ] E_LINE ($4072) lies among the system variables, before the program "
                                     "at $407D: the ROM loads the 105 bytes up to it"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] row 1 HI\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[USER] Base Machine - ZX81")) << run.output;
  }
}

// A program that ends with LOAD "BLOCK2" loads BLOCK2 from the folder the
// first part came from, in any letter case, as .p or .81, and BLOCK2 runs.
// Without it the ROM waits for the tape (the first part is not loaded
// again), which the user is told once; BLOCK2 put in the deck then is
// loaded.
TEST(VelvconZX81Media, ANamedLoadTakesTheProgramFromTheFolderOfTheFirst) {
  const ProgramBytes first = AutoRunProgram(kLoadBlock2);
  const ProgramBytes second = AutoRunProgram(kPrintPartTwo);
  for (const char* name : {"block2.p", "BLOCK2.81", "Block2.P"}) {
    SCOPED_TRACE(name);
    const fs::path dir = velvtest::MakeTempDir("zx81parts");
    velvtest::WriteFileBytes(dir / "BLOCK1.P", first);
    velvtest::WriteFileBytes(dir / name, second);
    const auto run = RunVelvcon({"--machine", "zx81", "--postscript", UntilFirstRow("PART TWO"), "BLOCK1.P"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] row 1 PART TWO\n")) << run.output;
    EXPECT_FALSE(Contains(run.output, "waits for the tape")) << run.output;
  }

  const fs::path dir = velvtest::MakeTempDir("zx81parts");
  const fs::path elsewhere = velvtest::MakeTempDir("zx81later");
  velvtest::WriteFileBytes(dir / "BLOCK1.P", first);
  velvtest::WriteFileBytes(elsewhere / "BLOCK2.P", second);
  const std::string script =
      "velv.throttle(false) "
      "local function frames(n) local s = velv.get_num_frames_executed() "
      "repeat velv.sleep(0) until velv.get_num_frames_executed() >= s + n end "
      "frames(300) "
      "local pc = velv.get_z80_register('pc') "
      "print('loading ' .. tostring(pc >= 0x0340 and pc < 0x03A8)) "
      "velv.insert_tape('" + (elsewhere / "BLOCK2.P").string() + "') " + UntilFirstRow("PART TWO");
  const auto run = RunVelvcon({"--machine", "zx81", "--postscript", script, "BLOCK1.P"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string told = "[USER] LOAD \"BLOCK2\": neither the tape nor its folder " + dir.string() +
                           " (as BLOCK2.p or BLOCK2.81) holds the program; the ZX81 waits for the tape "
                           "(BREAK stops it)\n";
  EXPECT_TRUE(Contains(run.output, told)) << run.output;
  EXPECT_EQ(run.output.find(told), run.output.rfind(told)) << "told more than once\n" << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] loading true\n")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] row 1 PART TWO\n")) << run.output;
}

}  // namespace
