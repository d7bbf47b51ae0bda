#pragma once

// The console program's command line and the one record of option values
// that every later step reads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundations/enums.h"
#include "core/machine/peripheral.h"

// A listing or cartridge command of a run.
enum class ConsoleListing : int32_t {
  None = 0,
  Tape,
  MicrodriveCartridge,
  CheckMicrodriveCartridge,
  BasicProgram,
  BasicVariables,
  SystemVariables,
};

// One listing asked for, with the cartridge unit of the two cartridge
// commands (0 for the others).
struct ListingRequest {
  ConsoleListing kind = ConsoleListing::None;
  uint32_t unit = 0;

  bool operator==(const ListingRequest&) const = default;
};

struct ConsoleOptions {
  std::filesystem::path loadPath;
  std::filesystem::path savePath;
  bool playRecording = false;
  bool playTape = false;
  bool playRecordingFolder = false;
  std::filesystem::path recordingFolder;
  bool logToFile = false;
  bool listLuaFunctions = false;
  bool listLuaConstants = false;
  bool listDirectives = false;
  bool listDatabaseLog = false;
  bool quiet = false;
  bool loadConfiguration = true;
  bool verboseGiven = false;
  bool verbose = false;
  bool hexGiven = false;
  bool hex = false;
  std::filesystem::path gifRecordingPath;
  std::filesystem::path gifScreenshotPath;
  bool flashingScreenshot = false;
  std::filesystem::path audioRecordingPath;
  std::filesystem::path videoRecordingPath;
  std::vector<std::pair<std::string, std::string>> mediaOptions;
  uint64_t timeoutFrames = 0;  // 0: no limit
  // Every listing asked for, each once, in the order of ConsoleListing:
  // all of them run.
  std::vector<ListingRequest> listings;
  bool showSystemVariableValues = false;
  bool readOnly = false;
  Model model = Model::none;
  std::optional<int32_t> peripheral;  // an id of the peripheral table, or its "none"
  std::string preScript;
  std::string postScript;
  std::vector<uint64_t> snippets;
  bool showState = false;
  // Something beyond the reference listings (--listlua, --listconstants,
  // --listdirectives) was asked for: the run goes on after them.
  bool runsMachine = false;
};

// The process-wide record, written by ParseCommandLine only.
ConsoleOptions& GetConsoleOptions();

// What the command line asks for.
enum class ParseOutcome : int32_t {
  Run = 0,    // something to do: go on with the run
  Usage = 1,  // the usage was shown (no arguments, --help): stop, success
  Error = 2,  // the command line is wrong (reported): stop, failure
};

// Parses the arguments (argv[0] is the program) into GetConsoleOptions(),
// which is reset first. Messages go to standard output, the option library's
// own error text to standard error.
ParseOutcome ParseCommandLine(int argc, const char* const argv[]);

// A value an option does not take, on standard error in the option
// library's form ("the argument ('x') for option '--save' is invalid"),
// with the reason when there is one, and the pointer to the help on
// standard output.
void ReportBadOptionValue(const std::string& text, const char* option,
                          const char* reason = nullptr);

// The banner: "Velvane Tool <version>" in cyan, the build tag, a blank line.
void ShowUsage();

// The peripheral whose script name equals the text exactly (case-sensitive,
// nothing trimmed): 0 to 30, or 31 for "none"; nothing otherwise.
std::optional<int32_t> PeripheralIdFromName(std::string_view name);

// The value of an on/off word in any mix of letter case: "true", "on",
// "yes" and "1" give true, "false", "off", "no" and "0" false; any other text
// gives nothing.
std::optional<bool> OnOffText(std::string_view text);

// The frame count of a --timeout value: seconds when positive (50 frames
// each), frames when zero or negative; nothing when the value is not a finite
// number. Only 0 gives 0 (no limit): anything shorter than a frame is one
// frame. Values too large for the count saturate.
std::optional<uint64_t> TimeoutFrames(std::string_view text);
