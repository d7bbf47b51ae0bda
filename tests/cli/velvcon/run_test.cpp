// The console program's run end to end, on the 48K with the shared ROM.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"
#include "zip_fixture.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvtest::MakeZip;
using velvcontest::ReadSetting;
using velvcontest::RunVelvcon;
using velvcontest::DecodeGif;
using velvcontest::Tape;

namespace {

// The lines of a --state dump from a run's output, those that contain
// `part` when it is not empty.
std::vector<std::string> StateLines(const std::string& output, const std::string& part = {}) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (line.rfind("[USER] ", 0) == 0 && line.find(part) != std::string::npos) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

TEST(VelvconRun, MissingAndCorruptFilesFail) {
  auto dir = velvtest::MakeTempDir("run");
  auto missing = RunVelvcon({"--machine", "48k", (dir / "nothere.tap").string()}, dir);
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_TRUE(Contains(missing.output, "nothere.tap")) << missing.output;

  velvtest::WriteFileBytes(dir / "broken.tzx", {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20, 0x10, 0xFF});
  auto corrupt = RunVelvcon({"--machine", "48k", (dir / "broken.tzx").string()}, dir);
  EXPECT_EQ(corrupt.status, 1) << corrupt.output;
  EXPECT_TRUE(Contains(corrupt.output, "broken.tzx")) << corrupt.output;
}

// A run that cannot do what it was asked fails, in a line that says why.
TEST(VelvconRun, FailuresNameTheirCause) {
  auto dir = velvtest::MakeTempDir("causes");
  ASSERT_TRUE(MakeZip(dir / "tapes.zip", "sierpinsky.tap", velvtest::ReadFileBytes(Tape("sierpinsky.tap"))));
  velvtest::WriteFileText(dir / "fake.zip", "PK but no archive");
  fs::copy_file(Tape("sierpinsky.tap"), dir / "game.tap");
  // A settings folder under a regular file: the database cannot be opened.
  velvtest::WriteFileText(dir / "config", "x");
  const struct {
    std::vector<std::string> args;
    std::string said;
    fs::path config = {};  // the settings folder; empty: one of the run's own
  } cases[] = {
      // An archive member, or the archive, that is not there is not found.
      {{"--machine", "48k", "tapes.zip:nosuch.tap"}, "Unable to load tapes.zip:nosuch.tap (Not found)\n"},
      {{"--machine", "48k", "none.zip:game.tap"}, "Unable to load none.zip:game.tap (Not found)\n"},
      {{"--machine", "48k", "none.zip"}, "Unable to load none.zip (Not found)\n"},
      {{"--machine", "48k", "fake.zip"}, "fake.zip: it is no ZIP archive, or a damaged one\n"},
      // A stored snippet slot that holds no script runs nothing.
      {{"--machine", "48k", "--snippet", "9", "--timeout", "0.1"},
       "[CLI ] Snippet #9 holds no script (only comments, if anything): there is nothing to run\n"},
      // The Ace runs Forth: no run would give it BASIC to list.
      {{"--machine", "ace", "--listbasic"}, "Unable to list BASIC: Unsupported (the Jupiter ACE has no BASIC)\n"},
      {{"--machine", "ace", "--timeout", "1", "--listbasicvars"},
       "Unable to list BASIC variables: Unsupported (the Jupiter ACE has no BASIC)\n"},
      // A disk the +3 boots from has set up no BASIC by the listing.
      {{"--machine", "plus3", "--listbasic", "--timeout", "1", velvtest::SharedPath("testdata/disks/testdsk.dsk").string()},
       "Unable to list BASIC: Bad parameter (the machine has not run since " +
           velvtest::SharedPath("testdata/disks/testdsk.dsk").string() +
           " was loaded, so its ROM has not set up BASIC yet: the listing comes before the run)\n"},
      // A file that loaded but is no recording.
      {{"--machine", "48k", "--playrecording", "game.tap"},
       "[RZXP] --playrecording: No recording has been loaded (" + (dir / "game.tap").string() +
           " is no .rzx recording)\n"},
      // A device that takes no bytes: the system's cause.
      {{"--machine", "48k", "--timeout", "0.1", "--savegif=/dev/full"}, "failed: No space left on device\n"},
      {{"--machine", "48k", "--timeout", "0.1", "--recgif=/dev/full"}, "failed: No space left on device\n"},
      // Lua's words for a wait that cannot be made, and what can wait.
      {{"--machine", "48k", "--prescript", "velv.sleep(1)"},
       "The pre-script cannot wait (velv.sleep): it runs before anything is loaded; a --postscript may wait\n"},
      {{"--listdblog"}, "Unable to list the database log: the settings database could not be opened\n",
       dir / "config"},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    auto run = RunVelvcon(c.args, dir, c.config);
    EXPECT_EQ(run.status, 1) << line << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.said)) << line << "\n" << run.output;
  }
}

