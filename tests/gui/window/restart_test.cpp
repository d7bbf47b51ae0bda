// The real program closed and started again: what the user had must come
// back (an input recording being made, the breakpoints), and what the
// settings ask for at start-up must happen (the start-up snippet, the ROM
// symbol files). Each run is the program itself, in folders of its own; the
// first run is closed from the keyboard (Exit's shortcut, the question
// switched off), as a user does.

#include <gtest/gtest.h>
#include <zip.h>  // minizip's writer, for the archive fixture

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <unistd.h>

#include "core/database/config.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "gui_fixture.h"
#include "program_run.h"
#include "test_support.h"
#include "win_capture.h"
#include "zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using guitest::HaveXdotool;
using guitest::Program;
using guitest::WaitFor;


TEST(RestartTest, RecordingBreakpointsStartupSnippetAndRomSymbolsComeBack) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("restart");
  const fs::path symbols = program.Root() / "48.sym";
  velvtest::WriteFileText(symbols, "romsym: EQU 0x00001234\n");
  program.WriteSettings([&](Config& c) {
    c.DebuggerSaveBreakpoints = true;
    c.DebuggerAutoLoadROMSymbols = true;
    RomSlotSettings& rom = c.rom_slots[static_cast<std::size_t>(ROMType::zx_48k)];
    rom.use_symbol_file = true;
    rom.symbol_file = symbols;
    rom.modified = true;
    c.snippets.Slot(4).name = "Say hello";
    c.snippets.Slot(4).code = "print('start-up snippet ' .. velv.peek(23606))";
    c.snippets.modified = true;
    c.AutorunSnippetNum = 4;
    c.MarkMessageShown(3);  // "Exit Velvane?" answers Yes by itself
  });

  // First run: a recording is started and a breakpoint added, then the
  // program is closed with the recording still going.
  program.Start({"--machine", "48k", "--script",
                 "velv.add_breakpoint{address = 40000, comment = 'kept'} "
                 "print('recording ' .. tostring(velv.start_recording_rzx())) "
                 "local start = velv.get_num_frames_executed() "
                 "repeat velv.sleep(0.02) until velv.get_num_frames_executed() >= start + 50 "
                 "print('fifty frames recorded')"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_TRUE(program.WaitForLog("[LUA ] recording ", 10)) << program.Log();
  EXPECT_TRUE(program.WaitForLog("[LUA ] start-up snippet", 20)) << program.Log();
  // Some frames into the recording.
  EXPECT_TRUE(program.WaitForLog("[LUA ] fifty frames recorded", 60)) << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();

  // Second run: the recording is there (its frames written out to a file),
  // the breakpoint is back, the ROM's symbol is known and the snippet ran.
  const fs::path saved = program.Root() / "again.rzx";
  program.Start({"--machine", "48k", "--script",
                 "print('rollbacks ' .. velv.get_num_rzx_rollbacks()) "
                 "print('symbol ' .. velv.eval('romsym')) "
                 "local ids = velv.get_breakpoint_ids() "
                 "print('breakpoints ' .. #ids .. ' ' .. (ids[1] and velv.get_breakpoint(ids[1]).comment or '')) "
                 "velv.save_rzx_recording('" + saved.string() + "')"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  const std::string log = program.Log();
  // The recording: where it began and where the program closed.
  EXPECT_NE(log.find("[LUA ] rollbacks 2"), std::string::npos) << log;
  EXPECT_NE(log.find("[LUA ] symbol 4660"), std::string::npos) << log;
  EXPECT_NE(log.find("[LUA ] breakpoints 1 kept"), std::string::npos) << log;
  EXPECT_TRUE(program.WaitForLog("[LUA ] start-up snippet", 20)) << program.Log();
  EXPECT_GT(velvtest::RecordedRZXFrames(saved), 10u);
  EXPECT_EQ(program.Terminate(), 0) << program.Log();

  // A tape on the command line: the snippet is not run, and says why; the
  // tape browser opens with the tape (as the options say by default).
  const fs::path tape = program.Root() / "code.tap";
  velvtest::WriteFileBytes(tape, guitest::CodeTape({"code"}));
  program.Start({tape.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_TRUE(program.WaitForLog(
      "[GUI ] Snippet #4 is not being run at start-up due to a file being passed on the GUI's command line",
      10))
      << program.Log();
  // Nothing may happen: no snippet runs and no tape browser opens in the
  // second after the start.
  guitest::Pump(1000);
  EXPECT_EQ(program.Log().find("[LUA ] start-up snippet"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed("Tape Browser - " + tape.string()); }, 30))
      << program.Log();
  EXPECT_TRUE(program.HasWindowNamed("Velvane"));
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
}

// The program's settings database opened by another program sharing it, as
// the console does: what it stores, and the recent tapes as stored.
class SharedDatabase {
 public:
  bool Open(const Program& program) {
    m_other.SetStorageMode(Trevix3::kStorageFile);
    m_other.SetDatabasePath(program.Root() / "config" / "Harrowmere" / "Velvane.sqlite");
    if (!m_other.OpenDatabase()) return false;
    m_other.SetOpen(true);
    return true;
  }
  Database& Db() { return m_other.GetDatabase(); }
  std::vector<std::string> RecentTapes() {
    std::vector<std::string> rows;
    auto t = Db().GetTable("SELECT rec_filename FROM recent WHERE rec_type=8 ORDER BY rec_order;");
    for (int32_t r = 0; t && r < t->rowCount; ++r) rows.emplace_back(t->cells[r + 1]);
    return rows;
  }

 private:
  Trevix3 m_other;
};

// Runs the shell commands (xdotool's, as a user's keyboard) with $pid the
// program's process: false when they failed or took over a minute.
bool Drive(const Program& program, const std::string& commands) {
  return velvtest::RunCommand("timeout 60 sh -c 'pid=" + std::to_string(program.Pid()) + "; " + commands + "'",
                              nullptr) == 0;
}

// The number of times the text is in the log.
int Occurrences(const std::string& log, const std::string& text) {
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// OK in the options after changes that need both a restart (the theme) and
// a machine reset (the timings), typed as a user does: one question only,
// the restart; Yes closes the program once the dialog is gone, without
// asking "Exit Velvane?" as well (it is not switched off here), and it comes
// back with the settings kept.
TEST(RestartTest, OptionsOkAsksOnceAndRestartsAfterTheDialogIsGone) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("optionsrestart");
  program.WriteSettings([](Config& c) { c.LateTimings = true; });
  program.Start({"--machine", "48k"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  // F10; the page list (Shift+Tab), ZX Spectrum, its first box ("Use late
  // timings") unticked; Display, the theme one down (Light); OK.
  ASSERT_TRUE(Drive(program,
                    "w=$(xdotool search --all --sync --onlyvisible --pid $pid --name \"^Velvane$\" | head -n 1)"
                    " && xdotool windowfocus --sync $w && xdotool mousemove --window $w 100 150 && xdotool key F10"
                    " && o=$(xdotool search --all --sync --onlyvisible --pid $pid --name \"^Velvane Options$\")"
                    " && xdotool windowfocus --sync $o"
                    " && xdotool key --delay 80 shift+Tab Down Down Tab space shift+Tab"
                    "    Down Down Down Down Down Down Down Tab Down Tab Tab space"
                    " && q=$(xdotool search --all --sync --onlyvisible --pid $pid"
                    "        --name \"^Configuration Requires Restart$\")"
                    " && xdotool windowfocus --sync $q && xdotool key Return"))
      << program.Log();
  // No reset question and no exit question: the options' windows go and
  // the program closes by itself.
  EXPECT_TRUE(WaitFor([&] { return !program.HasWindowNamed("Velvane Options"); }, 30)) << program.Log();
  EXPECT_EQ(program.WaitForEnd(60), 0) << program.Log();
  const std::string log = program.Log();
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
  EXPECT_NE(log.find("[GUI ] Completed shutdown"), std::string::npos) << log;
  const std::string started = "Restarted OK (process id ";
  const std::size_t at = log.find(started);
  ASSERT_NE(at, std::string::npos) << log;
  const pid_t again = std::stoi(log.substr(at + started.size()));
  // The program that came back shows its picture; it is ended as a logout does.
  EXPECT_TRUE(WaitFor([&] { return Occurrences(program.Log(), "[GUI ] First frame shown") == 2; }, 60))
      << program.Log();
  ::kill(again, SIGTERM);
  // Not this test's child: gone, or a zombie left to whoever adopted it.
  const fs::path cmdline = "/proc/" + std::to_string(again) + "/cmdline";
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(cmdline) || velvtest::ReadFileBytes(cmdline).empty(); }, 60));
  const std::unique_ptr<Config> stored = program.ReadSettings();
  EXPECT_EQ(stored->UITheme, 1);
  EXPECT_FALSE(stored->LateTimings);
}

// Disks boot as the options say. With auto-boot on, a disk loaded through
// "Load Supported File" (F3, the location typed into the file chooser)
// resets the running +3 and boots; switched off in the Options dialog (F10,
// the Floppy Disks page, its first box, OK), the next run's disk goes in
// without a reset, and so it does after the program was closed and started
// again. A script marks memory once the machine has started up (its drive
// at rest), before the disk comes, and reads the mark well after it: a boot
// resets the machine, which clears it.
TEST(RestartTest, DiskAutoBootFollowsTheOptionsAndSurvivesARestart) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("diskboot");
  program.WriteSettings([](Config& c) {
    c.FloppyAutoBoot = true;
    c.ShowFloppyWhenPresent = false;
    c.ShowFloppyWhenAccessed = false;
    c.ShowFloppyDiskMapSectorAccess = false;  // its time box stays disabled
    c.LoadSnapshotPreview = false;
    c.MarkMessageShown(3);  // "Exit Velvane?" answers Yes by itself
  });
  const fs::path disk = program.Root() / "boot.dsk";
  fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), disk);
  const std::vector<std::string> args = {
      "--machine", "plus3", "--script",
      "local frames = velv.get_num_frames_executed "
      "repeat velv.sleep(0.05) until frames() >= 250 "
      "velv.poke(30000, 85) "
      "print('marked') "
      "repeat velv.sleep(0.05) until velv.is_disk_inserted('A') "
      "local start = frames() "
      "repeat velv.sleep(0.05) until frames() >= start + 150 "
      "print('mark after the disk ' .. velv.peek(30000) .. '.')"};
  const auto mainWindow =
      std::string("w=$(xdotool search --all --sync --onlyvisible --pid $pid --name \"^Velvane$\" | head -n 1)"
                  " && xdotool windowfocus --sync $w && xdotool mousemove --window $w 100 150");
  // Once the mark is made: F3, Ctrl+L, the path, Return; then the mark read.
  const auto loadDiskAndReadTheMark = [&]() -> std::string {
    if (!program.WaitForLog("[LUA ] marked", 60)) return "not marked";
    if (!Drive(program, mainWindow + " && xdotool key F3"
                        " && d=$(xdotool search --all --sync --onlyvisible --pid $pid --name \"^Load Supported File$\")"
                        " && xdotool windowfocus --sync $d && xdotool key --delay 80 ctrl+l"
                        " && xdotool type --delay 40 \"" + disk.string() + "\" && xdotool key --delay 200 Return")) {
      return "not loaded";
    }
    const std::string said = "[LUA ] mark after the disk ";
    if (!program.WaitForLog(said, 60)) return "no mark read";
    const std::string log = program.Log();
    const std::size_t at = log.find(said) + said.size();
    return log.substr(at, log.find('.', at) - at);
  };

  program.Start(args);
  EXPECT_NE(loadDiskAndReadTheMark(), "85") << "booted" << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();

  program.Start(args);
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  // The page list (Shift+Tab) down to Floppy Disks, its first box unticked,
  // past the page's three other boxes to OK.
  ASSERT_TRUE(Drive(program, mainWindow + " && xdotool key F10"
                             " && o=$(xdotool search --all --sync --onlyvisible --pid $pid --name \"^Velvane Options$\")"
                             " && xdotool windowfocus --sync $o"
                             " && xdotool key --delay 80 shift+Tab Down Down Down Down Down Tab space"
                             "    Tab Tab Tab Tab space"))
      << program.Log();
  ASSERT_TRUE(WaitFor([&] { return !program.HasWindowNamed("Velvane Options"); }, 30)) << program.Log();
  EXPECT_EQ(loadDiskAndReadTheMark(), "85") << "not booted" << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  EXPECT_FALSE(program.ReadSettings()->FloppyAutoBoot);

  // Started again: the stored choice holds.
  program.Start(args);
  EXPECT_EQ(loadDiskAndReadTheMark(), "85") << "not booted" << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
}

