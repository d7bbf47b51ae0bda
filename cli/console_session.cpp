#include "console_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "console_options.h"
#include "console_run.h"
#include "console_output.h"
#include "console_folder.h"
#include "console_listings.h"
#include "console_recording.h"
#include "console_shell.h"
#include "console_signals.h"
#include "console_tape.h"
#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/clock.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"

namespace {

constexpr const char kSessionTag[] = "[CLI ] ";

void Log(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kSessionTag) + text);
}

// Whether a stored snippet holds nothing to run: blank lines and "--" line
// comments only, as a slot the user never filled. A block comment ("--[[")
// may have code after it on its line, so it counts as code.
bool SnippetHoldsNoCode(const std::string& code) {
  std::size_t start = 0;
  while (start < code.size()) {
    std::size_t end = code.find('\n', start);
    if (end == std::string::npos) end = code.size();
    const std::size_t first = code.find_first_not_of(" \t\r", start);
    if (first < end && (code.compare(first, 2, "--") != 0 || code.compare(first, 3, "--[") == 0)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::string PeripheralText(int32_t id) {
  return id == kPeripheralNone ? std::string("none")
                                      : PeripheralName(static_cast<PeripheralId>(id));
}

// Wall-clock time of one emulated frame, and the least time a script may run
// without giving control back when the run has a time limit: what a slow
// library call (assembling a large source) may take.
constexpr int64_t kNanosecondsPerFrame = 20000000;
constexpr int64_t kShortestScriptRunLimit = int64_t{5} * 1000000000;

// How long past the time limit a script may be stuck where the watchdog's
// hook cannot reach it before the program is ended.
constexpr int64_t kStuckScriptGrace = int64_t{10} * 1000000000;

// The time limit a script run has under the options (0: none).
int64_t ScriptRunLimit() {
  const uint64_t frames = GetConsoleOptions().timeoutFrames;
  if (frames == 0) return 0;
  const uint64_t cap = static_cast<uint64_t>(INT64_MAX / kNanosecondsPerFrame);
  const int64_t limit = static_cast<int64_t>(std::min(frames, cap)) * kNanosecondsPerFrame;
  return std::max(limit, kShortestScriptRunLimit);
}

// Script output goes through the log hub, so --quiet and --log apply to it.
// With a time limit a script that never gives control back (no frame runs,
// so the frame count cannot end the run) is stopped after as long in real
// time.
void PrepareScripting(MachineHost& host) {
  host.SetFlushUserMessages([&host] { ShowMessagesForUser(host); });
  LuaInterface* lua = host.Scripting().GetLuaInterface();
  if (!lua) return;
  InstallLogPrint(*lua);
  if (LuaState* state = lua->GetState()) InstallConsoleExecute(state->GetMainState());
  if (LuaState* state = lua->GetState()) state->SetRunTimeLimit(ScriptRunLimit());
}

// The last resort of the time limit. A script that waits inside one library
// call (reading a terminal, a pipe) is out of the watchdog's reach: past the
// limit, the call is cut short again and again, so that the watchdog stops
// the script and the run ends in order. One that never returns even so is
// ended from this thread, well past the limit, with a failure status.
class StuckScriptGuard {
 public:
  StuckScriptGuard(const LuaState* state, int64_t limit) : m_limit(limit) {
    if (state == nullptr || limit <= 0) return;
    const int64_t allowed =
        limit > INT64_MAX - kStuckScriptGrace ? INT64_MAX : limit + kStuckScriptGrace;
    m_thread = std::thread([this, state, allowed] { Watch(*state, allowed); });
  }
  ~StuckScriptGuard() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }
  StuckScriptGuard(const StuckScriptGuard&) = delete;
  StuckScriptGuard& operator=(const StuckScriptGuard&) = delete;

 private:
  void Watch(const LuaState& state, int64_t allowed) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; })) {
      const int64_t started = state.GetRunStartedAt();
      if (started == 0) continue;
      const int64_t running = utils::SteadyNanoseconds() - started;
      if (running > m_limit) InterruptMainThread();
      if (running <= allowed) continue;
      static const char kText[] =
          "[CLI ] A script has been stuck past the time limit, out of reach of the watchdog: "
          "ending the program\n";
      std::fflush(stdout);
      const ssize_t written = ::write(STDOUT_FILENO, kText, sizeof kText - 1);
      (void)written;
      KillChildProcessGroups();
      std::_Exit(exit_status::kFailure);
    }
  }

  const int64_t m_limit;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_done = false;
};