// What is not a regular file under a media name (a pipe, a device, a
// folder) is refused before it is opened: nothing waits for a pipe's writer
// or reads a device without end.
TEST(VelvconRun, WhatIsNotARegularFileIsRefusedUnopened) {
  auto dir = velvtest::MakeTempDir("special");
  for (const char* name : {"pipe.zip", "pipe.tap", "pipe.szx", "pipe.dsk", "pipe.lua", "pipe.p"}) {
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0) << name;
  }
  fs::create_symlink("/dev/zero", dir / "zero.tap");
  fs::create_symlink("/dev/zero", dir / "zero.szx");
  fs::create_directory(dir / "folder.tap");
  for (const char* name : {"pipe.zip", "pipe.tap", "pipe.szx", "pipe.dsk", "pipe.lua", "pipe.p",
                           "zero.tap", "zero.szx", "folder.tap", "pipe.zip:game.tap"}) {
    auto run = velvcontest::RunVelvconWithin(60, {"--machine", "48k", name}, dir);
    EXPECT_EQ(run.status, 1) << name << "\n" << run.output;
    // An existing file's path is made absolute; an archive member's is not.
    const bool member = std::string(name).find(':') != std::string::npos;
    const std::string shown = member ? std::string(name) : (dir / name).string();
    EXPECT_TRUE(Contains(run.output, "Unable to load " + shown + " (not a regular file)\n"))
        << name << "\n" << run.output;
  }
}

TEST(VelvconRun, PlayTapeWithoutATapeFails) {
  auto dir = velvtest::MakeTempDir("run");
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--state"}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[TAPP] --playtape: No tape image has been loaded")) << run.output;
}

TEST(VelvconRun, OverridesAreNotStored) {
  auto dir = velvtest::MakeTempDir("run");
  auto config = velvtest::MakeTempDir("config");
  // DebuggerResolveInHex is on by default, VerboseInformation off.
  auto run = RunVelvcon({"--machine", "48k", "--hex=false", "--verbose", "--state"}, dir, config);
  ASSERT_EQ(run.status, 0) << run.output;

  bool hex = false;
  bool verbose = true;
  ASSERT_NO_FATAL_FAILURE(ReadSetting(config, "DebuggerResolveInHex", hex));
  ASSERT_NO_FATAL_FAILURE(ReadSetting(config, "VerboseInformation", verbose));
  EXPECT_TRUE(hex);
  EXPECT_FALSE(verbose);
}

