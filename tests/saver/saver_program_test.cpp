// The real program: its switches, the headless dump, the game-mode keys and
// the test window that ends on SIGTERM.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <set>

#include "core/build_info.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/audio_device.h"
#include "core/machine/keyboard_state.h"
#include "platform/registry.h"
#include "saver_fixture.h"
#include "saver_keyboard.h"
#include "saver_log.h"

namespace {

using savertest::SaverFixture;
namespace fs = std::filesystem;

std::string Program() { return VELVANE2_PATH; }

std::string FileText(const fs::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class SaverProgram : public SaverFixture {};

TEST_F(SaverProgram, PasswordChangeIsRefused) {
  std::string out;
  const int rc = velvtest::RunCommand(Program() + " -a 2>&1", &out);
  EXPECT_EQ(rc, 1);
  EXPECT_NE(out.find("Password change is not supported"), std::string::npos) << out;
  EXPECT_NE(velvtest::RunCommand(Program() + " --bogus 2>/dev/null"), 0);
}

// Without a display the saver and its test window end at once, saying so,
// rather than play unseen into memory for ever.
TEST_F(SaverProgram, WithoutADisplayItSaysSoAndEnds) {
  for (const char* mode : {"/s", "/t"}) {
    SCOPED_TRACE(mode);
    std::string out;
    EXPECT_EQ(velvtest::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 120 " + Program() +
                                       " " + mode + " 2>&1",
                                   &out),
              1);
    EXPECT_NE(out.find("[SCRN] There is no display to show the picture on: DISPLAY is not set\n"), std::string::npos)
        << out;
  }
}

// A wrong command line ends the saver with status 2, as in the other two
// programs: an option given twice among them.
TEST_F(SaverProgram, AnOptionGivenTwiceEndsWithStatusTwo) {
  const fs::path dir = velvtest::MakeTempDir("twice");
  std::string out;
  EXPECT_EQ(velvtest::RunCommand(Program() + " --headless 10 --dump '" + (dir / "x.png").string() + "' --dump '" +
                                     (dir / "y.png").string() + "' 2>&1",
                                 &out),
            2);
  EXPECT_EQ(out.rfind("Velvane2: option '--dump' cannot be specified more than once\n", 0), 0u) << out;
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  EXPECT_FALSE(fs::exists(dir / "y.png"));
}

// The picture of a PNG file written by the saver (8-bit RGB, no filters).
std::vector<uint32_t> ReadPng(const fs::path& path, uint32_t& w, uint32_t& h) {
  const std::vector<unsigned char> bytes = velvtest::ReadFileBytes(path);
  std::vector<uint8_t> packed;
  std::size_t at = 8;
  auto be = [&](std::size_t p) {
    return static_cast<uint32_t>(bytes[p]) << 24 | static_cast<uint32_t>(bytes[p + 1]) << 16 |
           static_cast<uint32_t>(bytes[p + 2]) << 8 | bytes[p + 3];
  };
  while (at + 8 <= bytes.size()) {
    const uint32_t length = be(at);
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    if (type == "IHDR") {
      w = be(at + 8);
      h = be(at + 12);
    }
    if (type == "IDAT") packed.insert(packed.end(), bytes.begin() + static_cast<long>(at + 8),
                                      bytes.begin() + static_cast<long>(at + 8 + length));
    at += 12 + length;
  }
  std::vector<uint8_t> raw(static_cast<std::size_t>(h) * (1 + w * 3));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, packed.data(), packed.size()), Z_OK);
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = raw.data() + y * (1 + w * 3) + 1;
    for (uint32_t x = 0; x < w; ++x) {
      pixels.push_back(static_cast<uint32_t>(row[3 * x]) << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
    }
  }
  return pixels;
}

