#pragma once

// Keyboard assist on the ZX81 at any moment: the programs it types RUN
// after, and a run of the console program that types RUN at each of a list
// of frames after a fresh start and reports what the ROM did with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/basic/zx8x_program_image.h"
#include "run_velvcon.h"

namespace zx81typing {

using Image = std::vector<uint8_t>;

inline void PutImageWord(Image& image, std::size_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The ZX81 code of a character of the listings below.
inline uint8_t Code(char c) {
  if (c == ' ') return 0x00;
  if (c == '"') return 0x0B;
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(0x1C + (c - '0'));
  return static_cast<uint8_t>(0x26 + (c - 'A'));
}

// A program line: its number, length, body and NEWLINE.
inline void AddLine(Image& program, uint16_t number, const Image& body) {
  const uint16_t length = static_cast<uint16_t>(body.size() + 1);
  program.insert(program.end(), {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number),
                                 static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
  program.insert(program.end(), body.begin(), body.end());
  program.push_back(0x76);
}

// A 1K program, 10 PRINT 1, as a 1K ZX81 saves it: the display file
// collapsed to its 25 NEWLINEs, no variables, nothing run after the load.
inline Image SmallProgram() {
  Image program;
  AddLine(program, 10, {0xF5, 0x1D, 0x7E, 0x81, 0, 0, 0, 0});
  Image image;
  (void)BuildZX81ProgramImage(program, image);
  // The display file collapsed: its NEWLINEs alone, the pointers after it
  // moved down with it.
  const uint16_t dFile = static_cast<uint16_t>(zx8x_image::kZX81Program + program.size());
  image.resize(dFile - zx8x_image::kZX81Start);
  image.insert(image.end(), 25, 0x76);
  image.push_back(0x80);
  const uint16_t vars = static_cast<uint16_t>(dFile + 25);
  PutImageWord(image, 5, static_cast<uint16_t>(dFile + 1));   // DF_CC
  PutImageWord(image, 7, vars);                               // VARS
  PutImageWord(image, 11, static_cast<uint16_t>(vars + 1));   // E_LINE
  PutImageWord(image, 13, static_cast<uint16_t>(vars + 3));   // CH_ADD
  PutImageWord(image, 17, static_cast<uint16_t>(vars + 3));   // STKBOT
  PutImageWord(image, 19, static_cast<uint16_t>(vars + 3));   // STKEND
  PutImageWord(image, 32, dFile);                             // NXTLIN: nothing runs
  image[50] = 0x40;                                           // CDFLAG: SLOW
  return image;
}

// A program of 14 KB saved with its listing on the screen: 1 STOP, then
// lines 10, 20, ... each PRINT "LINE n OF A LONG PROGRAM"; the display file
// holds the listing of its first 22 lines, the print position below them.
inline Image LongProgramWithItsListing() {
  Image program;
  std::vector<std::string> listing;
  AddLine(program, 1, {0xE3});  // STOP
  listing.push_back("   1 STOP");
  for (uint16_t number = 10; program.size() < 14 * 1024; number = static_cast<uint16_t>(number + 10)) {
    const std::string text = "LINE " + std::to_string(number) + " OF A LONG PROGRAM";
    Image body{0xF5, 0x0B};
    for (char c : text) body.push_back(Code(c));
    body.push_back(0x0B);
    AddLine(program, number, body);
    std::string shown = std::to_string(number);
    listing.push_back(std::string(4 - shown.size(), ' ') + shown + " PRINT \"" + text + "\"");
  }
  Image image;
  (void)BuildZX81ProgramImage(program, image);
  const uint16_t dFile = static_cast<uint16_t>(zx8x_image::kZX81Program + program.size());
  constexpr int kRows = 22;
  for (int row = 0; row < kRows; ++row) {
    const std::string& text = listing[static_cast<std::size_t>(row)];
    for (std::size_t column = 0; column < text.size() && column < 32; ++column) {
      image[dFile - zx8x_image::kZX81Start + 1 + static_cast<std::size_t>(row) * 33 + column] = Code(text[column]);
    }
  }
  PutImageWord(image, 1, 1);                                               // E_PPC
  PutImageWord(image, 5, static_cast<uint16_t>(dFile + 1 + kRows * 33));   // DF_CC
  PutImageWord(image, 32, dFile);                                          // NXTLIN: nothing runs
  image[48] = 33;                                                          // S_POSN: column
  image[49] = 24 - kRows;                                                  // and line
  image[50] = 0x40;                                                        // CDFLAG: SLOW
  return image;
}

// What the machine types RUN into: a program file and the RAM it needs (a
// bare machine has no file), and the report RUN ends with.
struct Machine {
  const char* name;
  const char* file;  // in the test's folder; empty: none
  int ramKB;
  const char* report;
};

inline const Machine kMachines[] = {
    {"a small 1K program", "small.p", 1, "0/10"},
    {"a 14 KB program with its listing on screen", "long.p", 16, "9/1"},
    {"a bare machine", "", 16, "0/0"},
};

// A run of the console program that types RUN into the machine at each
// frame of the list after a fresh start (the file loaded again, or the
// machine reset); it waits each time until the ROM is ready again (1,000
// frames at most) and prints the edit line's first two bytes and the
// report. Made on the test's thread, run on any.
struct TypingRun {
  std::filesystem::path dir, config;
};

inline TypingRun PrepareTypingRun(const Machine& machine, const std::vector<int>& frames) {
  TypingRun run{velvtest::MakeTempDir("zx81typing"), velvtest::MakeTempDir("config")};
  velvtest::WriteFileBytes(run.dir / "small.p", SmallProgram());
  velvtest::WriteFileBytes(run.dir / "long.p", LongProgramWithItsListing());
  velvcontest::StoreSetting(run.config, "ZX81RAMSize", machine.ramKB);
  std::string list;
  for (int f : frames) list += std::to_string(f) + ",";
  const std::string file = machine.file[0] ? (run.dir / machine.file).string() : std::string();
  velvtest::WriteFileText(run.dir / "type.lua", std::string(velvcontest::kLuaPacing) + R"(
for _, at in ipairs({)" + list + R"(}) do
  if ")" + file + R"(" ~= "" then velv.load(")" + file + R"(") else velv.reset_machine(true) end
  frames(at)
  velv.keyboard_assist("RUN")
  local waited = 0
  repeat
    frames(1)
    waited = waited + 1
  until (not velv.is_keyboard_assist_active() and velv.is_system_ready_for_keyboard_assist()) or waited > 1000
  local e = velv.peek(16404) + 256 * velv.peek(16405)
  print(string.format("RUN at %d: %02x %02x %s", at, velv.peek(e), velv.peek(e + 1),
                      (velv.get_screen_as_text()[24]:gsub(" +$", ""))))
end
)");
  return run;
}

// RUN typed at each frame for each machine, the machines side by side:
// every time RUN is entered (the edit line empty again) and the ROM shows
// the report it ends with.
inline void ExpectRunEnteredAtEveryFrame(const std::vector<int>& frames) {
  std::vector<TypingRun> prepared;
  for (const Machine& machine : kMachines) prepared.push_back(PrepareTypingRun(machine, frames));
  std::vector<std::future<velvcontest::Run>> runs;
  for (const TypingRun& p : prepared) {
    runs.push_back(std::async(std::launch::async, [p] {
      return velvcontest::RunVelvcon({"--machine", "zx81", "--postscript", "dofile('type.lua')"}, p.dir, p.config);
    }));
  }
  for (std::size_t m = 0; m < runs.size(); ++m) {
    const Machine& machine = kMachines[m];
    SCOPED_TRACE(machine.name);
    const velvcontest::Run run = runs[m].get();
    ASSERT_EQ(run.status, 0) << run.output;
    for (int f : frames) {
      const std::string entered = "[LUA ] RUN at " + std::to_string(f) + ": 7f 76 " + machine.report + "\n";
      EXPECT_TRUE(velvcontest::Contains(run.output, entered)) << entered << run.output;
    }
    EXPECT_FALSE(velvcontest::Contains(run.output, "Keyboard assist")) << run.output;
  }
}

}  // namespace zx81typing