// Runs a pre- or post-script; false when it failed (said on the console).
// A post-script runs as a script of its own, which may wait (velv.sleep) and
// is then waited for like a loaded script, unless a loaded script is still
// running: that one is not cut short, and the text runs to its end at once.
bool RunScript(MachineHost& host, const std::string& text, const char* what, bool mayWait) {
  LuaInterface* lua = host.Scripting().GetLuaInterface();
  bool ok = false;
  const bool waits = lua != nullptr && mayWait && !lua->IsScriptRunning();
  if (waits) {
    std::string copy = text;
    std::replace(copy.begin(), copy.end(), '`', '"');
    ok = lua->RunScriptData(copy, what);
  } else {
    ok = lua != nullptr && lua->RunScriptText(text);
  }
  if (!ok) {
    std::cout << ConsoleErrorColour << "Error! " << ConsoleNormalColour << "Unable to execute "
              << what << ": " << text << std::endl;
    // Lua's own words for a wait where none can be made.
    const LuaState* state = lua != nullptr ? lua->GetState() : nullptr;
    if (!waits && state != nullptr &&
        state->GetErrorText().find("attempt to yield from outside a coroutine") != std::string::npos) {
      if (mayWait) {
        std::cout << "The " << what << " cannot wait (velv.sleep) while the loaded script is running"
                  << std::endl;
      } else {
        std::cout << "The " << what << " cannot wait (velv.sleep): it runs before anything is "
                  << "loaded; a --postscript may wait" << std::endl;
      }
    }
  }
  ShowMessagesForUser(host);
  return ok;
}

// Creates the machine the options and settings ask for; false when there is
// none afterwards or the named peripheral could not be attached.
bool CreateMachine(MachineHost& host, const ConsoleOptions& options, const Config& config) {
  Model model = options.model;
  if (model == Model::none) model = static_cast<Model>(config.StartupModel);
  if (model == Model::none) model = static_cast<Model>(config.LastModel);
  Log(0, "Creating " + ModelToString(model));

  if (!options.peripheral) {
    host.CreateMachineWithPeripherals(model);
  } else {
    const int32_t id = *options.peripheral;
    Log(0, "Attaching " + PeripheralText(id));
    // Kept for the run: a machine made again for a load (a tape's
    // auto-load, a cartridge) carries the same peripheral.
    host.SetRunPeripherals(std::set<int32_t>{id});
    // Only the named peripheral: those stored for the model stay off.
    Machine* machine = host.CreateMachine(model);
    if (machine && id != kPeripheralNone) {
      if (!machine->IsPeripheralSupported(id)) {
        Log(2, "The " + ModelToString(model) + " does not support the peripheral " +
                   PeripheralText(id));
        return false;
      }
      if (!machine->IsPeripheralAttached(id) && !machine->SetPeripheralAttached(id, true)) {
        // Peripherals are made by a factory the program hands the host; a
        // build without one can attach none.
        Log(2, "Unable to attach the peripheral " + PeripheralText(id) +
                   (host.HasPeripheralFactory()
                        ? std::string()
                        : ": this build has no peripheral factory yet, so no peripheral can be "
                          "attached"));
        return false;
      }
      for (int32_t attached : machine->GetAttachedPeripheralIds()) {
        const Peripheral* peripheral = machine->GetPeripheral(attached);
        if (peripheral && peripheral->IsPagedIn()) {
          machine->ApplyMemoryMaps();
          break;
        }
      }
    }
  }
  if (!host.GetMachine()) {
    Log(2, "Unable to create machine.");
    return false;
  }
  return true;
}

