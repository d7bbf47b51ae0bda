/*
 * Parses the command line in one pass over the arguments, then settles what depends on their
 * combination. The first mistake ends parsing with ok false and a message; on success the options
 * carry one resolved mode. The loop records which kinds of switches appeared, and the checks after
 * it use those flags to separate headless runs from ordinary ones and to decide whether the
 * environment's window applies.
 */
#include "saver_options.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "core/foundations/given_options.h"

namespace {

// Accepts decimal or 0x-prefixed hex and requires the whole text to be digits: "0x1F" gives 31,
// while "12ab", "-1" and values beyond 64 bits are refused. A bare "0x" is too short for the
// prefix test, so it is read as decimal and fails at the x.
bool ParseUnsigned(const std::string& text, uint64_t& value) {
  if (text.empty()) return false;
  int base = 10;
  std::size_t start = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value, base);
  return ec == std::errc() && end == last;
}

// "/s", "-s" and "/s:123" (the id joined by a colon, as some desktops pass
// it) give the letter in lower case and the joined value.
bool ShortSwitch(const std::string& arg, char& letter, std::string& joined) {
  // A second dash marks a long option, and a third character other than a colon marks a word such
  // as "-root"; neither is a short switch. "-p:" passes with an empty joined value.
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-') || arg[1] == '-') return false;
  if (arg.size() > 2 && arg[2] != ':') return false;
  letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
  joined = arg.size() > 3 ? arg.substr(3) : std::string();
  return true;
}

// The mode a switch chooses, as the letter of its short form; 0 for a
// switch that chooses none.
char ModeLetter(const std::string& arg) {
  if (arg == "--fullscreen") return 's';
  if (arg == "--test") return 't';
  if (arg == "--config") return 'c';
  if (arg == "--window-id") return 'p';
  char letter = 0;
  std::string joined;
  if (!ShortSwitch(arg, letter, joined)) return 0;
  return letter == 's' || letter == 't' || letter == 'c' || letter == 'p' || letter == 'a' ? letter : 0;
}

}  // namespace

