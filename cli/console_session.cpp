#include "console_session.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <lua.hpp>

#include "console_options.h"
#include "console_output.h"
#include "console_folder.h"
#include "console_listings.h"
#include "console_recording.h"
#include "console_tape.h"
#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/machine/machine.h"
#include "core/models/spectrum/speccy.h"
#include "core/machine/peripheral.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"

namespace {

constexpr const char kTag[] = "[CLI ] ";

void Log(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kTag) + text);
}

std::string PeripheralText(int32_t id) {
  return id == Machine::kNoPeripheral ? std::string("none")
                                      : PeripheralName(static_cast<PeripheralId>(id));
}

// Script output goes through the log hub, so --quiet and --log apply to it.
void PrepareScripting(MachineHost& host) {
  host.SetFlushUserMessages([&host] { ShowMessagesForUser(host); });
  LuaInterface* lua = host.GetLuaInterface();
  if (!lua) return;
  if (!lua->GetOutputSink()) {
    LuaState* state = lua->GetState();
    if (state && state->GetMainState()) {
      lua_register(state->GetMainState(), "print", LuaPrintFunction);
      state->RunBuffer("if velv and velv.hex then hex = velv.hex end");
      state->RunBuffer(kLuaTPrintChunk);
    }
  }
  lua->SetOutputSink(
      [](const std::string& text) { VelvyLog::Get().Log(0, "[LUA ] " + text); });
}

