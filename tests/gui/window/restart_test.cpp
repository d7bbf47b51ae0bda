// The real program closed and started again: what the user had must come
// back (an input recording being made, the breakpoints), and what the
// settings ask for at start-up must happen (the start-up snippet, the ROM
// symbol files). Each run is the program itself, in folders of its own; the
// first run is closed from the keyboard (Exit's shortcut, the question
// switched off), as a user does.

#include <gtest/gtest.h>
#include <zip.h>  // minizip's writer, for the archive fixture

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "gui_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using guitest::WaitFor;

// One copy of the program: its own home, configuration and base folders
// (the ROMs shared), its log on standard error.
class Program {
 public:
  explicit Program(const std::string& name) : m_root(velvtest::MakeTempDir(name)) {
    for (const char* dir : {"home", "config", "base"}) fs::create_directories(m_root / dir);
    std::error_code error;
    fs::create_directory_symlink(velvtest::SharedDir() / "roms", m_root / "base" / "Roms", error);
  }
  ~Program() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  const fs::path& Root() const { return m_root; }

  // Writes the settings the program reads at its start: the defaults, the
  // log on standard error, no first-run welcome, and the changes given.
  void WriteSettings(const std::function<void(Config&)>& change) {
    Trevix3 database;
    database.SetStorageMode(Trevix3::kStorageFile);
    fs::create_directories(m_root / "config" / "Harrowmere");
    database.SetDatabasePath(m_root / "config" / "Harrowmere" / "Velvane.sqlite");
    database.OpenDatabase();
    ASSERT_TRUE(database.GetDatabase().HasHandle());
    Config settings;
    settings.FirstTimeGUIRun = false;
    settings.LogToDebugOutput = true;
    change(settings);
    ConfigSerialiser writer(settings, &database.GetDatabase());
    ASSERT_TRUE(writer.Write(write_reason::kEverything));
    database.CloseDatabase();
  }

