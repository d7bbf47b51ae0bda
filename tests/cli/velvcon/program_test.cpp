// The console program end to end: the real executable as a child process.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "run_velvcon.h"

namespace {

using velvcontest::Contains;
using velvcontest::RunVelvcon;

TEST(Velvcon, UsageAndCommandLineErrors) {
  auto dir = velvtest::MakeTempDir("run");

  auto usage = RunVelvcon({}, dir);
  EXPECT_EQ(usage.status, 0);
  EXPECT_TRUE(Contains(usage.output, "Velvane Tool ")) << usage.output;
  EXPECT_TRUE(Contains(usage.output, "--playrzxfolder"));

  struct Case {
    std::vector<std::string> args;
    const char* message;
    const char* also = "";  // a second line the output holds
  } cases[] = {
      {{"--bogus"}, "Type velvcon -? for help"},
      {{"--timeout", "nan", "--state"}, "for option '--timeout' is invalid"},
      {{"--machine", "spectrum"}, "Unrecognised --machine name 'spectrum'."},
      {{"--recgif", "--savegif", "--state"}, "--recgif and --savegif are mutually exclusive."},
      {{"--recgif"}, "Error: nothing to do: the options given need a file to load"},
      {{"--avcfg", "videobps"}, "is missing a '='"},
      // What is missing is said in one line, not by the whole help.
      {{"--playtape"}, "Error: --playtape plays the loaded tape, but no file is given"},
      {{"--playrecording"}, "Error: --playrecording plays the loaded recording, but no file is given"},
      {{"--timeout", "0"}, "Error: --timeout 0 sets no time limit, so on its own it runs nothing"},
      // An output file named for another kind of file is refused, naming the
      // kind each option writes; nothing is written.
      {{"--machine", "48k", "--savegif=shot.jpg"}, "for option '--savegif' is invalid: it writes GIF files, named .gif"},
      {{"--machine", "48k", "--recgif=a.png"}, "for option '--recgif' is invalid: it writes GIF files, named .gif"},
      {{"--machine", "48k", "--recaudio=a.mp3"}, "for option '--recaudio' is invalid: it writes WAV files, named .wav"},
      {{"--machine", "48k", "--recav=out.avi"}, "for option '--recav' is invalid: it writes MP4 files, named .mp4"},
      {{"--machine", "48k", "--recaudio=noextension"}, "it writes WAV files, named .wav"},
      // An MP4 setting the recorder does not take records nothing at all.
      {{"--machine", "48k", "--recav=e.mp4", "--avcfg", "aacavgbytessec=14000"},
       "Nothing was recorded: the --recav settings above were refused"},
      {{"--machine", "48k", "--recav=e.mp4", "--avcfg", "videobps=100"},
       "The video bitrate value is invalid: 100"},
      // A bare output option leaves the next argument to be loaded; one
      // that names a file of the option's own kind gets told how to write it.
      {{"--savegif", "shot.gif"}, "use --savegif=shot.gif"},
      {{"--state", "--recgif", "anim.gif"}, "use --recgif=anim.gif"},
      {{"--recav", "Clip.MP4"}, "use --recav=Clip.MP4"},
      {{"--recaudio", "tune.wav"}, "use --recaudio=tune.wav (to load tune.wav, use --load)"},
      // Wrong values say why; an on/off word is never taken for a file.
      {{"--hex=maybe", "--state"}, "for option '--hex' is invalid: use true or false"},
      {{"--verbose", "false"}, "Error: nothing to do"},
      {{"--snippet", "0"}, "for option '--snippet' is invalid: snippets are numbered 1 to 10"},
      {{"--state", "--snippet", "11"}, "snippets are numbered 1 to 10"},
      // Without a number there is no snippet to run.
      {{"--snippet"},
       "Error: --snippet runs the stored snippets whose numbers follow it (1 to 10), but no number is given"},
      {{"--machine", "48k", "--snippet", "--timeout", "1"}, "but no number is given"},
      {{"a.tap", "b.tap"}, "Only one file can be loaded, but the command line names 2: 'a.tap' and 'b.tap'"},
      {{"--hex", "maybe", "--state"}, "the argument ('maybe') for option '--hex' is invalid: use true or false"},
      {{"--listsysvars", "maybe"}, "the argument ('maybe') for option '--listsysvars' is invalid"},
      // An empty name names no file, to load or to write.
      {{""}, "The file to load is given as an empty name, which names no file"},
      {{"--load", ""}, "The file to load is given as an empty name, which names no file"},
      {{"--machine", "48k", "--save", ""}, "for option '--save' is invalid: an empty name names no file"},
      // A snapshot name is judged by the machine it would hold before the
      // run, naming the types that machine is saved as.
      {{"--machine", "48k", "--timeout", "2", "--save=out.gif"},
       "the argument ('out.gif') for option '--save' is invalid: the ZX Spectrum 48k's snapshots are "
       "named .sna, .snx, .z80, .scr, .mlt, .szx or .sp"},
      {{"--machine", "48k", "--timeout", "2", "--save=out"},
       "the argument ('out') for option '--save' is invalid: the ZX Spectrum 48k's snapshots"},
      {{"--machine", "plus3", "--timeout", "2", "--save=out.sna"},
       "the argument ('out.sna') for option '--save' is invalid: the ZX Spectrum +3's snapshots are "
       "named .z80, .scr, .mlt or .szx"},
      // Options with nothing to act on, or at odds with another.
      {{"--avcfg", "a=1", "b=2", "--timeout", "0.1"},
       "Error: --avcfg sets the options of the --recav recording, but no --recav is given",
       "[MENC] Unknown media configuration key 'a'"},
      {{"--avcfg", "border=true", "--timeout", "0.1"},
       "Error: --avcfg sets the options of the --recav recording, but no --recav is given"},
      {{"--machine", "48k", "--flashgif", "--timeout", "1"},
       "Error: --flashgif makes the --savegif screenshot hold both phases of FLASH, but no --savegif is given"},
      {{"--listdblog", "--noloadconfig"}, "Error: --listdblog lists the log kept in the settings database"},
  };
  for (const auto& c : cases) {
    auto run = RunVelvcon(c.args, dir);
    EXPECT_EQ(run.status, 2) << c.args[0] << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.message)) << c.args[0] << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.also)) << c.args[0] << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Unable to load")) << c.args[0] << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Options:")) << c.args[0] << "\n" << run.output;
  }
  // Nothing was written in the current folder by any of these.
  EXPECT_TRUE(std::filesystem::is_empty(dir));

  // The right extension in any letter case is taken.
  auto upper = RunVelvcon({"--machine", "48k", "--savegif=SHOT.GIF"}, dir);
  EXPECT_EQ(upper.status, 0) << upper.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "SHOT.GIF")) << upper.output;
}