// Another program shares the settings: what it stores while this one runs
// survives this one's close, the recent files of both are kept, and a
// database it holds neither keeps the window from closing nor loses a thing.
TEST(RestartTest, ClosingKeepsWhatAnotherProgramStored) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("shared");
  program.WriteSettings([](Config& c) {
    c.EmulationSpeedPercent = 40;
    c.MarkMessageShown(3);  // "Exit Velvane?" answers Yes by itself
  });
  SharedDatabase other;
  ASSERT_TRUE(other.Open(program));
  Database& db = other.Db();
  const fs::path mine = program.Root() / "mine.tap";
  velvtest::WriteFileBytes(mine, guitest::CodeTape({"code"}));

  program.Start({"--machine", "48k", mine.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  ASSERT_EQ(db.Execute("UPDATE guiconfig SET cfg_value='30' WHERE cfg_key='EmulationSpeedPercent';"), 0);
  ASSERT_EQ(db.Execute("INSERT INTO recent VALUES(8, 1, '/elsewhere/theirs.tap');"), 0);
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  std::string speed;
  EXPECT_TRUE(db.QueryString("SELECT cfg_value FROM guiconfig WHERE cfg_key='EmulationSpeedPercent';", speed));
  EXPECT_EQ(speed, "30");
  EXPECT_EQ(other.RecentTapes(), (std::vector<std::string>{mine.string(), "/elsewhere/theirs.tap"}));

  // The other program holds the database while the window closes. The
  // window stored the tape it loaded as it loaded it, before that.
  const fs::path second = program.Root() / "second.tap";
  velvtest::WriteFileBytes(second, guitest::CodeTape({"code"}));
  program.Start({"--machine", "48k", second.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  const std::vector<std::string> stored = {second.string(), mine.string(), "/elsewhere/theirs.tap"};
  ASSERT_TRUE(WaitFor([&] { return other.RecentTapes() == stored; }, 30)) << program.Log();
  ASSERT_EQ(db.Execute("BEGIN IMMEDIATE;"), 0);
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  ASSERT_EQ(db.Execute("ROLLBACK;"), 0);
  const std::string log = program.Log();
  EXPECT_NE(log.find("[GUI ] The settings were not saved (another program kept the database busy). "
                     "Not saved: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[GUI ] Completed shutdown"), std::string::npos) << log;
  EXPECT_EQ(other.RecentTapes(), stored);
}

// Console runs load files while the window runs: their recent entries,
// newer than the file the window loaded at its start, stay at the top when
// the window closes (the window stored its own entry when it loaded it).
TEST(RestartTest, RecentFilesOfConsoleRunsMeanwhileStayNewer) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("recentshared");
  program.WriteSettings([](Config& c) {
    c.MarkMessageShown(3);  // "Exit Velvane?" answers Yes by itself
  });
  SharedDatabase other;
  ASSERT_TRUE(other.Open(program));
  const fs::path mine = program.Root() / "mine.tap";
  velvtest::WriteFileBytes(mine, guitest::CodeTape({"code"}));
  program.Start({"--machine", "48k", mine.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_TRUE(WaitFor([&] { return other.RecentTapes() == std::vector<std::string>{mine.string()}; }, 30))
      << program.Log();

  std::vector<std::string> theirs;
  for (int i = 1; i <= 10; ++i) {
    const fs::path tape = program.Root() / ("console" + std::to_string(i) + ".tap");
    velvtest::WriteFileBytes(tape, guitest::CodeTape({"code"}));
    const std::string command = "cd " + program.Root().string() + " && HOME=" + (program.Root() / "home").string() +
                                " XDG_CONFIG_HOME=" + (program.Root() / "config").string() +
                                " VELVANE_BASE=" + (program.Root() / "base").string() +
                                " ASAN_OPTIONS=detect_leaks=0 " VELVCON_PATH " --machine 48k " + tape.string() +
                                " >/dev/null 2>&1";
    ASSERT_EQ(velvtest::RunCommand(command), 0) << command;
    theirs.insert(theirs.begin(), tape.string());
  }
  EXPECT_EQ(other.RecentTapes(), theirs);
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  EXPECT_EQ(other.RecentTapes(), theirs);
}

// The Search Library note ("Search looks for supported files ...") shows
// the first time the window opens, and neither when it opens again nor
// after the program was closed and started again.
TEST(RestartTest, TheSearchNoteShowsOnlyTheFirstTime) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("searchnote");
  program.WriteSettings([](Config& c) {
    c.MarkMessageShown(3);  // "Exit Velvane?" answers Yes by itself
  });
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    program.Start({"--machine", "48k"});
    ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE("opening " + std::to_string(opening + 1));
      ASSERT_TRUE(program.TypeInto("Velvane", "alt+s"));
      ASSERT_TRUE(WaitFor([&] { return program.HasWindowNamed("Search Library"); }, 30));
      // The note comes at the window's first idle time, if at all: where it
      // may not, the program (another process) is watched for it for 3 s.
      const bool first = run == 0 && opening == 0;
      EXPECT_EQ(WaitFor([&] { return program.HasWindowNamed("Search"); }, first ? 30 : 3), first);
      if (program.HasWindowNamed("Search")) {
        EXPECT_TRUE(program.TypeInto("Search", "Return"));
        EXPECT_TRUE(WaitFor([&] { return !program.HasWindowNamed("Search"); }, 10));
      }
      ASSERT_TRUE(program.TypeInto("Search Library", "--delay 300 alt+f c"));
      ASSERT_TRUE(WaitFor([&] { return !program.HasWindowNamed("Search Library"); }, 10));
    }
    EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  }
}

// --help and --version answer on standard output and end at once, with or
// without a display.
TEST(CommandLineTest, HelpAndVersionAnswerWithoutADisplay) {
  for (const char* option : {"--help", "-h", "/?", "--version"}) {
    std::string out;
    const int status = velvtest::RunCommand(std::string("env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 '") +
                                                VELVANE64_PATH + "' " + option + " 2>&1",
                                            &out);
    SCOPED_TRACE(option);
    EXPECT_EQ(status, 0) << out;
    if (std::string(option) == "--version") {
      EXPECT_EQ(out.rfind("Velvane 2.0.7 [", 0), 0u) << out;
    } else {
      EXPECT_NE(out.find("Usage: Velvane64"), std::string::npos) << out;
      EXPECT_NE(out.find("--version"), std::string::npos) << out;
    }
  }
  std::string out;
  EXPECT_EQ(velvtest::RunCommand(std::string("env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 '") + VELVANE64_PATH +
                                     "' --bogus 2>&1",
                                 &out),
            2);
  EXPECT_NE(out.find("Unknown option 'bogus'"), std::string::npos) << out;
  EXPECT_NE(out.find("Exit status: 0 when the program ends normally; 1 when the file given was not"),
            std::string::npos)
      << out;
}

// A wrong command line ends the program at once with status 2, saying why
// in a line: an option given twice (in any of its spellings, as the console
// program refuses one), or /playthenexit with nothing it could play and end.
TEST(CommandLineTest, WrongCommandLinesAreRefusedWithStatusTwo) {
  const fs::path dir = velvtest::MakeTempDir("wrong");
  const fs::path tape = dir / "game.tap";
  velvtest::WriteFileText(tape, "not played");
  const struct {
    std::string args;
    std::string said;
  } cases[] = {
      {"--machine=48k --machine=128k", "option '--machine' cannot be specified more than once"},
      {"/machine 48k -machine 128k game.tap", "option '-machine' cannot be specified more than once"},
      {"--script=x=1 --script x=2", "option '--script' cannot be specified more than once"},
      {"/playthenexit -playthenexit run.rzx", "option '-playthenexit' cannot be specified more than once"},
      {"/playthenexit", "/playthenexit plays a recording and ends: name the .rzx file to play"},
      {"/playthenexit game.tap", "/playthenexit plays a recording and ends, but game.tap is no .rzx recording"},
      // An empty name would stand for the current folder.
      {"''", "The file to load is given as an empty name, which names no file"},
      {"--machine=48k ''", "The file to load is given as an empty name, which names no file"},
  };
  for (const auto& [args, said] : cases) {
    SCOPED_TRACE(args);
    std::string out;
    const int status = velvtest::RunCommand("cd '" + dir.string() + "' && env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 '" +
                                                VELVANE64_PATH + "' " + args + " 2>&1",
                                            &out);
    EXPECT_EQ(status, 2) << out;
    EXPECT_EQ(out.rfind(said + "\n", 0), 0u) << out;
  }
}

// With /playthenexit, an archive whose member turns out to be no recording
// has nothing to play to an end either: the window closes at once, status 2.
TEST(CommandLineTest, PlayThenExitRefusesAnArchiveHoldingNoRecording) {
  Program program("notrecording");
  program.WriteSettings([](Config&) {});
  const fs::path archive = program.Root() / "game.zip";
  const std::vector<uint8_t> tape = guitest::CodeTape({"game"});
  ASSERT_TRUE(velvtest::MakeZip(archive, "game.tap", tape));
  program.Start({"/playthenexit", archive.string()});
  EXPECT_EQ(program.WaitForEnd(60), 2) << program.Log();
  EXPECT_NE(program.Log().find("Velvane64: /playthenexit plays a recording and ends, but " + archive.string() +
                               " holds none"),
            std::string::npos)
      << program.Log();
}

// The exit statuses the help names, as the console program's: 1 for a file
// that did not load (with /playthenexit at once, the reason on standard
// error), 2 for a machine name it does not know, 0 for a recording played
// to its end.
TEST(CommandLineTest, ExitStatusesAreThoseTheHelpNames) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("status");
  program.WriteSettings([](Config& c) { c.MarkMessageShown(3); });  // "Exit Velvane?" answers Yes
  const fs::path broken = program.Root() / "broken.rzx";
  velvtest::WriteFileText(broken, "not a recording at all");

  program.Start({"/playthenexit", broken.string()});
  EXPECT_EQ(program.WaitForEnd(60), 1) << program.Log();
  EXPECT_NE(program.Log().find("Velvane64: Unable to load " + broken.string() + " ("), std::string::npos)
      << program.Log();

  // Without /playthenexit the window stays, says why in its box, and the
  // run ends with the failure however it is closed.
  program.Start({"--machine", "48k", broken.string()});
  ASSERT_TRUE(program.TypeInto("Load Snapshot", "Return")) << program.Log();
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 1) << program.Log();

  program.Start({"--machine=spectrum"});
  ASSERT_TRUE(program.TypeInto("Unknown Machine", "Return")) << program.Log();
  EXPECT_EQ(program.WaitForEnd(60), 2) << program.Log();
  // Said where the command was typed too, not only in the box.
  EXPECT_NE(program.Log().find("Unrecognised --machine 'spectrum'. Supported machine names are:\n"),
            std::string::npos)
      << program.Log();

  const fs::path recording = program.Root() / "short.rzx";
  {
    MachineHost host;
    ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
    host.SetPaused(false);
    for (int i = 0; i < 20; ++i) host.UpdateNow();
    RZXGenerator& generator = host.Recording().GetRZXGenerator();
    ASSERT_EQ(generator.StartRecording(), Status::ok);
    for (int i = 0; i < 30; ++i) host.UpdateNow();
    ASSERT_EQ(generator.StopRecording(), Status::ok);
    ASSERT_EQ(generator.WriteFile(recording.string()), Status::ok);
  }
  program.Start({"/playthenexit", recording.string()});
  EXPECT_EQ(program.WaitForEnd(60), 0) << program.Log();
}

