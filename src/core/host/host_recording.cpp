// The host's recorders: the WAV and MP4 recorders' starting, stopping and
// share of the audio mix, and the input recorder.

#include <string>
#include <vector>

#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/host/host_recording.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/host/wav_recorder.h"
#include "core/machine/machine.h"

void HostPartDeleter::operator()(WavRecorder* recorder) const { delete recorder; }

void HostPartDeleter::operator()(VideoRecorder* recorder) const { delete recorder; }

HostRecording::HostRecording(MachineHost& host)
    : m_host(host), m_rzxGenerator(std::make_unique<RZXGenerator>(host)) {}

HostRecording::~HostRecording() = default;

// The input recorder is left alone here and the stored statuses are not updated. Unlike
// StopRecordingGif, dropping the GIF recorder this way sends observers no GifRecordingChanged.
void HostRecording::Close() {
  // Each recorder completes its file as it goes.
  m_videoRecorder.reset();
  m_wavRecorder.reset();
  m_gifRecorder.reset();
}

void HostRecording::StopInputRecording() { (void)m_rzxGenerator->StopRecording(); }

void HostRecording::TellKeptFiles(const std::vector<utils::KeptFile>& kept) {
  for (const utils::KeptFile& file : kept) m_host.AddMessageForUser(file.message, MessageStyle::warning, 0);
}

Status HostRecording::StartRecordingAudio(const std::filesystem::path& path) {
  LogHost("Recording audio to " + utils::PathToUTF8(path));
  // The running recording is complete before the next file is opened.
  IgnoreStatus(StopRecordingAudio(), "a failed recording logged its own failure");
  // The recorder stays in place even when Open fails, so IsRecordingAudio and
  // GetAudioRecordingStatus then ask this one and no longer the stored status.
  m_wavRecorder.reset(new WavRecorder());
  const Status status = m_wavRecorder->Open(path, ModelToString(m_host.GetModel()));
  TellKeptFiles(m_wavRecorder->KeptFiles());
  return status;
}

// Without a recorder this leaves the stored status alone. After a recording that failed with
// error_saving_file, the first call returns that error and a second returns ok, while
// GetAudioRecordingStatus still gives error_saving_file.
Status HostRecording::StopRecordingAudio() {
  if (!m_wavRecorder) return Status::ok;
  // Moved to a local, the recorder is already gone from the member while Finish runs, and it is
  // deleted on return, after its status has been stored.
  HostPart<WavRecorder> recorder = std::move(m_wavRecorder);
  m_lastAudioRecordingStatus = recorder->Finish();
  return m_lastAudioRecordingStatus;
}

bool HostRecording::IsRecordingAudio() const { return m_wavRecorder && m_wavRecorder->IsOpen(); }

Status HostRecording::GetAudioRecordingStatus() const {
  if (!m_wavRecorder) return m_lastAudioRecordingStatus;
  return m_wavRecorder->Failed() ? Status::error_saving_file : Status::ok;
}

Status HostRecording::StartRecordingAV(const AVRecordingOptions& options) {
  LogHost("Recording AV to " + utils::PathToUTF8(options.path));
  LogHost("     Video bitrate: " + std::to_string(options.videoBitsPerSecond) +
          " bits per second");
  LogHost(" AAC avg bytes/sec: " + std::to_string(options.aacAverageBytesPerSecond));
  LogHost("     Video profile: " + VideoProfileToString(options.profile));
  LogHost("    Include border: " + std::string(options.includeBorder ? "true" : "false"));
  IgnoreStatus(StopRecordingAV(), "a failed recording logged its own failure");
  m_videoRecorder.reset(new VideoRecorder());
  Machine* machine = m_host.GetMachine();
  // The check comes after the stop, so a call without a machine still ends the running recording,
  // and it leaves the new recorder unstarted.
  if (!machine) {
    VelvyLog::Get().Log(static_cast<int32_t>(MessageStyle::error),
                        "[HOST] There is no machine to record");
    return Status::no_machine;
  }
  const Status status = m_videoRecorder->Start(*machine, options);
  TellKeptFiles(m_videoRecorder->KeptFiles());
  return status;
}

Status HostRecording::StopRecordingAV() {
  if (!m_videoRecorder) return Status::ok;
  HostPart<VideoRecorder> recorder = std::move(m_videoRecorder);
  m_lastAVRecordingStatus = recorder->Finish();
  return m_lastAVRecordingStatus;
}

bool HostRecording::IsRecordingAV() const { return m_videoRecorder && m_videoRecorder->IsWriting(); }

Status HostRecording::GetAVRecordingStatus() const {
  if (!m_videoRecorder) return m_lastAVRecordingStatus;
  // A recorder still held gives one of two values: a finer reason from Start, such as codec_error,
  // reaches only the caller of StartRecordingAV.
  return m_videoRecorder->Failed() ? Status::error_saving_file : Status::ok;
}

// The WAV recorder needs only the sound and is fed even without a machine; the MP4 recorder also
// needs the machine for its picture. A failure finishes the MP4 recorder without dropping it, so
// GetAVRecordingStatus can still ask it until StopRecordingAV.
void HostRecording::FeedRecorders() {
  const std::vector<int16_t>& audioFrame = m_host.GetAudioFrame();
  if (m_wavRecorder && m_wavRecorder->IsOpen()) m_wavRecorder->AppendSamples(audioFrame);
  Machine* machine = m_host.GetMachine();
  if (!m_videoRecorder || !m_videoRecorder->IsWriting() || !machine) return;
  // A failed frame ends the recording with what was written so far.
  if (m_videoRecorder->AddVideoFrame(*machine) < 0) {
    IgnoreStatus(m_videoRecorder->Finish(), "the recorder keeps the failure for its owner");
    return;
  }
  // Writing is checked again because adding the picture may have ended it without a negative
  // result; the sound is then skipped.
  if (m_videoRecorder->IsWriting() && m_videoRecorder->AddAudioFrame(audioFrame) < 0) {
    IgnoreStatus(m_videoRecorder->Finish(), "the recorder keeps the failure for its owner");
    return;
  }
  m_videoRecorder->CountFrame();
}
