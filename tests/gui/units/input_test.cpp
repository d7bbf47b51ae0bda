// Key tables and Shift rules per machine family, the command line and the
// splitting of user messages into log lines.

#include <gtest/gtest.h>

#include "captured_log.h"
#include "core/database/config.h"
#include "key_input.h"
#include "startup_options.h"
#include "test_support.h"
#include "user_messages.h"

namespace {

using namespace keycode;

// One key press and the state it must leave behind. The test then releases the same key and
// expects an empty state, so a row covers both directions.
struct Press {
  int32_t model;
  int code;
  // With 1 the Shift key has one fixed meaning per model; with 0 the meaning depends on which
  // Shift the held value reports.
  int32_t shiftKeys;
  ShiftKeysHeld held;
  int row;       // -1: none expected in the matrix
  // The whole value of that matrix row, not just a bit that must be among others.
  uint8_t mask;
  uint16_t word;  // keyboard word bits expected
  // What HandleKey returns. It can be false although the matrix changed: Control sets its bit and
  // is still passed on.
  bool handled;
};

TEST(KeyTranslatorTest, TablesAndShiftRules) {
  const Press cases[] = {
      {1, 'A', 1, {}, 1, 0x01, 0, true},
      {1, kNumpad0 + 7, 1, {}, 4, 0x08, 0, true},  // keypad 7 = '7'
      {1, kReturn, 1, {}, 6, 0x01, 0, true},
      {1, kShift, 1, {}, 0, 0x01, 0, true},        // Caps Shift
      {1, kControl, 1, {}, 7, 0x02, 0, false},     // Symbol Shift, goes on
      {1, '.', 1, {}, -1, 0, 0x100, true},         // punctuation bit
      {1, kTab, 1, {}, -1, 0, 0x10, true},
      {1, kLeft, 1, {}, -1, 0, 0x1, true},
      {7, '.', 1, {}, 7, 0x02, 0, true},           // the ZX81's own '.'
      {7, kShift, 1, {}, -1, 0, 0, true},          // no effect on the ZX81
      {7, kControl, 1, {}, 0, 0x01, 0, false},     // SHIFT
      {7, kShift, 0, {false, true}, 0, 0x01, 0, true},  // right Shift = SHIFT
      {7, kShift, 0, {true, false}, -1, 0, 0, true},    // left does nothing
      {1, kShift, 0, {false, true}, 7, 0x02, 0, true},  // right = Symbol Shift
      {1, kShift, 0, {true, false}, 0, 0x01, 0, true},  // left = Caps Shift
      {8, 'V', 1, {}, 7, 0x10, 0, true},
      {8, kControl, 1, {}, 0, 0x02, 0, false},
      {8, 'Z', 1, {}, 0, 0x04, 0, true},
      {1, 'Q' + 100, 1, {}, -1, 0, 0, false},      // not the machine's
      {9, 'A', 1, {}, -1, 0, 0, false},            // no machine
  };
  for (const Press& c : cases) {
    // A fresh translator and state for each case, so no key held in one case can show up in the
    // next.
    KeyTranslator keys;
    KeyboardState state;
    const bool handled = keys.HandleKey(state, c.model, c.code, true, c.shiftKeys,
                                        [&] { return c.held; });
    SCOPED_TRACE("model " + std::to_string(c.model) + " key " + std::to_string(c.code));
    EXPECT_EQ(handled, c.handled);
    for (int r = 0; r < 8; ++r) {
      // With row -1 no r is equal to it, so all eight rows must be 0.
      EXPECT_EQ(state.matrix[r], r == c.row ? c.mask : 0) << "row " << r;
    }
    EXPECT_EQ(state.directions[0], c.word);
    // Release clears it again.
    keys.HandleKey(state, c.model, c.code, false, c.shiftKeys, [] { return ShiftKeysHeld{}; });
    for (int r = 0; r < 8; ++r) EXPECT_EQ(state.matrix[r], 0);
    EXPECT_EQ(state.directions[0], 0);
  }
}

TEST(KeyTranslatorTest, HeldKeySurvivesModelChangeAndFocusLossReleasesAll) {
  KeyTranslator keys;
  KeyboardState state;
  keys.HandleKey(state, 1, 'A', true, 1, nullptr);
  keys.HandleKey(state, 1, 'A', true, 1, nullptr);  // auto-repeat
  // Each press counts as a change, the repeat included, though the matrix is the same after both.
  EXPECT_EQ(keys.ChangeCount(), 2u);
  keys.HandleKey(state, 8, 'Q', true, 1, nullptr);
  // A was pressed under model 1 and Q under model 8. Handling a key for another model must leave
  // the bits already set alone, so both rows are filled.
  EXPECT_EQ(state.matrix[1], 0x01);
  EXPECT_EQ(state.matrix[2], 0x01);
  keys.HandleKey(state, 1, kDown, true, 1, nullptr);
  // ReleaseAll gets the state and no model, so it has to clear the rows and the direction word
  // whichever model's keys filled them.
  KeyTranslator::ReleaseAll(state);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(state.matrix[r], 0);
  EXPECT_EQ(state.directions[0], 0);
}

TEST(StartupOptionsTest, CommandLines) {
  // A relative file name is joined to this folder, so game.tap becomes /start/here/game.tap; an
  // absolute one such as /abs/run.rzx stays as it is.
  const std::filesystem::path start = "/start/here";
  struct Case {
    std::vector<std::string> args;
    StartupParse outcome;
    Model machine;
    std::string file;
    std::string script;
    bool play;
  } cases[] = {
      {{"--machine", "PLUS3"}, StartupParse::ok, Model::spectrum_plus3, "", "", false},
      {{"--machine=+3"}, StartupParse::ok, Model::spectrum_plus3, "", "", false},
      {{"-machine", "zx81", "game.tap"}, StartupParse::ok, Model::zx81, "/start/here/game.tap", "", false},
      {{"/playthenexit", "/abs/run.rzx"}, StartupParse::ok, Model::none, "/abs/run.rzx", "", true},
      {{"--script", "print(`hello`)"}, StartupParse::ok, Model::none, "", "print(`hello`)", false},
      {{"--machine", "spectrum"}, StartupParse::unknown_machine, Model::none, "", "", false},
      {{"a.tap", "b.tap"}, StartupParse::usage_error, Model::none, "", "", false},
      {{"--bogus"}, StartupParse::usage_error, Model::none, "", "", false},
      {{"--machine"}, StartupParse::usage_error, Model::none, "", "", false},
      {{""}, StartupParse::usage_error, Model::none, "", "", false},
  };
  // The table mixes the accepted spellings: two dashes, one dash or a slash, with the value after
  // "=" or as the next argument. A missing value, an empty argument, a second file and an unknown
  // option are all usage errors.
  for (const Case& c : cases) {
    StartupOptions options;
    const StartupParseResult result = ParseStartupOptions(c.args, start, options);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(result.outcome, c.outcome);
    // The options are compared only after a successful parse; on failure just the outcome is
    // checked.
    if (c.outcome != StartupParse::ok) continue;
    EXPECT_EQ(options.machine, c.machine);
    EXPECT_EQ(options.file.string(), c.file);
    EXPECT_EQ(options.script, c.script);
    EXPECT_EQ(options.playThenExit, c.play);
  }
  // A file that exists is the file, even at the root where it looks like a
  // "/" option; the same name with no such file is an unknown option.
  {
    // The parser asks this function whether a path exists, so the case needs no real file in the
    // root folder.
    const auto rootGame = [](const std::filesystem::path& p) { return p == "/game.szx"; };
    StartupOptions file;
    EXPECT_EQ(ParseStartupOptions({"--machine", "48k", "/game.szx"}, start, file, rootGame).outcome,
              StartupParse::ok);
    EXPECT_EQ(file.file.string(), "/game.szx");
    const auto none = [](const std::filesystem::path&) { return false; };
    const StartupParseResult option = ParseStartupOptions({"/game.szx"}, start, file, none);
    EXPECT_EQ(option.outcome, StartupParse::usage_error);
    // The message names the option without its leading slash.
    EXPECT_EQ(option.message, "Unknown option 'game.szx'");
  }
  // Help and version, but not as an option's value.
  for (const auto& [args, outcome] :
       std::vector<std::pair<std::vector<std::string>, StartupParse>>{
           {{"--help"}, StartupParse::help},
           {{"--machine", "48k", "-?"}, StartupParse::help},
           {{"/version"}, StartupParse::version},
           {{"--script", "--help"}, StartupParse::ok}}) {
    StartupOptions parsed;
    const StartupParseResult result = ParseStartupOptions(args, start, parsed);
    // The last case takes "--help" as the script's text, because --script uses up the argument
    // after it whatever it looks like.
    EXPECT_EQ(result.outcome, outcome) << args.back();
    if (outcome == StartupParse::help) {
      EXPECT_NE(result.message.find("Usage: Velvane64"), std::string::npos);
    }
  }
  StartupOptions options;
  const auto unknown = ParseStartupOptions({"--machine", "spectrum"}, start, options);
  EXPECT_EQ(unknown.message.rfind("Unrecognised --machine 'spectrum'. Supported machine names are:\n", 0), 0u);
  // A line break followed by two spaces shows that at least one machine name is listed below the
  // heading.
  EXPECT_NE(unknown.message.find("\n  "), std::string::npos);
}

TEST(UserMessagesTest, LinesAndLog) {
  // A carriage return with a line feed is one break, and a break at the end adds no empty line.
  EXPECT_EQ(SplitMessageLines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
  // A lone carriage return breaks a line too, and an empty line between two others is kept.
  EXPECT_EQ(SplitMessageLines("a\rb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_TRUE(SplitMessageLines("").empty());
  // Config is shared by the process, so this edition stays set for tests that run later.
  Config::Get().edition = edition::kWindowed;
  velvtest::LogCapture log({"[GUI ] "});
  // Each line is said as what the message is: a warning as a warning, an
  // error as an error.
  LogUM({"first\nsecond", MessageStyle::warning, 0});
  LogUM({"third", MessageStyle::error, 0});
  LogUM({"fourth", MessageStyle::info, 0});
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("[GUI ] Warning: first"), std::string::npos);
  // Continuation lines carry spaces in place of the label: "Warning: " is nine characters, so with
  // the usual space after the bracket ten spaces put "second" right under "first".
  EXPECT_NE(lines[1].find("[GUI ]          second"), std::string::npos);
  EXPECT_NE(lines[2].find("[GUI ] Error: third"), std::string::npos);
  EXPECT_NE(lines[3].find("[GUI ] Info: fourth"), std::string::npos);
}

// The console program links no windowing or sound library.
TEST(ConsoleProgramTest, NeedsNoWindowOrSoundLibrary) {
  std::string out;
  // ldd also lists libraries pulled in by other libraries, so an indirect dependency fails the
  // test as well. The names are searched as plain text without version suffixes.
  ASSERT_EQ(velvtest::RunCommand(std::string("ldd '") + VELVCON_PATH + "'", &out), 0);
  for (const char* name : {"libwx", "libSDL", "libgtk", "libgdk-3"}) {
    EXPECT_EQ(out.find(name), std::string::npos) << name;
  }
  std::string gui;
  ASSERT_EQ(velvtest::RunCommand(std::string("ldd '") + VELVANE64_PATH + "'", &gui), 0);
  // The window program is the counter-check: finding the names here shows that the search would
  // notice them in the console program's list.
  EXPECT_NE(gui.find("libwx"), std::string::npos);
  EXPECT_NE(gui.find("libSDL2"), std::string::npos);
}

}  // namespace

#include "win_capture.h"

namespace {

TEST(WinCaptureTest, SavedPlacementOnTheScreen) {
  struct Case {
    WindowPlacement saved;
    RestoredPlacement expected;
  } cases[] = {
      {{1820, 10, 300, 200, 1, true, false}, {0, 10, 300, 200, false}},     // width - 100
      {{1819, 10, 300, 200, 1, true, false}, {1819, 10, 300, 200, false}},  // width - 101
      {{-50, -5, 15, 200, 1, true, false}, {0, 0, 1920, 200, false}},       // too narrow
      {{5, 5, 16, 5000, 2, true, false}, {5, 5, 16, 1080, true}},           // too tall, maximised
      {{5, 5, 300, 0, 1, true, false}, {5, 5, -1, -1, false}},              // position only
  };
  for (const Case& c : cases) {
    // On a 1920 x 1080 screen, x = 1820 leaves 100 pixels visible and goes back to 0, while 1819
    // is kept. Negative positions become 0. A width of 15 turns into the full 1920 but 16 stays,
    // and a height of 5000 is cut to 1080. A height of 0 drops both sizes to -1 and keeps the
    // position.
    const RestoredPlacement p = PlacementOnScreen(c.saved, 1920, 1080);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.width, c.expected.width);
    EXPECT_EQ(p.height, c.expected.height);
    EXPECT_EQ(p.maximise, c.expected.maximise);
  }
}

}  // namespace

#include "gui_texts.h"

namespace {

TEST(GuiTextsTest, OwnWordingByValue) {
  EXPECT_EQ(GuiStatusText(Status::ok), "OK");
  EXPECT_EQ(GuiStatusText(Status::error_opening_file), "Unable to open file");
  EXPECT_EQ(GuiStatusText(Status::not_implemented), "Not implemented");
  // Numbers are cast directly to check the lookup by value: 75 has a text of its own, while 500
  // gets the general fallback.
  EXPECT_EQ(GuiStatusText(static_cast<Status>(75)), "Unknown break type");
  EXPECT_EQ(GuiStatusText(static_cast<Status>(500)), "Unknown");
  EXPECT_EQ(FileClassName(FileClass::tape), "Tape Image");
  EXPECT_EQ(FileTypeDescription(FileTypeFromPath("game.tzx")), "ZX Spectrum tape image");
  EXPECT_EQ(LogLevelName(4), "Diagnostic");
}

}  // namespace
