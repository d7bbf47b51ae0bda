// The console program on the ZX81 and ZX80: the machines are built, run
// their ROMs and show the picture they draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/basic/zx8x_program_image.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::DecodeGif;
using velvcontest::StoreSetting;

namespace {

TEST(VelvconZX81, RunsTheZX81AndShowsItsKCursor) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("zx81");
  // A script that waits keeps the machine running until the time limit.
  velvtest::WriteFileText(dir / "wait.lua", "velv.throttle(false)\nvelv.sleep(100000)\n");
  auto run = RunVelvcon({"--machine", "zx81", "--timeout", "-150", "--state",
                         "--savegif=screen.gif", "wait.lua"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(Contains(run.output, "not available")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]   NMI Generator Enabled: ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]                 RAM Top: $7FFF")) << run.output;

  int width = 0;
  int height = 0;
  auto rgb = DecodeGif(dir / "screen.gif", width, height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 192);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
  auto ink = [&](int x, int y) {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
  };
  // Nothing typed: the ROM waits with its inverse K cursor in the bottom
  // left cell, the rest of the picture blank paper.
  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/zx81.rom"));
  ASSERT_EQ(rom.size(), 8192u);
  int mismatches = 0;
  int inked = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool expected = false;
      if (y >= 184 && x < 8) {
        const unsigned char bits = static_cast<unsigned char>(~rom[0x1E00 + 0x30 * 8 + (y - 184)]);
        expected = (bits & (0x80 >> x)) != 0;
      }
      if (ink(x, y) != expected) ++mismatches;
      if (ink(x, y)) ++inked;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inked, 20);
}

// A program file brings up the ZX81, which types LOAD "" and loads it
// through the trap: the tape stops long before its signal could have
// played (5 s of silence and some 20 s of data).
TEST(VelvconZX81, AProgramFileBringsUpTheZX81AndLoads) {
  auto dir = velvtest::MakeTempDir("zx81");
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "-1000", "--state",
                         velvtest::SharedPath("testdata/zx81/printtrap_test.p").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] Base Machine - ZX81")) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 1.")) << run.output;
  EXPECT_FALSE(Contains(run.output, "Abandoning operation")) << run.output;
}

TEST(VelvconZX81, TheZX80IsBuiltToo) {
  auto dir = velvtest::MakeTempDir("zx80");
  auto run = RunVelvcon({"--machine", "zx80", "--state"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER]        ULA Line Counter: ")) << run.output;
  EXPECT_FALSE(Contains(run.output, "NMI Generator Enabled")) << run.output;
}

// A script that types as soon as the ZX81 says it is ready for keyboard
// assist, while a program file auto-loads: ready comes only once the typed
// LOAD "" has run (the program stops with report 9/30), so PRINT 7 is typed
// into the editor and prints.
TEST(VelvconZX81, ScriptTypingWhenReadyWaitsForTheAutoLoad) {
  const fs::path program = velvtest::SharedPath("testdata/zx81/printtrap_test.p");
  VELV_REQUIRE_FILE(program);
  auto dir = velvtest::MakeTempDir("zx81");
  auto run = RunVelvcon(
      {"--machine", "zx81", "--timeout", "30", "--postscript",
       "velv.throttle(false) "
       "local function wait() repeat velv.sleep(0.02) until "
       "velv.is_system_ready_for_keyboard_assist() end "
       "wait() print('ready', velv.get_screen_as_text()[24]) "
       "velv.keyboard_assist('PRINT 7') velv.sleep(0.1) wait() "
       "local screen = velv.get_screen_as_text() print('after', screen[1], screen[24])",
       program.string()},
      dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] ready\t9/30 ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] after\t7 ")) << run.output;
  EXPECT_TRUE(Contains(run.output, "\t0/0 ")) << run.output;
}

// Program files damaged are refused with the reason, judged as the ROM's
// LOAD would take them (E_LINE within the file), and the machine runs no
// garbage: a program cut short (E_LINE claims more than the file holds), a
// file of another kind renamed .p, and an Ace snapshot cut short.
TEST(VelvconZX81, BrokenProgramFilesAreRefusedWithTheReason) {
  const fs::path program = velvtest::SharedPath("testdata/zx81/printtrap_test.p");
  VELV_REQUIRE_FILE(program);
  auto dir = velvtest::MakeTempDir("broken");
  const auto bytes = velvtest::ReadFileBytes(program);
  // The start of a ZIP archive, not one minizip opens: taken for a program.
  std::vector<unsigned char> notZip{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0};
  notZip.resize(400, 0x5A);
  velvtest::WriteFileBytes(dir / "archive.p", notZip);
  velvtest::WriteFileBytes(dir / "cut.p", std::vector<unsigned char>(bytes.begin(), bytes.end() - 200));
  // An Ace snapshot as the program writes it, then cut short.
  auto saved = RunVelvcon({"--machine", "ace", "--timeout", "-5", "--save", "whole.ace"}, dir);
  ASSERT_EQ(saved.status, 0) << saved.output;
  const auto ace = velvtest::ReadFileBytes(dir / "whole.ace");
  ASSERT_GT(ace.size(), 1000u);
  velvtest::WriteFileBytes(dir / "cut.ace", std::vector<unsigned char>(ace.begin(), ace.begin() + ace.size() / 2));
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"archive.p", "E_LINE ($5A5A) claims 6737 bytes, more than the 400 the file holds"},
      {"cut.p", "E_LINE ($43E1) claims 984 bytes, more than the 785 the file holds"},
      {"cut.ace", "[ACER] The memory in the file ends at 0x"},
  };
  for (const Case& c : cases) {
    auto run = RunVelvcon({"--state", c.file}, dir);
    EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.reason)) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, "Unable to load " + (dir / c.file).string() + " (Malformed)"))
        << c.file << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Base Machine")) << c.file << "\n" << run.output;
  }
  // The whole files load.
  EXPECT_EQ(RunVelvcon({"--state", "whole.ace"}, dir).status, 0);
  EXPECT_EQ(RunVelvcon({"--state", program.string()}, dir).status, 0);
}

