// The real program answering as its user would expect: Escape on a question
// is a No, "/playthenexit" ends by itself with the outcome of the playback,
// a command-line script may wait, and a file given on a fresh start goes
// into a machine made for it. Each run is the program itself, in folders of
// its own, driven by real key presses (xdotool's XTest).

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/compression.h"
#include "core/foundations/enums.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "gui_fixture.h"
#include "program_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using guitest::HaveXdotool;
using guitest::Program;
using guitest::WaitFor;

// The program's first window of the title; 0 when none shows.
unsigned long WindowOf(const Program& program, const std::string& title) {
  std::string out;
  if (velvtest::RunCommand("timeout 60 xdotool search --all --sync --onlyvisible --pid " +
                               std::to_string(program.Pid()) + " --name '^" + title + "$' | head -n 1",
                           &out) != 0 ||
      out.empty()) {
    return 0;
  }
  return std::stoul(out);
}

// Where in the window its tool bar shows the Reset picture (the one red
// picture there), read from the screen; (-1, -1) when it is not found.
std::pair<int, int> FindResetTool(unsigned long window);

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A window of the program driven as a user does, with xdotool's keys and
// clicks (XTest). Its questions are the boxes of a title other than the
// windows known (it and the ones given).
class WindowUser {
 public:
  WindowUser(const Program& program, const std::string& title, std::vector<unsigned long> others = {})
      : m_program(program), m_window(WindowOf(program, title)), m_known(std::move(others)) {
    m_known.push_back(m_window);
  }
  unsigned long Window() const { return m_window; }

  // The keys typed into the window.
  bool Type(const std::string& keys) const {
    return Drive("xdotool windowfocus --sync $m && xdotool mousemove --window $m 100 150"
                 " && xdotool key --clearmodifiers --delay 150 " + keys);
  }
  // A click on the window at that place, then the keys, once the menu the
  // click opens shows (a window more).
  bool ClickThenType(std::pair<int, int> at, const std::string& keys) const {
    const std::string count = "$(xdotool search --onlyvisible --pid $pid | wc -l)";
    return Drive("n=" + count + " && xdotool windowfocus --sync $m && xdotool mousemove --window $m " +
                 std::to_string(at.first) + " " + std::to_string(at.second) + " click 1" +
                 (keys.empty() ? std::string()
                               : " && until [ " + count + " -gt $n ]; do sleep 0.1; done && xdotool key --delay 150 " +
                                     keys));
  }
  // The question of the title answered with the key once it shows; false
  // when none did.
  bool Answer(const std::string& key, const std::string& title) const {
    return Drive("until " + Questions(title) + " >/dev/null; do sleep 0.2; done && b=$(" + Questions(title) +
                 " | head -n 1) && xdotool windowfocus --sync $b && xdotool key " + key);
  }
  // Whether a question of the title shows.
  bool QuestionShows(const std::string& title) const { return Drive(Questions(title) + " >/dev/null"); }
  // What the snippet on Alt+1 prints behind its tag, typed as a user does;
  // empty when it did not print.
  std::string RunSnippet(const std::string& tag) const {
    const std::string line = "[LUA ] " + tag + " ";
    const int before = Occurrences(m_program.Log(), line);
    if (!Type("alt+1")) return {};
    if (!WaitFor([&] { return Occurrences(m_program.Log(), line) > before; }, 30)) return {};
    const std::string log = m_program.Log();
    const std::size_t at = log.rfind(line) + line.size();
    return log.substr(at, log.find('\n', at) - at);
  }

 private:
  // The command listing the program's windows of the title, known ones left
  // out.
  std::string Questions(const std::string& title) const {
    std::string command = "xdotool search --all --onlyvisible --pid $pid --name \"^" + title + "$\" | grep -vx";
    for (unsigned long known : m_known) command += " -e " + std::to_string(known);
    return command;
  }
  // Runs the shell commands with $pid the program's process and $m the
  // window: false when they failed or took over a minute.
  bool Drive(const std::string& commands) const {
    return velvtest::RunCommand("timeout 60 sh -c 'pid=" + std::to_string(m_program.Pid()) +
                                    "; m=" + std::to_string(m_window) + "; " + commands + "'",
                                nullptr) == 0;
  }