SaverParseResult ParseSaverCommandLine(const std::vector<std::string>& args,
                                       const char* envWindow) {
  SaverParseResult result;
  SaverOptions& o = result.options;
  bool modeGiven = false;
  bool sizeGiven = false;
  bool modeSwitchGiven = false;
  auto fail = [&](const std::string& why) {
    result.ok = false;
    result.error = why;
    return result;
  };
  // A window id; 0 is none (X numbers no window 0), so a preview of it would
  // draw into a window of its own that nobody asked for.
  bool noWindow = false;
  // Sets noWindow as a side effect so that the caller can tell an id of 0 from text that is no
  // number, and word the error to match.
  auto windowId = [&](const std::string& text) {
    uint64_t id = 0;
    if (!ParseUnsigned(text, id)) return false;
    noWindow = id == 0;
    o.windowId = id;
    return id != 0;
  };
  const auto windowFail = [&](const std::string& what) {
    return fail(noWindow ? what + " names window 0, which is no X window" : what + " needs a window id");
  };

  // One mode, in whichever spelling; every other option once too.
  utils::GivenOptions given;
  char mode = 0;
  std::string modeSpelling;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Advances the loop index, so the value is not examined again as a switch. It takes whatever
    // follows, even text starting with a dash.
    auto next = [&](std::string& value) {
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    char letter = 0;
    std::string joined;
    std::string value;
    if (const char chosen = ModeLetter(arg); chosen != 0) {
      // Cutting at the colon leaves the id out of the message: "/p:123" is reported as "/p".
      const std::string spelling = arg.substr(0, arg.find(':'));
      // Modes are compared by letter, not spelling, so "-s --fullscreen" counts as a repeat, while
      // "-s -t" is a conflict.
      if (mode == chosen) return fail(utils::RepeatedOptionText(spelling));
      if (mode != 0) return fail("'" + modeSpelling + "' and '" + spelling + "' both choose the mode: give one");
      mode = chosen;
      modeSpelling = spelling;
    } else if (arg.size() > 1 && arg[0] == '-' && !given.Note(arg)) {
      return fail(utils::RepeatedOptionText(arg));
    }
    if (arg == "--fullscreen") {
      o.mode = SaverMode::FullScreen;
      modeGiven = true;
    } else if (arg == "--test") {
      o.mode = SaverMode::Test;
      modeGiven = true;
    } else if (arg == "--config") {
      o.mode = SaverMode::Config;
      modeGiven = true;
    } else if (arg == "--window-id") {
      if (!next(value) || !windowId(value)) return windowFail("--window-id");
      o.mode = SaverMode::Preview;
      modeGiven = true;
    } else if (arg == "-root") {
      // XScreenSaver's switch for drawing on the root window: the window
      // comes from $XSCREENSAVER_WINDOW.
    } else if (arg == "--headless") {
      if (!next(value) || !ParseUnsigned(value, o.steps)) {
        return fail("--headless needs a number of frame steps");
      }
      o.headless = true;
    } else if (arg == "--dump") {
      if (!next(value) || value.empty()) return fail("--dump needs a file name");
      std::string extension = std::filesystem::path(value).extension().string();
      // Lower-cased only for the comparison; the dump path keeps the spelling given, so "OUT.PNG"
      // is accepted as it stands.
      for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (extension != ".png" && extension != ".bmp") {
        return fail("--dump writes only .png and .bmp files, not " + value);
      }
      o.dumpPath = value;
    } else if (arg == "--size") {
      // The split is at the first x: "640x480" gives 640 and 480. A missing value is treated like
      // a missing x, and that test comes first so that substr never sees npos.
      const std::size_t x = next(value) ? value.find_first_of("xX") : std::string::npos;
      uint64_t w = 0;
      uint64_t h = 0;
      if (x == std::string::npos || !ParseUnsigned(value.substr(0, x), w) ||
          !ParseUnsigned(value.substr(x + 1), h) || w == 0 || h == 0 || w > 8192 || h > 8192) {
        return fail("--size needs WIDTHxHEIGHT (1 to 8192 each)");
      }
      // The 8192 limit checked above means both casts to 32 bits keep their value.
      o.width = static_cast<int32_t>(w);
      o.height = static_cast<int32_t>(h);
      sizeGiven = true;
    } else if (arg == "--mode") {
      if (!next(value) || value.size() != 1) return fail("--mode needs s, t or p");
      switch (value[0]) {
        case 's': o.mode = SaverMode::FullScreen; break;
        case 't': o.mode = SaverMode::Test; break;
        case 'p': o.mode = SaverMode::Preview; break;
        default: return fail("--mode needs s, t or p");
      }
      // Tracked apart from modeGiven because --mode is valid only with --headless, which may come
      // later on the line; the check therefore waits until the loop is done.
      modeSwitchGiven = true;
    } else if (ShortSwitch(arg, letter, joined)) {
      switch (letter) {
        case 's': o.mode = SaverMode::FullScreen; break;
        case 't': o.mode = SaverMode::Test; break;
        case 'c': o.mode = SaverMode::Config; break;
        case 'a': o.mode = SaverMode::Password; break;
        case 'p':
          // An id joined by a colon wins; otherwise the next argument is consumed, so "-p:5" and
          // "-p 5" are equal.
          if (joined.empty() && !next(joined)) return fail("-p needs a window id");
          if (!windowId(joined)) return windowFail("-p");
          o.mode = SaverMode::Preview;
          break;
        default: return fail("unknown switch " + arg);
      }
      modeGiven = true;
    } else {
      return fail("unknown argument " + arg);
    }
  }

  if (o.headless) {
    if (o.dumpPath.empty()) return fail("--headless needs --dump FILE");
    // Without --mode a headless run is full-screen, whatever mode switch was given. The next test
    // catches a later "-c" or "-a" overriding --mode, since neither of those modes is rendered
    // headless.
    if (!modeSwitchGiven) o.mode = SaverMode::FullScreen;
    if (o.mode == SaverMode::Config || o.mode == SaverMode::Password) {
      o.mode = SaverMode::FullScreen;
    }
  } else if (modeSwitchGiven || sizeGiven || !o.dumpPath.empty()) {
    // sizeGiven is needed here because width and height have defaults and cannot show by
    // themselves whether --size appeared.
    return fail("--dump, --size and --mode belong to --headless");
  } else if (envWindow != nullptr && *envWindow != '\0' &&
             (!modeGiven || (o.mode == SaverMode::FullScreen && o.windowId == 0))) {
    // XScreenSaver's window: the preview without a switch, the saver proper
    // drawn into it with --fullscreen.
    if (!windowId(envWindow)) {
      return fail(noWindow ? "XSCREENSAVER_WINDOW names window 0, which is no X window"
                           : "XSCREENSAVER_WINDOW does not hold a window id");
    }
    // An explicit --fullscreen keeps its mode and only gains the window id. With neither a mode
    // switch nor a window, the mode stays at its default, Config.
    if (!modeGiven) o.mode = SaverMode::Preview;
  }
  return result;
}

std::string SaverUsageText() {
  return "Usage: Velvane2 [mode]\n"
         "  /s, -s, --fullscreen    run the screen saver full-screen\n"
         "  /t, -t, --test          run in a window that keys do not end\n"
         "  /p ID, -p ID, --window-id ID\n"
         "                          draw into the X window ID (also $XSCREENSAVER_WINDOW)\n"
         "  /c, -c, --config        the settings dialog (also with no switch)\n"
         "  /a, -a                  password change (not supported: locking is the\n"
         "                          desktop locker's job)\n"
         "  --headless N --dump FILE [--size WxH] [--mode s|t|p]\n"
         "                          N frame steps on a virtual clock without a display,\n"
         "                          then the picture written to FILE (.bmp or .png)\n";
}
