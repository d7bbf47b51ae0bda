#include "console_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <boost/program_options.hpp>

#include "console_output.h"
#include "core/build_info.h"
#include "core/database/config.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/given_options.h"
#include "core/foundations/memview.h"
#include "core/scripting/lua_constants.h"

namespace po = boost::program_options;

ConsoleOptions& GetConsoleOptions() {
  static ConsoleOptions options;
  return options;
}

// The names are those of the script constant table velv.peripheral, so the
// two can never disagree.
std::optional<int32_t> PeripheralIdFromName(std::string_view name) {
  for (const LuaConstant* entry = kLuaPeripheralConstants; entry->name && entry->name[0];
       ++entry) {
    if (entry->length == name.size() && std::string_view(entry->name, entry->length) == name) {
      return static_cast<int32_t>(entry->value);
    }
  }
  return std::nullopt;
}

std::optional<bool> OnOffText(std::string_view text) {
  static constexpr std::pair<std::string_view, bool> kWords[] = {
      {"true", true}, {"on", true},   {"yes", true}, {"1", true},
      {"false", false}, {"off", false}, {"no", false}, {"0", false}};
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [word, value] : kWords) {
    if (lower == word) return value;
  }
  return std::nullopt;
}

std::optional<uint64_t> TimeoutFrames(std::string_view text) {
  std::string copy(text);
  if (copy.empty()) return std::nullopt;
  char* end = nullptr;
  double x = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0' || !std::isfinite(x)) return std::nullopt;
  double frames = x > 0 ? x * 50.0 : -x;
  // 2^64 is exactly representable; anything at or above it saturates.
  if (!std::isfinite(frames) || frames >= 18446744073709551616.0) {
    return std::numeric_limits<uint64_t>::max();
  }
  // A limit shorter than a frame still asks for one: only 0 means none.
  if (frames > 0 && frames < 1) return 1;
  return static_cast<uint64_t>(frames);
}

void ReportBadOptionValue(const std::string& text, const char* option, const char* reason) {
  std::cout.flush();
  std::cerr << "the argument ('" << text << "') for option '--" << option << "' is invalid";
  if (reason) std::cerr << ": " << reason;
  std::cerr << std::endl;
  std::cout << "Type velvcon -? for help" << std::endl;
}

void ShowUsage() {
  std::cout.flush();
  console::SetColour(std::cout, console::Colour::BrightCyan);
  std::cout << "Velvane" << " Tool " << velv::VersionText();
  console::SetColour(std::cout, console::Colour::Normal);
  std::cout << " [" << velv::BuildId() << "]" << "\n\n";
  std::cout.flush();
}

namespace {

// The options, each with the form the help shows its value in: after a
// blank when the value is the next argument, in brackets after '=' when the
// value may only be joined to the name.
struct OptionTable {
  po::options_description desc;
  std::vector<std::pair<std::string, std::string>> forms;  // name, form

