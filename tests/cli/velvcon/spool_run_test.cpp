// Spooling BASIC from a script run by the console program on the 48K: how a
// spool ends, as the script reads it afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "run_velvcon.h"

namespace {

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using Bytes = std::vector<unsigned char>;

// The numbered lines of a --listbasic output.
std::string ListedLines(const std::string& output) {
  std::string lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[3]))) lines += line + "\n";
  }
  return lines;
}

std::string Hex(const Bytes& bytes) {
  std::string hex;
  for (unsigned char b : bytes) hex += fmt::format("{:02x}", b);
  return hex;
}

// Lua that prints the program area (PROG to VARS) of a Spectrum in hex.
constexpr const char* kPrintSpectrumProgram =
    "local p = velv.peek(23635) + 256 * velv.peek(23636)\n"
    "local v = velv.peek(23627) + 256 * velv.peek(23628)\n"
    "local t = {}\n"
    "for a = p, v - 1 do t[#t + 1] = string.format('%02x', velv.peek(a)) end\n"
    "print('program ' .. table.concat(t))\n";

// Lua that waits for the 128's menu, picks 128 BASIC and waits for its
// editor.
constexpr const char* kEnter128Basic =
    "local s = velv.get_num_frames_executed()\n"
    "repeat velv.sleep(0.01) until velv.get_num_frames_executed() - s >= 100\n"
    "velv.keyboard_assist_select_system_menu(1)\n"
    "repeat velv.sleep(0.01) until velv.is_system_ready_for_keyboard_assist()\n";

// GOTO and GOSUB written without their blank, and keywords in lower case,
// go in as the keywords on every Spectrum: the program, saved and listed
// again, holds them, and no line fails. A spool started while a 128 model
// still shows its start-up menu goes into 128 BASIC by itself.
TEST(VelvconSpool, KeywordsWithoutTheirBlankAreTypedAsKeywords) {
  struct Case {
    const char* machine;
    bool scriptPicksMenu;
  };
  for (const Case& c : {Case{"16k", false}, Case{"48k", false}, Case{"128k", true}, Case{"128k", false},
                        Case{"plus2", false}, Case{"plus2a", false}, Case{"plus3", false}}) {
    const char* machine = c.machine;
    SCOPED_TRACE(std::string(machine) + (c.scriptPicksMenu ? " from 128 BASIC" : ""));
    const fs::path dir = velvtest::MakeTempDir("spoolgoto");
    velvtest::WriteFileText(dir / "g.bas", "10 PRINT 1\n20 GOTO 10\n30 GOSUB 10\n40 goto 10\n");
    velvtest::WriteFileText(dir / "spool.lua",
                            std::string("velv.throttle(false)\n") + (c.scriptPicksMenu ? kEnter128Basic : "") +
                                "velv.spool('g.bas')\n"
                                "while velv.is_spooling() do velv.sleep(0.01) end\n"
                                "print('result', velv.get_last_spool_result())\n");
    // A spool that waits for ever ends with the time limit, and no result.
    auto run = RunVelvcon({"--machine", machine, "--timeout", "120", "--save", "prog.szx", "spool.lua"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] result\t0\t\n")) << run.output;
    auto listed = RunVelvcon({"--quiet", "--listbasic", "prog.szx"}, dir);
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(ListedLines(listed.output), "  10 PRINT 1\n  20 GO TO 10\n  30 GO SUB 10\n  40 GO TO 10\n")
        << listed.output;
  }
}

// One Spectrum program line: its number, length and content, then ENTER.
void AddSpectrumLine(Bytes& program, unsigned number, const Bytes& content) {
  program.push_back(static_cast<unsigned char>(number >> 8));
  program.push_back(static_cast<unsigned char>(number));
  velvcontest::AddWord(program, static_cast<uint16_t>(content.size() + 1));
  program.insert(program.end(), content.begin(), content.end());
  program.push_back(13);
}

Bytes Codes(unsigned from, unsigned to) {
  Bytes codes;
  for (unsigned c = from; c <= to; ++c) codes.push_back(static_cast<unsigned char>(c));
  return codes;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A program holding every code in its strings and REM text, and a REM of
// machine code, listed from a tape and spooled back into the 48K: every
// line the keys can make comes back byte for byte; the lines holding a
// code no key makes there (control codes, and the keywords of K mode in a
// string or REM text) are named and passed over, and the lines after them
// still go in.
TEST(VelvconSpool, AListingSpooledBackIsTheProgram) {
  constexpr unsigned char kPrint = 245;
  constexpr unsigned char kRem = 234;
  constexpr unsigned char kQuote = 34;
  // Inside a string a quote is written twice.
  const Bytes printables = Joined({Codes(32, 33), {kQuote, kQuote}, Codes(35, 127)});
  struct Line {
    unsigned number;
    Bytes content;
    bool typable;
  };
  const std::vector<Line> lines = {
      {1, {kRem, 0x21, 0x00, 0x40, 0x0E, 0x36, 0xFF, 0x23, 0x10, 0xFB, 0xC9}, false},
      // A long line of few values after the machine code is listed whole.
      {5, Joined({{kPrint, kQuote}, Bytes(120, 'A'), {kQuote}}), true},
      {10, Joined({{kPrint, kQuote}, printables, {kQuote}}), true},
      {20, Joined({{kPrint, kQuote}, Codes(128, 229), {kQuote}}), true},
      {30, Joined({{kPrint, kQuote}, Codes(0, 31), {kQuote}}), false},
      {40, Joined({{kPrint, kQuote}, Codes(230, 255), {kQuote}}), false},
      {50, Joined({{kRem}, Codes(32, 127)}), true},
      {60, Joined({{kRem}, Codes(128, 229)}), true},
      {70, Joined({{kRem}, Codes(0, 31)}), false},
      {80, Joined({{kRem}, Codes(230, 255)}), false},
      {90, {236, '1', '0', 0x0E, 0, 0, 10, 0, 0}, true},  // GO TO 10
  };
  Bytes program;
  Bytes expected;
  for (const Line& line : lines) {
    AddSpectrumLine(program, line.number, line.content);
    if (line.typable) AddSpectrumLine(expected, line.number, line.content);
  }
  Bytes header = {0, 0};
  for (char c : std::string("every     ")) header.push_back(static_cast<unsigned char>(c));
  velvcontest::AddWord(header, static_cast<uint16_t>(program.size()));
  velvcontest::AddWord(header, 0x8000);
  velvcontest::AddWord(header, static_cast<uint16_t>(program.size()));
  Bytes data = {0xFF};
  data.insert(data.end(), program.begin(), program.end());
  Bytes tap;
  velvcontest::AddBlock(tap, header);
  velvcontest::AddBlock(tap, data);

  const fs::path dir = velvtest::MakeTempDir("spoollisting");
  velvtest::WriteFileBytes(dir / "every.tap", tap);
  auto listed = RunVelvcon({"--quiet", "--machine", "48k", "--listbasic", "every.tap"}, dir);
  ASSERT_EQ(listed.status, 0) << listed.output;
  const std::string text = ListedLines(listed.output);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(lines.size())) << listed.output;
  velvtest::WriteFileText(dir / "listing.txt", text);
  velvtest::WriteFileText(dir / "spool.lua", std::string("velv.throttle(false)\n"
                                                         "velv.spool('listing.txt')\n"
                                                         "while velv.is_spooling() do velv.sleep(0.01) end\n"
                                                         "print('result', velv.get_last_spool_result())\n") +
                                                 kPrintSpectrumProgram);
  auto run = RunVelvcon({"--machine", "48k", "spool.lua"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] program " + Hex(expected) + "\n")) << text << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] result\t2\t5 of 11 lines failed: Spooling passed over line 1, "))
      << run.output;
  for (int failed : {1, 5, 6, 9, 10}) {
    EXPECT_TRUE(Contains(run.output, fmt::format("[USER] Spooling passed over line {}, which cannot be typed (Bad "
                                                 "parameter: code ",
                                                 failed)))
        << failed << "\n" << run.output;
  }
}