// Opening an archive whose member would run as a script asks first, No the
// default: Enter refuses it. Yes runs it, and a script that calls os.exit
// closes the program in order.
TEST(CommandLineTest, AScriptInsideAnArchiveRunsOnlyAfterAYes) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("zipscript");
  program.WriteSettings([](Config&) {});
  const fs::path marker = program.Root() / "ran.txt";
  const fs::path archive = program.Root() / "game.zip";
  {
    const std::string script =
        "local f = io.open('" + marker.string() + "', 'w') f:write('ran') f:close() os.exit()\n";
    zipFile zf = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zf, "autorun.lua", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, script.data(), static_cast<unsigned>(script.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
  }

  program.Start({"--machine", "48k", archive.string()});
  ASSERT_TRUE(program.TypeInto("Run Script from Archive", "Return")) << program.Log();
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  // Nothing may happen: the script refused does not run in the second after.
  guitest::Pump(1000);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(program.HasWindowNamed("Run Script from Archive"));
  // The file given was not loaded: the run ends with the failure status.
  EXPECT_EQ(program.Terminate(), 1) << program.Log();

  program.Start({"--machine", "48k", archive.string()});
  ASSERT_TRUE(program.TypeInto("Run Script from Archive", "alt+y")) << program.Log();
  EXPECT_EQ(program.WaitForEnd(60), 0) << program.Log();
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_NE(program.Log().find("Closing: a script called os.exit"), std::string::npos) << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
}

