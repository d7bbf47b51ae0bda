// Keyboard assist on the ZX81 whatever the moment: RUN typed at frames
// from the ROM's start-up through the load to the editor waiting, and an
// assist a busy machine does not take, which ends, saying so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_velvcon.h"
#include "zx81_typing.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

// The frames of the start-up and the load every 20th, and some long after
// (the whole table, every 10th frame to 1,200, is a long test).
TEST(VelvconZX81Typing, RunIsEnteredWheneverItIsTyped) {
  zx81typing::ExpectRunEnteredAtEveryFrame({100, 120, 140, 160, 180, 200, 400, 800, 1200});
}

// A busy machine takes no key: a direct command running machine code (RAND
// USR into a JR $), and a program in its own key loop (IF INKEY$="" THEN
// GOTO 10). RUN typed then ends within the bound, ten emulated seconds,
// with a message saying what was not typed; a script waiting on it goes on.
TEST(VelvconZX81Typing, AnAssistABusyMachineDoesNotTakeEndsSayingSo) {
  using zx81typing::Image;
  Image codeLine;
  zx81typing::AddLine(codeLine, 1, {0xEA, 0x18, 0xFE});  // REM, then JR $ at 16514
  Image keyLoop;
  zx81typing::AddLine(keyLoop, 10, {0xFA, 0x41, 0x14, 0x0B, 0x0B, 0xDE, 0xEC, 0x1D, 0x1C, 0x7E, 0x84, 0x20, 0, 0, 0});
  struct Case {
    const char* name;
    const Image& program;
    bool runs;          // runs from its first line once loaded
    const char* first;  // typed before RUN; empty: nothing
  } cases[] = {
      {"machine code from a direct command", codeLine, false, "RAND USR 16514"},
      {"a program in its own key loop", keyLoop, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = velvtest::MakeTempDir("zx81busy");
    Image image;
    (void)BuildZX81ProgramImage(c.program, image);
    if (c.runs) zx81typing::PutImageWord(image, 32, zx8x_image::kZX81Program);  // NXTLIN
    image[50] = 0x40;                                                           // CDFLAG: SLOW
    velvtest::WriteFileBytes(dir / "busy.p", image);
    velvtest::WriteFileText(dir / "busy.lua", std::string(velvcontest::kLuaPacing) + R"(
frames(300)
if ")" + c.first + R"(" ~= "" then velv.keyboard_assist(")" + c.first + R"(") frames(100) end
velv.keyboard_assist("RUN")
local waited = 0
repeat frames(1) waited = waited + 1 until not velv.is_keyboard_assist_active() or waited > 2000
print("ended " .. tostring(waited <= 510) .. " ready " .. tostring(velv.is_system_ready_for_keyboard_assist()))
)");
    const auto run = RunVelvcon({"--machine", "zx81", "--postscript", "dofile('busy.lua')", "busy.p"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[USER] Keyboard assist gave up: the ZX81 has taken no key for 10 seconds "
                                     "(is a program running?); not typed: \"RUN\" and ENTER\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] ended true ready false\n")) << run.output;
  }
}

}  // namespace