Status LoadFileFromCommandLine(MachineHost& host) {
  std::filesystem::path path = GetConsoleOptions().loadPath;
  // The full path of an existing file; a path that names no file (an archive
  // member "a.zip:b.tap", for example) is passed on as it is. Only the folder
  // is resolved: a symbolic link to the file itself keeps its own name, which
  // says what the file is ("game.tap" naming a file called "blob"), and
  // reading goes through it.
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && path.has_filename()) {
    std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    if (!ec) folder = std::filesystem::canonical(folder, ec);
    if (!ec) path = folder / path.filename();
  }
  const Status status = host.LoadFile(path, true);
  if (host.GetLastLoadClass() == FileClass::assembly) {
    // The assembler's own words on a failed source (empty after a success).
    if (host.GetAssembler() == nullptr) host.CreateAssembler();
    const std::string& error = host.GetAssembler()->errorText;
    if (!error.empty()) std::cout << error << '\n';
  }
  return status;
}

// The displayed screen as a GIF; with --flashgif, a Spectrum screen that uses
// FLASH gets both phases.
Status SaveScreenshot(MachineHost& host, const ConsoleOptions& options, const Config& config) {
  Machine* machine = host.GetMachine();
  if (!machine) return Status::no_machine;
  return machine->SaveScreenAsGIF(options.gifScreenshotPath, config.GIFIncludeBorder,
                                  options.flashingScreenshot);
}

// Whether the listing shows the machine's memory (BASIC, its variables, the
// system variables) rather than a medium.
bool ListsMemory(ConsoleListing listing) {
  return listing == ConsoleListing::BasicProgram || listing == ConsoleListing::BasicVariables ||
         listing == ConsoleListing::SystemVariables;
}

// One listing command of the run; false when it failed.
bool RunListing(MachineHost& host, const ListingRequest& listing) {
  switch (listing.kind) {
    case ConsoleListing::Tape: return ListTape(host);
    case ConsoleListing::MicrodriveCartridge: return ListMicrodriveCartridge(host, listing.unit);
    case ConsoleListing::CheckMicrodriveCartridge:
      return CheckMicrodriveCartridge(host, listing.unit);
    case ConsoleListing::BasicProgram: return ListBasicProgram(host);
    case ConsoleListing::BasicVariables: return ListBasicVariables(host);
    case ConsoleListing::SystemVariables: ListSystemVariables(host); return true;
    case ConsoleListing::None: break;
  }
  return true;
}

// The listings of the run that come now: before the run, or after it those
// of memory that wait for it (deferMemory). False when one of them failed;
// each runs, whatever the others did.
bool RunListings(MachineHost& host, const ConsoleOptions& options, bool deferMemory,
                 bool afterRun) {
  bool ok = true;
  for (const ListingRequest& listing : options.listings) {
    const bool deferred = deferMemory && ListsMemory(listing.kind);
    if (deferred != afterRun) continue;
    if (!RunListing(host, listing)) ok = false;
  }
  return ok;
}