TEST_F(SaverProgram, HeadlessDumpsAsBmpAndPng) {
  const auto snapshot = savertest::Make48KSnapshot(Snapshots() / "s.z80", 5);
  WritePackage("s.lua", "Script_Details = {}\nfunction Script_Start()\n  velv.LoadSnapshot('" +
                            snapshot.string() + "')\n  velv.Text(30, 30, 'Headless', 60, 'white')\n"
                            "  while true do velv.Sleep(1) end\nend\n");
  const fs::path dir = velvtest::MakeTempDir("dump");
  const std::string common = Program() + " --headless 30 --size 352x296 --dump ";
  ASSERT_EQ(velvtest::RunCommand(common + (dir / "a.bmp").string() + " 2>/dev/null"), 0);
  ASSERT_EQ(velvtest::RunCommand(common + (dir / "a.png").string() + " 2>/dev/null"), 0);
  uint32_t w = 0;
  uint32_t h = 0;
  const std::vector<uint32_t> png = ReadPng(dir / "a.png", w, h);
  ASSERT_EQ(w, 352u);
  ASSERT_EQ(h, 296u);
  SDL_Surface* loaded = SDL_LoadBMP((dir / "a.bmp").c_str());
  ASSERT_NE(loaded, nullptr);
  SDL_Surface* bmp = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_EQ(bmp->w, 352);
  int differ = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, static_cast<uint8_t*>(bmp->pixels) + y * bmp->pitch + x * 4, 4);
      if ((p & 0xFFFFFF) != png[y * w + x]) ++differ;
    }
  }
  SDL_FreeSurface(bmp);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(png[0], 0x00BFBFu);  // the program's cyan border
  // A dump that cannot be written fails the run; one of a format the dump
  // does not write is a wrong command line, and nothing is written.
  EXPECT_NE(velvtest::RunCommand(common + "/dev/full/x.bmp 2>/dev/null"), 0);
  // The cause is said: a folder under the name takes no picture.
  fs::create_directory(dir / "folder.png");
  std::string folder;
  EXPECT_EQ(velvtest::RunCommand(common + (dir / "folder.png").string() + " 2>&1", &folder), 1);
  EXPECT_NE(folder.find("Unable to write the picture to " + (dir / "folder.png").string() + ": it is a folder\n"),
            std::string::npos)
      << folder;
  std::string refused;
  EXPECT_EQ(velvtest::RunCommand(common + (dir / "a.jpg").string() + " 2>&1", &refused), 2);
  EXPECT_NE(refused.find("--dump writes only .png and .bmp files"), std::string::npos) << refused;
  EXPECT_FALSE(fs::exists(dir / "a.jpg"));
}

