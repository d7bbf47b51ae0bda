#include "console_options.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include <boost/program_options.hpp>

#include "console_output.h"
#include "core/build_info.h"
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

bool ParseBoolText(std::string_view text) {
  static constexpr std::string_view kTrue = "true";
  if (text.size() != kTrue.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kTrue[i]) return false;
  }
  return true;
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

void ShowUsage() {
  std::cout.flush();
  console::SetColour(std::cout, console::Colour::BrightCyan);
  std::cout << "Velvane" << " Tool " << velv::VersionText();
  console::SetColour(std::cout, console::Colour::Normal);
  std::cout << " [" << velv::BuildId() << "]" << "\n\n";
  std::cout.flush();
}

namespace {

po::options_description MakeOptionTable() {
  po::options_description desc("Options", 80, 40);
  // clang-format off
  desc.add_options()
    ("load", po::value<std::string>(), "Load a supported file")
    ("save", po::value<std::string>(), "Save the machine state as a snapshot on exit")
    ("playrecording", po::bool_switch(), "Play the loaded file (e.g. an .rzx recording)")
    ("playtape", po::bool_switch(), "Play the loaded tape until it stops or pauses for a while")
    ("savegif", po::value<std::string>()->implicit_value(""), "Save a single frame non-animated GIF screenshot")
    ("flashgif", po::bool_switch(), "Make --savegif produce a 2-frame animated GIF to preserve the flashing effect if the screen contains some")
    ("recgif", po::value<std::string>()->implicit_value(""), "Record an animated GIF from the session")
    ("recaudio", po::value<std::string>()->implicit_value(""), "Record an audio .wav file from the session")
    ("recav", po::value<std::string>()->implicit_value(""), "Record an audio video file from the session")
    ("avcfg", po::value<std::vector<std::string>>()->multitoken(), "Specify AV options in the form item=val[,item=val...]")
    ("timeout", po::value<std::string>(), "Specify how long the operation should run for in emulated seconds, emulated frames as a negative number")
    ("machine", po::value<std::string>(), "Start with the specified machine. Type --help for the list of machines")
    ("peripheral", po::value<std::string>(), "Attach the specified peripheral to the machine. Type --listconstants to see the values supported under velv.peripheral")
    ("prescript", po::value<std::string>(), "Execute script commands before any file is loaded")
    ("postscript", po::value<std::string>(), "Execute script commands after a file has been loaded")
    ("snippet", po::value<std::vector<uint64_t>>()->multitoken()->zero_tokens(), "Execute snippet (1-10)")
    ("state", po::bool_switch(), "Display the complete machine state")
    ("listtape", po::bool_switch(), "List the blocks in any loaded tape image")
    ("listmdrvcart", po::value<std::string>()->implicit_value("1"), "List the blocks in any loaded Microdrive cartridge image")
    ("listbasic", po::bool_switch(), "List any BASIC program contained in memory (loaded by a snapshot), loaded tape image or Microdrive cartridge")
    ("listbasicvars", po::bool_switch(), "List any BASIC variables contained in memory")
    ("listsysvars", po::value<std::string>()->implicit_value("false"), "List the system's variables. Use --machine to specify a particular system. Use --sysvars=true to show their current values")
    ("listlua", po::bool_switch(), "List the Lua extension functions provided by Velvane")
    ("listconstants", po::bool_switch(), "List the Lua extension constants provided by Velvane")
    ("listdirectives", po::bool_switch(), "List the assembler's directives")
    ("listdblog", po::bool_switch(), "List the contents of the log entries saved to the database")
    ("chkmdrvcart", po::value<std::string>()->implicit_value("1"), "Check the integrity of a loaded Microdrive cartridge image")
    ("playrzxfolder", po::value<std::string>(), "Plays all .rzx files in the specified folder and subfolders")
    ("quiet", po::bool_switch(), "Do not show informative log messages (errors only) or user messages. This can be useful to produce a cleaner --listtape output for example")
    ("noloadconfig", po::bool_switch(), "Do not load Velvane configuration shared with the GUI (i.e. use factory settings)")
    ("hex", po::value<std::string>()->implicit_value("true"), "Show numbers as hex (true / false) overriding the GUI setting")
    ("verbose", po::value<std::string>()->implicit_value("true"), "Set the verbose option (true / false) overriding the GUI setting")
    ("readonly", po::bool_switch(), "Operate in read-only mode (prevents files being generated or modified unless explicitly requested)")
    ("log", po::bool_switch(), "Log output to file 'velvcon_<datetime>.txt'")
    ("help,?", po::bool_switch(), "Show brief usage information and the machine names recognised by --machine");
  // clang-format on
  return desc;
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

// A bare output option followed by a file of the kind it writes was almost
// certainly meant to take that file, yet the rule above makes the file the
// one to load. Says how to write it instead; false when that was the case.
bool CheckBareOutputOptions(int argc, const char* const argv[]) {
  static const std::pair<const char*, const char*> kOutputs[] = {
      {"--savegif", ".gif"}, {"--recgif", ".gif"}, {"--recaudio", ".wav"}, {"--recav", ".mp4"}};
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string option = argv[i];
    const std::filesystem::path next(argv[i + 1]);
    if (next.empty() || argv[i + 1][0] == '-') continue;
    std::string extension = next.extension().string();
    for (char& c : extension) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [name, wanted] : kOutputs) {
      if (option != name || extension != wanted) continue;
      std::cout.flush();
      std::cerr << option << " takes its file name only after '=': use " << option << "="
                << argv[i + 1];
      // A WAV file is also a tape: one meant to be loaded goes after --load.
      if (extension == ".wav") std::cerr << " (to load " << argv[i + 1] << ", use --load)";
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

void ReportBadValue(const std::string& text, const char* option) {
  std::cout.flush();
  std::cerr << "the argument ('" << text << "') for option '--" << option << "' is invalid"
            << std::endl;
  std::cout << "Type velvcon -? for help" << std::endl;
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

void PrintMachineNames(const char* indent) {
  for (const auto& line : GetModelNameList()) std::cout << indent << line << "\n";
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const argv[]) {
  ConsoleOptions& options = GetConsoleOptions();
  options = ConsoleOptions{};

  po::options_description desc = MakeOptionTable();
  po::positional_options_description positional;
  positional.add("load", -1);
  if (!CheckBareOutputOptions(argc, argv)) return ParseOutcome::Error;
  po::variables_map vm;
  try {
    po::store(po::command_line_parser(argc, argv)
                  .options(desc)
                  .positional(positional)
                  .extra_parser(BareImplicitOption)
                  .style(po::command_line_style::default_style &
                         ~po::command_line_style::allow_guessing)
                  .run(),
              vm);
    po::notify(vm);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << e.what() << std::endl;
    std::cout << "Type velvcon -? for help" << std::endl;
    return ParseOutcome::Error;
  }

  bool something = false;
  if (vm.count("playrzxfolder")) {
    options.recordingFolder = vm["playrzxfolder"].as<std::string>();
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
  something = something || options.listLuaFunctions || options.listLuaConstants ||
              options.listDirectives || options.listDatabaseLog;
  options.quiet = Flag(vm, "quiet");
  if (Flag(vm, "noloadconfig")) options.loadConfiguration = false;
  if (vm.count("verbose")) {
    options.verboseGiven = true;
    options.verbose = ParseBoolText(ImplicitText(vm, "verbose", "true"));
  }
  if (vm.count("hex")) {
    options.hexGiven = true;
    options.hex = ParseBoolText(ImplicitText(vm, "hex", "true"));
  }
  if (vm.count("load")) {
    options.loadPath = vm["load"].as<std::string>();
    something = true;
  }
  if (vm.count("save")) {
    options.savePath = vm["save"].as<std::string>();
    something = true;
  }
  if (vm.count("recgif")) {
    options.gifRecordingPath =
        OutputPath(ImplicitText(vm, "recgif", ""), options.loadPath, ".gif", "out.gif");
  }
  if (vm.count("savegif")) {
    options.gifScreenshotPath =
        OutputPath(ImplicitText(vm, "savegif", ""), options.loadPath, ".gif", "out_scr.gif");
  }
  if (vm.count("recaudio")) {
    options.audioRecordingPath =
        OutputPath(ImplicitText(vm, "recaudio", ""), options.loadPath, ".wav", "out_audio.wav");
  }
  if (vm.count("recav")) {
    options.videoRecordingPath =
        OutputPath(ImplicitText(vm, "recav", ""), options.loadPath, ".mp4", "out_av.mp4");
  }
  options.flashingScreenshot = Flag(vm, "flashgif");

  if (vm.count("avcfg")) {
    bool bad = false;
    for (const auto& entry : vm["avcfg"].as<std::vector<std::string>>()) {
      auto eq = entry.find('=');
      if (entry.empty() || eq == std::string::npos) {
        std::cout << ConsoleErrorColour << "--media entry '" << entry << "'."
                  << ConsoleNormalColour << " is missing a '='. e.g. --media videobitrate=400000"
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
      ReportBadValue(text, "timeout");
      return ParseOutcome::Error;
    }
    options.timeoutFrames = *frames;
  }

  if (Flag(vm, "listtape")) {
    options.listing = ConsoleListing::Tape;
    something = true;
  }
  if (vm.count("listmdrvcart")) {
    options.listing = ConsoleListing::MicrodriveCartridge;
    auto unit = UnitNumber(ImplicitText(vm, "listmdrvcart", "1"));
    if (!unit) {
      ReportBadValue(vm["listmdrvcart"].as<std::string>(), "listmdrvcart");
      return ParseOutcome::Error;
    }
    options.cartridgeUnit = *unit;
    something = true;
  }
  if (vm.count("chkmdrvcart")) {
    options.listing = ConsoleListing::CheckMicrodriveCartridge;
    auto unit = UnitNumber(ImplicitText(vm, "chkmdrvcart", "1"));
    if (!unit) {
      ReportBadValue(vm["chkmdrvcart"].as<std::string>(), "chkmdrvcart");
      return ParseOutcome::Error;
    }
    options.cartridgeUnit = *unit;
    something = true;
  }
  if (Flag(vm, "listbasic")) {
    options.listing = ConsoleListing::BasicProgram;
    something = true;
  }
  if (Flag(vm, "listbasicvars")) {
    options.listing = ConsoleListing::BasicVariables;
    something = true;
  }
  if (vm.count("listsysvars")) {
    options.listing = ConsoleListing::SystemVariables;
    options.showSystemVariableValues = ParseBoolText(ImplicitText(vm, "listsysvars", "false"));
    something = true;
  }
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
    something = true;
  }
  if (Flag(vm, "state")) {
    options.showState = true;
    something = true;
  }

  const bool help = Flag(vm, "help");
  if (!help && something) return ParseOutcome::Run;

  ShowUsage();
  std::cout << desc << "\n";
  if (help) {
    std::cout << "Machine names recognised by --machine" << "\n";
    PrintMachineNames("  ");
    std::cout << "\n";
  }
  std::cout.flush();
  // Options were given but none of them has anything to do (for example a
  // lone --recgif): the run the caller asked for did not happen.
  if (!help && argc > 1) return ParseOutcome::Error;
  return ParseOutcome::Usage;
}