TEST(VelvconRun, TapeInsideAZipLoads) {
  auto dir = velvtest::MakeTempDir("run");
  ASSERT_TRUE(MakeZip(dir / "tapes.zip", "sierpinsky.tap", velvtest::ReadFileBytes(Tape("sierpinsky.tap"))));
  auto run = RunVelvcon({"--machine", "48k", "tapes.zip"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;

  auto member = RunVelvcon({"--machine", "48k", "tapes.zip:sierpinsky.tap"}, dir);
  EXPECT_EQ(member.status, 0) << member.output;

  ASSERT_TRUE(MakeZip(dir / "empty.zip", "readme.txt", {'h', 'i'}));
  auto none = RunVelvcon({"--machine", "48k", "empty.zip"}, dir);
  EXPECT_EQ(none.status, 1) << none.output;
}

TEST(VelvconRun, LogFileQuietAndVerbose) {
  auto dir = velvtest::MakeTempDir("run");
  auto quiet = RunVelvcon({"--machine", "48k", "--log", "--quiet", "--state"}, dir);
  ASSERT_EQ(quiet.status, 0) << quiet.output;
  // Notices stay off the console under --quiet, but reach the log file.
  EXPECT_FALSE(Contains(quiet.output, "[CLI ] Creating")) << quiet.output;
  EXPECT_FALSE(Contains(quiet.output, "[FLDW]")) << quiet.output;
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(dir)) logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  const std::string name = logs[0].filename().string();
  EXPECT_EQ(name.rfind("velvcon_", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("velvcon_20240302T090503_log.txt").size()) << name;
  auto bytes = velvtest::ReadFileBytes(logs[0]);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_TRUE(Contains(text, " [CLI ] Creating ZX Spectrum 48k\r\n")) << text;
  EXPECT_FALSE(Contains(text, "[FLDW]")) << text;
  fs::remove(logs[0]);

  // --verbose replays the start-up records (the folder line) to both.
  auto verbose = RunVelvcon({"--machine", "48k", "--log", "--verbose", "--state"}, dir);
  ASSERT_EQ(verbose.status, 0) << verbose.output;
  EXPECT_TRUE(Contains(verbose.output, "[FLDW] Base folder:")) << verbose.output;
  EXPECT_LT(verbose.output.find("[FLDW]"), verbose.output.find("[CLI ] Creating"));
  for (const auto& entry : fs::directory_iterator(dir)) {
    auto b = velvtest::ReadFileBytes(entry.path());
    EXPECT_TRUE(Contains(std::string(b.begin(), b.end()), "[FLDW] Base folder:"));
  }
}

// The free OpenSE BASIC ROM as "48.rom" (what scripts/run.sh places) takes
// keywords spelled out: the auto-load types L, O, A, D and the game loads,
// down to its last code block.
TEST(VelvconRun, TapeAutoLoadsWithTheOpenSEROM) {
  const fs::path opense = velvtest::SharedPath("roms/opense.rom");
  VELV_REQUIRE_FILE(opense);
  auto dir = velvtest::MakeTempDir("run");
  fs::create_directories(dir / "base" / "Roms");
  fs::copy_file(opense, dir / "base" / "Roms" / "48.rom");
  velvtest::EnvGuard base("VELVANE_BASE");
  setenv("VELVANE_BASE", (dir / "base").c_str(), 1);

  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "--save", "after.sna",
                         Tape("fightjump.tzx").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 9.")) << run.output;
  // The tape's last block is 800 bytes of code for 60000: flag, data, checksum.
  const auto tape = velvtest::ReadFileBytes(Tape("fightjump.tzx"));
  ASSERT_GT(tape.size(), 802u);
  const std::vector<unsigned char> code(tape.end() - 801, tape.end() - 1);
  const auto sna = velvtest::ReadFileBytes(dir / "after.sna");
  const std::size_t at = 27 + 60000 - 16384;  // the header, then RAM from 16384
  ASSERT_EQ(sna.size(), 27u + 49152u);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), sna.begin() + at));
}

TEST(VelvconRun, TapePlaysAndTheScreenIsSavedAsGif) {
  VELV_REQUIRE_TOOL("ffmpeg");
  auto dir = velvtest::MakeTempDir("run");
  auto run = RunVelvcon({"--machine", "48k", "--playtape", "--timeout", "60", "--savegif=screen.gif",
                         Tape("sierpinsky.tap").string()},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 2.")) << run.output;
  ASSERT_TRUE(fs::exists(dir / "screen.gif")) << run.output;

  int width = 0;
  int height = 0;
  auto rgb = DecodeGif(dir / "screen.gif", width, height);
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
  ASSERT_GE(width, 256);
  ASSERT_GE(height, 192);
  auto ink = [&](int x, int y) {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return p[0] < 100 && p[1] < 100 && p[2] < 100;  // black on white
  };
  // The tape is played to its end: the header's "Program: sierpinsky" line,
  // drawn with the ROM's character set, is all the screen holds (black on
  // white, border included).
  auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/48.rom"));
  const std::string text = "Program: sierpinsky";
  const int left = (width - 256) / 2;
  auto textAt = [&](int top) {
    for (std::size_t c = 0; c < text.size(); ++c) {
      for (int row = 0; row < 8; ++row) {
        const uint8_t bits = rom[0x3D00 + (text[c] - 32) * 8 + row];
        for (int bit = 0; bit < 8; ++bit) {
          if (ink(left + static_cast<int>(c) * 8 + bit, top + row) != ((bits & (0x80 >> bit)) != 0)) {
            return false;
          }
        }
      }
    }
    return true;
  };
  int top = -1;
  for (int y = 0; y + 192 <= height && top < 0; ++y) {
    if (textAt(y)) top = y;
  }
  ASSERT_GE(top, 0) << "the program's name is not on the screen";
  int stray = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inText = y >= top && y < top + 8 && x >= left &&
                          x < left + static_cast<int>(text.size()) * 8;
      if (!inText && ink(x, y)) ++stray;
    }
  }
  EXPECT_EQ(stray, 0);
}

TEST(VelvconRun, PostScriptReadsMemory) {
  auto dir = velvtest::MakeTempDir("run");
  // The 48K ROM starts with DI (0xF3); the first byte of RAM written below
  // reads back.
  auto run = RunVelvcon({"--machine", "48k", "--postscript",
                         "velv.poke(32768, 171) print('rom', velv.peek(0), 'ram', velv.peek(32768))"},
                        dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] rom\t243\tram\t171")) << run.output;

  auto bad = RunVelvcon({"--machine", "48k", "--postscript", "this is not lua"}, dir);
  EXPECT_EQ(bad.status, 1) << bad.output;
  EXPECT_TRUE(Contains(bad.output, "Unable to execute post-script: this is not lua")) << bad.output;
}