// A ZX81 program file as a 1K machine saves it: the system variables from
// VERSN on, the program's lines, the display file collapsed to its 25
// NEWLINEs, and the variables' end marker.
std::vector<unsigned char> ZX81ProgramFile(const std::vector<unsigned char>& program) {
  const uint16_t dFile = static_cast<uint16_t>(0x407D + program.size());
  const uint16_t vars = static_cast<uint16_t>(dFile + 25);
  const uint16_t eLine = static_cast<uint16_t>(vars + 1);
  std::vector<unsigned char> p;
  auto word = [&p](uint16_t w) { velvcontest::AddWord(p, w); };
  p.push_back(0);                     // VERSN
  word(0);                            // E_PPC
  word(dFile);                        // D_FILE
  word(static_cast<uint16_t>(dFile + 1));  // DF_CC
  word(vars);                         // VARS
  word(0);                            // DEST
  word(eLine);                        // E_LINE
  word(static_cast<uint16_t>(eLine + 4));  // CH_ADD
  word(0);                            // X_PTR
  word(static_cast<uint16_t>(eLine + 5));  // STKBOT
  word(static_cast<uint16_t>(eLine + 5));  // STKEND
  p.push_back(0);                     // BERG
  word(0x405D);                       // MEM
  p.push_back(0);
  p.push_back(2);                     // DF_SZ
  word(2);                            // S_TOP
  word(0xFFFF);                       // LAST_K
  p.push_back(0xFF);                  // DB_ST
  p.push_back(55);                    // MARGIN
  word(dFile);                        // NXTLIN: no line runs after the load
  word(0);                            // OLDPPC
  p.push_back(0);                     // FLAGX
  word(0);                            // STRLEN
  word(0x0C8D);                       // T_ADDR
  word(0);                            // SEED
  word(0xFFFF);                       // FRAMES
  word(0);                            // COORDS
  p.push_back(0xBC);                  // PR_CC
  word(0x1821);                       // S_POSN
  p.push_back(0x40);                  // CDFLAG: SLOW
  p.insert(p.end(), 32, 0);           // PRBUFF
  p.push_back(0x76);
  p.insert(p.end(), 32, 0);           // MEMBOT and two spare bytes
  EXPECT_EQ(0x4009 + p.size(), 0x407Du);
  p.insert(p.end(), program.begin(), program.end());
  p.insert(p.end(), 25, 0x76);        // the collapsed display file
  p.push_back(0x80);                  // the end of the variables
  EXPECT_EQ(0x4009 + p.size(), eLine);
  return p;
}

// The program "10 PRINT 1".
std::vector<unsigned char> SmallZX81Program() {
  return ZX81ProgramFile({0x00, 0x0A, 9, 0, 0xF5, 0x1D, 0x7E, 0x81, 0, 0, 0, 0, 0x76});
}

// Keyboard assist on a small program, on a 1K machine and on the usual 16K,
// typed as soon as the script starts (while the program still loads): every
// key arrives, the repeated ones too, and ENTER after a keyword the ROM
// takes at once.
TEST(VelvconZX81, KeyboardAssistTypesEveryKeyIntoASmallProgram) {
  for (int32_t ramKB : {1, 16}) {
    SCOPED_TRACE(ramKB);
    const fs::path dir = velvtest::MakeTempDir("zx81assist");
    velvtest::WriteFileBytes(dir / "small.p", SmallZX81Program());
    const fs::path config = velvtest::MakeTempDir("config");
    ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "ZX81RAMSize", ramKB));
    velvtest::WriteFileText(dir / "type.lua", std::string(velvcontest::kLuaPacing) + R"(
local function rows(what)
  local s = velv.get_screen_as_text()
  print(what .. "|" .. s[1]:gsub(" +$", "") .. "|" .. s[24]:gsub(" +$", "") .. "|")
end
local function shows(text, limit)
  for _ = 1, limit do
    frames(1)
    if velv.get_screen_as_text()[24]:find(text, 1, true) == 1 then return end
  end
end
velv.keyboard_assist("PRINT 1111", false)
ready() rows("typed")
velv.keyboard_assist("", true)
ready() shows("0/0", 200) rows("printed")
velv.keyboard_assist("RUN")
ready() shows("0/10", 200) rows("ran")
)");
    auto run = RunVelvcon({"--machine", "zx81", "--postscript", "dofile('type.lua')", "small.p"},
                          dir, config);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] typed||PRINT 1111L|")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] printed|1111|0/0|")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] ran|1|0/10|")) << run.output;
  }
}

// A program in the shape of a 1K one (a collapsed display file and a few
// variables) loaded into the 16K ZX81, whose ROM takes its RAM to mean an
// expanded display: after the first key the editor grows the lower screen
// into whole lines of spaces, one byte made room for at a time, and is busy
// when the next key is offered to it. Every key still arrives, typed at
// frame 400 as a user's script would; on the 1K ZX81 too.
TEST(VelvconZX81, KeyboardAssistTypesWholeAfterA1KProgramIsLoaded) {
  const fs::path program = velvtest::SharedPath("testdata/zx81/typing_1k_vars.p");
  VELV_REQUIRE_FILE(program);
  struct Case {
    const char* typed;  // Lua arguments of keyboard_assist
    const char* shown;  // what the script prints
  } cases[] = {
      {"'PRINT 1111', false", "edit line f5 1d 1d 1d 1d 7f 76"},
      {"'PRINT 12', false", "edit line f5 1d 1e 7f 76"},
      // The ENTER after RUN arrives too: the program runs to its report.
      {"'RUN'", "report 0/10"},
  };
  for (int32_t ramKB : {16, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << ramKB << "K " << c.typed);
      const fs::path dir = velvtest::MakeTempDir("zx81typing");
      const fs::path config = velvtest::MakeTempDir("config");
      ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "ZX81RAMSize", ramKB));
      velvtest::WriteFileText(dir / "type.lua", std::string(velvcontest::kLuaPacing) + R"(
while velv.get_num_frames_executed() < 400 do velv.sleep(0) end
velv.keyboard_assist()" + c.typed + R"()
frames(50) ready()
local e = velv.peek(16404) + 256 * velv.peek(16405)
local bytes = {}
for i = 0, 7 do
  bytes[#bytes + 1] = string.format("%02x", velv.peek(e + i))
  if velv.peek(e + i) == 0x76 then break end
end
print("edit line " .. table.concat(bytes, " "))
print("report " .. velv.get_screen_as_text()[24]:gsub(" +$", ""))
)");
      auto run = RunVelvcon({"--machine", "zx81", "--postscript", "dofile('type.lua')", program.string()},
                            dir, config);
      ASSERT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(Contains(run.output, std::string("[LUA ] ") + c.shown + "\n")) << run.output;
    }
  }
}