// A file at the root of the file system ("/game.szx") is a file to load, not
// a "/option": a script there runs at the start.
TEST(CommandLineTest, AFileAtTheRootOfTheFileSystemIsLoaded) {
  const fs::path script = "/velvane-root-" + std::to_string(::getpid()) + ".lua";
  {
    std::ofstream out(script);
    if (!out) GTEST_SKIP() << "the root folder is not writable here";
    out << "print('ran from the root')\n";
  }
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code error;
      fs::remove(path, error);
    }
  } remove{script};
  Program program("rootfile");
  program.WriteSettings([](Config&) {});
  program.Start({script.string()});
  EXPECT_TRUE(program.WaitForLog("[LUA ] ran from the root", 60)) << program.Log();
  EXPECT_EQ(program.Log().find("Unknown option"), std::string::npos) << program.Log();
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
}

// The debugger, opened with its key in a program that never showed it, is
// large enough for its tool bar, its panes and a screenful of code.
TEST(ProgramWindowTest, TheDebuggerOpensLargeEnoughForItsPanes) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("debugger");
  program.WriteSettings([](Config&) {});
  program.Start({"--machine", "48k"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  const std::string pid = std::to_string(program.Pid());
  std::string geometry;
  const std::string command =
      "w=$(xdotool search --all --sync --onlyvisible --pid " + pid + " --name ^Velvane$ | head -n 1)"
      " && xdotool windowfocus --sync $w && xdotool mousemove --window $w 100 150 && xdotool key grave"
      " && d=$(xdotool search --all --sync --onlyvisible --pid " + pid + " --name \"^Velvane Debugger$\" | head -n 1)"
      " && xdotool getwindowgeometry --shell $d";
  ASSERT_EQ(velvtest::RunCommand("timeout 60 sh -c '" + command + "'", &geometry), 0) << geometry;
  const auto value = [&](const std::string& name) {
    const std::size_t at = geometry.find(name + "=");
    return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + name.size() + 1));
  };
  EXPECT_GE(value("WIDTH"), 800) << geometry;
  EXPECT_GE(value("HEIGHT"), 660) << geometry;
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
}

