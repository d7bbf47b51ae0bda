// A script the windowed program runs cannot hold it: a runaway one is
// stopped and said to be ("Script not responding"), and SIGTERM ends the
// program in order whatever is going on, a script running, a box or a
// question open, an assembly under way, with its recordings finished and its
// settings stored. A runaway assembly fails, naming its line.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <wx/statusbr.h>

#include "core/foundations/velvy_log.h"

#include "gui_fixture.h"
#include "program_run.h"
#include "test_support.h"
#include "zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;
using guitest::WaitFor;

const std::string kLoop = "function() while true do end end";
// Scripts whose work the instruction count alone does not see.
const std::vector<std::string> kRunaways = {
    "xpcall(" + kLoop + ", " + kLoop + ")",
    "string.rep('a', 30000):find(string.rep('.-', 12) .. 'b')",
};

std::string FileText(const fs::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The box after a stopped script says what stopped it.
TEST(ScriptStopTest, TheBoxAfterAStoppedScriptSaysWhy) {
  const fs::path dir = velvtest::MakeTempDir("stopped");
  const fs::path script = dir / "runaway.lua";
  velvtest::WriteFileText(script, kRunaways[0]);
  MainWin* w = guitest::OpenMainWindow(guitest::Options48());
  {
    guitest::DialogScript answers;
    answers.ExpectFile("Load Supported File", script.string());
    answers.Expect("Script not responding", wxID_OK);
    guitest::PostCommand(w, 1001);
    EXPECT_TRUE(answers.AllAnswered());
    ASSERT_EQ(answers.Shown().size(), 2u);
    EXPECT_EQ(answers.Shown()[1].rfind("There was an error running the script\n\r" + script.string(), 0), 0u)
        << answers.Shown()[1];
  }
  guitest::CloseMainWindow(w);
}

// Takes the log's lines with their severity, as the messages window takes
// them (from any thread).
class SeveritiesSeen : public VelvyLogEmitter {
 public:
  SeveritiesSeen() : VelvyLogEmitter(VelvyLogEmitterType::File) {}
  void Emit(int32_t severity, const std::string&, const std::string& text) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(severity, text);
  }
  // The severity of the first line holding the text; -1 for none.
  int32_t SeverityOf(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [severity, line] : m_lines) {
      if (line.find(text) != std::string::npos) return severity;
    }
    return -1;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<int32_t, std::string>> m_lines;
};

// A script the user loads that fails after it has slept: a box names it and
// says why, the status bar says it failed, and the messages window has it
// as an error.
TEST(ScriptStopTest, AScriptThatFailsAfterASleepIsSaidInABoxAndTheStatusBar) {
  const fs::path dir = velvtest::MakeTempDir("late");
  const fs::path script = dir / "late.lua";
  velvtest::WriteFileText(script, "velv.sleep(0.2)\nerror('late boom')\n");
  auto seen = std::make_unique<SeveritiesSeen>();
  SeveritiesSeen* lines = seen.get();
  const uint64_t watcher = VelvyLog::Get().AddEmitter(std::move(seen));
  MainWin* w = guitest::OpenMainWindow(guitest::Options48());
  {
    guitest::DialogScript answers;
    answers.ExpectFile("Load Supported File", script.string());
    answers.Expect("There was an error running the script\n\r" + script.string() + "\n\r\n\r" + script.string() +
                       ":2: late boom",
                   wxID_OK);
    guitest::PostCommand(w, 1001);
    WaitFor([&] { return answers.AllAnswered(); }, 30, "the box after the failure");
  }
  EXPECT_EQ(w->StatusFields().Bar()->GetStatusText(0).utf8_string(), "Script failed: late.lua");
  EXPECT_EQ(lines->SeverityOf("[GUI ] The script " + script.string() + " has failed: " + script.string() +
                              ":2: late boom"),
            2);
  VelvyLog::Get().RemoveEmitter(watcher);
  guitest::CloseMainWindow(w);
}