TEST(VelvconSpool, ALineTheEditorRefusesEndsTheSpool) {
  struct Case {
    const char* lines;  // a Lua table constructor
    const char* commands;
    const char* result;  // what the script prints at the end
    bool gaveUp;
  } cases[] = {
      // A syntax error leaves the line in the editor under its marker and
      // raises no report: spooling gives up on it rather than wait for ever.
      {"{'10 PRINT (', '20 PRINT 1'}", "false", "spool ended 25 program 0", true},
      // A command may keep the editor busy longer than that and still be
      // taken: PAUSE 400 runs eight seconds, and the next line follows.
      {"{'PAUSE 400', '10 REM'}", "true", "spool ended 0 program 10", false},
  };
  for (const Case& c : cases) {
    auto dir = velvtest::MakeTempDir("spool");
    velvtest::WriteFileText(
        dir / "spool.lua",
        std::string("velv.throttle(false)\n"
                    "velv.spool(") + c.lines + ", " + c.commands + ")\n" +
            "while velv.is_spooling() do velv.sleep(0.01) end\n"
            // The number of the program's first line; 0 without a program.
            "local prog = velv.peek(23635) + 256 * velv.peek(23636)\n"
            "local line = velv.peek(prog) < 64 and velv.peek(prog) * 256 + velv.peek(prog + 1) or 0\n"
            "print('spool ended ' .. velv.get_last_spool_result() .. ' program ' .. line)\n");
    auto run = RunVelvcon({"--machine", "48k", "--timeout", "-3000", "spool.lua"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, c.result)) << c.lines << "\n" << run.output;
    EXPECT_EQ(Contains(run.output, "Spooling gave up on line 1: the editor has not taken it in"),
              c.gaveUp)
        << c.lines << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Abandoning operation")) << c.lines << "\n" << run.output;
  }
}

}  // namespace