// A fresh install (no settings stored at all) given a tape: the tape browser
// opens with it, as the options' defaults say. The Watch and Search Library
// windows, opened with their keys, open without GTK's complaints on
// standard error.
TEST(ProgramWindowTest, AFreshInstallShowsItsTapeAndOpensWindowsQuietly) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("fresh");
  const fs::path tape = velvtest::SharedPath("testdata/tapes/3dbasic.tap");
  program.Start({tape.string()});
  EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed("Tape Browser - " + tape.string()); }, 60))
      << program.Log();
  ASSERT_TRUE(program.TypeInto("Velvane", "alt+w")) << program.Log();
  EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed("Watch"); }, 30)) << program.Log();
  ASSERT_TRUE(program.TypeInto("Velvane", "alt+s")) << program.Log();
  EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed("Search Library"); }, 30)) << program.Log();
  // The note of the first search, answered.
  if (WaitFor([&] { return program.HasWindowNamed("Search"); }, 30)) {
    EXPECT_TRUE(program.TypeInto("Search", "Return"));
  }
  // A warning would come while the windows settle, with nothing to wait for:
  // a second for it to come.
  guitest::Pump(1000);
  const std::string log = program.Log();
  EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
  EXPECT_EQ(program.Log().find("CRITICAL"), std::string::npos) << program.Log();
}

