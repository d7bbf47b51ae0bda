#include "startup_options.h"

#include <atomic>
#include <optional>
#include <system_error>

#include "product_version.h"
#include "core/build_info.h"
#include "core/foundations/file_types.h"
#include "core/foundations/given_options.h"
#include "core/foundations/memview.h"

namespace {

// The name of an option argument without its prefix; empty when the
// argument is no option.
std::string OptionName(const std::string& arg) {
  if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) return arg.substr(2);
  if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/')) {
    // A "/" path to a file is the file, not an option.
    if (arg[0] == '/' && arg.find('/', 1) != std::string::npos) return {};
    return arg.substr(1);
  }
  return {};
}

}  // namespace

namespace {
std::atomic<int> g_exitStatus{startup_exit::kSuccess};
}  // namespace

void NoteStartupExitStatus(int status) {
  int now = g_exitStatus.load();
  while (status > now && !g_exitStatus.compare_exchange_weak(now, status)) {
  }
}

int StartupExitStatus() { return g_exitStatus.load(); }

std::string StartupUsageText(const std::string& version) {
  return "Velvane " + version +
         "\n"
         "Usage: Velvane64 [/playthenexit] [--machine=<str>] [--script=<str>] [File to load]\n"
         "  /playthenexit       Play then exit (if .rzx input file has been specified)\n"
         "  --machine=<str>     Specify the machine type to start with\n"
         "  --script=<str>      Execute the Lua script command\n"
         "  --help              Show this text\n"
         "  --version           Show the version\n"
         "Exit status: 0 when the program ends normally; 1 when the file given was not\n"
         "loaded (with /playthenexit it then ends at once), a script the command line\n"
         "started failed, its recording lost sync or the program could not start; 2 for\n"
         "a wrong command line (an unknown option or machine, a missing value, an option\n"
         "given twice, a second file, /playthenexit without a recording)\n";
}

bool IsExistingFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

StartupParseResult ParseStartupOptions(const std::vector<std::string>& args,
                                       const std::filesystem::path& startFolder,
                                       StartupOptions& options,
                                       const std::function<bool(const std::filesystem::path&)>& isFile) {
  StartupParseResult result;
  std::optional<std::string> machine;
  std::optional<std::string> script;
  std::optional<std::string> file;
  bool playThenExit = false;
  utils::GivenOptions given;
  const auto fail = [&](const std::string& text) {
    result.outcome = StartupParse::usage_error;
    result.message = text;
    return result;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An argument naming a file that exists is that file ("/game.szx" at
    // the root of the file system included).
    std::string name = isFile(startFolder / std::filesystem::u8path(arg)) ? std::string() : OptionName(arg);
    if (name.empty()) {
      // An empty name would stand for the current folder.
      if (arg.empty()) return fail("The file to load is given as an empty name, which names no file");
      if (file) return fail("Unexpected parameter '" + arg + "'");
      file = arg;
      continue;
    }
    std::optional<std::string> value;
    const std::size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "help" || name == "h" || name == "?") {
      result.outcome = StartupParse::help;
      result.message = StartupUsageText(velv::VersionText());
      return result;
    }
    if (name == "version") {
      result.outcome = StartupParse::version;
      result.message = ProductVersionText() + "\n";
      return result;
    }
    if (!given.Note(name)) return fail(utils::RepeatedOptionText(arg.substr(0, arg.find('='))));
    if (name == "playthenexit") {
      if (value) return fail("Option 'playthenexit' takes no value");
      playThenExit = true;
    } else if (name == "machine" || name == "script") {
      if (!value) {
        if (i + 1 >= args.size()) return fail("Option '" + name + "' requires a value.");
        value = args[++i];
      }
      (name == "machine" ? machine : script) = *value;
    } else {
      return fail("Unknown option '" + name + "'");
    }
  }
  // It plays a recording and ends: without one it would run on for ever.
  if (playThenExit && !file) return fail("/playthenexit plays a recording and ends: name the .rzx file to play");
  if (playThenExit) {
    // An archive may hold one; what it held is judged once it is loaded.
    const FileType type = FileTypeFromPath(std::filesystem::path(*file));
    if (type != FileType::rzx && !IsZipPath(std::filesystem::path(*file))) {
      return fail("/playthenexit plays a recording and ends, but " + *file + " is no .rzx recording");
    }
  }
  if (machine) {
    const Model model = ModelFromName(*machine);
    if (model == Model::none) {
      result.outcome = StartupParse::unknown_machine;
      result.message = "Unrecognised --machine '" + *machine + "'. Supported machine names are:\n";
      for (const std::string& line : GetModelNameList()) result.message += "\n  " + line;
      return result;
    }
    options.machine = model;
  }
  options.playThenExit = playThenExit;
  if (script) options.script = *script;
  if (file) {
    std::error_code ec;
    std::filesystem::path p(*file);
    if (p.is_relative()) p = startFolder / p;
    p = p.lexically_normal();
    options.file = ec ? std::filesystem::path() : p;
  }
  return result;
}