// The box after the stopped script says why, and SIGTERM ends the program
// with the box still open.
TEST(CommandLineTest, ARunawayScriptIsStoppedAndSigtermClosesItsErrorBox) {
  for (const std::string& runaway : kRunaways) {
    SCOPED_TRACE(runaway);
    Program program("runaway");
    program.WriteSettings([](Config&) {});
    const fs::path script = program.Root() / "runaway.lua";
    velvtest::WriteFileText(script, runaway);
    program.Start({"--machine", "48k", script.string()});
    EXPECT_TRUE(program.WaitForLog("Script not responding", 60)) << program.Log();
    EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed("Run Script"); }, 60)) << program.Log();
    // The script given on the command line failed: the run ends with 1.
    EXPECT_EQ(program.Terminate(), 1) << program.Log();
    EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
  }
}

// A script the command line started that fails, after it has suspended
// itself (its own error, the watchdog's stop) or at once, is said where the
// user looks: a box, the messages window as an error, standard error with
// the script and the reason; and the run ends with status 1, however the
// window is closed.
TEST(CommandLineTest, AFailedCommandLineScriptIsSaidAndFailsTheRun) {
  const struct {
    std::string file;    // the script file given, or nothing for --script
    std::string text;    // its text
    std::string box;     // the title of the box that says so
    std::string reason;  // after the script's name; "@" stands for the file's path
  } cases[] = {
      {"late.lua", "velv.sleep(0.2)\nerror('late boom')\n", "Run Script", "@:2: late boom"},
      {"hang.lua", "velv.sleep(0.2)\nwhile true do end\n", "Run Script", "Script not responding"},
      {"", "velv.sleep(0.2) error('late boom')", "Run Script", "command-line script:1: late boom"},
      {"", "error('early boom')", "Startup Script Command", "command-line script:1: early boom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.text);
    Program program("failed");
    program.WriteSettings([](Config&) {});
    const fs::path script = program.Root() / c.file;
    std::vector<std::string> args = {"--machine", "48k"};
    if (c.file.empty()) {
      args.push_back("--script=" + c.text);
    } else {
      velvtest::WriteFileText(script, c.text);
      args.push_back(script.string());
    }
    std::string reason = c.reason;
    if (reason[0] == '@') reason = script.string() + reason.substr(1);
    const std::string line = (c.file.empty() ? "The command-line script" : "The script " + script.string()) +
                             " has failed: " + reason;
    program.Start(args);
    EXPECT_TRUE(program.WaitForLog("Velvane64: " + line + "\n", 60)) << program.Log();
    EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed(c.box); }, 60)) << program.Log();
    // The messages window shows the log's lines: the failure is an error
    // there, never a notice.
    const std::string log = program.Log();
    EXPECT_NE(log.find("[GUI ] " + line), std::string::npos) << log;
    if (c.box == "Run Script") {
      EXPECT_NE(log.find("[GUI ] Error: " + reason), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("[GUI ] Info: " + reason), std::string::npos) << log;
    EXPECT_EQ(program.Terminate(), 1) << log;
  }
}

// The question before a script from an archive runs is answered No.
TEST(CommandLineTest, SigtermAnswersTheArchiveScriptQuestion) {
  Program program("question");
  program.WriteSettings([](Config&) {});
  const fs::path marker = program.Root() / "ran.txt";
  const std::string script = "io.open('" + marker.string() + "', 'w'):close()\n";
  const fs::path archive = program.Root() / "game.zip";
  ASSERT_TRUE(velvtest::MakeZip(archive, "autorun.lua", {script.begin(), script.end()}));
  program.Start({"--machine", "48k", archive.string()});
  ASSERT_TRUE(WaitFor([&] { return program.HasWindowNamed("Run Script from Archive"); }, 60)) << program.Log();
  // The archive given was not loaded: the run ends with 1.
  EXPECT_EQ(program.Terminate(), 1) << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
  EXPECT_FALSE(fs::exists(marker));
}