// Windows whose placement an earlier run stored far too small for them (as
// a window manager may leave it) open large enough for their tool bars,
// fields and lists: GTK has room for them and says nothing on standard
// error.
TEST(ProgramWindowTest, WindowsStoredTooSmallOpenWithRoomForTheirBars) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("smallwindows");
  program.WriteSettings([](Config& c) {
    for (const ToolWindowId id : {ToolWindowId::WatchWin, ToolWindowId::SearchWin, ToolWindowId::TapeBrowserWin,
                                  ToolWindowId::LogWindow, ToolWindowId::ViewSysVarsWin}) {
      WindowPlacement& place = c.windows[static_cast<std::size_t>(id)];
      place.x = 40;
      place.y = 40;
      place.width = 100;
      place.height = 60;
      place.stored = true;
      place.modified = true;
    }
  });
  program.Start({"--machine", "48k"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  for (const auto& [keys, title] : std::vector<std::pair<std::string, std::string>>{
           {"alt+w", "Watch"}, {"alt+s", "Search Library"}, {"alt+t", "Tape Browser"},
           {"alt+l", "Velvane Messages"}, {"alt+v", "System Variables"}}) {
    SCOPED_TRACE(title);
    ASSERT_TRUE(program.TypeInto("Velvane", keys)) << program.Log();
    EXPECT_TRUE(WaitFor([&] { return program.HasWindowNamed(title); }, 30)) << program.Log();
    // The note of the first search, answered.
    if (title == "Search Library" && WaitFor([&] { return program.HasWindowNamed("Search"); }, 30)) {
      EXPECT_TRUE(program.TypeInto("Search", "Return"));
    }
  }
  // The windows settle into their sizes with nothing to wait for from
  // outside the program (a warning would come meanwhile): a second.
  guitest::Pump(1000);
  std::string geometry;
  EXPECT_EQ(velvtest::RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(program.Pid()) +
                                     " --name \"^Search Library$\" getwindowgeometry --shell",
                                 &geometry),
            0);
  const std::size_t at = geometry.find("WIDTH=");
  ASSERT_NE(at, std::string::npos) << geometry;
  EXPECT_GT(std::stoi(geometry.substr(at + 6)), 300) << geometry;
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
  const std::string log = program.Log();
  EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
  EXPECT_EQ(log.find("Gtk-WARNING"), std::string::npos) << log;
}

}  // namespace

