// velv functions for input recordings (RZX), spooling text into the BASIC
// editor, the GIF, WAV and MP4 recorders, the ZX Printer's roll, the canvas
// switch and the speech subtitles.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/status.h"
#include "core/foundations/text_utils.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/machine/machine.h"
#include "core/peripherals/zx_printer.h"
#include "core/rzx/rzx_generator.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"

namespace {

// Lets Lua scripts start, stop and query the recorders, feed text to the spooler, export the
// printer roll and flip two switches. Arguments come off the Lua stack, and the int returned tells
// Lua how many of the values on top are results. Recorder functions reach their object through
// RequireHost, passing their Lua name, while spooler and printer functions use MachineOrNull and
// turn a null machine into a status, false or no action. No state is kept here between calls; it
// lives in the host, the machine and the settings.
RZXGenerator& Generator(lua_State* L, const char* function) {
  return RequireHost(L, function).Recording().GetRZXGenerator();
}

// A path argument counts only when it is a string or a number.
bool HasPathArg(lua_State* L, int index) {
  // A missing argument has type LUA_TNONE, so absent, nil, boolean and table arguments lead the
  // callers to their form without a path.
  const int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Compares without regard to case for ASCII letters only, so the locale has no influence.
bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // Adding 32 turns 'A' (65) into 'a' (97); bytes outside A to Z pass unchanged.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  // The loop stops at the end of the shorter text, so both ends are tested: "Mai" against "Main"
  // stops at i = 3 with 'n' left over and gives false.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

// ---- Input recording -------------------------------------------------------------

int VelvIsRZXRecordingOk(lua_State* L) {
  const bool log = GetFlagArg(L, 1, false);
  lua_pushboolean(L, Generator(L, "is_rzx_recording_ok").Validate(log));
  return 1;
}

// Whatever state is not idle counts as recording.
int VelvIsRecordingRZX(lua_State* L) {
  lua_pushboolean(L, !Generator(L, "is_recording_rzx").IsIdle());
  return 1;
}

int VelvStartRecordingRZX(lua_State* L) {
  RZXGenerator& generator = Generator(L, "start_recording_rzx");
  // The recording in hand is dropped only once the new one can start.
  if (HasPathArg(L, 1)) return PushStatus(L, generator.StartNewRecordingFromFile(CheckTextArg(L, 1)));
  return PushStatus(L, generator.StartNewRecording());
}

int VelvStopRecordingRZX(lua_State* L) {
  RZXGenerator& generator = Generator(L, "stop_recording_rzx");
  // An idle generator is left alone and gives false. Otherwise the result is true whatever status
  // StopRecording returns, so it tells that there was something to stop.
  if (generator.IsIdle()) {
    lua_pushboolean(L, 0);
    return 1;
  }
  (void)generator.StopRecording();
  lua_pushboolean(L, 1);
  return 1;
}

// Takes the same optional path as start_recording_rzx, but goes through the generator's
// StartRecording pair instead of the StartNewRecording pair.
int VelvResumeRecordingRZX(lua_State* L) {
  RZXGenerator& generator = Generator(L, "resume_recording_rzx");
  if (HasPathArg(L, 1)) return PushStatus(L, generator.StartRecordingFromFile(CheckTextArg(L, 1)));
  return PushStatus(L, generator.StartRecording());
}

int VelvAddRZXRollback(lua_State* L) {
  return PushStatus(L, Generator(L, "add_rzx_rollback").AddRollbackPoint());
}

int VelvRollbackRZXRecording(lua_State* L) {
  // A missing or non-integer argument becomes -1, which goes to Rollback like a number the script
  // gave.
  lua_Integer part = IsLuaInteger(L, 1) ? lua_tointeger(L, 1) : -1;
  // Numbers beyond 32 bits name no part either way.
  if (part < std::numeric_limits<int32_t>::min()) part = std::numeric_limits<int32_t>::min();
  // Clamping comes before the cast because narrowing would wrap: 4294967296 would turn into 0 and
  // could name a real part, whereas here it becomes 2147483647.
  if (part > std::numeric_limits<int32_t>::max()) part = std::numeric_limits<int32_t>::max();
  return PushStatus(L, Generator(L, "rollback_rzx_recording").Rollback(static_cast<int32_t>(part)));
}

// Walks the parts afresh on each call and counts only the snapshots, so parts of other types do
// not change the result.
int VelvGetNumRZXRollbacks(lua_State* L) {
  lua_Integer count = 0;
  for (const RZXPart& part : Generator(L, "get_num_rzx_rollbacks").GetParts()) {
    if (part.type == RZXPartType::Snapshot) ++count;
  }
  lua_pushinteger(L, count);
  return 1;
}

int VelvSaveRZXRecording(lua_State* L) {
  // The path is read before the recording is stopped, so an error over the argument would leave
  // the recording running.
  const std::string path = CheckTextArg(L, 1);
  RZXGenerator& generator = Generator(L, "save_rzx_recording");
  (void)generator.StopRecording();
  // Saving ends the recording as well. The script sees only the status of the write, since that of
  // the stop is dropped.
  return PushStatus(L, generator.WriteFile(path));
}

int VelvDeleteRZXRecording(lua_State* L) {
  Generator(L, "delete_rzx_recording").DeleteRecording();
  return 0;
}

// ---- Spooling ----------------------------------------------------------------------

int VelvGetLastSpoolResult(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  // The status, then the message that names the lines that failed.
  PushStatus(L, machine ? machine->Spooler().GetLastSpoolResult() : Status::no_machine);
  // Without a machine the script still gets two values, the second an empty string.
  const std::string message = machine ? machine->Spooler().GetLastSpoolMessage() : std::string();
  lua_pushlstring(L, message.data(), message.size());
  // This count relies on PushStatus pushing exactly one value.
  return 2;
}

int VelvIsSpooling(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  lua_pushboolean(L, machine && machine->Spooler().IsSpoolingActive());
  return 1;
}

int VelvMaySpool(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  lua_pushboolean(L, machine && machine->GetKeyboardAssistMode() != 0);
  return 1;
}

int VelvSpool(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  if (!machine) return PushStatus(L, Status::no_machine);
  const bool commands = GetFlagArg(L, 2, false);
  // lua_type is used so that a number is not taken for a file name; it falls through to the error
  // below.
  if (lua_type(L, 1) == LUA_TSTRING) {
    return PushStatus(L, machine->Spooler().SpoolFile(PathArg(L, 1), commands));
  }
  if (!lua_istable(L, 1)) luaL_error(L, "velv.spool: expected a string or table");
  std::vector<std::string> lines;
  lua_pushnil(L);
  while (lua_next(L, 1) != 0) {
    // Numbers are refused too, as only real strings pass. The spooler has not been touched yet, so
    // a bad item leaves a running spool as it was.
    if (lua_type(L, -1) != LUA_TSTRING) luaL_error(L, "velv.spool: expected string in table");
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Building from the length keeps zero bytes inside a line.
    lines.emplace_back(text, length);
    // Only the value is popped; lua_next needs the key to find the next item.
    lua_pop(L, 1);
  }
  // A spool under way is stopped before its lines are replaced.
  if (machine->Spooler().IsSpoolingActive()) machine->Spooler().StopKeyboardAssist();
  machine->Spooler().SetSpoolLines(std::move(lines));
  return PushStatus(L, machine->Spooler().StartSpooling(commands));
}

int VelvStopSpooling(lua_State* L) {
  if (Machine* machine = MachineOrNull(L)) machine->Spooler().StopKeyboardAssist();
  return 0;
}

int VelvIsReadyToSpoolLine(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  // Only there to satisfy the call; the editor state alone decides, and 0 is the one that counts
  // as ready.
  std::optional<int32_t> errorCode;
  lua_pushboolean(L, machine && machine->GetEditorState(errorCode) == 0);
  return 1;
}

// ---- GIF, WAV and MP4 ----------------------------------------------------------------

int VelvStartRecordingGif(lua_State* L) {
  const std::filesystem::path path = PathArg(L, 1);
  // A missing or non-integer rate means 50. The limits are applied while the value is still 64
  // bits wide, since the later cast would turn -1 into 4294967295.
  lua_Integer rate = IsLuaInteger(L, 2) ? lua_tointeger(L, 2) : 50;
  if (rate < 0) rate = 0;
  if (rate > 65535) rate = 65535;
  const bool border = GetFlagArg(L, 3, true);
  MachineHost& host = RequireHost(L, "start_recording_gif");
  return PushStatus(L, host.Recording().StartRecordingGif(path, static_cast<uint32_t>(rate), border));
}

int VelvStopRecordingGif(lua_State* L) {
  RequireHost(L, "stop_recording_gif").Recording().StopRecordingGif();
  return 0;
}

int VelvIsRecordingGif(lua_State* L) {
  lua_pushboolean(L, RequireHost(L, "is_recording_gif").Recording().IsRecordingGif());
  return 1;
}

int VelvStartRecordingAudio(lua_State* L) {
  const std::filesystem::path path = PathArg(L, 1);
  return PushStatus(L, RequireHost(L, "start_recording_audio").Recording().StartRecordingAudio(path));
}

int VelvStopRecordingAudio(lua_State* L) {
  (void)RequireHost(L, "stop_recording_audio").Recording().StopRecordingAudio();
  return 0;
}

int VelvIsRecordingAudio(lua_State* L) {
  lua_pushboolean(L, RequireHost(L, "is_recording_audio").Recording().IsRecordingAudio());
  return 1;
}

int VelvStartRecordingAV(lua_State* L) {
  // The options start from the host's settings, and only the named parameters found in the
  // script's table replace them.
  AVRecordingOptions options(RequireHost(L, "start_recording_av").GetSettings());
  options.path = PathArg(L, 1);
  // These values index params, so their order must match the Declare calls below; a new parameter
  // goes at the same place in both.
  enum { kAacRate, kVideoRate, kProfile, kBorder, kWidth, kHeight };
  LuaNamedParams params;
  params.Declare("aac_avg_bytes_sec", false);
  params.Declare("video_bps", false);
  params.Declare("profile", false);
  params.Declare("include_border", false);
  params.Declare("destination_width", false);
  params.Declare("destination_height", false);
  params.Require(L, 2);

  // Problems are only noted inside the try block and raised after it, because luaL_error does not
  // return and should not leave from within the block or its handler.
  std::string typeError;
  std::string profileText;
  bool badProfile = false;
  try {
    // Values are taken as the record's fields hold them (unsigned 32 bits);
    // the recorder's checks refuse what is out of range.
    if (params[kAacRate].found) {
      options.aacAverageBytesPerSecond =
          static_cast<uint32_t>(NamedParamAs<int64_t>(params[kAacRate]));
    }
    if (params[kVideoRate].found) {
      options.videoBitsPerSecond = static_cast<uint32_t>(NamedParamAs<int64_t>(params[kVideoRate]));
    }
    if (params[kProfile].found) {
      profileText = NamedParamAs<std::string>(params[kProfile]);
      if (EqualsNoCase(profileText, "Baseline")) {
        options.profile = VideoProfile::Baseline;
      } else if (EqualsNoCase(profileText, "Main")) {
        options.profile = VideoProfile::Main;
      } else if (EqualsNoCase(profileText, "High")) {
        options.profile = VideoProfile::High;
      } else {
        // Noted rather than raised; a wrong type in a later parameter is then reported in its
        // place.
        badProfile = true;
      }
    }
    if (params[kBorder].found) options.includeBorder = NamedParamAs<bool>(params[kBorder]);
    if (params[kWidth].found) {
      options.destinationWidth = static_cast<uint32_t>(NamedParamAs<int64_t>(params[kWidth]));
    }
    if (params[kHeight].found) {
      options.destinationHeight = static_cast<uint32_t>(NamedParamAs<int64_t>(params[kHeight]));
    }
  } catch (const std::runtime_error& e) {
    typeError = e.what();
  }
  if (!typeError.empty()) luaL_error(L, "start_recording_av: incorrect value type: %s", typeError.c_str());
  if (badProfile) luaL_error(L, "Unknown profile type of \"%s\"", profileText.c_str());
  return PushStatus(L, RequireHost(L, "start_recording_av").Recording().StartRecordingAV(options));
}

int VelvStopRecordingAV(lua_State* L) {
  (void)RequireHost(L, "stop_recording_av").Recording().StopRecordingAV();
  return 0;
}

int VelvIsRecordingAV(lua_State* L) {
  lua_pushboolean(L, RequireHost(L, "is_recording_av").Recording().IsRecordingAV());
  return 1;
}

// ---- The printer, the canvas and the speech subtitles ---------------------------

int VelvExportZXPrinter(lua_State* L) {
  const std::filesystem::path path = PathArg(L, 1);
  Machine* machine = MachineOrNull(L);
  // A missing machine and a machine without the printer give the script the same status.
  const ZXPrinter* printer = machine ? GetZXPrinter(*machine) : nullptr;
  if (!printer) return PushStatus(L, Status::hardware_not_present);
  return PushStatus(L, printer->ExportRollPBM(path));
}

int VelvIsCanvasEnabled(lua_State* L) {
  lua_pushboolean(L, RequireHost(L, "is_canvas_enabled").IsCanvasEnabled());
  return 1;
}

int VelvEnableCanvas(lua_State* L) {
  const bool on = GetFlagArg(L, 1, true);
  MachineHost& host = RequireHost(L, "enable_canvas");
  // Read before the change, so that the script gets the former state and can restore it later.
  const bool old = host.IsCanvasEnabled();
  host.SetCanvasEnabled(on);
  lua_pushboolean(L, old);
  return 1;
}

int VelvEnableSpeechSubtitles(lua_State* L) {
  const bool on = GetFlagArg(L, 1, true);
  // The switch is named by its member in both Config and MachineSettings, and the helper's result
  // goes to the script.
  lua_pushboolean(L, SetSettingSwitch(L, &Config::LogSpeech, &MachineSettings::LogSpeech, on));
  return 1;
}