// A program's listing typed back by spooling is the program again, byte for
// byte: block graphics written as escapes, inverse letters in lower case
// (in a string and in REM text) and quote images inside a string go in
// through graphics mode and the quote-image key. A line the editor refuses
// after them ends the spool with a message that names it.
TEST(VelvconZX81, AListingSpooledBackIsTheProgram) {
  // 10 PRINT "<graphic 129><graphic 5><inverse A><inverse B>X"
  // 20 REM <inverse H><inverse I> <inverse blank>
  // 30 LET A$="SAID <quote image>HI<quote image>"
  // 40 PRINT A$
  const std::vector<unsigned char> program = {
      0x00, 0x0A, 9, 0, 0xF5, 0x0B, 0x81, 0x05, 0xA6, 0xA7, 0x3D, 0x0B, 0x76,
      0x00, 0x14, 6, 0, 0xEA, 0xAD, 0xAE, 0x00, 0x80, 0x76,
      0x00, 0x1E, 16, 0, 0xF1, 0x26, 0x0D, 0x14, 0x0B, 0x38, 0x26, 0x2E, 0x29, 0x00, 0xC0, 0x2D, 0x2E,
      0xC0, 0x0B, 0x76,
      0x00, 0x28, 4, 0, 0xF5, 0x26, 0x0D, 0x76};
  const fs::path dir = velvtest::MakeTempDir("zx81listing");
  velvtest::WriteFileBytes(dir / "prog.p", ZX81ProgramFile(program));
  auto listed = RunVelvcon({"--quiet", "--listbasic", "prog.p"}, dir);
  ASSERT_EQ(listed.status, 0) << listed.output;
  // The program's lines as listed, and one the editor refuses after them.
  std::string lines;
  std::istringstream in(listed.output);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[3]))) lines += line + "\n";
  }
  ASSERT_EQ(lines,
            "  10 PRINT \"\\129\\005abX\"\n"
            "  20 REM hi \\128\n"
            "  30 LET A$=\"SAID \"\"HI\"\"\"\n"
            "  40 PRINT A$\n")
      << listed.output;
  velvtest::WriteFileText(dir / "listing.txt", lines + "50 PRINT (\n60 REM\n");
  velvtest::WriteFileText(dir / "spool.lua", R"(
velv.throttle(false)
velv.spool("listing.txt", false)
while velv.is_spooling() do velv.sleep(0.01) end
local d = velv.peek(16396) + 256 * velv.peek(16397)
local bytes = {}
for a = 16509, d - 1 do bytes[#bytes + 1] = string.format("%02x", velv.peek(a)) end
print("program " .. table.concat(bytes))
)");
  auto run = RunVelvcon({"--machine", "zx81", "spool.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  std::string hex;
  for (unsigned char b : program) hex += fmt::format("{:02x}", b);
  EXPECT_TRUE(Contains(run.output, "[LUA ] program " + hex + "\n")) << run.output;
  // The ROM marks the syntax error with its report C, whose text it is.
  EXPECT_TRUE(Contains(run.output, "[USER] Spooling unable to enter line 5 due to editor showing error: "
                                   "VAL argument invalid (the line: 50 PRINT (; 1 line after it not spooled)"))
      << run.output;
}

// Every code in strings and REM text, and a REM of machine code first:
// listed and spooled back into the ZX81, each line the keys can make comes
// back byte for byte (the inverse quote, inverse digits and keywords in a
// string written as escapes, typed through graphics mode and FUNCTION);
// the lines holding a code no key makes there (67 to 127, and the keywords
// of K mode in a string or REM text) are named and passed over, and the
// lines after them still go in.
TEST(VelvconZX81, EveryCodeOfAStringOrREMSpoolsBack) {
  using Line = std::pair<unsigned, std::vector<unsigned char>>;
  auto codes = [](std::initializer_list<std::pair<unsigned, unsigned>> runs) {
    std::vector<unsigned char> out;
    for (const auto& [from, to] : runs) {
      for (unsigned c = from; c <= to; ++c) out.push_back(static_cast<unsigned char>(c));
    }
    return out;
  };
  auto print = [](std::vector<unsigned char> inside) {
    inside.insert(inside.begin(), {0xF5, 0x0B});
    inside.push_back(0x0B);
    return inside;
  };
  auto rem = [](std::vector<unsigned char> text) {
    text.insert(text.begin(), 0xEA);
    return text;
  };
  // 11 is the quote, 195 no character.
  const std::vector<std::pair<Line, bool>> lines = {
      {{1, rem({0x2A, 0x0C, 0x40, 0x23, 0x36, 0x76, 0x7E, 0x18, 0xFE})}, false},
      {{10, print(codes({{0, 10}, {12, 66}}))}, true},
      {{20, print(codes({{128, 194}, {196, 229}}))}, true},
      {{30, print(codes({{67, 127}}))}, false},
      {{40, print(codes({{195, 195}, {230, 255}}))}, false},
      {{50, rem(codes({{0, 66}}))}, true},
      {{60, rem(codes({{128, 194}, {196, 229}}))}, true},
      {{70, rem(codes({{67, 127}}))}, false},
      {{80, rem(codes({{230, 255}}))}, false},
      {{90, {0xEC, 0x1D, 0x1C, 0x7E, 0x84, 0x20, 0x00, 0x00, 0x00}}, true},  // GOTO 10
  };
  std::vector<unsigned char> program;
  std::vector<unsigned char> expected;
  for (const auto& [line, typable] : lines) {
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(line.first >> 8),
                                        static_cast<unsigned char>(line.first)};
    velvcontest::AddWord(bytes, static_cast<uint16_t>(line.second.size() + 1));
    bytes.insert(bytes.end(), line.second.begin(), line.second.end());
    bytes.push_back(0x76);
    program.insert(program.end(), bytes.begin(), bytes.end());
    if (typable) expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  const fs::path dir = velvtest::MakeTempDir("zx81every");
  velvtest::WriteFileBytes(dir / "every.p", ZX81ProgramFile(program));
  auto listed = RunVelvcon({"--quiet", "--listbasic", "every.p"}, dir);
  ASSERT_EQ(listed.status, 0) << listed.output;
  std::string text;
  std::istringstream in(listed.output);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[3]))) text += line + "\n";
  }
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(lines.size())) << listed.output;
  velvtest::WriteFileText(dir / "listing.txt", text);
  velvtest::WriteFileText(dir / "spool.lua", R"(
velv.throttle(false)
velv.spool("listing.txt", false)
while velv.is_spooling() do velv.sleep(0.01) end
print("result", velv.get_last_spool_result())
local d = velv.peek(16396) + 256 * velv.peek(16397)
local bytes = {}
for a = 16509, d - 1 do bytes[#bytes + 1] = string.format("%02x", velv.peek(a)) end
print("program " .. table.concat(bytes))
)");
  auto run = RunVelvcon({"--machine", "zx81", "spool.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  std::string hex;
  for (unsigned char b : expected) hex += fmt::format("{:02x}", b);
  EXPECT_TRUE(Contains(run.output, "[LUA ] program " + hex + "\n")) << text << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] result\t2\t5 of 10 lines failed: Spooling passed over line 1, "))
      << run.output;
  for (int failed : {1, 4, 5, 8, 9}) {
    EXPECT_TRUE(Contains(run.output, fmt::format("[USER] Spooling passed over line {}, which cannot be typed (Bad "
                                                 "parameter: code ",
                                                 failed)))
        << failed << "\n" << run.output;
  }
}

// Program files of machine code: the image of 1 REM <code> and 2 RAND USR
// 16514 (the number's digits and its hidden five-byte form), with the code
// at 16514, run by the ROM at once after the load (NXTLIN at the first line)
// and saved in SLOW mode (asked for, FAST while it saved).
using Bytes = std::vector<uint8_t>;
constexpr std::size_t kDFile = 3, kDFCC = 5, kVars = 7, kELine = 11, kChAdd = 13, kStkBot = 17,
                      kStkEnd = 19, kNxtLin = 32, kCDFlag = 50;

void PutWord(Bytes& image, std::size_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Word(const Bytes& image, std::size_t offset) {
  return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

Bytes CodeProgram(const Bytes& code) {
  Bytes program{0x00, 0x01, static_cast<uint8_t>(code.size() + 2), 0x00, 0xEA};
  program.insert(program.end(), code.begin(), code.end());
  program.push_back(0x76);
  const Bytes line2{0x00, 0x02, 0x0D, 0x00, 0xF9, 0xD4, 0x1D, 0x22, 0x21, 0x1D,
                    0x20, 0x7E, 0x8F, 0x01, 0x04, 0x00, 0x00, 0x76};
  program.insert(program.end(), line2.begin(), line2.end());
  Bytes image;
  (void)BuildZX81ProgramImage(program, image);
  PutWord(image, kNxtLin, zx8x_image::kZX81Program);
  image[kCDFlag] = 0x40;
  return image;
}

// Runs `file` in the ZX81 until the script's condition `until` (Lua, an
// expression) holds, then three frames more, and saves the picture as
// screen.gif; the picture comes back as RGB, 256 x 192.
std::vector<unsigned char> RunToPicture(const fs::path& dir, const std::string& file,
                                        const std::string& prelude, const std::string& until,
                                        std::string& output) {
  auto run = RunVelvcon({"--machine", "zx81", "--timeout", "60", "--postscript",
                         "velv.throttle(false) " + prelude + " repeat velv.sleep(0.01) until " + until +
                             " local f = velv.get_num_frames_executed() "
                             "repeat velv.sleep(0.01) until velv.get_num_frames_executed() >= f + 3 "
                             "velv.save_gif('screen.gif')",
                         file},
                        dir);
  output = run.output;
  if (run.status != 0) return {};
  int width = 0;
  int height = 0;
  auto rgb = DecodeGif(dir / "screen.gif", width, height);
  if (width != 256 || height != 192) return {};
  return rgb;
}

bool Ink(const std::vector<unsigned char>& rgb, int x, int y) {
  const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * 256 + x) * 3];
  return p[0] < 100 && p[1] < 100 && p[2] < 100;
}

// Programs in the shape of 1K ones, which keep code and data in the system
// variables the ROM's LOAD does not look at, load and run: the ROM takes the
// bytes up to E_LINE whatever VARS, D_FILE and DF_CC say. Each is a REM of
// machine code started by the line after it (NXTLIN points at the first
// line): one with VARS $0000 writes OK into its own display file; one saved
// in FAST mode with no display file in the file (D_FILE above the saved
// bytes, DF_CC in the ROM) builds a collapsed one of 24 lines of OK where
// D_FILE points and turns SLOW on. The screen's text and the picture show
// the programs ran.
TEST(VelvconZX81, OneKProgramsWithOddSystemVariablesLoadAndRun) {
  VELV_REQUIRE_TOOL("ffmpeg");
  constexpr uint8_t kO = 0x34;
  constexpr uint8_t kK = 0x30;
  // VARS $0000, saved in SLOW mode: LD HL,(D_FILE); INC HL; LD (HL),O; INC HL;
  // LD (HL),K; JR $.
  Bytes vars0 = CodeProgram({0x2A, 0x0C, 0x40, 0x23, 0x36, kO, 0x23, 0x36, kK, 0x18, 0xFE});
  PutWord(vars0, kVars, 0x0000);

  // D_FILE above the saved bytes, DF_CC in the ROM, FAST mode: LD HL,(D_FILE);
  // LD (HL),NEWLINE; LD B,24; then 24 times INC HL, O, K, NEWLINE; CALL SLOW;
  // JR $.
  Bytes above = CodeProgram({0x2A, 0x0C, 0x40, 0x36, 0x76, 0x06, 0x18, 0x23, 0x36, kO, 0x23, 0x36,
                             kK, 0x23, 0x36, 0x76, 0x10, 0xF5, 0xCD, 0x2B, 0x0F, 0x18, 0xFE});
  const uint16_t display = Word(above, kDFile);
  const std::size_t displayAt = display - zx8x_image::kZX81Start;
  above.erase(above.begin() + static_cast<std::ptrdiff_t>(displayAt),
              above.begin() + static_cast<std::ptrdiff_t>(displayAt + zx8x_image::kZX81DisplayFile));
  for (std::size_t offset : {kVars, kELine, kChAdd, kStkBot, kStkEnd}) {
    PutWord(above, offset, static_cast<uint16_t>(Word(above, offset) - zx8x_image::kZX81DisplayFile));
  }
  PutWord(above, kDFile, 0x7000);
  PutWord(above, kDFCC, 0x0000);
  above[kCDFlag] = 0x00;
  ASSERT_EQ(Word(above, kELine) - zx8x_image::kZX81Start, above.size());

  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/zx81.rom"));
  ASSERT_EQ(rom.size(), 8192u);
  struct Case {
    const char* file;
    const Bytes& image;
    int rows;  // rows that read OK
  };
  for (const Case& c : {Case{"vars0.p", vars0, 1}, Case{"above.p", above, 24}}) {
    SCOPED_TRACE(c.file);
    auto dir = velvtest::MakeTempDir("zx81");
    velvtest::WriteFileBytes(dir / c.file, c.image);
    std::string output;
    const auto rgb = RunToPicture(
        dir, c.file,
        "local function rows() local n, s = 0, velv.get_screen_as_text() "
        "for i = 1, 24 do if s[i]:sub(1, 2) == 'OK' then n = n + 1 end end return n end",
        "rows() > 0", output);
    ASSERT_FALSE(rgb.empty()) << output;
    // The picture: O and K from the ROM's character set in the first two
    // cells of the rows that hold them, paper after them.
    int mismatches = 0;
    for (int y = 0; y < 8 * c.rows; ++y) {
      for (int x = 0; x < 24; ++x) {
        const int code = x < 8 ? kO : x < 16 ? kK : 0;
        const bool expected = (rom[0x1E00 + code * 8 + (y % 8)] & (0x80 >> (x % 8))) != 0;
        if (Ink(rgb, x, y) != expected) ++mismatches;
      }
    }
    // Row c.rows + 1 shows no OK: the program drew exactly its rows.
    for (int x = 0; x < 16 && c.rows < 24; ++x) {
      if (Ink(rgb, x, 8 * c.rows + 1)) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// High resolution from the refresh address: a program that points I at RAM
// (0x5000, each byte of that page holding its own low byte) and leaves the
// ROM's display running. Every cell's pattern is then the byte at I:R, R
// stepping by one from cell to cell along each line (its bit 7 kept), not
// the byte of the character's row (I x 256 + code x 8 + row), which the
// ROM's character set gives while I points at the ROM.
TEST(VelvconZX81, PatternsComeFromTheRefreshAddressWhileIPointsAtRAM) {
  VELV_REQUIRE_TOOL("ffmpeg");
  // LD HL,0x5000; LD (HL),L; INC L; JR NZ,-4; LD A,0x50; LD I,A; JR $.
  const Bytes image =
      CodeProgram({0x21, 0x00, 0x50, 0x75, 0x2C, 0x20, 0xFC, 0x3E, 0x50, 0xED, 0x47, 0x18, 0xFE});
  auto dir = velvtest::MakeTempDir("zx81");
  velvtest::WriteFileBytes(dir / "hires.p", image);
  std::string output;
  const auto rgb = RunToPicture(dir, "hires.p", "", "velv.get_z80_register('i') == 0x50", output);
  ASSERT_FALSE(rgb.empty()) << output;
  int wrong = 0;
  int inked = 0;
  for (int y = 0; y < 192; ++y) {
    int previous = -1;
    for (int column = 0; column < 32; ++column) {
      int byte = 0;
      for (int bit = 0; bit < 8; ++bit) byte = (byte << 1) | (Ink(rgb, column * 8 + bit, y) ? 1 : 0);
      if (byte != 0) ++inked;
      if (previous >= 0 && byte != ((previous & 0x80) | ((previous + 1) & 0x7F))) ++wrong;
      previous = byte;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(inked, 5000);
}


// ---- The picture as the video circuit sends it ----------------------------

// The byte shown in a character cell on a picture row: its 8 pixels, ink 1.
uint8_t ShownByte(const std::vector<unsigned char>& rgb, int row, int column) {
  uint8_t byte = 0;
  for (int bit = 0; bit < 8; ++bit) byte = static_cast<uint8_t>((byte << 1) | (Ink(rgb, column * 8 + bit, row) ? 1 : 0));
  return byte;
}

// Runs `file` in the ZX81 with `lua` after the load (or `lua` alone when
// there is no file; with its own settings folder when `config` is given)
// and returns the picture of each GIF it saved, by name, as RGB 256 x 192;
// an empty one when a GIF is missing.
struct ScriptRun {
  velvcontest::Run run;
  std::vector<std::vector<unsigned char>> pictures;
};
ScriptRun RunZX81Script(const fs::path& dir, const std::string& file, const std::string& lua,
                        const std::vector<std::string>& gifs, const fs::path& config = {}) {
  velvtest::WriteFileText(dir / "script.lua", std::string(velvcontest::kLuaPacing) + lua);
  ScriptRun out;
  const std::vector<std::string> args =
      file.empty() ? std::vector<std::string>{"--machine", "zx81", "--timeout", "120", "script.lua"}
                   : std::vector<std::string>{"--machine", "zx81", "--timeout", "120", "--postscript",
                                              "dofile('script.lua')", file};
  out.run = RunVelvcon(args, dir, config);
  for (const std::string& gif : gifs) {
    int width = 0;
    int height = 0;
    auto rgb = DecodeGif(dir / gif, width, height);
    out.pictures.push_back(width == 256 && height == 192 ? rgb : std::vector<unsigned char>{});
  }
  return out;
}

// The script's text waiting until the code below runs (it sets IY to 0x1234,
// which nothing else does).
constexpr const char* kWaitForTheCode =
    "repeat velv.sleep(0.01) until velv.get_z80_register('iy') == 0x1234\n";

// A display driver of the program's own, interrupts and the NMI generator
// off, after the code's start (DI; OUT (0xFD),A; LD IY,0x1234) at 16514:
// its own VSYNC (IN A,(0xFE), 90 turns of DJNZ, OUT (0xFF),A), then the
// `delay` bytes counted from the VSYNC's end to its first line. Each line is
// 207 T-states: LD A,H; LD I,A; LD A,L; JP UPPER + 0x8000; UPPER: LD R,A and
// 32 display bytes (0x00: NOPs that fetch their patterns from I:R, the RAM
// at HL on), JP (IX); BACK: ADD HL,DE; NOP; LD A,0; DJNZ. 64 lines from
// 0x6000, then some 33,000 T-states to the next VSYNC.
Bytes HiResDriver(const Bytes& delay) {
  constexpr uint16_t kStart = 16514;
  Bytes code = {0xF3, 0xD3, 0xFD, 0xFD, 0x21, 0x34, 0x12};
  const uint16_t ix = static_cast<uint16_t>(kStart + code.size());
  code.insert(code.end(), {0xDD, 0x21, 0x00, 0x00});  // LD IX,BACK
  const uint16_t frame = static_cast<uint16_t>(kStart + code.size());
  code.insert(code.end(), {0xDB, 0xFE, 0x06, 90, 0x10, 0xFE, 0xD3, 0xFF});
  code.insert(code.end(), delay.begin(), delay.end());
  code.insert(code.end(), {0x21, 0x00, 0x60, 0x11, 0x20, 0x00, 0x06, 64});
  const uint16_t line = static_cast<uint16_t>(kStart + code.size());
  code.insert(code.end(), {0x7C, 0xED, 0x47, 0x7D, 0xC3, 0x00, 0x00});  // JP UPPER + 0x8000
  const std::size_t jump = code.size() - 2;
  const uint16_t back = static_cast<uint16_t>(kStart + code.size());
  code.insert(code.end(), {0x19, 0x00, 0x3E, 0x00, 0x10,
                           static_cast<uint8_t>(line - (kStart + code.size() + 6))});
  // 10 x (LD B,0; DJNZ $); JP FRAME.
  code.insert(code.end(), {0x0E, 10, 0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9, 0xC3,
                           static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8)});
  const uint16_t upper = static_cast<uint16_t>(kStart + code.size() + 0x8000);
  code.insert(code.end(), {0xED, 0x4F});
  code.insert(code.end(), 32, 0x00);
  code.insert(code.end(), {0xDD, 0xE9});
  code[ix - kStart + 2] = static_cast<uint8_t>(back);
  code[ix - kStart + 3] = static_cast<uint8_t>(back >> 8);
  code[jump] = static_cast<uint8_t>(upper);
  code[jump + 1] = static_cast<uint8_t>(upper >> 8);
  return CodeProgram(code);
}

// The delay before the first line: 3 x (LD B,0; DJNZ $) in a loop on C
// (10,040 T-states with LD C,3), LD B,180 and DJNZ $ (2,342), four NOPs
// (16), and the three loads before the first line (27): the first line
// begins 12,425 T-states after the VSYNC's end, and its first display byte
// is fetched 40 T-states into it. The ULA's lines begin 8 T-states after
// the VSYNC's end, one every 207: the fetch is 12,457 = 60 x 207 + 37
// T-states into them, 37 T-states into line 60. Line 56 is the picture's
// row 0 and a fetch 27 to 30 T-states into its line draws column 0, so the
// driver's 64 lines are rows 4 to 67 of the picture, from column 2: 30 of
// each line's 32 bytes show.
const Bytes kHiResDelay = {0x0E, 3, 0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9,
                           0x06, 180, 0x10, 0xFE, 0x00, 0x00, 0x00, 0x00};

// A program's own high-resolution driver, with interrupts and the NMI
// generator off, is shown as it runs: its lines where their T-states put
// them, with nothing but its own VSYNC and timing to place them.
TEST(VelvconZX81, AHiResDriverWithInterruptsOffIsShownWhereItsTimingPutsIt) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("zx81hires");
  velvtest::WriteFileBytes(dir / "hires.p", HiResDriver(kHiResDelay));
  auto pattern = [](int line, int column) { return static_cast<uint8_t>(line * 37 + column * 11 + 1); };
  const ScriptRun run = RunZX81Script(dir, "hires.p", std::string(kWaitForTheCode) + R"(
for line = 0, 63 do
  for column = 0, 31 do velv.poke(0x6000 + 32 * line + column, (line * 37 + column * 11 + 1) % 256) end
end
frames(3)
velv.save_gif('screen.gif')
)", {"screen.gif"});
  ASSERT_EQ(run.run.status, 0) << run.run.output;
  const auto& rgb = run.pictures[0];
  ASSERT_FALSE(rgb.empty()) << run.run.output;
  int wrong = 0;
  for (int row = 0; row < 192; ++row) {
    for (int column = 0; column < 32; ++column) {
      const bool shown = row >= 4 && row < 68 && column >= 2;
      const uint8_t expected = shown ? pattern(row - 4, column - 2) : 0;
      if (ShownByte(rgb, row, column) != expected) {
        if (++wrong < 5) ADD_FAILURE() << "row " << row << " column " << column;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The hi-res program of the shared data (z88dk's WRX mode) draws its
// picture with its own driver, interrupts off, from the ROM's top margin
// on: each of its 192 lines shows the 32 bytes of the picture in its RAM
// (from the address the driver takes at 0x4086), the lines of the program's
// drawing (a box from 8,8 to 92,92, circles, a polygon down to 30,190)
// where its coordinates put them. Its rows are the ROM's text rows: at the
// end of each bottom margin its handler (IX 0x41CC) makes the VSYNC with the
// ROM's own DISPLAY-1 (CALL 0x0220), 1,232 T-states as for the ROM's text;
// the ROM's DISPLAY-3 then counts the top margin from MARGIN, 55 NMIs as for
// the text, and the NMI routine's HALT lines the driver (IX 0x41A3) up on
// the 55th NMI's line as it lines up the ROM's text routine. The routine
// returns from the 55th NMI, switches the generator off and jumps to the
// driver in 58 T-states; the driver's DJNZ of 6, its loads, LD I,A, the CALL
// into its line at 0xC1FC and LD R,A take 174 more, and its first display
// byte ends 236 T-states after the 55th NMI's line began: 29 T-states into
// line 56, as the ROM's first character. So the box's top edge is row 8 and
// the polygon's foot row 190, with paper above and below. Its frame is the
// hardware's: 607 pictures in 600 of the machine's frames (64,259 T-states,
// a line longer than the ROM's own, 50.6 a second), counted in FRAMES, which
// the driver counts down once a picture besides the ROM's DISPLAY-1. Its
// flood fill, begun once the lines are drawn, goes on for minutes: the lines
// compared are those the same in RAM two frames before the picture is saved
// and a frame after.
TEST(VelvconZX81, TheWRXProgramShowsItsPicture) {
  VELV_REQUIRE_TOOL("ffmpeg");
  const fs::path program = velvtest::SharedPath("testdata/zx81/wrx_hrg.p");
  VELV_REQUIRE_FILE(program);
  auto dir = velvtest::MakeTempDir("zx81wrx");
  const ScriptRun run = RunZX81Script(dir, program.string(), R"(
local function base() return velv.peek(0x4086) + 256 * velv.peek(0x4087) end
-- Until its driver runs (the ROM's NMI routine jumps to IX at the end of
-- each margin: 0x41A3 and 0x41CC) and the fill has begun at its seed,
-- 120,144: the lines are drawn.
repeat frames(5) local ix = velv.get_z80_register('ix') until ix == 0x41A3 or ix == 0x41CC
local counted = velv.peek(16436) + 256 * velv.peek(16437)
frames(600)
counted = (counted - velv.peek(16436) - 256 * velv.peek(16437)) & 0x7FFF
print('FRAMES counted ' .. counted)
repeat frames(5) until velv.peek(base() + 32 * 144 + 15) & 0x80 ~= 0
local function digests()
  local d = {}
  for line = 0, 191 do d[line] = velv.sha1_from_memory(base() + 32 * line, 32) end
  return d
end
local before = digests()
frames(2)
velv.save_gif('screen.gif')
local now = digests()
local lines = {}
for line = 0, 191 do
  local bytes = {}
  for column = 0, 31 do bytes[#bytes + 1] = string.format('%02x', velv.peek(base() + 32 * line + column)) end
  lines[line] = table.concat(bytes)
end
frames(1)
local after = digests()
for line = 0, 191 do
  if before[line] == now[line] and now[line] == after[line] then print('line ' .. line .. ' ' .. lines[line]) end
end
)", {"screen.gif"});
  ASSERT_EQ(run.run.status, 0) << run.run.output;
  const auto& rgb = run.pictures[0];
  ASSERT_FALSE(rgb.empty()) << run.run.output;
  int wrong = 0;
  int lines = 0;
  int inked = 0;
  std::istringstream in(run.run.output);
  for (std::string text; std::getline(in, text);) {
    int line = -1;
    char hex[65] = {};
    if (std::sscanf(text.c_str(), "[LUA ] line %d %64s", &line, hex) != 2 || line < 0 || line >= 192) continue;
    ++lines;
    for (int column = 0; column < 32; ++column) {
      const uint8_t expected = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * column, 2), nullptr, 16));
      const uint8_t shown = ShownByte(rgb, line, column);
      if (shown != expected && ++wrong < 5) ADD_FAILURE() << "line " << line << " column " << column;
      for (int bit = 0; bit < 8; ++bit) inked += (shown >> bit) & 1;
    }
  }
  EXPECT_GT(lines, 150);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(inked, 1000);
  // The box's top edge, 8,8 to 92,8, with paper above it; the polygon's
  // foot at 30,190, with paper below it.
  for (int x = 8; x <= 92; ++x) EXPECT_TRUE(Ink(rgb, x, 8)) << x;
  for (int x = 0; x < 256; ++x) EXPECT_FALSE(Ink(rgb, x, 7)) << x;
  EXPECT_TRUE(Ink(rgb, 30, 190));
  for (int x = 0; x < 256; ++x) EXPECT_FALSE(Ink(rgb, x, 191)) << x;
  // Twice a picture: 1,212 to 1,214, give or take the one of a picture
  // whose two counts a frame's end falls between.
  const std::size_t at = run.run.output.find("[LUA ] FRAMES counted ");
  ASSERT_NE(at, std::string::npos) << run.run.output;
  const int counted = std::atoi(run.run.output.c_str() + at + 22);
  EXPECT_GE(counted, 1211) << run.run.output;
  EXPECT_LE(counted, 1215) << run.run.output;
}

// A program's own text display, its lines ended by the ROM's interrupt
// routine, sits where its T-states put it, not where the interrupt would:
// after its own VSYNC (as above) it waits 11,489 T-states and calls the
// ROM's DISPLAY-5 (0x02B5) with the ROM's values for the rows (HL the
// display file's upper copy, BC 0x1901, A 0xF5), as the ROM does 84
// T-states after its top margin's last NMI. The first character comes 152
// T-states after the call, 11,641 after the VSYNC's end: 56 x 207 + 41
// T-states after the ULA's first line, 41 T-states into line 56, where the
// ROM's own text comes at 29. The rows are
// drawn 12 T-states, 3 columns, right of the ROM's, each line 207 T-states
// after the one before. (Counted from the interrupt, 62 T-states before each
// line's first character as in the ROM, they would be in the ROM's place.)
TEST(VelvconZX81, AProgramsOwnTextDriverIsPlacedByItsLinesTiming) {
  VELV_REQUIRE_TOOL("ffmpeg");
  // DI; OUT (0xFD),A; LD IY,0x1234; the VSYNC; 3 x (LD B,0; DJNZ $) in a
  // loop on C (10,040); LD B,107; DJNZ $ (1,393); LD A,0; NOP; NOP (15);
  // LD HL,(D_FILE) (16); SET 7,H (8); LD BC,0x1901 (10); LD A,0xF5 (7);
  // CALL 0x02B5; then
  // 3 x (LD B,0; DJNZ $) and back to the VSYNC.
  Bytes code = {0xF3, 0xD3, 0xFD, 0xFD, 0x21, 0x34, 0x12};
  const uint16_t frame = static_cast<uint16_t>(16514 + code.size());
  code.insert(code.end(), {0xDB, 0xFE, 0x06, 90, 0x10, 0xFE, 0xD3, 0xFF,
                           0x0E, 3, 0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9,
                           0x06, 107, 0x10, 0xFE, 0x3E, 0x00, 0x00, 0x00,
                           0x2A, 0x0C, 0x40, 0xCB, 0xFC, 0x01, 0x01, 0x19, 0x3E, 0xF5, 0xCD, 0xB5, 0x02,
                           0x0E, 3, 0x06, 0x00, 0x10, 0xFE, 0x0D, 0x20, 0xF9,
                           0xC3, static_cast<uint8_t>(frame), static_cast<uint8_t>(frame >> 8)});
  auto dir = velvtest::MakeTempDir("zx81text");
  velvtest::WriteFileBytes(dir / "text.p", CodeProgram(code));
  auto character = [](int column) {
    return static_cast<uint8_t>((0x26 + column % 26) | (column % 3 == 0 ? 0x80 : 0));
  };
  const ScriptRun run = RunZX81Script(dir, "text.p", std::string(kWaitForTheCode) + R"(
local d = velv.peek(16396) + 256 * velv.peek(16397)
for column = 0, 31 do velv.poke(d + 1 + column, (0x26 + column % 26) | (column % 3 == 0 and 0x80 or 0)) end
frames(3)
velv.save_gif('screen.gif')
)", {"screen.gif"});
  ASSERT_EQ(run.run.status, 0) << run.run.output;
  const auto& rgb = run.pictures[0];
  ASSERT_FALSE(rgb.empty()) << run.run.output;
  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/zx81.rom"));
  ASSERT_EQ(rom.size(), 8192u);
  int wrong = 0;
  for (int row = 0; row < 192; ++row) {
    for (int column = 0; column < 32; ++column) {
      uint8_t expected = 0;
      if (row < 8 && column >= 3) {
        const uint8_t c = character(column - 3);
        expected = rom[0x1E00 + (c & 0x3F) * 8 + row];
        if (c & 0x80) expected = static_cast<uint8_t>(~expected);
      }
      if (ShownByte(rgb, row, column) != expected && ++wrong < 5) {
        ADD_FAILURE() << "row " << row << " column " << column;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The ROM's picture lasts what its own counts make of the ULA's lines of
// 207 T-states. In SLOW mode the NMI generator pulses on the horizontal
// sync whenever the processor takes its NMIs: a line the VSYNC ends in, 55
// NMIs of top margin, 192 text lines, the line the text ends in, 55 of
// bottom margin and the VSYNC, 64,167 T-states (310 lines less 3), 50.65
// pictures a second. In FAST mode the ROM's interrupts count the same
// margins (64,163). The ROM counts its pictures down in FRAMES: 600 of the
// machine's frames of 65,000 T-states hold 607 or 608 of them in either
// mode, and the text lands on the same pixels in both.
TEST(VelvconZX81, TheROMsPicturesAreItsLinesOfTheHorizontalSync) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("zx81lines");
  const ScriptRun run = RunZX81Script(dir, "", R"(
local function counted(n)
  local before = velv.peek(16436) + 256 * velv.peek(16437)
  frames(n)
  local after = velv.peek(16436) + 256 * velv.peek(16437)
  return (before - after) & 0x7FFF
end
for _, mode in ipairs({'SLOW', 'FAST'}) do
  ready()
  velv.keyboard_assist(mode)
  ready()
  repeat frames(1) until velv.get_screen_as_text()[24]:find('0/0', 1, true) == 1
  frames(3)
  velv.save_gif(mode .. '.gif')
  print(mode .. ' pictures ' .. counted(600))
end
)", {"SLOW.gif", "FAST.gif"});
  ASSERT_EQ(run.run.status, 0) << run.run.output;
  for (const char* mode : {"SLOW", "FAST"}) {
    const bool counted = Contains(run.run.output, std::string("[LUA ] ") + mode + " pictures 607\n") ||
                         Contains(run.run.output, std::string("[LUA ] ") + mode + " pictures 608\n");
    EXPECT_TRUE(counted) << mode << "\n" << run.run.output;
  }
  ASSERT_FALSE(run.pictures[0].empty()) << run.run.output;
  ASSERT_FALSE(run.pictures[1].empty()) << run.run.output;
  EXPECT_EQ(run.pictures[0], run.pictures[1]) << "SLOW and FAST pictures differ";
  // The report 0/0 in the bottom row's first cells.
  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/zx81.rom"));
  ASSERT_EQ(rom.size(), 8192u);
  const uint8_t report[3] = {0x1C, 0x18, 0x1C};
  for (int row = 184; row < 192; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(ShownByte(run.pictures[0], row, column), rom[0x1E00 + report[column] * 8 + row - 184])
          << "row " << row << " column " << column;
    }
  }
}

// A picture shown is one whole picture: rows 0 and 23 changed together
// from a script, between two pictures (while the ROM is in a margin, by its
// line counter), show changed together in every frame after, or not yet in
// either; never the top of one picture with the bottom of the one before.
TEST(VelvconZX81, RowsChangedTogetherShowTogether) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("zx81whole");
  const ScriptRun run = RunZX81Script(dir, "", R"(
ready()
local function counter()
  for _, text in ipairs(velv.get_machine_state()) do
    local n = text:match('ULA Line Counter: (%d+)')
    if n then return tonumber(n) end
  end
end
repeat frames(1) local n = counter() until n < 48 or n > 256
local d = velv.peek(16396) + 256 * velv.peek(16397)
for column = 0, 31 do
  velv.poke(d + 1 + column, 0x80)
  velv.poke(d + 1 + 23 * 33 + column, 0x80)
end
for i = 1, 4 do frames(1) velv.save_gif('after' .. i .. '.gif') end
)", {"after1.gif", "after2.gif", "after3.gif", "after4.gif"});
  ASSERT_EQ(run.run.status, 0) << run.run.output;
  // A text row all ink, or none but the K cursor's cell.
  auto rowState = [](const std::vector<unsigned char>& rgb, int top) {
    int inked = 0;
    int beyondCursor = 0;
    for (int y = top; y < top + 8; ++y) {
      for (int x = 0; x < 256; ++x) {
        if (Ink(rgb, x, y)) {
          ++inked;
          if (x >= 8) ++beyondCursor;
        }
      }
    }
    return inked == 256 * 8 ? 1 : beyondCursor == 0 ? 0 : -1;
  };
  for (std::size_t i = 0; i < run.pictures.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i + 1 << " after");
    ASSERT_FALSE(run.pictures[i].empty()) << run.run.output;
    const int top = rowState(run.pictures[i], 0);
    const int bottom = rowState(run.pictures[i], 184);
    EXPECT_NE(top, -1);
    EXPECT_EQ(top, bottom) << "row 0 " << top << ", row 23 " << bottom;
    if (i + 1 == run.pictures.size()) {
      EXPECT_EQ(top, 1);
    }
  }
}

// A 1K program's collapsed display (a NEWLINE for each empty row) shows its
// report on the bottom row, where the ROM's lines put the 24th row whatever
// the rows above it hold.
TEST(VelvconZX81, ACollapsedDisplayShowsItsBottomRowAtTheBottom) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("zx811k");
  velvtest::WriteFileBytes(dir / "small.p", SmallZX81Program());
  const fs::path config = velvtest::MakeTempDir("config");
  ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "ZX81RAMSize", 1));
  const ScriptRun run = RunZX81Script(dir, "small.p", R"(
repeat frames(1) until velv.get_screen_as_text()[24]:find('0/0', 1, true) == 1
frames(3)
velv.save_gif('screen.gif')
)", {"screen.gif"}, config);
  ASSERT_EQ(run.run.status, 0) << run.run.output;
  const auto& rgb = run.pictures[0];
  ASSERT_FALSE(rgb.empty()) << run.run.output;
  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/zx81.rom"));
  ASSERT_EQ(rom.size(), 8192u);
  const uint8_t report[3] = {0x1C, 0x18, 0x1C};  // 0/0
  int wrong = 0;
  for (int row = 0; row < 192; ++row) {
    for (int column = 0; column < 32; ++column) {
      const uint8_t expected = row >= 184 && column < 3 ? rom[0x1E00 + report[column] * 8 + row - 184] : 0;
      if (ShownByte(rgb, row, column) != expected && ++wrong < 5) {
        ADD_FAILURE() << "row " << row << " column " << column;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