// A file name that is not UTF-8 (Latin-1 from an old archive): given on the
// command line it loads, a snapshot saved under such a name is written, the
// program closes normally, and after a restart the recent entries load from
// the keyboard (F9, Shift+F9) byte for byte.
TEST(RestartTest, LatinOneFileNamesSurviveARestart) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("latin1");
  program.WriteSettings([](Config& c) { c.MarkMessageShown(3); });
  const std::string latin1 = "caf\xe9\xff";
  const fs::path tape = program.Root() / (latin1 + ".tap");
  velvtest::WriteFileBytes(tape, guitest::CodeTape({"code"}));
  const fs::path snapshot = program.Root() / ("out" + latin1 + ".szx");

  program.Start({"--machine", "48k", "--script", "velv.save('" + snapshot.string() + "', true)", tape.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_TRUE(program.WaitForLog("Loading " + tape.string(), 20)) << program.Log();
  EXPECT_TRUE(program.WaitForLog("Successfully written snapshot to: \"" + snapshot.string(), 20)) << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
  ASSERT_TRUE(fs::exists(snapshot));

  program.Start({"--machine", "48k"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  ASSERT_TRUE(program.TypeInto("Velvane", "F9")) << program.Log();
  EXPECT_TRUE(program.WaitForLog("Loading " + snapshot.string(), 20)) << program.Log();
  ASSERT_TRUE(program.TypeInto("Velvane", "shift+F9")) << program.Log();
  EXPECT_TRUE(program.WaitForLog("Loading " + tape.string(), 20)) << program.Log();
  EXPECT_EQ(program.Log().find("Failed to load"), std::string::npos) << program.Log();
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
}
