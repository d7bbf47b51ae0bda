// The GIF recorder: starting, stopping and the tick's share.

#include <string>

#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/machine/gif_recorder.h"
#include "core/host/host_recording.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"

namespace {

// What the encoder is asked to leave out of each frame.
std::string OptimisationText(const MachineSettings& config) {
  if (!config.GIFOptimiseTransparency && !config.GIFOptimiseSubWindow) return "None";
  std::string text;
  if (config.GIFOptimiseTransparency) text += "Transparency ";
  if (config.GIFOptimiseSubWindow) text += "Sub-win";
  return text;
}

}  // namespace

void HostPartDeleter::operator()(GifRecorder* recorder) const { delete recorder; }

Status HostRecording::StartRecordingGif(const std::filesystem::path& path,
                                      uint32_t framesPerSecond, bool includeBorder) {
  // One file at a time: the running one is complete before the next begins.
  StopRecordingGif();

  LogHost("Recording GIF to " + path.string());
  LogHost("             FPS: " + std::to_string(framesPerSecond));
  LogHost("  Include border: " + std::string(includeBorder ? "1" : "0"));
  LogHost("   Optimisations: " + OptimisationText(m_host.GetSettings()));

  Machine* machine = m_host.GetMachine();
  if (!machine) return Status::no_machine;
  if (framesPerSecond == 0) {
    // The recorder would make a still picture of the first frame and then
    // fail on the second.
    VelvyLog::Get().Log(static_cast<int32_t>(MessageStyle::error),
                        "[HOST] A GIF recording needs a frame rate of 1 to " +
                            std::to_string(GifRecorder::kMaxFramesPerSecond) +
                            " frames per second; the setting GIFTargetFPS is 0");
    return Status::bad_param;
  }
  m_gifRecordingFailed = false;
  m_gifRecorder.reset(new GifRecorder());
  const Status status = m_gifRecorder->Begin(*machine, path, framesPerSecond, includeBorder);
  TellKeptFiles(m_gifRecorder->KeptFiles());
  if (status != Status::ok) {
    m_gifRecorder.reset();
    return status;
  }
  m_host.NotifyObservers(ObserverEvent::GifRecordingChanged, 1);
  return status;
}

void HostRecording::StopRecordingGif() {
  if (!m_gifRecorder) return;
  // Detached first, so that nothing reached while the file is finished sees
  // a recorder on its way out.
  HostPart<GifRecorder> recorder = std::move(m_gifRecorder);
  recorder->Finish();
  m_gifRecordingFailed = recorder->Failed();
  recorder.reset();
  m_host.NotifyObservers(ObserverEvent::GifRecordingChanged, 0);
}

bool HostRecording::IsRecordingGif() const { return m_gifRecorder && m_gifRecorder->IsOpen(); }

bool HostRecording::GifRecordingFailed() const {
  return m_gifRecorder ? m_gifRecorder->Failed() : m_gifRecordingFailed;
}

uint64_t HostRecording::GetGifFrameCount() const {
  return IsRecordingGif() ? m_gifRecorder->GetFramesEncoded() : 0;
}

void HostRecording::AddGifFrame() {
  Machine* machine = m_host.GetMachine();
  if (IsRecordingGif() && machine) m_gifRecorder->AddFrame(*machine);
}

void HostRecording::CountGifFrame() {
  Machine* machine = m_host.GetMachine();
  if (m_gifRecorder && m_gifRecorder->IsOpen() && machine) m_gifRecorder->CountFrame(*machine);
}