  const Program& m_program;
  const unsigned long m_window;
  std::vector<unsigned long> m_known;
};

// Escape on each of the main window's questions is a No: the machine keeps
// its program and the window stays open. The program is two markers a
// reset, or the reset the NMI makes on the 48K, takes at once: the I
// register (the processor's reset clears it, the ROM's start sets its own
// value) and a byte of memory (which the ROM's start clears). Return is a
// Yes, which the same check sees.
TEST(ProgramWindowTest, EscapeOnEachQuestionAnswersNo) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("escape");
  program.WriteSettings([](Config& c) {
    c.snippets.Slot(1).name = "markers";
    c.snippets.Slot(1).code = "print('markers ' .. velv.peek(40000) .. ' ' .. velv.get_z80_register('i'))";
    // Once the ROM has started, its memory test done: it has set RAMTOP
    // (23730) and UDG (23675) after it.
    c.snippets.Slot(2).name = "poke";
    c.snippets.Slot(2).code =
        "if velv.peek(23730) + 256 * velv.peek(23731) == 65367 and velv.peek(23675) + 256 * velv.peek(23676) == "
        "65368 then velv.poke(40000, 165) velv.set_z80_register('i', 32) print('poked') "
        "else print('starting') end";
    c.snippets.modified = true;
  });
  program.Start({"--machine", "48k"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  const WindowUser user(program, "Velvane");
  ASSERT_NE(user.Window(), 0u) << program.Log();
  ASSERT_TRUE(WaitFor(
      [&] {
        const int answers = Occurrences(program.Log(), "[LUA ] starting");
        if (!user.Type("alt+2")) return false;
        WaitFor([&] { return program.Log().find("[LUA ] poked") != std::string::npos ||
                             Occurrences(program.Log(), "[LUA ] starting") > answers; }, 10);
        return program.Log().find("[LUA ] poked") != std::string::npos;
      },
      60))
      << program.Log();
  const std::string markers = "165 32";
  ASSERT_EQ(user.RunSnippet("markers"), markers) << program.Log();

  const std::pair<int, int> reset = FindResetTool(user.Window());
  ASSERT_GE(reset.first, 0) << "no Reset on the tool bar";
  // The File menu opened with a click on its title (the menu bar's first);
  // Right moves to the Machine menu, where Up from the top wraps to its last
  // entries (the NMI, the hard reset, the soft reset).
  const std::pair<int, int> fileMenu{20, 12};
  struct Question {
    const char* name;
    std::pair<int, int> click;  // none at (-1, -1)
    const char* keys;
  };
  const Question questions[] = {
      {"Reset the 48k ? (the tool bar)", reset, ""},
      {"Reset the 48k ? (the menu)", fileMenu, "Right Right Right Right Up Up Up Return"},
      {"Hard reset the 48k ?", fileMenu, "Right Right Right Right Up Up Return"},
      {"Generate an NMI?", fileMenu, "Right Right Right Right Up Return"},
      {"Exit Velvane?", {-1, -1}, "alt+ctrl+q"},
  };
  for (const Question& question : questions) {
    SCOPED_TRACE(question.name);
    ASSERT_TRUE(question.click.first < 0 ? user.Type(question.keys)
                                         : user.ClickThenType(question.click, question.keys))
        << program.Log();
    ASSERT_TRUE(user.Answer("Escape", "Velvane")) << program.Log();
    EXPECT_TRUE(WaitFor([&] { return !user.QuestionShows("Velvane"); }, 30)) << program.Log();
    EXPECT_EQ(::kill(program.Pid(), 0), 0) << "the program ended\n" << program.Log();
    EXPECT_EQ(user.RunSnippet("markers"), markers) << program.Log();
  }

  // Yes (Return, the default button) resets: the markers go.
  ASSERT_TRUE(user.ClickThenType(reset, "")) << program.Log();
  ASSERT_TRUE(user.Answer("Return", "Velvane")) << program.Log();
  EXPECT_NE(user.RunSnippet("markers"), markers) << program.Log();
  // And Return on the exit question ends the program.
  ASSERT_TRUE(user.Type("alt+ctrl+q")) << program.Log();
  ASSERT_TRUE(user.Answer("Return", "Velvane")) << program.Log();
  EXPECT_EQ(program.WaitForEnd(60), 0) << program.Log();
}

// The debugger's questions: Escape on "Set Next Instruction To This
// Address?" leaves the program counter, on "Do you wish to delete all
// breakpoints?" the breakpoint; Return sets the instruction. The machine is
// paused (F4), the debugger opened on it (`), a row below the next
// instruction clicked, and the Debug menu reached from its first title.
TEST(ProgramWindowTest, EscapeOnTheDebuggersQuestionsAnswersNo) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("escapedebugger");
  program.WriteSettings([](Config& c) {
    c.snippets.Slot(1).name = "state";
    c.snippets.Slot(1).code = "print('state ' .. velv.get_z80_register('pc') .. ' ' .. #velv.get_breakpoint_ids())";
    c.snippets.modified = true;
  });
  program.Start({"--machine", "48k", "--script", "velv.add_breakpoint{address = 40000}"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  const WindowUser main(program, "Velvane");
  ASSERT_NE(main.Window(), 0u) << program.Log();
  ASSERT_TRUE(main.Type("F4 grave")) << program.Log();
  const WindowUser debugger(program, "Velvane Debugger", {main.Window()});
  ASSERT_NE(debugger.Window(), 0u) << program.Log();
  const std::string before = main.RunSnippet("state");
  ASSERT_NE(before.find(" 1"), std::string::npos) << before << "\n" << program.Log();

  // The first row is the next instruction; the fifth below it another.
  ASSERT_TRUE(debugger.ClickThenType({73, 162}, "")) << program.Log();
  const std::pair<int, int> fileMenu{20, 12};
  struct Question {
    const char* name;
    const char* keys;  // in the Debug menu, from its top
    const char* title;
  };
  const Question questions[] = {
      {"Set Next Instruction To This Address?", "Right Right Right Up Return", "Velvane Debugger"},
      {"Do you wish to delete all breakpoints?", "Right Right Right Up Up Up Return", "Velvane"},
  };
  for (const Question& question : questions) {
    SCOPED_TRACE(question.name);
    ASSERT_TRUE(debugger.ClickThenType(fileMenu, question.keys)) << program.Log();
    ASSERT_TRUE(debugger.Answer("Escape", question.title)) << program.Log();
    EXPECT_TRUE(WaitFor([&] { return !debugger.QuestionShows(question.title); }, 30)) << program.Log();
    EXPECT_EQ(main.RunSnippet("state"), before) << program.Log();
  }
  ASSERT_TRUE(debugger.ClickThenType(fileMenu, questions[0].keys)) << program.Log();
  ASSERT_TRUE(debugger.Answer("Return", questions[0].title)) << program.Log();
  EXPECT_TRUE(WaitFor([&] { return main.RunSnippet("state") != before; }, 30)) << program.Log();
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
}

// A 48K recording made by a script (velv.save_rzx_recording) in a host of
// the test's own, of that many frames.
fs::path MakeRecording(const fs::path& file, int frames) {
  MachineHost host;
  EXPECT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  host.SetPaused(false);
  for (int i = 0; i < 50; ++i) host.UpdateNow();
  LuaInterface* lua = host.Scripting().GetLuaInterface();
  EXPECT_NE(lua, nullptr);
  if (lua == nullptr) return file;
  EXPECT_TRUE(lua->RunScriptText("velv.start_recording_rzx()"));
  for (int i = 0; i < frames; ++i) host.UpdateNow();
  EXPECT_TRUE(lua->RunScriptText("velv.save_rzx_recording('" + file.string() + "')"));
  EXPECT_TRUE(fs::exists(file));
  return file;
}

uint32_t Le32(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
}

void SetLe32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The recording with the program counter of its snapshot set to 0: the
// snapshot block inflated, the word changed, deflated again and the block's
// length put right. The inputs recorded then no longer fit what the machine
// reads, so the playback loses sync.
void BreakRecording(const fs::path& from, const fs::path& to) {
  std::vector<uint8_t> bytes = velvtest::ReadFileBytes(from);
  ASSERT_GE(bytes.size(), 10u);
  for (std::size_t at = 10; at + 17 <= bytes.size();) {
    const uint32_t length = Le32(bytes, at + 1);
    ASSERT_GE(length, 5u);
    ASSERT_LE(at + length, bytes.size());
    if (bytes[at] != 0x30) {
      at += length;
      continue;
    }
    const bool packed = (Le32(bytes, at + 5) & 2) != 0;
    const std::string extension(reinterpret_cast<const char*>(&bytes[at + 9]), 3);
    std::vector<uint8_t> snapshot(bytes.begin() + static_cast<std::ptrdiff_t>(at + 17),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (packed) {
      std::vector<uint8_t> inflated;
      ASSERT_EQ(utils::ZlibInflate(snapshot.data(), snapshot.size(), inflated, 1 << 24), Status::ok);
      snapshot = std::move(inflated);
    }
    ASSERT_EQ(snapshot.size(), Le32(bytes, at + 13));
    std::size_t pc = 0;
    if (extension == "szx") {
      // The registers' block: eleven words before the program counter.
      for (std::size_t block = 8; block + 8 <= snapshot.size(); block += 8 + Le32(snapshot, block + 4)) {
        if (std::string(reinterpret_cast<const char*>(&snapshot[block]), 4) == "Z80R") pc = block + 8 + 22;
      }
    } else if (extension == "z80") {
      pc = snapshot[6] == 0 && snapshot[7] == 0 ? 32 : 6;  // the second header's word, or the first's
    }
    ASSERT_NE(pc, 0u) << "no program counter in the " << extension << " snapshot";
    ASSERT_TRUE(snapshot[pc] != 0 || snapshot[pc + 1] != 0);
    snapshot[pc] = 0;
    snapshot[pc + 1] = 0;
    std::vector<uint8_t> data = snapshot;
    if (packed) {
      ASSERT_TRUE(utils::ZlibDeflate(data, snapshot.data(), snapshot.size(), 9));
    }
    std::vector<uint8_t> block(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + 17));
    block.insert(block.end(), data.begin(), data.end());
    SetLe32(block, 1, static_cast<uint32_t>(block.size()));
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    velvtest::WriteFileBytes(to, bytes);
    return;
  }
  FAIL() << "the recording holds no snapshot";
}

// "/playthenexit" ends by itself, never asking "Exit Velvane?" (the
// question is on): with 0 after a recording played to its end, with 1 and
// the reason on standard error after a playback that lost sync, as the
// console program reports it, and at once with 1 for a file that does not
// load.
TEST(CommandLineTest, PlayThenExitEndsByItselfWithThePlaybacksOutcome) {
  Program program("playthenexit");
  program.WriteSettings([](Config&) {});
  const fs::path good = MakeRecording(program.Root() / "good.rzx", 100);
  const fs::path desync = program.Root() / "desync.rzx";
  BreakRecording(good, desync);

  program.Start({"/playthenexit", good.string()});
  EXPECT_EQ(program.WaitForEnd(90), 0) << program.Log();
  EXPECT_NE(program.Log().find("Recording playback successful: good.rzx"), std::string::npos) << program.Log();

  program.Start({"/playthenexit", desync.string()});
  EXPECT_EQ(program.WaitForEnd(90), 1) << program.Log();
  EXPECT_NE(program.Log().find("Velvane64: RZX playback lost sync"), std::string::npos) << program.Log();

  const fs::path broken = program.Root() / "broken.rzx";
  velvtest::WriteFileText(broken, "not a recording at all");
  program.Start({"/playthenexit", broken.string()});
  EXPECT_EQ(program.WaitForEnd(60), 1) << program.Log();
  EXPECT_NE(program.Log().find("Velvane64: Unable to load " + broken.string() + " ("), std::string::npos)
      << program.Log();
}

// A command-line script that waits runs as a script of its own: the window
// and its machine go on while it sleeps, and no box holds them.
TEST(CommandLineTest, ACommandLineScriptMayWait) {
  Program program("scriptwait");
  program.WriteSettings([](Config&) {});
  program.Start({"--machine", "48k", "--script",
                 "print('before the sleep') velv.sleep(2) print('after the sleep ' .. velv.peek(23672))"});
  ASSERT_TRUE(program.WaitForLog("[LUA ] after the sleep", 60)) << program.Log();
  const std::string log = program.Log();
  EXPECT_EQ(log.find("attempt to yield"), std::string::npos) << log;
  const std::size_t shown = log.find("[GUI ] First frame shown");
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_LT(log.find("[LUA ] before the sleep"), shown) << log;
  EXPECT_LT(shown, log.find("[LUA ] after the sleep")) << log;
  EXPECT_FALSE(program.HasWindowNamed("Startup Script Command"));
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
}

// A cartridge or a trainer given on a fresh start goes into a machine made
// for it first, as the console program does: it loads (the run ends with
// 0), the cartridge with its Interface 1, the trainer on the machine asked
// for, its trainers offered in the "Poke Manager" (closed with Escape).
TEST(CommandLineTest, ACartridgeOrATrainerGetsItsMachineFirst) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("machinefirst");
  program.WriteSettings([](Config&) {});
  const fs::path cartridge = program.Root() / "cart.mdr";
  fs::copy_file(velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr"), cartridge);
  const fs::path trainer = program.Root() / "trainer.pok";
  velvtest::WriteFileText(trainer, "N Lives\nM 8 35899 0 53\nZ 8 35900 0 201\nY\n");
  struct Case {
    std::vector<std::string> args;
    std::string printed;
    const char* offered;  // the window the load opens, or null
  };
  const std::string report =
      "print('on ' .. select(3, velv.get_machine_model()) .. ' if1 ' .. "
      "tostring(velv.is_peripheral_attached(velv.peripheral.zx_if1)))";
  const Case cases[] = {
      {{"--script", report, cartridge.string()}, "if1 true", nullptr},
      {{"--machine", "128k", "--script", report, trainer.string()}, "on 128k", "Poke Manager"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    program.Start(c.args);
    if (c.offered != nullptr) {
      EXPECT_TRUE(program.TypeInto(c.offered, "Escape")) << program.Log();
    }
    EXPECT_TRUE(program.WaitForLog("[LUA ] on ", 60)) << program.Log();
    const std::string log = program.Log();
    EXPECT_NE(log.find(c.printed), std::string::npos) << log;
    EXPECT_EQ(log.find("No machine available"), std::string::npos) << log;
    EXPECT_EQ(log.find("Hardware is not present"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to load"), std::string::npos) << log;
    EXPECT_EQ(program.Terminate(), 0) << program.Log();
  }
}

}  // namespace

// Xlib last: its macros end with this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

std::pair<int, int> FindResetTool(unsigned long window) {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || window == 0) return {-1, -1};
  std::pair<int, int> found{-1, -1};
  XWindowAttributes attributes;
  int x = 0;
  int y = 0;
  ::Window child = 0;
  if (XGetWindowAttributes(display, window, &attributes) != 0 &&
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
    // The menu bar and the tool bar: the top of the window.
    const int height = std::min(attributes.height, 100);
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y,
                                  static_cast<unsigned>(attributes.width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap)) {
      long sumX = 0;
      long sumY = 0;
      long count = 0;
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < attributes.width; ++column) {
          const unsigned long pixel = XGetPixel(image, column, row);
          const unsigned red = (pixel >> 16) & 0xFF;
          const unsigned green = (pixel >> 8) & 0xFF;
          const unsigned blue = pixel & 0xFF;
          if (red > 170 && green < 90 && blue < 90) {
            sumX += column;
            sumY += row;
            ++count;
          }
        }
      }
      if (count > 10) found = {static_cast<int>(sumX / count), static_cast<int>(sumY / count)};
      XDestroyImage(image);
    }
  }
  XCloseDisplay(display);
  return found;
}

}  // namespace

#include "xlib_macros_end.h"