TEST(VelvconRun, ScriptFileRunsUntilTheTimeLimit) {
  auto dir = velvtest::MakeTempDir("run");
  velvtest::WriteFileText(dir / "wait.lua", "velv.throttle(false)\nvelv.sleep(100000)\n");
  auto run = RunVelvcon({"--machine", "48k", "--timeout", "-20", "wait.lua"}, dir);
  EXPECT_EQ(run.status, 0) << run.output;
  const auto waiting = run.output.find("[CLI ] Waiting for script to complete...");
  const auto limit =
      run.output.find("[CLI ] Abandoning operation having reached timeout value of 20 frames");
  ASSERT_NE(waiting, std::string::npos) << run.output;
  ASSERT_NE(limit, std::string::npos) << run.output;
  EXPECT_LT(waiting, limit);
  // The limit ended the script: it did not complete.
  EXPECT_FALSE(Contains(run.output, "Script has completed.")) << run.output;
}

TEST(VelvconRun, MachinesAndPeripheralsThatCannotBeMadeFail) {
  auto dir = velvtest::MakeTempDir("run");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--machine", "48k", "--peripheral", "none", "--state"}, 0, "[CLI ] Attaching none"},
      // A ZX81 colour add-on on a Spectrum.
      {{"--machine", "48k", "--peripheral", "chroma_81", "--state"}, 1,
       "[CLI ] The ZX Spectrum 48k does not support the peripheral "},
      // A supported one the factory cannot make: no Currah ROM is installed.
      {{"--machine", "48k", "--peripheral", "currah_uspeech", "--state"}, 1,
       "[CLI ] Unable to attach the peripheral "},
      // A screenshot into a folder that is not there names the folder.
      {{"--machine", "48k", "--timeout", "1", "--savegif=missing/x.gif"}, 1,
       "the folder \"missing\" does not exist"},
  };
  for (const auto& c : cases) {
    auto run = RunVelvcon(c.args, dir);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
  }
}