// Runs a pre- or post-script; false when it failed (said on the console).
bool RunScript(MachineHost& host, const std::string& text, const char* what) {
  LuaInterface* lua = host.GetLuaInterface();
  const bool ok = lua != nullptr && lua->RunScriptText(text);
  if (!ok) {
    std::cout << ConsoleErrorColour << "Error! " << ConsoleNormalColour << "Unable to execute "
              << what << ": " << text << std::endl;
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
    // Only the named peripheral: those stored for the model stay off.
    Machine* machine = host.CreateMachine(model);
    if (machine && id != Machine::kNoPeripheral) {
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
        if (attached == Machine::kNoPeripheral) break;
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
  if (auto* speccy = dynamic_cast<Speccy*>(machine)) {
    return speccy->SaveScreenAsGIF(options.gifScreenshotPath, config.GIFIncludeBorder,
                                   options.flashingScreenshot);
  }
  return machine->SaveScreenAsGIF(options.gifScreenshotPath, config.GIFIncludeBorder);
}

// The one listing command of the run; false when it failed.
bool RunListing(MachineHost& host, const ConsoleOptions& options) {
  switch (options.listing) {
    case ConsoleListing::Tape: return ListTape(host);
    case ConsoleListing::MicrodriveCartridge:
      return ListMicrodriveCartridge(host, options.cartridgeUnit);
    case ConsoleListing::CheckMicrodriveCartridge:
      return CheckMicrodriveCartridge(host, options.cartridgeUnit);
    case ConsoleListing::BasicProgram: return ListBasicProgram(host);
    case ConsoleListing::BasicVariables: return ListBasicVariables(host);
    case ConsoleListing::SystemVariables: ListSystemVariables(host); return true;
    case ConsoleListing::None: break;
  }
  return true;
}

}  // namespace

void ShowMessagesForUser(MachineHost& host) {
  const bool quiet = GetConsoleOptions().quiet;
  MessageForUser message;
  while (host.PopMessageForUser(message)) {
    if (message.style == MessageStyle::info && quiet) continue;
    console::SetConsoleColour(message.style);
    console::ShowUserLine(message.text);
    console::SetColour(console::Utf8Out(), console::Colour::Normal);
  }
}

bool CheckTimeout(MachineHost& host) {
  const uint64_t limit = GetConsoleOptions().timeoutFrames;
  if (limit == 0 || host.GetFrameCount() < limit) return false;
  Log(1, "Abandoning operation having reached timeout value of " + std::to_string(limit) +
             " frames");
  ShowMessagesForUser(host);
  return true;
}

void WaitForScript(MachineHost& host) {
  LuaInterface* lua = host.GetLuaInterface();
  if (lua && lua->IsScriptRunning()) {
    console::Utf8Out() << kTag << "Waiting for script to complete..." << std::endl;
    while (lua->IsScriptRunning()) {
      host.UpdateAtCurrentTime();
      ShowMessagesForUser(host);
      // Paced to real time, this sleeps until the next frame is due (or the
      // script wakes, or a message arrives); unthrottled it returns at once.
      // The tick mixes each frame's sound into an open WAV or MP4 recording.
      host.WaitForNextTick();
      if (CheckTimeout(host)) break;
    }
    console::Utf8Out() << kTag << "Script has completed." << std::endl;
  }
  ShowMessagesForUser(host);
}

SessionResult RunMachineSession() {
  const ConsoleOptions& options = GetConsoleOptions();
  Config& config = Config::Get();
  SessionResult result;

  MachineHost host(nullptr, nullptr);
  // No sound output: the host stays muted unless a recording needs sound.
  host.SetMute(true);
  host.SetReadOnly(options.readOnly);
  PrepareScripting(host);

  if (!CreateMachine(host, options, config)) {
    ShowMessagesForUser(host);
    result.failed = true;
    return result;
  }

  if (!options.preScript.empty() && !RunScript(host, options.preScript, "pre-script")) {
    result.failed = true;
  }

  if (!options.gifRecordingPath.empty() || !options.gifScreenshotPath.empty()) {
    host.SetCanvasEnabled(true);
  }
  if (!options.loadPath.empty()) {
    const Status status = LoadFileFromCommandLine(host);
    ShowMessagesForUser(host);
    if (status != Status::ok) {
      // The host has said what went wrong; nothing else runs and the
      // settings stay as they were.
      result.failed = true;
      return result;
    }
  }
  if (!host.IsCanvasEnabled()) Log(1, "Canvas updates are disabled.");

  if (!options.gifRecordingPath.empty()) {
    const Status status =
        host.StartRecordingGif(options.gifRecordingPath,
                               static_cast<uint32_t>(std::max<int32_t>(config.GIFTargetFPS, 0)),
                               config.GIFIncludeBorder);
    if (status != Status::ok) {
      Log(1, "Unable to record GIF: " + StatusToString(status));
      result.failed = true;
    }
  }

  if (!options.audioRecordingPath.empty()) {
    host.SetMute(false);
    const Status status = host.StartRecordingAudio(options.audioRecordingPath);
    if (status != Status::ok) {
      Log(1, "Unable to record audio: " + StatusToString(status));
      result.failed = true;
    }
  }
  if (!options.videoRecordingPath.empty()) {
    host.SetMute(false);
    AVRecordingOptions av;
    // The recording starts with what the options hold; a rejected pair has
    // been logged and still fails the run.
    if (ParseAvConfig(av, options.mediaOptions) != Status::ok) result.failed = true;
    av.path = options.videoRecordingPath;
    const Status status = host.StartRecordingAV(av);
    if (status != Status::ok) {
      Log(1, "Unable to record video: " + StatusToString(status));
      result.failed = true;
    }
  }

  if (!RunListing(host, options)) result.failed = true;

  if (!options.postScript.empty() && !RunScript(host, options.postScript, "post-script")) {
    result.failed = true;
  }

  for (uint64_t n : options.snippets) {
    if (n < 1 || n > 10) {
      std::cout << ConsoleWarningColour << "Ignoring out of range snippet #" << n
                << ConsoleNormalColour << std::endl;
      continue;
    }
    console::Utf8Out() << "Running snippet #" << n << ": "
                       << config.snippets.Slot(static_cast<int>(n)).name << std::endl;
    const Status status = host.RunSnippet(static_cast<uint32_t>(n - 1), true);
    ShowMessagesForUser(host);
    if (status != Status::ok) {
      result.failed = true;
      break;
    }
  }

  if (options.playRecording) {
    const PlaybackOutcome outcome = PlayRecording(host);
    if (outcome == PlaybackOutcome::NoRecording || outcome == PlaybackOutcome::Stopped) {
      result.failed = true;
    }
  }
  if (options.playTape && !PlayTape(host)) result.failed = true;
  if (options.playRecordingFolder && !PlayRecordingFolder()) result.failed = true;

  WaitForScript(host);

  // An animation needs frames: a run that played nothing still leaves a
  // valid picture of where it ended.
  if (host.IsRecordingGif() && host.GetGifFrameCount() == 0) {
    Log(1, "--recgif specified but no recordings or tapes played back, so adding a single frame.");
    Log(1, "Use --savegif to save a single frame (non-animated) GIF image.");
    host.AddGifFrame();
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
    host.GetMachine()->DumpState(lines);
    for (const auto& line : lines) console::ShowUserLine(line);
  }
  if (!options.savePath.empty() && host.SaveFile(options.savePath, true) != Status::ok) {
    result.failed = true;
  }
  // The files are complete before the run is reported.
  if (host.GetWavRecorder() && host.StopRecordingAudio() != Status::ok) {
    Log(2, "Unable to write the audio recording " + options.audioRecordingPath.string());
    result.failed = true;
  }
  if (host.GetVideoRecorder() && host.StopRecordingAV() != Status::ok) {
    Log(2, "Unable to write the video recording " + options.videoRecordingPath.string());
    result.failed = true;
  }
  host.StopRecordingGif();
  if (host.GifRecordingFailed()) {
    Log(2, "Unable to write the GIF recording" +
               (options.gifRecordingPath.empty() ? std::string()
                                                 : " " + options.gifRecordingPath.string()));
    result.failed = true;
  }
  // A test script's summary that reported failed tests fails the run, so
  // that automated runs of test scripts notice.
  if (host.GetReportedTestFailures() > 0) result.failed = true;
  ShowMessagesForUser(host);
  result.completed = true;
  return result;
}