// Out of the box, with nothing in the base folder but the ROMs, the saver
// plays the package that comes with it: its coloured title over the
// picture, not the "No valid scripts available" box. A first start is no
// error: no database to open yet is not one.
TEST_F(SaverProgram, AFreshBaseFolderPlaysThePackageThatComesWithTheSaver) {
  const fs::path fresh = velvtest::MakeTempDir("fresh");
  std::error_code ec;
  fs::create_directory_symlink(velvtest::SharedDir() / "roms", fresh / "base" / "Roms", ec);
  if (ec) fs::create_directories(fresh / "base" / "Roms");
  fs::create_directories(fresh / "config");
  const fs::path dump = fresh / "d.png";
  std::string log;
  ASSERT_EQ(velvtest::RunCommand("VELVANE_BASE=" + (fresh / "base").string() + " XDG_CONFIG_HOME=" +
                                     (fresh / "config").string() + " " + Program() +
                                     " --headless 100 --size 352x296 --dump " + dump.string() + " 2>&1",
                                 &log),
            0)
      << log;
  EXPECT_NE(log.find("Script loaded OK: \"VelvaneDemo.lua\""), std::string::npos) << log;
  EXPECT_NE(log.find("[CSBS] No settings stored yet"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error code"), std::string::npos) << log;
  EXPECT_EQ(log.find("cannot open file"), std::string::npos) << log;
  // The log names the Lua release of the library the saver runs with, as
  // the system's package tells it (5.4.4 from "5.4.4-3+deb12u1").
  std::string package;
  if (velvtest::RunCommand("dpkg-query -W -f='${Version}' liblua5.4-0 2>/dev/null", &package) == 0) {
    const std::string release = package.substr(0, package.find('-'));
    EXPECT_NE(log.find("[LUAI] Firing up Lua " + release + "\n"), std::string::npos) << release << "\n" << log;
  }
  uint32_t w = 0;
  uint32_t h = 0;
  const std::vector<uint32_t> picture = ReadPng(dump, w, h);
  ASSERT_EQ(w, 352u);
  ASSERT_EQ(h, 296u);
  // The error box would fill the middle band in dark grey.
  EXPECT_NE(picture[148 * w + 62], 0x404040u);
  // The title's letters in the Spectrum's bright colours, top left.
  std::set<uint32_t> colours;
  int lit = 0;
  for (uint32_t y = 10; y < 40; ++y) {
    for (uint32_t x = 20; x < 140; ++x) {
      const uint32_t p = picture[y * w + x];
      for (uint32_t bright : {0xFF0000u, 0xFF00FFu, 0x00FF00u, 0x00FFFFu, 0xFFFF00u, 0x0000FFu}) {
        if (p == bright) {
          colours.insert(p);
          ++lit;
        }
      }
    }
  }
  EXPECT_GE(colours.size(), 3u);
  EXPECT_GT(lit, 60);
}

TEST_F(SaverProgram, TestWindowEndsOnSigterm) {
  WritePackage("w.lua", "Script_Details = {}\nfunction Script_Start() while true do velv.Sleep(1) end end\n");
  // The first screen's "Disable Hardware" asks for SDL's software renderer.
  const std::string screen1 = std::string(kVelvaneRegistryKey) + "\\Screen 1";
  ASSERT_TRUE(platform::WriteRegistryNumber(screen1, "Disable Hardware", 1));
  const fs::path dir = velvtest::MakeTempDir("win");
  // The desktop libraries' D-Bus connection leaves blocks behind whose
  // stacks name no library to suppress them by; leaks are the in-process
  // tests' business.
  const std::string run = "( ASAN_OPTIONS=detect_leaks=0 " + Program() + " --test 2>" + (dir / "log.txt").string() +
                          " & pid=$!; i=0; while [ $i -lt 600 ] && ! grep -q \"Script loaded OK\" " +
                          (dir / "log.txt").string() + "; do sleep 0.1; i=$((i+1)); done; sleep 0.5;" +
                          " kill -TERM $pid; wait $pid; echo $? > " +
                          (dir / "rc.txt").string() + " )";
  std::string command;
  if (velvtest::HaveTool("xvfb-run")) {
    command = "env -u SDL_VIDEODRIVER xvfb-run -a sh -c '" + run + "'";
  } else {
    command = "sh -c '" + run + "'";
  }
  velvtest::RunCommand(command);
  std::ifstream rcFile(dir / "rc.txt");
  int rc = -1;
  rcFile >> rc;
  EXPECT_EQ(rc, 0);
  std::ifstream logFile(dir / "log.txt");
  const std::string text((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[SCRN] Velvane closing normally with return code of 0"), std::string::npos) << text;
  EXPECT_NE(text.find("Script loaded OK: \"w.lua\""), std::string::npos) << text;
  if (velvtest::HaveTool("xvfb-run")) {
    EXPECT_NE(text.find("[SCRN] Drawing with the software renderer"), std::string::npos) << text;
  }
  std::error_code ec;
  fs::remove_all(platform::RegistryFilePath(screen1).parent_path(), ec);
}

TEST_F(SaverProgram, HotKeyGameModeAndWhatEndsTheSaver) {
  WritePackage("g.lua", "Script_Details = {}\nfunction Script_Start()\n"
                        "  while true do velv.Log('tick') velv.Sleep(0.1) end\nend\n");
  Config::Get().HotKey = 0x70;
  CVelvane& saver = Start(SaverMode::FullScreen);
  Steps(1);
  EXPECT_FALSE(saver.OnKeyDown(SDL_SCANCODE_F1));
  EXPECT_TRUE(saver.InGameMode());
  const int ticks = log->Count("[LUAI] tick");
  Steps(20);  // frozen: no resume while the user plays
  EXPECT_EQ(log->Count("[LUAI] tick"), ticks);
  EXPECT_FALSE(saver.OnKeyDown(SDL_SCANCODE_A));
  // Keys reach the machine's matrix: A (row 1 bit 0), Backspace as DELETE.
  uint8_t held[SDL_NUM_SCANCODES] = {};
  held[SDL_SCANCODE_A] = 1;
  held[SDL_SCANCODE_BACKSPACE] = 1;
  held[SDL_SCANCODE_RSHIFT] = 1;
  saver.SetHeldKeys(held, SDL_NUM_SCANCODES);
  Steps(1);
  EXPECT_EQ(saver.GetKeyboardState().matrix[1], 0x01);
  EXPECT_EQ(saver.GetKeyboardState().matrix[7], 0x02);
  EXPECT_EQ(saver.GetKeyboardState().directions[0], saver_keys::kDelete);
  EXPECT_FALSE(saver.ShowsFrameStatistics());
  held[SDL_SCANCODE_F11] = 1;
  Steps(1);
  held[SDL_SCANCODE_F11] = 0;
  Steps(1);
  EXPECT_TRUE(saver.ShowsFrameStatistics());
  // The frame-rate text: once a second of the virtual clock, 50 passes each.
  Steps(50);
  EXPECT_EQ(saver.GetFrameStatsText(),
            std::string("50.00 fps (704x592), ") + saver.GetDisplay().GetTextureFormatName());
  EXPECT_NE(std::string(saver.GetDisplay().GetTextureFormatName()), "");
  saver.SetHeldKeys(nullptr, 0);
  EXPECT_TRUE(saver.OnKeyDown(SDL_SCANCODE_ESCAPE));
  // The hot key again: back to the playlist, which goes on.
  EXPECT_FALSE(saver.OnKeyDown(SDL_SCANCODE_F1));
  EXPECT_FALSE(saver.InGameMode());
  Steps(10);
  EXPECT_GT(log->Count("[LUAI] tick"), ticks);
  EXPECT_TRUE(saver.OnKeyDown(SDL_SCANCODE_A));  // any key ends the full-screen saver
  Stop();

  // A test window never ends on keys; a hot key with modifier bits never
  // matches; 0 is no hot key.
  CVelvane& test = Start(SaverMode::Test);
  EXPECT_FALSE(test.OnKeyDown(SDL_SCANCODE_A));
  EXPECT_FALSE(test.OnKeyDown(SDL_SCANCODE_ESCAPE));
  Config::Get().HotKey = 0x170;
  EXPECT_FALSE(test.OnKeyDown(SDL_SCANCODE_F1));
  EXPECT_FALSE(test.InGameMode());
  Config::Get().HotKey = 0x70;
}

// A preview plays silent through its host's settings; the stored switches
// stay as they were, so a later full run (and the settings written back)
// still has its sound.
TEST_F(SaverProgram, PreviewMutesItsHostNotTheStoredSettings) {
  Config& config = Config::Get();
  config.EmulateBeeper = config.EmulateAY = config.TapeHearNoises = true;
  CVelvane& preview = Start(SaverMode::Preview);
  EXPECT_TRUE(config.EmulateBeeper);
  EXPECT_TRUE(config.EmulateAY);
  EXPECT_TRUE(config.TapeHearNoises);
  const MachineSettings& silent = preview.GetHost().GetSettings();
  EXPECT_FALSE(silent.EmulateBeeper);
  EXPECT_FALSE(silent.EmulateAY);
  EXPECT_FALSE(silent.TapeHearNoises);
  EXPECT_FALSE(preview.GetHost().IsAudioKindMixed(AudioDeviceKind::beeper));
  Stop();

  CVelvane& test = Start(SaverMode::Test);
  EXPECT_TRUE(test.GetHost().GetSettings().EmulateBeeper);
  EXPECT_TRUE(test.GetHost().IsAudioKindMixed(AudioDeviceKind::beeper));
}

TEST_F(SaverProgram, ScreenSettingsAndErrorBoxesHeadless) {
  // The first screen's values from the registry layer, the only screen
  // stored. Headless, error boxes are logged only.
  const std::string screen1 = std::string(kVelvaneRegistryKey) + "\\Screen 1";
  ASSERT_TRUE(platform::WriteRegistryNumber(screen1, "Disable Hardware", 1));
  ASSERT_TRUE(platform::WriteRegistryNumber(screen1, "Width", 640));
  CVelvane& saver = Start(SaverMode::FullScreen);
  const ScreenSetting first = saver.GetScreenSettings().First();
  EXPECT_TRUE(first.disableHardware);
  EXPECT_EQ(first.width, 0u) << "a mode needs both sizes";
  EXPECT_EQ(saver.GetScreenSettings().screens.size(), 1u);
  saver.ShowErrorBox("Couldn't\tcreate the Speccy screen texture", 0x8876086C);
  saver.ShowUnknownTextureFormatError();
  EXPECT_TRUE(log->Contains("[SCRN] Couldn't\tcreate the Speccy screen texture"));
  EXPECT_TRUE(log->Contains("[SCRN] Unknown texture format\tfor\tTV display texture"));
  EXPECT_EQ(SqliteErrorLine(11, "database disk image is malformed"),
            "------------> Error code 11 from SQLite3: database disk image is malformed\n");
  Stop();
  std::error_code ec;
  std::filesystem::remove_all(platform::RegistryFilePath(screen1).parent_path(), ec);
}

}  // namespace

namespace {

TEST_F(SaverProgram, FirstRunImportsAndOpensTheLogFile) {
  const fs::path reg = platform::RegistryFilePath("Software\\Harrowmere Software\\Velvane");
  fs::create_directories(reg.parent_path());
  velvtest::WriteFileText(reg, "Log=1\nPlay Time=7\n");
  Start();
  const fs::path file = Folders::Get().GetConfigFolder() / ("Velvane " + velv::VersionText() + " Log.txt");
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t opened = text.find("[CDLG] ******************* Log opened ***********");
  const std::size_t import = text.find("[CDLG] Unable to load VL2 configuration. Attempting to import from VL1...");
  EXPECT_NE(opened, std::string::npos) << text;
  EXPECT_NE(import, std::string::npos);
  EXPECT_LT(opened, import);
  EXPECT_EQ(Config::Get().PlayTime, 7);
  Stop();
  // The imported settings were written: the next run reads them and
  // imports nothing.
  fs::remove(reg);
  Config::Get().PlayTime = 120;
  log->Clear();
  Start();
  EXPECT_EQ(Config::Get().PlayTime, 7);
  EXPECT_FALSE(log->Contains("Attempting to import"));
  Stop();
  Config::Get().PlayTime = 120;
  Config::Get().Log = false;
  fs::remove(file);
}

// A package cannot fill the disk through velv.Log: each text is cut, and
// the log file, past its size, becomes the one earlier log and starts afresh.
TEST_F(SaverProgram, ThePackagesLogIsCapped) {
  const fs::path reg = platform::RegistryFilePath("Software\\Harrowmere Software\\Velvane");
  fs::create_directories(reg.parent_path());
  velvtest::WriteFileText(reg, "Log=1\n");
  WritePackage("flood.lua", "Script_Details = {}\nfunction Script_Start()\n"
                            "  local line = string.rep('x', 100000)\n"
                            "  for i = 1, 3000 do velv.Log(line) end\n"
                            "  velv.Log('flood over')\n"
                            "  while true do velv.Sleep(1) end\nend\n");
  Start();
  const fs::path file = Folders::Get().GetConfigFolder() / ("Velvane " + velv::VersionText() + " Log.txt");
  const fs::path earlier = SaverLogEmitterFile::EarlierLogPath(file);
  Steps(3);
  Stop();
  // 3000 texts cut to 4 KB: about 12 MB in all, over the 8 MB of one file.
  const std::uintmax_t cap = SaverLogEmitterFile::kMaxFileBytes;
  ASSERT_TRUE(fs::exists(earlier));
  EXPECT_LE(fs::file_size(file), cap);
  EXPECT_LE(fs::file_size(earlier), cap);
  EXPECT_GT(fs::file_size(earlier), cap - 8192);
  const std::string text = FileText(file);
  EXPECT_NE(text.find("[LUAI] flood over"), std::string::npos);
  EXPECT_NE(text.find(std::string(4096, 'x') + "... (cut: 100000 bytes in all)"), std::string::npos);
  Config::Get().Log = false;
  fs::remove(file);
  fs::remove(earlier);
  fs::remove(reg);
}

}  // namespace

namespace {

// The real saver, headless for ever, with its log in a file.
class SaverProcess {
 public:
  explicit SaverProcess(const fs::path& dir) : m_log(dir / "log.txt"), m_dump(dir / "dump.bmp") {}
  ~SaverProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  void Start(const std::string& steps = "100000000") {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (!freopen(m_log.c_str(), "w", stderr)) _exit(126);
      execl(VELVANE2_PATH, VELVANE2_PATH, "--headless", steps.c_str(), "--size", "352x296", "--dump",
            m_dump.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    m_pid = pid;
  }
  std::string Log() const {
    const auto bytes = velvtest::ReadFileBytes(m_log);
    return std::string(bytes.begin(), bytes.end());
  }
  bool WaitForLog(const std::string& text, double seconds) const {
    for (double waited = 0; waited < seconds; waited += 0.05) {
      if (Log().find(text) != std::string::npos) return true;
      ::usleep(50000);
    }
    return false;
  }
  // Waits at most `seconds` for the saver to end: its exit status (128 +
  // signal when a signal ended it), -1 when it did not end in time.
  int Wait(double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(50000);
    }
    return -1;
  }
  void Terminate(int signal = SIGTERM) { ::kill(m_pid, signal); }

 private:
  fs::path m_log;
  fs::path m_dump;
  pid_t m_pid = 0;
};

// SIGTERM ends the saver in order whatever its package is doing, while the
// details are read at start and while it plays: busy in Lua, in a message
// handler or in a long pattern match. SIGHUP (its terminal closed) does the
// same.
TEST_F(SaverProgram, SigtermEndsTheSaverWhateverThePackageDoes) {
  const std::string stuck = "string.rep('a', 30000):find(string.rep('.-', 14) .. 'b')";
  const std::string handler =
      "xpcall(function() for i = 1, 4000000 do end error('x') end, function() while true do end end)";
  const char* closed = "[SCRN] Velvane closing normally with return code of 0";
  struct Case {
    const char* name;
    std::string package;
    const char* ready;
    int status;
    const char* said;
    int signal = SIGTERM;
  } cases[] = {
      {"busy while playing",
       "Script_Details = {}\nfunction Script_Start()\n  velv.Log('started')\n"
       "  while true do for i = 1, 4000000 do end velv.Sleep(0) end\nend\n",
       "[LUAI] started", 0, closed},
      {"busy while playing, its terminal closed",
       "Script_Details = {}\nfunction Script_Start()\n  velv.Log('started')\n"
       "  while true do for i = 1, 4000000 do end velv.Sleep(0) end\nend\n",
       "[LUAI] started", 0, closed, SIGHUP},
      {"matching while the details are read", stuck + "\nScript_Details = {}\nfunction Script_Start() end\n",
       "Extracting details from script", 0, closed},
      {"matching while playing",
       "Script_Details = {}\nfunction Script_Start()\n  velv.Log('started')\n  " + stuck + "\nend\n",
       "[LUAI] started", 0, closed},
      {"a message handler that loops, while playing",
       "Script_Details = {}\nfunction Script_Start()\n  velv.Log('started')\n  " + handler + "\nend\n",
       "[LUAI] started", 0, closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePackage("p.lua", c.package);
    SaverProcess saver(velvtest::MakeTempDir("term"));
    saver.Start();
    ASSERT_TRUE(saver.WaitForLog(c.ready, 60)) << saver.Log();
    ::usleep(300000);
    saver.Terminate(c.signal);
    // The grace time is 10 s.
    EXPECT_EQ(saver.Wait(30), c.status) << saver.Log();
    EXPECT_NE(saver.Log().find(c.said), std::string::npos) << saver.Log();
  }
}

// Texts left in the overlay count against the scripts' memory cap: a
// package that adds them without end fails with a memory error, and the
// saver's memory stays bounded.
TEST_F(SaverProgram, ScriptTextsCountAgainstTheMemoryCap) {
  // Long texts shown for ever (about 1 MB each once drawn), 100 a frame, to
  // about 1.2 GB at most, so that a saver without the cap (256 MB) stops
  // short of hurting the machine.
  WritePackage("m.lua", R"(
Script_Details = {}
function Script_Start()
  local text = string.rep('x', 2000)
  for frame = 1, 12 do
    for i = 1, 100 do velv.Text(0, 0, text, 1000) end
    velv.Sleep(0)
  end
  velv.Log('every text added')
  while true do velv.Sleep(1) end
end
)");
  const fs::path dir = velvtest::MakeTempDir("texts");
  std::string out;
  // A small quarantine, so that what the sanitiser keeps of freed blocks
  // does not blur the figure (a saver that draws nothing takes about 170 MB).
  const std::string command = "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16 /usr/bin/time -f %M -o " +
                              (dir / "rss.txt").string() + " " + Program() + " --headless 30 --size 352x296 --dump " +
                              (dir / "d.bmp").string() + " 2>&1";
  EXPECT_EQ(velvtest::RunCommand(command, &out), 0) << out;
  EXPECT_NE(out.find("Error in m.lua : Text: not enough memory"), std::string::npos) << out;
  EXPECT_EQ(out.find("every text added"), std::string::npos) << out;
  const auto rss = velvtest::ReadFileBytes(dir / "rss.txt");
  // The figure is the last line (time(1) says first when the status was not 0).
  std::string figure(rss.begin(), rss.end());
  while (!figure.empty() && figure.back() == '\n') figure.pop_back();
  const long kilobytes = std::atol(figure.substr(figure.find_last_of('\n') + 1).c_str());
  ASSERT_GT(kilobytes, 0) << figure;
  EXPECT_LT(kilobytes, 700L * 1024) << "peak RSS in KB";
}

}  // namespace
