/*
 * Runs the velvcon command-line parser on made-up argument lists and checks its outcome, the text
 * it prints and the options it stores. Parse calls ParseCommandLine with both output streams
 * captured, and Opt then reads the options that call left behind. Those options are shared by the
 * whole process, so an Opt() check describes the latest Parse and has to come before the next one.
 * Several tests also expect a field to be back at its default after an earlier call set it, so the
 * parser must start afresh each time. Help text and error wording are compared literally, which
 * ties these tests to the exact messages.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console_options.h"

namespace {

// What one parser call gave back. The two streams are kept apart because the tests care which one
// a message goes to: the hint to type -? is looked for in out, the reason for a malformed command
// line in err.
struct Parsed {
  ParseOutcome outcome;
  std::string out;
  std::string err;
};

// Takes the arguments without the program name and puts "velvcon" in front, since a parser given
// argc and argv expects the name at index 0. GoogleTest allows one capture per stream at a time,
// so calls must not be nested, and a failure message streamed inside the parser would be swallowed
// into the result.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "velvcon");
  std::vector<const char*> argv;
  // The pointers refer to the strings inside args, so args must be complete before this loop and
  // stay unchanged until the parser returns.
  for (const auto& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ParseOutcome outcome = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  // Fetching the captured text also ends the capture, so both streams must be fetched on each call
  // or the next Parse could not start its own.
  Parsed p{outcome, testing::internal::GetCapturedStdout(),
           testing::internal::GetCapturedStderr()};
  return p;
}

// Returns a reference, not a snapshot: a value needed after another Parse has to be copied first.
const ConsoleOptions& Opt() { return GetConsoleOptions(); }

// Every option the help text mentions is one the parser takes, in the form
// the text gives it.
TEST(ConsoleOptions, HelpMentionsOnlyWhatTheParserTakes) {
  // Kept as a string of its own because the loops below hold iterators into it while Parse is
  // called again.
  const std::string help = Parse({"-?"}).out;
  // Matches an option at the start of an indented line, with or without the short form before it.
  // Group 3 is the bare name: "  --hex[=true|false]" gives "hex" and "  -? [ --help ]" gives
  // "help".
  const std::regex declared(R"((^|\n) +(-\? \[ )?--([a-z]+))");
  std::set<std::string> options;
  for (std::sregex_iterator it(help.begin(), help.end(), declared), end; it != end; ++it) {
    options.insert((*it)[3]);
  }
  // Guards against a help layout the pattern no longer matches: with few or no names collected,
  // the check below would fail for reasons that have nothing to do with the wording.
  ASSERT_GE(options.size(), 35u) << help;
  // Finds options anywhere in the text, descriptions included. Group 2 is set only when a
  // lower-case value is joined on, as in "--listsysvars=true"; in "--savegif[=FILE]" the bracket
  // ends the match after the name.
  const std::regex mentioned(R"(--([a-z]+)(=[a-z0-9]+)?)");
  int checked = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), mentioned), end; it != end; ++it) {
    const std::string name = (*it)[1];
    EXPECT_EQ(options.count(name), 1u) << "--" << name << " is mentioned but not an option";
    if ((*it)[2].matched) {
      // The example is parsed alone, so it may lead to a run or to the usage text, but it must not
      // be refused.
      EXPECT_NE(Parse({(*it).str()}).outcome, ParseOutcome::Error) << (*it).str();
      ++checked;
    }
  }
  // Without a lower bound the test would pass even if no joined example was found and tried.
  EXPECT_GE(checked, 1) << help;  // --listsysvars=true
  ASSERT_EQ(Parse({"--listsysvars=true"}).outcome, ParseOutcome::Run);
  EXPECT_TRUE(Opt().showSystemVariableValues);
}

// Positive values are seconds at 50 frames each, so 1.5 becomes 75. Negative values count frames
// directly, so -250 becomes 250 and -1.5 drops its fraction to give 1. A value too large for the
// counter stops at UINT64_MAX instead of wrapping, and both zeros give 0.
TEST(ConsoleOptions, TimeoutBecomesFrames) {
  struct Case {
    const char* value;
    uint64_t frames;
  } cases[] = {{"10", 500}, {"-250", 250}, {"0.01", 1}, {"0", 0}, {"-0", 0}, {"1.5", 75}, {"1e30", UINT64_MAX},
               // Less than a frame is one frame, not "no limit".
               {"0.001", 1}, {"-0.5", 1}, {"1e-300", 1}, {"-1.5", 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(Parse({"--state", "--timeout", c.value}).outcome, ParseOutcome::Run) << c.value;
    EXPECT_EQ(Opt().timeoutFrames, c.frames) << c.value;
  }
}

// The whole word has to be a number: "10s" is refused for its tail, not read as 10. The infinities
// are refused too, although the finite 1e30 is accepted and clamped.
TEST(ConsoleOptions, TimeoutThatIsNotAFiniteNumberIsAnError) {
  for (const char* value : {"abc", "nan", "inf", "-inf", "10s", ""}) {
    Parsed p = Parse({"--state", "--timeout", value});
    EXPECT_EQ(p.outcome, ParseOutcome::Error) << value;
    EXPECT_NE(p.out.find("Type velvcon -? for help"), std::string::npos) << value;
  }
}

TEST(ConsoleOptions, OutputNamesDefaultFromTheLoadedFile) {
  ASSERT_EQ(Parse({"--load", "/games/demo.tap", "--recgif", "--recaudio", "--recav"}).outcome,
            ParseOutcome::Run);
  // Only the stem of the loaded path is used, so "/games/demo.tap" gives names without the /games
  // directory.
  EXPECT_EQ(Opt().gifRecordingPath, "demo.gif");
  EXPECT_EQ(Opt().audioRecordingPath, "demo.wav");
  EXPECT_EQ(Opt().videoRecordingPath, "demo.mp4");

  // With no file to name them after, the outputs get fixed names. The recording and the screenshot
  // are both GIFs and are asked for together here, so their names must differ.
  ASSERT_EQ(Parse({"--state", "--recgif", "--savegif", "--recaudio", "--recav"}).outcome,
            ParseOutcome::Run);
  EXPECT_EQ(Opt().gifRecordingPath, "out.gif");
  EXPECT_EQ(Opt().gifScreenshotPath, "out_scr.gif");
  EXPECT_EQ(Opt().audioRecordingPath, "out_audio.wav");
  EXPECT_EQ(Opt().videoRecordingPath, "out_av.mp4");

  ASSERT_EQ(Parse({"--state", "--recgif=my.gif"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().gifRecordingPath, "my.gif");
}

TEST(ConsoleOptions, BareImplicitOptionLeavesTheNextArgumentAlone) {
  // The file after a bare --savegif is the file to load, not the GIF name.
  ASSERT_EQ(Parse({"--savegif", "game.tap"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().loadPath, "game.tap");
  // The default name is derived from the file that was left alone, which shows that the word was
  // not used twice.
  EXPECT_EQ(Opt().gifScreenshotPath, "game.gif");

  // "x.sna" is not an on/off word, so --hex keeps its implicit true and the word becomes the file.
  // A word such as "maybe" is treated differently, as WrongCommandLinesAreErrors shows.
  ASSERT_EQ(Parse({"--hex", "x.sna"}).outcome, ParseOutcome::Run);
  // hexGiven records that the option appeared, whatever its value; it is what tells an explicit
  // "--hex=false" from no --hex at all.
  EXPECT_TRUE(Opt().hexGiven);
  EXPECT_TRUE(Opt().hex);
  EXPECT_EQ(Opt().loadPath, "x.sna");
}

// The words are accepted in any mix of cases, joined with '=' or as the next argument. In the last
// row "no" is used up as the value and "x.sna" after it is still loaded.
TEST(ConsoleOptions, OnOffValuesJoinedOrSpacedAndNeverAFileToLoad) {
  struct Case {
    std::vector<std::string> args;
    bool hex;
  } cases[] = {{{"--state", "--hex"}, true},          {{"--state", "--hex=TrUe"}, true},
               {{"--state", "--hex=FALSE"}, false},   {{"--state", "--hex=yes"}, true},
               {{"--state", "--hex=off"}, false},     {{"--state", "--hex=0"}, false},
               {{"--state", "--hex", "false"}, false}, {{"--state", "--hex", "On"}, true},
               {{"--hex", "no", "x.sna"}, false}};
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    ASSERT_EQ(Parse(c.args).outcome, ParseOutcome::Run) << line;
    EXPECT_TRUE(Opt().hexGiven) << line;
    EXPECT_EQ(Opt().hex, c.hex) << line;
    // Only the last row names a file. For the others an empty path proves that a spaced word such
    // as "false" was not also taken as something to load.
    EXPECT_EQ(Opt().loadPath, c.args.back() == "x.sna" ? "x.sna" : "") << line;
  }
  ASSERT_EQ(Parse({"--verbose", "false", "--state"}).outcome, ParseOutcome::Run);
  EXPECT_TRUE(Opt().verboseGiven);
  EXPECT_FALSE(Opt().verbose);
  EXPECT_TRUE(Opt().loadPath.empty());
  ASSERT_EQ(Parse({"--listsysvars", "true"}).outcome, ParseOutcome::Run);
  EXPECT_TRUE(Opt().showSystemVariableValues);
  EXPECT_TRUE(Opt().loadPath.empty());
  // Bare --listsysvars means false, unlike bare --hex, which means true. The true stored by the
  // call before must not survive into this one.
  ASSERT_EQ(Parse({"--listsysvars"}).outcome, ParseOutcome::Run);
  EXPECT_FALSE(Opt().showSystemVariableValues);
  // A cartridge unit after a blank is the unit, a file name the file.
  ASSERT_EQ(Parse({"--listmdrvcart", "2"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().listings, (std::vector<ListingRequest>{{ConsoleListing::MicrodriveCartridge, 2}}));
  EXPECT_TRUE(Opt().loadPath.empty());
  ASSERT_EQ(Parse({"--chkmdrvcart", "game.mdr"}).outcome, ParseOutcome::Run);
  // "game.mdr" is no unit number, so the unit falls back to 1 and the word is loaded.
  EXPECT_EQ(Opt().listings, (std::vector<ListingRequest>{{ConsoleListing::CheckMicrodriveCartridge, 1}}));
  EXPECT_EQ(Opt().loadPath, "game.mdr");
  // After "--" a word is a file name.
  ASSERT_EQ(Parse({"--hex", "--", "true"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().loadPath, "true");

  // The result has three states: true, false and no value for a word that is neither. Blanks are
  // not trimmed, longer words do not match by their beginning, and "2" is refused although "1"
  // means true.
  EXPECT_EQ(OnOffText("YES"), true);
  EXPECT_EQ(OnOffText("1"), true);
  EXPECT_EQ(OnOffText("No"), false);
  for (const char* text : {"", " true", "truex", "maybe", "2"}) {
    EXPECT_EQ(OnOffText(text), std::nullopt) << text;
  }
}

// Every listing asked for is made, each with its own unit, in one order
// whatever the order of the options.
TEST(ConsoleOptions, EveryListingAskedForIsKept) {
  // The options are given in the reverse of the expected order, so keeping them as typed would
  // fail. Listings that have no unit carry 0.
  ASSERT_EQ(Parse({"--listbasicvars", "--listbasic", "--listtape"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().listings, (std::vector<ListingRequest>{{ConsoleListing::Tape, 0},
                                                         {ConsoleListing::BasicProgram, 0},
                                                         {ConsoleListing::BasicVariables, 0}}));
  // Unit 2 belongs to --listmdrvcart alone; the bare --chkmdrvcart beside it keeps its own default
  // of 1.
  ASSERT_EQ(Parse({"--chkmdrvcart", "--listmdrvcart=2", "--listsysvars=true"}).outcome,
            ParseOutcome::Run);
  EXPECT_EQ(Opt().listings, (std::vector<ListingRequest>{{ConsoleListing::MicrodriveCartridge, 2},
                                                         {ConsoleListing::CheckMicrodriveCartridge, 1},
                                                         {ConsoleListing::SystemVariables, 0}}));
  EXPECT_TRUE(Opt().showSystemVariableValues);
}

// Machine names ignore case, so "PLUS3" is found, while peripheral names do not:
// "Kempston_Joystick" is refused.
TEST(ConsoleOptions, MachineAndPeripheralNames) {
  ASSERT_EQ(Parse({"--machine", "PLUS3"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().model, Model::spectrum_plus3);
  ASSERT_EQ(Parse({"--peripheral", "none"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().peripheral, 31);

  Parsed p = Parse({"--machine", "spectrum"});
  EXPECT_EQ(p.outcome, ParseOutcome::Error);
  // The message goes on to list the supported machines, and the first and last checks on it make
  // sure that more than one entry is printed.
  EXPECT_NE(p.out.find("Unrecognised --machine name 'spectrum'. Supported machine names are:\n"
                       "  16k = ZX Spectrum 16k\n"),
            std::string::npos);
  EXPECT_NE(p.out.find("  ace = Jupiter ACE\n"), std::string::npos);

  p = Parse({"--peripheral", "Kempston_Joystick"});
  EXPECT_EQ(p.outcome, ParseOutcome::Error);
  EXPECT_NE(p.out.find("Unrecognised --peripheral name 'Kempston_Joystick'.\nType velvcon "
                       "--listconstants and look under velv.peripheral for the supported names."),
            std::string::npos);
}

// Id 0 is a real peripheral, so a failed lookup must return no value and not 0. The refused names
// cover surrounding blanks, an empty name, the beginning of a valid name and a valid name with a
// letter added.
TEST(ConsoleOptions, PeripheralNamesMatchExactly) {
  struct Case {
    const char* name;
    std::optional<int32_t> id;
  } cases[] = {{"none", 31},           {"zebra_joystick", 30},
               {"kempston_joystick", 0}, {"kempston_55_joystick", 22},
               {" none", std::nullopt}, {"none ", std::nullopt},
               {"", std::nullopt},      {"kempston", std::nullopt},
               {"zx_if1x", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(PeripheralIdFromName(c.name), c.id) << c.name;
}

// One --avcfg takes several words after it, each of the form key=value. An empty value, as in
// "c=", is accepted, so only "b" may be named in the error.
TEST(ConsoleOptions, MediaEntriesNeedAnEqualsSign) {
  Parsed p = Parse({"--state", "--avcfg", "a=1", "b", "c="});
  EXPECT_EQ(p.outcome, ParseOutcome::Error);
  EXPECT_NE(p.out.find("--avcfg entry 'b' is missing a '='"), std::string::npos);
  EXPECT_EQ(p.out.find("'c='"), std::string::npos);
  EXPECT_EQ(p.out.find("'a=1'"), std::string::npos);

  ASSERT_EQ(Parse({"--state", "--avcfg", "=x", "a=1,b=2"}).outcome, ParseOutcome::Run);
  // Asserted, not merely expected, because the next two lines index the list.
  ASSERT_EQ(Opt().mediaOptions.size(), 2u);
  EXPECT_EQ(Opt().mediaOptions[0], std::make_pair(std::string(), std::string("x")));
  // The split is at the first '=' and a comma separates nothing, so "a=1,b=2" is one entry with
  // key "a" and value "1,b=2".
  EXPECT_EQ(Opt().mediaOptions[1], std::make_pair(std::string("a"), std::string("1,b=2")));
}

// Option names must be written in full and in lower case: "--lo" and "--Load" are both refused. A
// repeated --load is reported as two files, not as a repeated option, and files given with and
// without --load are counted together.
TEST(ConsoleOptions, WrongCommandLinesAreErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;  // on standard error; empty: the option library's own
  } cases[] = {
      {{"a.tap", "b.tap"}, "Only one file can be loaded, but the command line names 2: 'a.tap' and 'b.tap'"},
      {{"--load", "a.tap", "b.tap", "c.tap"},
       "Only one file can be loaded, but the command line names 3: 'a.tap', 'b.tap' and 'c.tap'"},
      {{"--load", "a.tap", "--load", "b.tap"}, "names 2: 'a.tap' and 'b.tap'"},
      // In the words all three programs use.
      {{"--state", "--state"}, "option '--state' cannot be specified more than once"},
      {{"--machine", "48k", "--machine", "128k"}, "option '--machine' cannot be specified more than once"},
      {{"--bogus"}, ""},
      {{"--Load", "a.tap"}, ""},
      {{"--lo", "a.tap"}, ""},
      {{"--listmdrvcart=x"}, ""},
      {{"--save"}, ""},
      {{"--snippet", "x"}, ""},
      {{"--state", "--hex=maybe"},
       "the argument ('maybe') for option '--hex' is invalid: use true or false (or on/off, yes/no, 1/0)"},
      {{"--state", "--verbose=truex"}, "for option '--verbose' is invalid: use true or false"},
      {{"--listsysvars=values"}, "for option '--listsysvars' is invalid: use true or false"},
      {{"--snippet", "0"}, "the argument ('0') for option '--snippet' is invalid: snippets are numbered 1 to 10"},
      {{"--snippet", "2", "11"}, "the argument ('11') for option '--snippet' is invalid"},
      // A word after an option that takes a value, naming no file, is the
      // value: judged, never loaded.
      {{"--state", "--hex", "maybe"},
       "the argument ('maybe') for option '--hex' is invalid: use true or false"},
      {{"--verbose", "loud", "--state"}, "the argument ('loud') for option '--verbose' is invalid"},
      {{"--listsysvars", "maybe"}, "the argument ('maybe') for option '--listsysvars' is invalid"},
      {{"--listmdrvcart", "two"},
       "the argument ('two') for option '--listmdrvcart' is invalid: use the unit's number"},
      // An empty name names no file.
      {{""}, "The file to load is given as an empty name, which names no file"},
      {{"--load", ""}, "The file to load is given as an empty name"},
      {{"--state", "--", ""}, "The file to load is given as an empty name"},
      {{"--state", "--save", ""}, "the argument ('') for option '--save' is invalid: an empty name names no file"},
      {{"--state", "--savegif="}, ""},
      {{"--playrzxfolder", ""}, "for option '--playrzxfolder' is invalid: an empty name names no folder"},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.outcome, ParseOutcome::Error) << line;
    EXPECT_NE(p.out.find("Type velvcon -? for help"), std::string::npos) << line;
    EXPECT_FALSE(p.err.empty()) << line;
    // Searching for an empty string succeeds at position 0, so rows with an empty reason pass here
    // and are held only by the checks above.
    EXPECT_NE(p.err.find(c.reason), std::string::npos) << line << "\n" << p.err;
  }
}

// Options that need another option not given, or that the others undo:
// refused in one line that names both.
TEST(ConsoleOptions, OptionsWithNothingToActOnAreErrors) {
  struct Case {
    std::vector<std::string> args;
    // Looked for in standard output, unlike the reasons in the test before. Rows that end in a
    // line feed also fix where the message ends, so adding words to it breaks them.
    const char* reason;
  } cases[] = {
      {{"--state", "--flashgif"},
       "Error: --flashgif makes the --savegif screenshot hold both phases of FLASH, but no "
       "--savegif is given\n"},
      {{"--recgif=a.gif", "--flashgif", "--state"}, "but no --savegif is given"},
      {{"--listdblog", "--noloadconfig"},
       "Error: --listdblog lists the log kept in the settings database, which --noloadconfig "
       "leaves unread\n"},
      // An empty snippet list runs nothing.
      {{"--snippet"},
       "Error: --snippet runs the stored snippets whose numbers follow it (1 to 10), but no number "
       "is given\n"},
      {{"--state", "--snippet"}, "but no number is given"},
      {{"--playrzxfolder", "set", "--timeout", "60"},
       "Error: --timeout ends a playback, a script or a run of the machine, but --playrzxfolder "
       "plays each recording to its end: the time limit has nothing to end\n"},
  };
  for (const auto& c : cases) {
    const std::string line = ::testing::PrintToString(c.args);
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.outcome, ParseOutcome::Error) << line;
    EXPECT_NE(p.out.find(c.reason), std::string::npos) << line << "\n" << p.out;
    EXPECT_NE(p.out.find("Type velvcon -? for help"), std::string::npos) << line;
  }
  // The limit ends the tape played beside the folder.
  EXPECT_EQ(Parse({"--playrzxfolder", "set", "--timeout", "60", "--playtape", "a.tap"}).outcome,
            ParseOutcome::Run);
  // The same --flashgif that is refused above passes once a --savegif is present; a --recgif does
  // not count as one.
  ASSERT_EQ(Parse({"--savegif=s.gif", "--flashgif", "--state"}).outcome, ParseOutcome::Run);
  EXPECT_TRUE(Opt().flashingScreenshot);
  // A reference listing alone ends the run after it; with more to do, the
  // run goes on.
  ASSERT_EQ(Parse({"--listlua"}).outcome, ParseOutcome::Run);
  // The outcome is still Run, since there is a listing to print, so a caller has to look at
  // runsMachine to know whether emulation follows.
  EXPECT_FALSE(Opt().runsMachine);
  ASSERT_EQ(Parse({"--listlua", "game.tap"}).outcome, ParseOutcome::Run);
  EXPECT_TRUE(Opt().runsMachine);
}

// Each option is shown in the form the parser takes: a value that may only
// be joined to the name in brackets after '=', one that is the next argument
// after a blank, and never the option library's "arg".
TEST(ConsoleOptions, TheHelpShowsEachValueInTheFormThatWorks) {
  const std::string help = Parse({"-?"}).out;
  // Each form starts with a line feed and ends with a blank, so it must stand at the beginning of
  // its own help line and be complete: "--load FILENAME" would not match.
  for (const char* form : {"\n  --savegif[=FILE] ", "\n  --recgif[=FILE] ", "\n  --recav[=FILE] ",
                           "\n  --recaudio[=FILE] ", "\n  --hex[=true|false] ",
                           "\n  --listmdrvcart[=UNIT] ", "\n  --load FILE ", "\n  --timeout SECONDS ",
                           "\n  --snippet [N ...] ", "\n  -? [ --help ] "}) {
    EXPECT_NE(help.find(form), std::string::npos) << form << "\n" << help;
  }
  // Matches any word that begins with "arg" after a blank, so the help text cannot use the word
  // "argument" there either.
  EXPECT_EQ(help.find(" arg"), std::string::npos) << help;
  // Every line fits the 80 columns.
  std::istringstream lines(help);
  // The length is counted in bytes without the line feed, and exactly 80 is allowed.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  // The forms shown work as shown.
  ASSERT_EQ(Parse({"--state", "--savegif=shot.gif"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().gifScreenshotPath, "shot.gif");
  ASSERT_EQ(Parse({"--state", "--timeout", "2"}).outcome, ParseOutcome::Run);
  EXPECT_EQ(Opt().timeoutFrames, 100u);
}

TEST(ConsoleOptions, UsageWithoutSomethingToDo) {
  Parsed none = Parse({});
  EXPECT_EQ(none.outcome, ParseOutcome::Usage);
  // rfind with position 0 can only match at the very start, so this is a test for a prefix.
  EXPECT_EQ(none.out.rfind("Velvane Tool ", 0), 0u);
  // The banner: the release version and ten lower-case hex digits of the
  // build's commit in brackets ("+" after them when the checkout had changes
  // not committed; colour codes may sit between them), then a blank line.
  const std::size_t open = none.out.find(" [");
  // Has to stop the test on failure, because the positions below are computed from open.
  ASSERT_NE(open, std::string::npos);
  EXPECT_NE(none.out.substr(0, open).find("2.0.7"), std::string::npos) << none.out;
  const std::string id = none.out.substr(open + 2, 10);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  // The blank and bracket take 2 characters and the id 10, so open + 12 is the one after the id.
  // With open at 20 the id fills 22 to 31, and the closing bracket is at 32, or at 33 when a "+"
  // comes first.
  const std::size_t close = open + 12 + (none.out.compare(open + 12, 1, "+") == 0 ? 1 : 0);
  EXPECT_EQ(none.out.substr(close, 3), "]\n\n") << none.out;
  EXPECT_NE(none.out.find("Options:"), std::string::npos);
  // The machine table is left out when the usage appears for lack of arguments; only an explicit
  // request for help adds it.
  EXPECT_EQ(none.out.find("Machine names recognised by --machine"), std::string::npos);

  // --help wins over everything else and also lists the machine names.
  Parsed help = Parse({"--load", "game.tap", "-?"});
  EXPECT_EQ(help.outcome, ParseOutcome::Usage);
  EXPECT_NE(help.out.find("Machine names recognised by --machine\n  16k = ZX Spectrum 16k\n"),
            std::string::npos);

  // Options that do nothing on their own: a failure, said in one line
  // instead of the whole usage.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--recgif"}, {"--timeout", "0", "--savegif"}}) {
    const Parsed nothing = Parse(args);
    // Error and not Usage, so a caller can tell a request that does nothing from a plain request
    // for help. In the second list a timeout of 0 sets no limit and so does not count as something
    // to do.
    EXPECT_EQ(nothing.outcome, ParseOutcome::Error);
    EXPECT_EQ(nothing.out.find("Options:"), std::string::npos) << nothing.out;
    EXPECT_EQ(nothing.out.rfind("Error: ", 0), 0u) << nothing.out;
  }
  // A time limit is something to do: the machine runs that long.
  EXPECT_EQ(Parse({"--timeout", "3", "--savegif=x.gif"}).outcome, ParseOutcome::Run);
  ASSERT_EQ(Parse({"--snippet", "1", "2", "10"}).outcome, ParseOutcome::Run);
  // The numbers are kept in the order given. 10 is the highest one accepted; 11 is refused in
  // WrongCommandLinesAreErrors.
  EXPECT_EQ(Opt().snippets, (std::vector<uint64_t>{1, 2, 10}));
}

}  // namespace