TEST(VelvconRun, PeripheralAttachedByNameShowsInTheState) {
  auto dir = velvtest::MakeTempDir("run");
  auto run = RunVelvcon({"--machine", "48k", "--peripheral", "fuller_box", "--timeout", "5",
                         "--postscript", "velv.throttle(false)", "--state"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[CLI ] Attaching Fuller Box")) << run.output;
  const auto name = run.output.find("[USER] Fuller Box");
  const auto clock = run.output.find("  Clock speed: 1638190 hz");
  ASSERT_NE(name, std::string::npos) << run.output;
  ASSERT_NE(clock, std::string::npos) << run.output;
  EXPECT_LT(name, clock);
}

TEST(VelvconRun, JoysticksMouseAndPrinterAttachByName) {
  auto dir = velvtest::MakeTempDir("run");
  struct Case {
    const char* machine;
    const char* peripheral;
    const char* name;
    const char* line;  // a line of its state; empty when it has none
  } cases[] = {
      {"48k", "kempston_joystick", "Kempston Joystick Interface", "  Genuine Issue 4: true"},
      {"48k", "kempston_mouse", "Kempston Mouse Interface", ""},
      {"128k", "zx_printer", "ZX Printer", "            Motor: Off"},
      {"zx81", "zx_printer", "ZX Printer", "Latched Port Read: $3E"},
      {"zx81", "zebra_joystick", "Zebra", ""},
      {"zx81", "mikrogen_analogue_joystick", "Mikro-Gen Analogue Joystick Interface", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peripheral);
    auto run = RunVelvcon({"--machine", c.machine, "--peripheral", c.peripheral, "--timeout", "5",
                           "--postscript", "velv.throttle(false)", "--state"},
                          dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, std::string("[CLI ] Attaching ") + c.name)) << run.output;
    EXPECT_TRUE(Contains(run.output, std::string("[USER] ") + c.name)) << run.output;
    if (*c.line) {
      EXPECT_TRUE(Contains(run.output, c.line)) << run.output;
    }
  }
}

TEST(VelvconRun, SnapshotSavedAndLoadedKeepsTheState) {
  auto dir = velvtest::MakeTempDir("run");
  // Boot the ROM for 100 frames, change a byte of RAM and save.
  velvtest::WriteFileText(dir / "boot.lua", "velv.throttle(false)\nvelv.sleep(100000)\n");
  struct Case {
    const char* name;
    std::vector<std::string> compared;  // empty: the whole state dump
  } cases[] = {
      {"state.szx", {}},
      // SNA keeps the program counter on the stack and holds no T-state
      // count; .z80 keeps no internal WZ register: compare what they hold.
      {"state.sna", {"RAM02:", "RAM05:", "AF :", "AF':", "IM:"}},
      {"state.z80", {"RAM00:", "RAM02:", "RAM05:", "AF :", "AF':", "IM:", "T-States:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto save = RunVelvcon({"--machine", "48k", "--timeout", "-100", "boot.lua", "--postscript",
                            "velv.poke(40000, 99)", "--state", "--save", c.name},
                           dir);
    ASSERT_EQ(save.status, 0) << save.output;
    ASSERT_TRUE(fs::exists(dir / c.name)) << save.output;
    auto load = RunVelvcon({"--state", c.name}, dir);
    ASSERT_EQ(load.status, 0) << load.output;
    if (c.compared.empty()) {
      auto before = StateLines(save.output);
      ASSERT_GT(before.size(), 40u);
      EXPECT_EQ(before, StateLines(load.output));
    }
    for (const auto& part : c.compared) {
      auto before = StateLines(save.output, part);
      ASSERT_FALSE(before.empty()) << part;
      EXPECT_EQ(before, StateLines(load.output, part)) << part;
    }
  }
}

TEST(VelvconRun, SaveToAnUnwritablePathFails) {
  auto dir = velvtest::MakeTempDir("run");
  velvtest::WriteFileText(dir / "file", "x");
  auto run = RunVelvcon({"--machine", "48k", "--save", (dir / "file" / "x.szx").string()}, dir);
  EXPECT_EQ(run.status, 1) << run.output;
  // A name of no snapshot type is a wrong command line, said before the run.
  auto unknown = RunVelvcon({"--machine", "48k", "--save", "state.unknown"}, dir);
  EXPECT_EQ(unknown.status, 2) << unknown.output;
  EXPECT_TRUE(velvcontest::Contains(unknown.output, "the argument ('state.unknown') for option '--save' is invalid"))
      << unknown.output;
}

// The canvas a pre-script switched off is on again for a GIF, which shows
// the same screen as a run that never switched it; without a GIF it stays
// off and the run says so.
TEST(VelvconRun, CanvasSwitchedOffByAPreScriptComesBackForAGif) {
  auto dir = velvtest::MakeTempDir("run");
  auto plain = RunVelvcon({"--machine", "48k", "--timeout", "-150", "--savegif=plain.gif"}, dir);
  ASSERT_EQ(plain.status, 0) << plain.output;
  auto off = RunVelvcon({"--machine", "48k", "--prescript", "velv.enable_canvas(false)",
                         "--timeout", "-150", "--savegif=off.gif"},
                        dir);
  ASSERT_EQ(off.status, 0) << off.output;
  EXPECT_FALSE(Contains(off.output, "Canvas updates are disabled.")) << off.output;
  const auto picture = velvtest::ReadFileBytes(dir / "plain.gif");
  EXPECT_GT(picture.size(), 100u);
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "off.gif"), picture);

  auto none = RunVelvcon({"--machine", "48k", "--prescript", "velv.enable_canvas(false)",
                          "--timeout", "-2"},
                         dir);
  EXPECT_EQ(none.status, 0) << none.output;
  EXPECT_TRUE(Contains(none.output, "Canvas updates are disabled.")) << none.output;
}

TEST(VelvconRun, FlashGifKeepsBothFlashPhases) {
  VELV_REQUIRE_TOOL("ffprobe");
  auto dir = velvtest::MakeTempDir("run");
  // Straight after power-on (no frame has run): plain attributes everywhere
  // but one flashing cell (ink 0 on paper 7) with its top pixel row set.
  const std::string poke =
      "for a = 22528, 23295 do velv.poke(a, 56) end velv.poke(16384, 255) velv.poke(22528, 184)";
  struct Case {
    const char* flag;
    const char* frames;
  } cases[] = {{"--flashgif", "2"}, {nullptr, "1"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--machine", "48k", "--postscript", poke,
                                     "--savegif=flash.gif"};
    if (c.flag) args.push_back(c.flag);
    auto run = RunVelvcon(args, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    std::string frames;
    velvtest::RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames -of csv=p=0 " +
                             velvcontest::Quote((dir / "flash.gif").string()),
                         &frames);
    EXPECT_EQ(frames.substr(0, frames.find_first_of("\r\n")), c.frames) << (c.flag ? c.flag : "");
  }
}

}  // namespace