// SIGTERM while a script holds the program, asleep between frames or
// running, or SIGHUP as its terminal closes: the recordings it started are
// finished and the setting it changed is there at the next start.
TEST(CommandLineTest, SigtermEndsTheProgramWithItsFilesAndSettings) {
  // A script that gave control back has loaded, asleep between frames or
  // awake when the signal comes; one whose first run is still running is
  // stopped, a failure of the file given (status 1), as in the console
  // program. The mark is made once the script is in that state.
  const struct {
    std::string hold;
    int status;
    int signal;
  } holds[] = {{"velv.sleep(0) MARK while true do velv.sleep(0.1) end", 0, SIGTERM},
               {"MARK while true do velv.still_here() end", 1, SIGTERM},
               {"velv.sleep(0) MARK while true do velv.sleep(0.1) end", 0, SIGHUP}};
  for (const auto& [hold, status, signal] : holds) {
    SCOPED_TRACE(hold + " signal " + std::to_string(signal));
    Program program("hold");
    program.WriteSettings([](Config&) {});
    const fs::path started = program.Root() / "started";
    const fs::path gif = program.Root() / "out.gif";
    const fs::path wav = program.Root() / "out.wav";
    const fs::path script = program.Root() / "hold.lua";
    // DebuggerResolveInHex is on by default.
    std::string tail = hold;
    tail.replace(tail.find("MARK"), 4, "io.open('" + started.string() + "', 'w'):close()");
    velvtest::WriteFileText(script, "velv.dbg_show_hex(false)\n"
                                    "velv.start_recording_gif('" + gif.string() + "')\n"
                                    "velv.start_recording_audio('" + wav.string() + "')\n" + tail + "\n");
    program.Start({"--machine", "48k", script.string()});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(started); }, 60)) << program.Log();
    EXPECT_EQ(program.Terminate(signal), status) << program.Log();
    EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
    const std::string picture = FileText(gif);
    ASSERT_GE(picture.size(), 14u);
    EXPECT_EQ(picture.substr(0, 3), "GIF");
    EXPECT_EQ(picture.back(), '\x3B');  // the trailer
    const std::string sound = FileText(wav);
    ASSERT_GE(sound.size(), 44u);
    EXPECT_EQ(sound.substr(0, 4), "RIFF");
    const uint32_t riff = static_cast<unsigned char>(sound[4]) | static_cast<unsigned char>(sound[5]) << 8 |
                          static_cast<unsigned char>(sound[6]) << 16 |
                          static_cast<unsigned char>(sound[7]) << 24;
    EXPECT_EQ(riff, sound.size() - 8);

    const fs::path ask = program.Root() / "ask.lua";
    velvtest::WriteFileText(ask, "print('hex is ' .. tostring(velv.dbg_get_show_hex()))\n");
    program.Start({"--machine", "48k", ask.string()});
    EXPECT_TRUE(program.WaitForLog("[LUA ] hex is false", 60)) << program.Log();
    EXPECT_EQ(program.Terminate(), 0) << program.Log();
  }
}

// A REPT repeated 65535 times by another through a macro: the assembly stops
// at its bound and the error names the REPT's line; the window stays.
TEST(CommandLineTest, ARunawayAssemblyFailsNamingItsLine) {
  Program program("nested");
  program.WriteSettings([](Config&) {});
  const fs::path source = program.Root() / "nest.asm";
  velvtest::WriteFileText(source,
                          "\tORG 32768\n\tMACRO inner\n\tREPT 65535\n\tENDR\n\tENDM\n"
                          "\tREPT 65535\n\tinner\n\tENDR\n");
  program.Start({"--machine", "48k", source.string()});
  EXPECT_TRUE(program.WaitForLog("nest.asm(3) : More than 1048576 REPT repetitions and macro expansions", 120))
      << program.Log();
  EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed("Assemble Source"); }, 60)) << program.Log();
  EXPECT_EQ(program.Terminate(), 1) << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
}

// SIGTERM while the window assembles a long source (on the GUI thread, under
// the host's lock): the assembly stops and the program ends in order.
TEST(CommandLineTest, SigtermEndsTheProgramWhileItAssembles) {
  Program program("assembling");
  program.WriteSettings([](Config&) {});
  const fs::path source = program.Root() / "long.asm";
  std::string text = "x = 0\n\tREPT 65535\n";
  for (int i = 0; i < 50; ++i) text += "x = x + 1\n";
  text += "\tENDR\n";
  velvtest::WriteFileText(source, text);
  program.Start({"--machine", "48k", source.string()});
  ASSERT_TRUE(program.WaitForLog("Loading " + source.string(), 60)) << program.Log();
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(program.Terminate(), 1) << program.Log();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_NE(program.Log().find("Assembly stopped: the program was asked to end"), std::string::npos)
      << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
  // The whole source takes minutes in a sanitised build; an orderly close a
  // few seconds at most.
  EXPECT_LT(seconds, 20) << program.Log();
}

}  // namespace