  void Add(const char* name, const char* form, const po::value_semantic* value,
           const char* description) {
    desc.add_options()(name, value, description);
    forms.emplace_back(name, form);
  }
  void Add(const char* name, const char* description) {
    Add(name, "", po::bool_switch(), description);
  }
};

OptionTable MakeOptionTable() {
  OptionTable t;
  using po::value;
  // clang-format off
  t.Add("load", " FILE", value<std::vector<std::string>>()->composing(), "Load a supported file");
  t.Add("save", " FILE", value<std::string>(), "Save the machine state as a snapshot on exit");
  t.Add("playrecording", "Play the loaded file (e.g. an .rzx recording)");
  t.Add("playtape", "Play the loaded tape to its end; a playback that leaves blocks unplayed fails");
  t.Add("savegif", "[=FILE]", value<std::string>()->implicit_value(""), "Save a single frame non-animated GIF screenshot");
  t.Add("flashgif", "Make --savegif produce a 2-frame animated GIF to preserve the flashing effect if the screen contains some");
  t.Add("recgif", "[=FILE]", value<std::string>()->implicit_value(""), "Record an animated GIF from the session");
  t.Add("recaudio", "[=FILE]", value<std::string>()->implicit_value(""), "Record an audio .wav file from the session");
  t.Add("recav", "[=FILE]", value<std::string>()->implicit_value(""), "Record an audio video file from the session");
  t.Add("avcfg", " ITEM=VAL ...", value<std::vector<std::string>>()->multitoken(), "Specify AV options in the form item=val[,item=val...]");
  t.Add("timeout", " SECONDS", value<std::string>(), "Specify how long the operation should run for in emulated seconds, emulated frames as a negative number; given alone, the machine runs that long");
  t.Add("machine", " NAME", value<std::string>(), "Start with the specified machine. Type --help for the list of machines");
  t.Add("peripheral", " NAME", value<std::string>(), "Attach the specified peripheral to the machine. Type --listconstants to see the values supported under velv.peripheral");
  t.Add("prescript", " LUA", value<std::string>(), "Execute script commands before any file is loaded");
  t.Add("postscript", " LUA", value<std::string>(), "Execute script commands after a file has been loaded (they may wait with velv.sleep unless a loaded script is still running)");
  t.Add("snippet", " [N ...]", value<std::vector<uint64_t>>()->multitoken()->zero_tokens(), "Execute snippet (1-10)");
  t.Add("state", "Display the complete machine state");
  t.Add("listtape", "List the blocks in any loaded tape image");
  t.Add("listmdrvcart", "[=UNIT]", value<std::string>()->implicit_value("1"), "List the blocks in any loaded Microdrive cartridge image");
  t.Add("listbasic", "List any BASIC program contained in memory (loaded by a snapshot), loaded tape image or Microdrive cartridge");
  t.Add("listbasicvars", "List any BASIC variables contained in memory (the listing comes before --playtape runs the tape)");
  t.Add("listsysvars", "[=true|false]", value<std::string>()->implicit_value("false"), "List the system's variables. Use --machine to specify a particular system. Use --listsysvars=true to show their current values");
  t.Add("listlua", "List the Lua extension functions provided by Velvane");
  t.Add("listconstants", "List the Lua extension constants provided by Velvane");
  t.Add("listdirectives", "List the assembler's directives");
  t.Add("listdblog", "List the contents of the log entries saved to the database");
  t.Add("chkmdrvcart", "[=UNIT]", value<std::string>()->implicit_value("1"), "Check the integrity of a loaded Microdrive cartridge image");
  t.Add("playrzxfolder", " PATH", value<std::string>(), "Plays all .rzx files in the specified folder and subfolders");
  t.Add("quiet", "Show only warnings and errors: no informative log messages or user messages. This can be useful to produce a cleaner --listtape output for example");
  t.Add("noloadconfig", "Do not load Velvane configuration shared with the GUI (i.e. use factory settings)");
  t.Add("hex", "[=true|false]", value<std::string>()->implicit_value("true"), "Show numbers as hex (true / false) overriding the GUI setting");
  t.Add("verbose", "[=true|false]", value<std::string>()->implicit_value("true"), "Set the verbose option (true / false) overriding the GUI setting");
  t.Add("readonly", "Operate in read-only mode (prevents files being generated or modified unless explicitly requested)");
  t.Add("log", "Log output to file 'velvcon_<datetime>.txt'");
  t.Add("help,?", "Show brief usage information and the machine names recognised by --machine");
  // clang-format on
  return t;
}

// The option list under the caption "Options": each option in the form it is typed,
// its description wrapped beside it in lines of 80 columns.
void PrintOptionTable(const OptionTable& table) {
  constexpr std::size_t kWidth = 80;
  constexpr std::size_t kLeastDescription = 40;
  std::vector<std::string> left;
  for (const auto& [name, form] : table.forms) {
    const auto comma = name.find(',');
    left.push_back(comma == std::string::npos
                       ? "  --" + name + form
                       : "  -" + name.substr(comma + 1) + " [ --" + name.substr(0, comma) + " ]" + form);
  }
  std::size_t column = 0;
  for (const std::string& text : left) column = std::max(column, text.size() + 1);
  column = std::min(column, kWidth - kLeastDescription);
  std::cout << "Options:\n";
  for (std::size_t i = 0; i < left.size(); ++i) {
    std::string line = left[i];
    if (line.size() >= column) {
      std::cout << line << "\n";
      line.clear();
    }
    line.resize(column, ' ');
    std::istringstream words(table.desc.options()[i]->description());
    std::string word;
    bool first = true;
    while (words >> word) {
      if (!first && line.size() + 1 + word.size() > kWidth) {
        std::cout << line << "\n";
        line.assign(column, ' ');
        first = true;
      }
      if (!first) line += ' ';
      line += word;
      first = false;
    }
    std::cout << line << "\n";
  }
}

// An option with an implicit value takes a value only when it is joined to
// the name with '='; given bare it stands for the implicit value and the next
// argument is left alone (a file name after a bare --savegif stays the file
// to load). The option library would take the next argument, so bare forms
// are recognised first and given a marker that stands for the implicit value.
constexpr const char kImplicitMarker[] = "\x01implicit";

std::pair<std::string, std::string> BareImplicitOption(const std::string& token) {
  static const char* const kNames[] = {"savegif",      "recgif",      "recaudio",
                                       "recav",        "listmdrvcart", "chkmdrvcart",
                                       "listsysvars",  "hex",         "verbose"};
  if (token.size() > 2 && token.compare(0, 2, "--") == 0) {
    for (const char* name : kNames) {
      if (token.compare(2, std::string::npos, name) == 0) return {name, kImplicitMarker};
    }
  }
  return {};
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A word that can only have been meant as the value of the option before
// it: no option, no folder or extension in it, and no file of that name
// here ("--hex maybe"). A file to load has a name the run can find.
bool LooksLikeAValue(const std::string& text) {
  if (text.empty() || text[0] == '-' || text.find_first_of("./") != std::string::npos) {
    return false;
  }
  std::error_code ec;
  return !std::filesystem::exists(std::filesystem::symlink_status(text, ec));
}

// The arguments as the parser takes them. An on/off option followed by an
// on/off word, or a cartridge option followed by a number, takes it as its
// value ("--hex false" is "--hex=false"): such a word is never a file to
// load. So does one followed by a word that names no file (judged then as
// the value it was meant to be). After "--" every argument is a file name.
std::vector<std::string> JoinSpacedValues(int argc, const char* const argv[]) {
  static const char* const kOnOff[] = {"--hex", "--verbose", "--listsysvars"};
  static const char* const kUnits[] = {"--listmdrvcart", "--chkmdrvcart"};
  std::vector<std::string> args;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") options = false;
    if (options && i > 0 && i + 1 < argc) {
      const std::string next = argv[i + 1];
      const bool onOff = std::any_of(std::begin(kOnOff), std::end(kOnOff),
                                     [&](const char* name) { return arg == name; });
      const bool unit = std::any_of(std::begin(kUnits), std::end(kUnits),
                                    [&](const char* name) { return arg == name; });
      if ((onOff && (OnOffText(next) || LooksLikeAValue(next))) ||
          (unit && (AllDigits(next) || LooksLikeAValue(next)))) {
        arg += "=" + next;
        ++i;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// A bare output option followed by a file of the kind it writes was almost
// certainly meant to take that file, yet the rule above makes the file the
// one to load. Says how to write it instead; false when that was the case.
bool CheckBareOutputOptions(const std::vector<std::string>& args) {
  static const std::pair<const char*, const char*> kOutputs[] = {
      {"--savegif", ".gif"}, {"--recgif", ".gif"}, {"--recaudio", ".wav"}, {"--recav", ".mp4"}};
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    const std::string& option = args[i];
    const std::filesystem::path next(args[i + 1]);
    if (next.empty() || args[i + 1][0] == '-') continue;
    std::string extension = next.extension().string();
    for (char& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [name, wanted] : kOutputs) {
      if (option != name || extension != wanted) continue;
      std::cout.flush();
      std::cerr << option << " takes its file name only after '=': use " << option << "="
                << args[i + 1];
      // A WAV file is also a tape: one meant to be loaded goes after --load.
      if (extension == ".wav") std::cerr << " (to load " << args[i + 1] << ", use --load)";
      std::cerr << std::endl;
      std::cout << "Type velvcon -? for help" << std::endl;
      return false;
    }
  }
  return true;
}

// The value of an option with an implicit value.
std::string ImplicitText(const po::variables_map& vm, const char* name, const char* implicit) {
  const std::string& value = vm[name].as<std::string>();
  return value == kImplicitMarker ? std::string(implicit) : value;
}

// A cartridge unit number: digits only, within 32 bits.
std::optional<uint32_t> UnitNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The on/off value of an option with an implicit value; nothing (reported)
// when the text is no on/off word.
std::optional<bool> OnOffOption(const po::variables_map& vm, const char* name,
                                const char* implicit) {
  const std::string text = ImplicitText(vm, name, implicit);
  const std::optional<bool> value = OnOffText(text);
  if (!value) ReportBadOptionValue(text, name, "use true or false (or on/off, yes/no, 1/0)");
  return value;
}

bool Flag(const po::variables_map& vm, const char* name) {
  auto it = vm.find(name);
  return it != vm.end() && it->second.as<bool>();
}

// The path of an output option: its value, or a name made from the loaded
// file's name (in the current folder), or the fixed fallback.
std::filesystem::path OutputPath(const std::string& value, const std::filesystem::path& loadPath,
                                 const char* extension, const char* fallback) {
  if (!value.empty()) return std::filesystem::path(value);
  if (!loadPath.empty() && loadPath.has_filename()) {
    std::filesystem::path name = loadPath.filename();
    name.replace_extension(extension);
    return name;
  }
  return std::filesystem::path(fallback);
}

// Whether an output option's file has the extension of what it writes (in
// any letter case), or is something other than a regular file that takes the
// bytes as they come (a device, a pipe). Says which names it takes when not.
bool CheckOutputExtension(const std::filesystem::path& path, const char* option,
                          const char* extension, const char* kind) {
  if (path.empty()) return true;
  std::string given = path.extension().string();
  for (char& c : given) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (given == extension || utils::IsNonRegularFile(path)) return true;
  const std::string reason = std::string("it writes ") + kind + " files, named " + extension;
  ReportBadOptionValue(path.string(), option, reason.c_str());
  return false;
}

void PrintMachineNames(const char* indent) {
  for (const auto& line : GetModelNameList()) std::cout << indent << line << "\n";
}

// Options that contradict each other, or one whose work needs another that
// was not given: said in one line.
void ReportConflict(const std::string& reason) {
  std::cout << ConsoleErrorColour << "Error: " << ConsoleNormalColour << reason << "\n"
            << "Type velvcon -? for help" << std::endl;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const argv[]) {
  ConsoleOptions& options = GetConsoleOptions();
  options = ConsoleOptions{};

  const OptionTable table = MakeOptionTable();
  po::positional_options_description positional;
  positional.add("load", -1);
  const std::vector<std::string> args = JoinSpacedValues(argc, argv);
  if (!CheckBareOutputOptions(args)) return ParseOutcome::Error;
  po::variables_map vm;
  try {
    po::store(po::command_line_parser(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1),
                                                               args.end()))
                  .options(table.desc)
                  .positional(positional)
                  .extra_parser(BareImplicitOption)
                  .style(po::command_line_style::default_style &
                         ~po::command_line_style::allow_guessing)
                  .run(),
              vm);
    po::notify(vm);
  } catch (const po::multiple_occurrences& e) {
    // In the words the three programs share.
    std::cout.flush();
    std::cerr << utils::RepeatedOptionText(e.get_option_name()) << std::endl;
    std::cout << "Type velvcon -? for help" << std::endl;
    return ParseOutcome::Error;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << e.what() << std::endl;
    std::cout << "Type velvcon -? for help" << std::endl;
    return ParseOutcome::Error;
  }

  bool something = false;
  if (vm.count("playrzxfolder")) {
    options.recordingFolder = vm["playrzxfolder"].as<std::string>();
    if (options.recordingFolder.empty()) {
      ReportBadOptionValue("", "playrzxfolder", "an empty name names no folder");
      return ParseOutcome::Error;
    }
    options.playRecordingFolder = true;
    something = true;
  }
  options.playRecording = Flag(vm, "playrecording");
  options.playTape = Flag(vm, "playtape");
  options.logToFile = Flag(vm, "log");
  options.listLuaFunctions = Flag(vm, "listlua");
  options.listLuaConstants = Flag(vm, "listconstants");
  options.listDirectives = Flag(vm, "listdirectives");
  options.listDatabaseLog = Flag(vm, "listdblog");
  // The reference listings end the run unless there is more to do.
  const bool reference =
      options.listLuaFunctions || options.listLuaConstants || options.listDirectives;
  something = something || options.listDatabaseLog;
  options.quiet = Flag(vm, "quiet");
  if (Flag(vm, "noloadconfig")) options.loadConfiguration = false;
  if (vm.count("verbose")) {
    const auto value = OnOffOption(vm, "verbose", "true");
    if (!value) return ParseOutcome::Error;
    options.verboseGiven = true;
    options.verbose = *value;
  }
  if (vm.count("hex")) {
    const auto value = OnOffOption(vm, "hex", "true");
    if (!value) return ParseOutcome::Error;
    options.hexGiven = true;
    options.hex = *value;
  }
  if (vm.count("load")) {
    const auto& files = vm["load"].as<std::vector<std::string>>();
    if (files.size() > 1) {
      std::cout.flush();
      std::cerr << "Only one file can be loaded, but the command line names " << files.size()
                << ":";
      for (std::size_t i = 0; i < files.size(); ++i) {
        std::cerr << (i == 0 ? " " : i + 1 == files.size() ? " and " : ", ") << "'" << files[i]
                  << "'";
      }
      std::cerr << std::endl;
      std::cout << "Type velvcon -? for help" << std::endl;
      return ParseOutcome::Error;
    }
    if (files.front().empty()) {
      std::cout.flush();
      std::cerr << "The file to load is given as an empty name, which names no file" << std::endl;
      std::cout << "Type velvcon -? for help" << std::endl;
      return ParseOutcome::Error;
    }
    options.loadPath = files.front();
    something = true;
  }
  if (vm.count("save")) {
    options.savePath = vm["save"].as<std::string>();
    if (options.savePath.empty()) {
      ReportBadOptionValue("", "save", "an empty name names no file");
      return ParseOutcome::Error;
    }
    something = true;
  }
  // Each output option: a name given, or one made from the loaded file's.
  struct Output {
    const char* name;
    std::filesystem::path* path;
    const char* extension;
    const char* fallback;
  };
  const Output outputs[] = {
      {"recgif", &options.gifRecordingPath, ".gif", "out.gif"},
      {"savegif", &options.gifScreenshotPath, ".gif", "out_scr.gif"},
      {"recaudio", &options.audioRecordingPath, ".wav", "out_audio.wav"},
      {"recav", &options.videoRecordingPath, ".mp4", "out_av.mp4"},
  };
  for (const Output& output : outputs) {
    if (!vm.count(output.name)) continue;
    *output.path = OutputPath(ImplicitText(vm, output.name, ""), options.loadPath,
                              output.extension, output.fallback);
  }
  options.flashingScreenshot = Flag(vm, "flashgif");
  if (options.flashingScreenshot && options.gifScreenshotPath.empty()) {
    ReportConflict("--flashgif makes the --savegif screenshot hold both phases of FLASH, but no "
                   "--savegif is given");
    return ParseOutcome::Error;
  }
  // A name the output would not fit is refused before anything is written.
  if (!CheckOutputExtension(options.gifRecordingPath, "recgif", ".gif", "GIF") ||
      !CheckOutputExtension(options.gifScreenshotPath, "savegif", ".gif", "GIF") ||
      !CheckOutputExtension(options.audioRecordingPath, "recaudio", ".wav", "WAV") ||
      !CheckOutputExtension(options.videoRecordingPath, "recav", ".mp4", "MP4")) {
    return ParseOutcome::Error;
  }

  if (vm.count("avcfg")) {
    bool bad = false;
    for (const auto& entry : vm["avcfg"].as<std::vector<std::string>>()) {
      auto eq = entry.find('=');
      if (entry.empty() || eq == std::string::npos) {
        std::cout << ConsoleErrorColour << "--avcfg entry '" << entry << "'"
                  << ConsoleNormalColour << " is missing a '='. e.g. --avcfg videobps=400000"
                  << std::endl;
        bad = true;
        continue;
      }
      options.mediaOptions.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    if (bad) return ParseOutcome::Error;
  }

  if (vm.count("timeout")) {
    const std::string& text = vm["timeout"].as<std::string>();
    auto frames = TimeoutFrames(text);
    if (!frames) {
      ReportBadOptionValue(text, "timeout");
      return ParseOutcome::Error;
    }
    options.timeoutFrames = *frames;
    // A time limit alone runs the machine for that long.
    if (options.timeoutFrames != 0) something = true;
  }

  // Every listing asked for runs, in this order.
  if (Flag(vm, "listtape")) options.listings.push_back({ConsoleListing::Tape, 0});
  for (const auto& [name, kind] :
       {std::pair{"listmdrvcart", ConsoleListing::MicrodriveCartridge},
        std::pair{"chkmdrvcart", ConsoleListing::CheckMicrodriveCartridge}}) {
    if (!vm.count(name)) continue;
    const std::optional<uint32_t> unit = UnitNumber(ImplicitText(vm, name, "1"));
    if (!unit) {
      ReportBadOptionValue(vm[name].as<std::string>(), name, "use the unit's number");
      return ParseOutcome::Error;
    }
    options.listings.push_back({kind, *unit});
  }
  if (Flag(vm, "listbasic")) options.listings.push_back({ConsoleListing::BasicProgram, 0});
  if (Flag(vm, "listbasicvars")) options.listings.push_back({ConsoleListing::BasicVariables, 0});
  if (vm.count("listsysvars")) {
    const auto values = OnOffOption(vm, "listsysvars", "false");
    if (!values) return ParseOutcome::Error;
    options.listings.push_back({ConsoleListing::SystemVariables, 0});
    options.showSystemVariableValues = *values;
  }
  if (!options.listings.empty()) something = true;
  options.readOnly = Flag(vm, "readonly");

  if (vm.count("machine")) {
    const std::string& name = vm["machine"].as<std::string>();
    Model model = ModelFromName(memview(name));
    if (model == Model::none) {
      std::cout << ConsoleErrorColour << "Unrecognised --machine name '" << name << "'. "
                << ConsoleNormalColour << "Supported machine names are:" << "\n";
      PrintMachineNames("  ");
      std::cout.flush();
      return ParseOutcome::Error;
    }
    options.model = model;
    something = true;
  }
  if (vm.count("peripheral")) {
    const std::string& name = vm["peripheral"].as<std::string>();
    auto id = PeripheralIdFromName(name);
    if (!id) {
      std::cout << ConsoleErrorColour << "Unrecognised --peripheral name '" << name << "'."
                << ConsoleNormalColour << "\n"
                << "Type velvcon --listconstants and look under velv.peripheral for the "
                   "supported names."
                << std::endl;
      return ParseOutcome::Error;
    }
    options.peripheral = *id;
    something = true;
  }
  if (vm.count("prescript")) {
    options.preScript = vm["prescript"].as<std::string>();
    something = true;
  }
  if (vm.count("postscript")) {
    options.postScript = vm["postscript"].as<std::string>();
    something = true;
  }
  if (vm.count("snippet")) {
    options.snippets = vm["snippet"].as<std::vector<uint64_t>>();
    // Without a number there is no snippet to run.
    if (options.snippets.empty() && !Flag(vm, "help")) {
      ReportConflict("--snippet runs the stored snippets whose numbers follow it (1 to 10), but "
                     "no number is given");
      return ParseOutcome::Error;
    }
    for (uint64_t n : options.snippets) {
      if (n < 1 || n > kSnippetCount) {
        ReportBadOptionValue(std::to_string(n), "snippet", "snippets are numbered 1 to 10");
        return ParseOutcome::Error;
      }
    }
    something = true;
  }
  if (Flag(vm, "state")) {
    options.showState = true;
    something = true;
  }

  const bool help = Flag(vm, "help");
  if (!help && options.listDatabaseLog && !options.loadConfiguration) {
    ReportConflict("--listdblog lists the log kept in the settings database, which "
                   "--noloadconfig leaves unread");
    return ParseOutcome::Error;
  }
  // The folder playback plays every recording to its end: a time limit
  // there is one only for a playback, a script or a run of the machine.
  if (!help && options.playRecordingFolder && options.timeoutFrames != 0 &&
      !options.playRecording && !options.playTape && options.loadPath.empty() &&
      options.postScript.empty() && options.snippets.empty()) {
    ReportConflict("--timeout ends a playback, a script or a run of the machine, but "
                   "--playrzxfolder plays each recording to its end: the time limit has nothing "
                   "to end");
    return ParseOutcome::Error;
  }
  options.runsMachine = something;
  if (!help && (something || reference)) return ParseOutcome::Run;
  if (!help && argc > 1) {
    // Options were given but none of them has anything to do: the run the
    // caller asked for cannot happen. Says which.
    std::string reason;
    if (options.playTape) {
      reason = "--playtape plays the loaded tape, but no file is given: name the tape to play";
    } else if (options.playRecording) {
      reason = "--playrecording plays the loaded recording, but no file is given: name the .rzx "
               "file to play";
    } else if (vm.count("timeout")) {
      reason = "--timeout 0 sets no time limit, so on its own it runs nothing: give the seconds "
               "(or -frames) to run for";
    } else {
      reason = "nothing to do: the options given need a file to load, a time to run "
               "(--timeout), a listing or a script";
    }
    std::cout << ConsoleErrorColour << "Error: " << ConsoleNormalColour << reason << "\n"
              << "Type velvcon -? for help" << std::endl;
    return ParseOutcome::Error;
  }

  ShowUsage();
  PrintOptionTable(table);
  std::cout << "\n";
  if (help) {
    std::cout << "Machine names recognised by --machine" << "\n";
    PrintMachineNames("  ");
    std::cout << "\n";
  }
  std::cout.flush();
  return ParseOutcome::Usage;
}