  void Start(const std::vector<std::string>& args) {
    m_log = m_root / ("stderr" + std::to_string(++m_runs) + ".txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("HOME", (m_root / "home").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
      setenv("VELVANE_BASE", (m_root / "base").c_str(), 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (!freopen(m_log.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv{const_cast<char*>(VELVANE64_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(VELVANE64_PATH, argv.data());
      _exit(127);
    }
    m_pid = pid;
  }

  std::string Log() const {
    const auto bytes = velvtest::ReadFileBytes(m_log);
    return std::string(bytes.begin(), bytes.end());
  }
  bool WaitForLog(const std::string& text, double seconds) const {
    return WaitFor([&] { return Log().find(text) != std::string::npos; }, seconds);
  }

  // Types Exit's shortcut into the program's window (xdotool, as a user's
  // keyboard would) and waits for the program to end: its exit status.
  int QuitFromTheKeyboard() {
    const std::string command = "w=$(xdotool search --all --sync --onlyvisible --pid " + std::to_string(m_pid) +
                                " --name ^Velvane | head -n 1)"
                                " && xdotool windowfocus --sync $w && xdotool mousemove --window $w 100 150"
                                " && xdotool key --clearmodifiers alt+ctrl+q";
    EXPECT_EQ(velvtest::RunCommand("timeout 30 sh -c '" + command + "'", nullptr), 0);
    return Wait(60);
  }
  // Types the keys into the program's window of that title once it shows
  // (xdotool, as a user's keyboard would); false when none showed.
  bool TypeInto(const std::string& title, const std::string& keys) {
    const std::string command = "w=$(xdotool search --all --sync --onlyvisible --pid " + std::to_string(m_pid) +
                                " --name \"^" + title + "$\" | head -n 1)"
                                " && xdotool windowfocus --sync $w && xdotool mousemove --window $w 20 20"
                                " && xdotool key --clearmodifiers " + keys;
    return velvtest::RunCommand("timeout 60 sh -c '" + command + "'", nullptr) == 0;
  }
  // Waits for the program to end by itself: its exit status.
  int WaitForEnd(double seconds) { return Wait(seconds); }
  // Whether the program shows a window of that title (xdotool finds it).
  bool HasWindowNamed(const std::string& name) const {
    return velvtest::RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(m_pid) + " --name '^" +
                                name + "$' >/dev/null 2>&1") == 0;
  }
  int Terminate() {
    ::kill(m_pid, SIGTERM);
    return Wait(60);
  }

 private:
  int Wait(double seconds) {
    int status = -1;
    const bool ended = WaitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, seconds);
    if (!ended) {
      ADD_FAILURE() << "The program did not end\n" << Log();
      return -1;
    }
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path m_root;
  fs::path m_log;
  pid_t m_pid = 0;
  int m_runs = 0;
};

// A tape of one code block: a header and one byte of data.
std::vector<uint8_t> TinyTape() {
  std::vector<uint8_t> header{0x00, 0x03, 'c', 'o', 'd', 'e', ' ', ' ', ' ', ' ', ' ', ' ',
                              0x01, 0x00, 0x00, 0x80, 0x00, 0x80};
  std::vector<uint8_t> data{0xFF, 0x00};
  std::vector<uint8_t> tape;
  for (std::vector<uint8_t>* block : {&header, &data}) {
    uint8_t sum = 0;
    for (uint8_t b : *block) sum ^= b;
    block->push_back(sum);
    tape.push_back(static_cast<uint8_t>(block->size()));
    tape.push_back(0);
    tape.insert(tape.end(), block->begin(), block->end());
  }
  return tape;
}

bool HaveXdotool() { return velvtest::RunCommand("command -v xdotool >/dev/null", nullptr) == 0; }

// The frames an RZX file's input-recording blocks hold.
uint64_t RecordedFrames(const fs::path& file) {
  const std::vector<uint8_t> bytes = velvtest::ReadFileBytes(file);
  if (bytes.size() < 10 || std::string(bytes.begin(), bytes.begin() + 4) != "RZX!") return 0;
  const auto le32 = [&](std::size_t at) {
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
  };
  uint64_t frames = 0;
  for (std::size_t at = 10; at + 5 <= bytes.size();) {
    const uint32_t length = le32(at + 1);
    if (length < 5 || at + length > bytes.size()) break;
    if (bytes[at] == 0x80 && length >= 9) frames += le32(at + 5);
    at += length;
  }
  return frames;
}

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
                 "print('recording ' .. tostring(velv.start_recording_rzx()))"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_TRUE(program.WaitForLog("[LUA ] recording ", 10)) << program.Log();
  EXPECT_TRUE(program.WaitForLog("[LUA ] start-up snippet", 20)) << program.Log();
  guitest::Pump(1500);  // some frames into the recording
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
  EXPECT_GT(RecordedFrames(saved), 10u);
  EXPECT_EQ(program.Terminate(), 0) << program.Log();

  // A tape on the command line: the snippet is not run, and says why; the
  // tape browser stays closed (nobody asked for it).
  const fs::path tape = program.Root() / "code.tap";
  velvtest::WriteFileBytes(tape, TinyTape());
  program.Start({tape.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  EXPECT_TRUE(program.WaitForLog(
      "[GUI ] Snippet #4 is not being run at start-up due to a file being passed on the GUI's command line",
      10))
      << program.Log();
  guitest::Pump(1000);
  EXPECT_EQ(program.Log().find("[LUA ] start-up snippet"), std::string::npos);
  EXPECT_FALSE(program.HasWindowNamed("Tape Browser")) << program.Log();
  EXPECT_TRUE(program.HasWindowNamed("Velvane"));
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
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
  Trevix3 other;
  other.SetStorageMode(Trevix3::kStorageFile);
  other.SetDatabasePath(program.Root() / "config" / "Harrowmere" / "Velvane.sqlite");
  ASSERT_TRUE(other.OpenDatabase());
  other.SetOpen(true);
  Database& db = other.GetDatabase();
  const auto tapes = [&db] {
    std::vector<std::string> rows;
    auto t = db.GetTable("SELECT rec_filename FROM recent WHERE rec_type=8 ORDER BY rec_order;");
    for (int32_t r = 0; t && r < t->rowCount; ++r) rows.emplace_back(t->cells[r + 1]);
    return rows;
  };
  const fs::path mine = program.Root() / "mine.tap";
  velvtest::WriteFileBytes(mine, TinyTape());

  program.Start({"--machine", "48k", mine.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  ASSERT_EQ(db.Execute("UPDATE guiconfig SET cfg_value='30' WHERE cfg_key='EmulationSpeedPercent';"), 0);
  ASSERT_EQ(db.Execute("INSERT INTO recent VALUES(8, 1, '/elsewhere/theirs.tap');"), 0);
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  std::string speed;
  EXPECT_TRUE(db.QueryString("SELECT cfg_value FROM guiconfig WHERE cfg_key='EmulationSpeedPercent';", speed));
  EXPECT_EQ(speed, "30");
  EXPECT_EQ(tapes(), (std::vector<std::string>{mine.string(), "/elsewhere/theirs.tap"}));

  // The other program holds the database while the window closes.
  const fs::path second = program.Root() / "second.tap";
  velvtest::WriteFileBytes(second, TinyTape());
  program.Start({"--machine", "48k", second.string()});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  ASSERT_EQ(db.Execute("BEGIN IMMEDIATE;"), 0);
  EXPECT_EQ(program.QuitFromTheKeyboard(), 0) << program.Log();
  ASSERT_EQ(db.Execute("ROLLBACK;"), 0);
  const std::string log = program.Log();
  EXPECT_NE(log.find("[GUI ] The settings were not saved (another program kept the database busy). "
                     "Not saved: "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("the recent tape files"), std::string::npos) << log;
  EXPECT_NE(log.find("[GUI ] Completed shutdown"), std::string::npos) << log;
  EXPECT_EQ(tapes(), (std::vector<std::string>{mine.string(), "/elsewhere/theirs.tap"}));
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
  EXPECT_NE(velvtest::RunCommand(std::string("env -u DISPLAY '") + VELVANE64_PATH + "' --bogus 2>&1", &out), 0);
  EXPECT_NE(out.find("Unknown option 'bogus'"), std::string::npos) << out;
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
  guitest::Pump(1000);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_FALSE(program.HasWindowNamed("Run Script from Archive"));
  EXPECT_EQ(program.Terminate(), 0) << program.Log();

  program.Start({"--machine", "48k", archive.string()});
  ASSERT_TRUE(program.TypeInto("Run Script from Archive", "alt+y")) << program.Log();
  EXPECT_EQ(program.WaitForEnd(60), 0) << program.Log();
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_NE(program.Log().find("Closing: a script called os.exit"), std::string::npos) << program.Log();
  EXPECT_NE(program.Log().find("[GUI ] Completed shutdown"), std::string::npos) << program.Log();
}

}  // namespace