// The hint for an --avcfg entry without '=' shows an entry the program
// takes as it is written.
TEST(Velvcon, TheAvcfgHintIsAnEntryThatWorks) {
  auto dir = velvtest::MakeTempDir("avcfghint");
  auto wrong = RunVelvcon({"--avcfg", "videobitrate"}, dir);
  EXPECT_EQ(wrong.status, 2) << wrong.output;
  std::smatch hint;
  ASSERT_TRUE(std::regex_search(wrong.output, hint, std::regex(R"(e\.g\. --avcfg (\S+))"))) << wrong.output;
  auto run = RunVelvcon({"--machine", "48k", "--timeout", "-3", "--recav=hint.mp4", "--avcfg", hint[1]}, dir);
  EXPECT_EQ(run.status, 0) << hint[1] << "\n" << run.output;
  EXPECT_FALSE(Contains(run.output, "[MENC]")) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "hint.mp4")) << run.output;
}

// An on/off option followed by a blank and an on/off word takes the word as
// its value, as a cartridge option takes a number: the word is not loaded.
TEST(Velvcon, OnOffAndUnitValuesAfterABlankAreValues) {
  auto dir = velvtest::MakeTempDir("onoff");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* shown;  // in the output
  } cases[] = {
      {{"--noloadconfig", "--verbose", "false", "--state"}, 0, "PC"},
      {{"--noloadconfig", "--hex", "false", "--listsysvars", "true"}, 0, "LAST_K\t23560\t1\t"},
      {{"--noloadconfig", "--hex", "on", "--listsysvars", "false"}, 0, "LAST_K\t$5C08\t$0001\tStores"},
      {{"--noloadconfig", "--listmdrvcart", "2"}, 1, "No Interface 1 present"},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    auto run = RunVelvcon(c.args, dir);
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.shown)) << line << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "Loading")) << line << "\n" << run.output;
  }
}