// The extensions the machine saves its snapshots as, ".sna, .z80 or .szx".
std::string SnapshotExtensions(const Machine& machine) {
  std::vector<std::string> names;
  for (const FileTypeInfo& info : kFileTypes) {
    if (info.fileClass != FileClass::snapshot && info.fileClass != FileClass::screenshot) continue;
    if (machine.IsSnapshotTypeSupported(info.type)) names.emplace_back(info.extension);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

// Whether the machine can be saved under the --save name, judged before the
// run (the type is the name's extension); says which names it takes when
// not.
bool CheckSnapshotName(MachineHost& host, const std::filesystem::path& path) {
  const Machine* machine = host.GetMachine();
  if (machine == nullptr) return true;  // the save says there is no machine
  const FileType type = FileTypeFromPath(path);
  if (type != FileType::none && machine->IsSnapshotTypeSupported(type)) return true;
  const std::string reason = "the " + ModelToString(static_cast<Model>(machine->GetModel())) +
                             "'s snapshots are named " + SnapshotExtensions(*machine);
  ReportBadOptionValue(path.string(), "save", reason.c_str());
  return false;
}

}  // namespace

void ShowMessagesForUser(MachineHost& host) {
  const bool quiet = GetConsoleOptions().quiet;
  MessageForUser message;
  while (host.PopMessageForUser(message)) {
    // Under --quiet only warnings and errors: no notices, no successes.
    if (quiet && message.style != MessageStyle::warning && message.style != MessageStyle::error) {
      continue;
    }
    console::SetConsoleColour(message.style);
    console::ShowUserLine(message.text);
    console::SetColour(console::Utf8Out(), console::Colour::Normal);
  }
}

bool ScriptExited(MachineHost& host) {
  const LuaInterface* lua = host.Scripting().GetLuaInterface();
  return lua != nullptr && lua->GetState() != nullptr && lua->GetState()->HasExitRequest();
}

bool RunEndRequested(MachineHost& host) { return ScriptExited(host) || TerminationRequested(); }

bool CheckTimeout(MachineHost& host) {
  const uint64_t limit = GetConsoleOptions().timeoutFrames;
  if (limit == 0 || host.GetFrameCount() < limit) return false;
  // The limit the user set: a notice, not a warning.
  Log(0, "Abandoning operation having reached timeout value of " + std::to_string(limit) +
             " frames");
  ShowMessagesForUser(host);
  return true;
}

bool RunForTimeout(MachineHost& host) {
  const uint64_t limit = GetConsoleOptions().timeoutFrames;
  if (limit == 0 || !host.GetMachine() || host.GetFrameCount() >= limit) return false;
  Log(0, "Running the machine for " + std::to_string(limit - host.GetFrameCount()) + " frames");
  while (host.GetFrameCount() < limit && !TerminationRequested()) {
    // A paused machine runs no frames: nothing would end the wait.
    if (host.IsPaused()) {
      Log(1, "The emulation has been paused - ending the run before the time given.");
      break;
    }
    host.UpdateAtCurrentTime();
    ShowMessagesForUser(host);
    host.WaitForNextTick();
  }
  ShowMessagesForUser(host);
  return true;
}

void WaitForScript(MachineHost& host) {
  LuaInterface* lua = host.Scripting().GetLuaInterface();
  if (lua && lua->IsScriptRunning()) {
    const uint32_t failuresBefore = lua->GetResumedFailures();
    Log(0, "Waiting for script to complete...");
    bool cutShort = false;
    while (lua->IsScriptRunning()) {
      host.UpdateAtCurrentTime();
      ShowMessagesForUser(host);
      // Paced to real time, this sleeps until the next frame is due (or the
      // script wakes, or a message arrives); unthrottled it returns at once.
      // The tick mixes each frame's sound into an open WAV or MP4 recording.
      host.WaitForNextTick();
      if (CheckTimeout(host) || TerminationRequested()) {
        cutShort = true;
        break;
      }
    }
    ShowMessagesForUser(host);
    // The script's error (or the watchdog's stop) has been shown; the run
    // counts it as a failure at its end.
    if (lua->GetResumedFailures() != failuresBefore) {
      Log(2, "The script has failed.");
    } else if (!cutShort) {
      Log(0, "Script has completed.");
    }
  }
  ShowMessagesForUser(host);
}

namespace {

// The steps between the load and the output at the end; a script that calls
// os.exit ends them early.
void RunMachineSteps(MachineHost& host, const ConsoleOptions& options, const Config& config,
                     SessionResult& result) {
  if (!options.gifRecordingPath.empty()) {
    const Status status =
        host.Recording().StartRecordingGif(options.gifRecordingPath,
                               static_cast<uint32_t>(std::max<int32_t>(config.GIFTargetFPS, 0)),
                               config.GIFIncludeBorder);
    if (status != Status::ok) {
      Log(1, "Unable to record GIF: " + StatusToString(status));
      result.failed = true;
    }
  }

  if (!options.audioRecordingPath.empty()) {
    host.SetMute(false);
    const Status status = host.Recording().StartRecordingAudio(options.audioRecordingPath);
    if (status != Status::ok) {
      Log(1, "Unable to record audio: " + StatusToString(status));
      result.failed = true;
    }
  }
  if (!options.videoRecordingPath.empty()) {
    host.SetMute(false);
    AVRecordingOptions av;
    // The pairs were judged before the run began.
    if (ParseAvConfig(av, options.mediaOptions) != Status::ok) result.failed = true;
    av.path = options.videoRecordingPath;
    const Status status = host.Recording().StartRecordingAV(av);
    if (status != Status::ok) {
      Log(1, "Unable to record video: " + StatusToString(status));
      result.failed = true;
    }
  }

  // The listings come before the playback. With nothing loaded, a listing
  // of memory shows what the run made of it: the machine has only been
  // built, and its ROM has not set up BASIC or its variables yet.
  const bool listAfterRun = options.loadPath.empty() && options.timeoutFrames != 0 &&
                            !options.playRecording && !options.playTape &&
                            !options.playRecordingFolder;
  if (!RunListings(host, options, listAfterRun, false)) result.failed = true;

  if (!options.postScript.empty() && !RunScript(host, options.postScript, "post-script", true)) {
    result.failed = true;
  }
  if (RunEndRequested(host)) return;

  // The command line holds only snippets 1 to 10.
  for (uint64_t n : options.snippets) {
    if (RunEndRequested(host)) return;
    if (!options.quiet) {
      console::Utf8Out() << "Running snippet #" << n << ": "
                         << config.snippets.Slot(static_cast<int>(n)).name << std::endl;
    }
    // An empty slot would run nothing, and the run would look as if it had.
    if (SnippetHoldsNoCode(config.snippets.Slot(static_cast<int>(n)).code)) {
      Log(2, "Snippet #" + std::to_string(n) + " holds no script (only comments, if anything): "
                 "there is nothing to run");
      result.failed = true;
      break;
    }
    const Status status = host.Scripting().RunSnippet(static_cast<uint32_t>(n - 1), true);
    ShowMessagesForUser(host);
    if (status != Status::ok) {
      result.failed = true;
      break;
    }
  }

  if (RunEndRequested(host)) return;
  if (options.playRecording) {
    const PlaybackOutcome outcome = PlayRecording(host);
    if (outcome == PlaybackOutcome::NoRecording || outcome == PlaybackOutcome::Stopped) {
      result.failed = true;
    }
  }
  if (options.playTape && !PlayTape(host)) result.failed = true;
  if (options.playRecordingFolder && !PlayRecordingFolder()) result.failed = true;

  const LuaInterface* lua = host.Scripting().GetLuaInterface();
  const bool scriptRunning = lua != nullptr && lua->IsScriptRunning();
  WaitForScript(host);
  if (RunEndRequested(host)) return;
  // A time limit with nothing else to run the machine for it (no playback,
  // no script still running) is how long to run it: "--timeout 3
  // --savegif=x.gif" shows the screen after three seconds.
  if (!options.playRecording && !options.playTape && !options.playRecordingFolder &&
      !scriptRunning) {
    RunForTimeout(host);
  }
  if (listAfterRun && !RunEndRequested(host) && !RunListings(host, options, true, true)) {
    result.failed = true;
  }
}

}  // namespace

SessionResult RunMachineSession() {
  const ConsoleOptions& options = GetConsoleOptions();
  Config& config = Config::Get();
  SessionResult result;

  MachineHost host;
  // No sound output: the host stays muted unless a recording needs sound.
  host.SetMute(true);
  host.SetReadOnly(options.readOnly);
  // SIGTERM, SIGINT and SIGHUP stop a running script, an assembly or a load
  // at once.
  host.SetInterruptFlag(TerminationFlag());
  PrepareScripting(host);
  const LuaInterface* scripts = host.Scripting().GetLuaInterface();
  StuckScriptGuard guard(scripts ? scripts->GetState() : nullptr, ScriptRunLimit());

  if (!CreateMachine(host, options, config)) {
    ShowMessagesForUser(host);
    result.failed = true;
    return result;
  }

  if (!options.preScript.empty() && !RunScript(host, options.preScript, "pre-script", false)) {
    result.failed = true;
  }

  if (!options.gifRecordingPath.empty() || !options.gifScreenshotPath.empty()) {
    host.SetCanvasEnabled(true);
  }
  if (!options.loadPath.empty() && !RunEndRequested(host)) {
    const Status status = LoadFileFromCommandLine(host);
    ShowMessagesForUser(host);
    if (status != Status::ok) {
      result.failed = true;
      // The host has said what went wrong; nothing else runs and the
      // settings stay as they were. A loaded script that was stopped because
      // the program was asked to end is no failed load: the run ends in
      // order.
      if (!TerminationRequested()) return result;
    }
  }
  if (!host.IsCanvasEnabled()) Log(1, "Canvas updates are disabled.");
  // A snapshot name the machine cannot be saved under is a wrong command
  // line, said before the run rather than after it.
  if (!options.savePath.empty() && !CheckSnapshotName(host, options.savePath)) {
    result.wrongCommandLine = true;
    return result;
  }

  if (!RunEndRequested(host)) RunMachineSteps(host, options, config, result);
  if (ScriptExited(host)) {
    result.exitCode = host.Scripting().GetLuaInterface()->GetState()->GetExitCode();
    Log(0, "A script called os.exit(" + std::to_string(result.exitCode) + "): ending the run");
  }
  if (const int signal = TerminationSignal(); signal != 0) {
    result.failed = true;
    Log(1, "Asked to stop (signal " + std::to_string(signal) +
               "): ending the run, its files finished and its settings stored");
  }

  // An animation needs frames: a run that played nothing still leaves a
  // valid picture of where it ended.
  if (host.Recording().IsRecordingGif() && host.Recording().GetGifFrameCount() == 0) {
    Log(1, "--recgif specified but no recordings or tapes played back, so adding a single frame.");
    Log(1, "Use --savegif to save a single frame (non-animated) GIF image.");
    host.Recording().AddGifFrame();
  }

  // Sound and video have no picture to stand for a run that did not happen:
  // an empty recording is said to be one.
  if (host.GetFrameCount() == 0) {
    for (const auto& [recording, option] : {std::pair{host.Recording().IsRecordingAudio(), "--recaudio"},
                                            std::pair{host.Recording().IsRecordingAV(), "--recav"}}) {
      if (!recording) continue;
      Log(1, std::string(option) + " specified but the machine did not run, so the recording holds "
                 "nothing: give --timeout, or a tape or recording to play");
    }
  }

  if (!options.gifScreenshotPath.empty()) {
    const Status status = SaveScreenshot(host, options, config);
    if (status != Status::ok) {
      Log(1, "Unable to save GIF screenshot: " + StatusToString(status));
      result.failed = true;
    }
  }
  if (options.showState && host.GetMachine()) {
    std::vector<std::string> lines;
    host.GetMachine()->StateDump().DumpState(lines);
    for (const auto& line : lines) console::ShowUserLine(line);
  }
  if (!options.savePath.empty() && host.SaveFile(options.savePath, true) != Status::ok) {
    result.failed = true;
  }
  // The files are complete before the run is reported.
  if (host.Recording().GetWavRecorder() && host.Recording().StopRecordingAudio() != Status::ok) {
    Log(2, "Unable to write the audio recording " + options.audioRecordingPath.string());
    result.failed = true;
  }
  if (host.Recording().GetVideoRecorder() && host.Recording().StopRecordingAV() != Status::ok) {
    Log(2, "Unable to write the video recording " + options.videoRecordingPath.string());
    result.failed = true;
  }
  host.Recording().StopRecordingGif();
  if (host.Recording().GifRecordingFailed()) {
    Log(2, "Unable to write the GIF recording" +
               (options.gifRecordingPath.empty() ? std::string()
                                                 : " " + options.gifRecordingPath.string()));
    result.failed = true;
  }
  // A test script's summary that reported failed tests fails the run, so
  // that automated runs of test scripts notice.
  if (host.Scripting().GetReportedTestFailures() > 0) result.failed = true;
  // So does a script that failed after it first gave control back (its
  // error was shown when it came).
  if (const LuaInterface* lua = host.Scripting().GetLuaInterface();
      lua != nullptr && lua->GetResumedFailures() > 0) {
    result.failed = true;
  }
  ShowMessagesForUser(host);
  result.completed = true;
  return result;
}
