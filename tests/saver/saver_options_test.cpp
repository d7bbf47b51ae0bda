/*
 * Feeds argument lists to the saver's command-line parser and checks the chosen mode, the window
 * number and the exact error texts. The parser also receives the text of XSCREENSAVER_WINDOW as a
 * parameter, so nothing here touches the real environment. The tests go from single switches,
 * through the interplay of switches and that variable, to headless runs and repeated options. Most
 * are tables, where a new spelling or a new refusal is one more row.
 */
#include <gtest/gtest.h>

#include "saver_options.h"

namespace {

// A null `env` stands for a variable that is not set.
SaverParseResult Parse(std::vector<std::string> args, const char* env = nullptr) {
  return ParseSaverCommandLine(args, env);
}

TEST(SaverOptions, ModeSwitchesInEverySpelling) {
  struct Case {
    std::vector<std::string> args;
    SaverMode mode;
    uint64_t window;
  } cases[] = {
      {{}, SaverMode::Config, 0},
      {{"/s"}, SaverMode::FullScreen, 0},
      {{"-S"}, SaverMode::FullScreen, 0},
      {{"--fullscreen"}, SaverMode::FullScreen, 0},
      {{"/t"}, SaverMode::Test, 0},
      {{"--test"}, SaverMode::Test, 0},
      {{"/c"}, SaverMode::Config, 0},
      {{"-c:1234"}, SaverMode::Config, 0},
      {{"/p", "77"}, SaverMode::Preview, 77},
      {{"/p:0x10"}, SaverMode::Preview, 16},
      {{"--window-id", "5"}, SaverMode::Preview, 5},
      {{"-a"}, SaverMode::Password, 0},
  };
  // The rows show that /p takes its window as the next argument or after a colon, in decimal or
  // hex, so "0x10" gives 16. The number in "-c:1234" is accepted but not reported as a window.
  for (const Case& c : cases) {
    const SaverParseResult r = Parse(c.args);
    ASSERT_TRUE(r.ok) << r.error;
    // The first row has no arguments, so its message must not read args[0].
    EXPECT_EQ(r.options.mode, c.mode) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.options.windowId, c.window);
  }
}

TEST(SaverOptions, XScreenSaverWindowOnlyWithoutASwitch) {
  // Without a switch the variable alone selects a preview, where an empty command line would
  // otherwise mean Config. The hex text 0x2a is 42.
  EXPECT_EQ(Parse({}, "0x2a").options.mode, SaverMode::Preview);
  EXPECT_EQ(Parse({}, "0x2a").options.windowId, 42u);
  // The saver proper draws into XScreenSaver's window.
  EXPECT_EQ(Parse({"-s", "-root"}, "0x2a").options.mode, SaverMode::FullScreen);
  EXPECT_EQ(Parse({"-s"}, "0x2a").options.windowId, 42u);
  // Test mode ignores the variable's window, while full screen above uses it.
  EXPECT_EQ(Parse({"-t"}, "0x2a").options.windowId, 0u);
  EXPECT_FALSE(Parse({}, "window").ok);
  EXPECT_EQ(Parse({}, "0").error, "XSCREENSAVER_WINDOW names window 0, which is no X window");
}

TEST(SaverOptions, HeadlessNeedsStepsAndDump) {
  SaverParseResult r = Parse({"--headless", "10", "--dump", "x.png", "--size", "320x200", "--mode", "t"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.steps, 10u);
  EXPECT_EQ(r.options.width, 320);
  EXPECT_EQ(r.options.height, 200);
  EXPECT_EQ(r.options.mode, SaverMode::Test);
  // A headless run without --mode is full screen, not the Config that no arguments would give.
  EXPECT_EQ(Parse({"--headless", "3", "--dump", "a.bmp"}).options.mode, SaverMode::FullScreen);

  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "10"},
      {"--headless", "x", "--dump", "a"},
      {"--headless", "1", "--dump", "a", "--size", "0x5"},
      {"--headless", "1", "--dump", "a", "--size", "100"},
      {"--headless", "1", "--dump", "a", "--mode", "c"},
      {"--dump", "a"},
      // Only the formats the dump writes.
      {"--headless", "1", "--dump", "a.jpg"},
      {"--headless", "1", "--dump", "a"},
      {"/p"},
      {"/p", "0"},
      {"--window-id", "0x0"},
      {"/z"},
      {"stray"},
  };
  // The first argument in the message tells which row was accepted by mistake.
  for (const auto& args : bad) EXPECT_FALSE(Parse(args).ok) << args[0];
  EXPECT_EQ(Parse({"--headless", "1", "--dump", "shot.jpg"}).error,
            "--dump writes only .png and .bmp files, not shot.jpg");
  // The ending is compared without regard to case.
  EXPECT_TRUE(Parse({"--headless", "1", "--dump", "SHOT.PNG"}).ok);
  // X numbers no window 0: a preview of it would draw into a window of its own.
  EXPECT_EQ(Parse({"/p", "0"}).error, "-p names window 0, which is no X window");
  EXPECT_EQ(Parse({"--window-id", "0x0"}).error, "--window-id names window 0, which is no X window");
}

// An option given twice is refused, as the other two programs refuse one, in
// the spelling given; so is a second mode, in whichever spelling.
TEST(SaverOptions, AnOptionGivenTwiceIsRefused) {
  // The error quotes the later spelling when the same choice is repeated: "-s" then "--fullscreen"
  // reports "--fullscreen". Two different modes, such as "/s" and "-t", get another message that
  // names both. Repeating the same window number, as in "/p:12" with "--window-id 12", is refused
  // as well.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--headless", "10", "--dump", "x.png", "--dump", "y.png"}, "option '--dump' cannot be specified more than once"},
      {{"--headless", "1", "--headless", "2", "--dump", "x.png"}, "option '--headless' cannot be specified more than once"},
      {{"--headless", "1", "--dump", "x.png", "--size", "9x9", "--size", "8x8"},
       "option '--size' cannot be specified more than once"},
      {{"/s", "/s"}, "option '/s' cannot be specified more than once"},
      {{"-s", "--fullscreen"}, "option '--fullscreen' cannot be specified more than once"},
      {{"/p:12", "--window-id", "12"}, "option '--window-id' cannot be specified more than once"},
      {{"-root", "-root"}, "option '-root' cannot be specified more than once"},
      {{"/s", "-t"}, "'/s' and '-t' both choose the mode: give one"},
      {{"--config", "/p", "5"}, "'--config' and '/p' both choose the mode: give one"},
  };
  for (const auto& c : cases) {
    const SaverParseResult r = Parse(c.args);
    EXPECT_FALSE(r.ok) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.error, c.error) << ::testing::PrintToString(c.args);
  }
  // XScreenSaver's window with a switch of its own is no second mode.
  EXPECT_TRUE(Parse({"-s", "-root"}, "0x2a").ok);
}

}  // namespace