// One build identifier: the banner and the creator records of the SZX, RZX
// and Z81 files the program writes all name the commit it was built from.
TEST(Velvcon, OneBuildIdentifierInTheBannerAndTheFilesItWrites) {
  auto dir = velvtest::MakeTempDir("build");
  auto usage = RunVelvcon({}, dir);
  std::smatch banner;
  ASSERT_TRUE(std::regex_search(usage.output, banner, std::regex(R"(Velvane Tool 2\.0\.7 \[([^\]]+)\])")))
      << usage.output;
  const std::string id = banner[1];
  if (velvtest::RunCommand("git -C '" VELV_SOURCE_DIR "' rev-parse HEAD >/dev/null 2>&1") == 0) {
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{10}\\+?"))) << id;
    EXPECT_EQ(velvtest::RunCommand("git -C '" VELV_SOURCE_DIR "' cat-file -e " + id.substr(0, 10) + "^{commit}"), 0)
        << id << " is no commit of this checkout";
  }
  const std::string tag = "[" + id + "]";
  auto run = RunVelvcon({"--machine", "48k", "--timeout=-5", "--save", "m.szx"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  run = RunVelvcon({"--machine", "zx81", "--timeout=-5", "--save", "m.z81"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  run = RunVelvcon({"--machine", "48k", "--postscript",
                    std::string(velvcontest::kLuaPacing) +
                        "velv.start_recording_rzx() frames(5) velv.save_rzx_recording('m.rzx')"},
                   dir);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* file : {"m.szx", "m.z81", "m.rzx"}) {
    const auto bytes = velvtest::ReadFileBytes(dir / file);
    EXPECT_TRUE(Contains(std::string(bytes.begin(), bytes.end()), tag)) << file << " does not name " << tag;
  }
}

// Every option the help's descriptions tell the user to type is one the
// program has (the help once sent users to a --sysvars it refused).
TEST(Velvcon, TheHelpNamesOnlyOptionsThatExist) {
  auto dir = velvtest::MakeTempDir("help");
  auto help = RunVelvcon({"-?"}, dir);
  ASSERT_EQ(help.status, 0) << help.output;
  std::set<std::string> options;
  const std::regex column(R"(^  (?:-\S \[ )?--([a-z0-9]+))");
  const std::regex mention(R"(--([a-z0-9]+))");
  std::istringstream lines(help.output);
  std::string line;
  std::vector<std::string> mentioned;
  while (std::getline(lines, line)) {
    std::smatch m;
    std::string rest = line;
    if (std::regex_search(line, m, column)) {
      options.insert(m[1]);
      rest = m.suffix();
    }
    for (std::sregex_iterator it(rest.begin(), rest.end(), mention), end; it != end; ++it) {
      mentioned.push_back((*it)[1]);
    }
  }
  ASSERT_GT(options.size(), 30u) << help.output;
  ASSERT_FALSE(mentioned.empty());
  for (const std::string& name : mentioned) EXPECT_EQ(options.count(name), 1u) << "--" << name;
}

}  // namespace
