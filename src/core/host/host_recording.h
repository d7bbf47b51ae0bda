#pragma once

// HostRecording: a host's recorders of what its machine does.
//
// It owns the GIF recorder of the display, the WAV recorder of the sound, the
// MP4 recorder of both and the input recorder (RZX), and it keeps the result
// of the last GIF, WAV and MP4 recording after its recorder has gone. It
// knows nothing of files being loaded or of the machine's making: the host
// stops an input recording when the machine changes under it.
//
// Threads: it is part of its host and follows the host's rule: only the
// host's owning thread calls it (machine_host.h). Other threads reach it
// through a posted job.
//
// What it needs from the host: the current machine and its model (a frame to
// take, a name for the WAV file), the frame's sound as the host mixed it, the
// observers (GifRecordingChanged) and, for the input recorder, the host as
// its RZXGeneratorOwner. The host calls CountGifFrame after every tick that
// ran a frame, FeedRecorders after every audio mix, and Close when it goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/foundations/file_utils.h"
#include "core/foundations/status.h"
#include "core/host/host_part.h"
#include "core/rzx/rzx_generator.h"

class MachineHost;
struct AVRecordingOptions;

class HostRecording {
 public:
  explicit HostRecording(MachineHost& host);
  ~HostRecording();
  HostRecording(const HostRecording&) = delete;
  HostRecording& operator=(const HostRecording&) = delete;

  // ---- GIF ------------------------------------------------------------------

  // Finishes any running recording, then records the display to the path at
  // the given rate (1 to 50 frames a second; 0, a still picture, is refused
  // with bad_param) from the next ticks on. Observers hear
  // GifRecordingChanged 1 on success; a failure leaves no recorder. What
  // killed recordings of the same name left, each recorder keeps beside it
  // and the user is told where (a warning for the user, as for WAV and MP4).
  Status StartRecordingGif(const std::filesystem::path& path, uint32_t framesPerSecond,
                           bool includeBorder);
  // Finishes and drops the recorder (GifRecordingChanged 0); nothing without
  // one.
  void StopRecordingGif();
  bool IsRecordingGif() const;
  // Whether the last recording lost frames or could not be completed (a
  // write error part way): known once it has stopped, by itself or through
  // StopRecordingGif.
  bool GifRecordingFailed() const;
  // Frames the open recording has taken; 0 when none is open.
  uint64_t GetGifFrameCount() const;
  // Adds the current display as a frame of the open recording.
  void AddGifFrame();
  // The recorder, open or not; null when none.
  const GifRecorder* GetGifRecorder() const { return m_gifRecorder.get(); }

  // ---- WAV and MP4 ----------------------------------------------------------
  //
  // A recording is fed by the host's audio mix (MixAudioFrame). It stops when
  // its owner stops it, when a write fails or a limit is reached
  // (IsRecording... turns false, the file is complete with what was written),
  // or when the host goes.

  // Finishes a running WAV recording and records the sound to the path, with
  // the model's name in the file. read_only when the file or the file
  // system is read-only, error_opening_file when the file cannot be created
  // otherwise, error_saving_file when its header cannot be written; the
  // recorder then stays, not recording.
  Status StartRecordingAudio(const std::filesystem::path& path);
  // Finishes and drops the WAV recorder: the status of the whole recording
  // (error_saving_file when a write failed); ok without one.
  Status StopRecordingAudio();
  bool IsRecordingAudio() const;
  // The status of the current WAV recording, or of the last one stopped.
  Status GetAudioRecordingStatus() const;
  const WavRecorder* GetWavRecorder() const { return m_wavRecorder.get(); }

  // Finishes a running MP4 recording and starts one with the options:
  // bad_param for options that fail their checks, read_only or
  // error_opening_file when the file cannot be created, codec_error when the
  // encoders cannot be set up, no_machine without a machine.
  Status StartRecordingAV(const AVRecordingOptions& options);
  // Finishes and drops the MP4 recorder: the status of the whole recording
  // (error_saving_file when a frame or the completion failed); ok without
  // one.
  Status StopRecordingAV();
  bool IsRecordingAV() const;
  // The status of the current MP4 recording, or of the last one stopped.
  Status GetAVRecordingStatus() const;
  const VideoRecorder* GetVideoRecorder() const { return m_videoRecorder.get(); }

  // ---- Input recording (RZX) ------------------------------------------------

  // The input recorder; it lives as long as the host.
  RZXGenerator& GetRZXGenerator() { return *m_rzxGenerator; }
  const RZXGenerator& GetRZXGenerator() const { return *m_rzxGenerator; }

  // ---- What only the owning host calls -----------------------------------

  // The GIF recorder's part of a tick that ran a frame.
  void CountGifFrame();
  // The WAV and MP4 recorders' part of the audio mix: the host's last frame
  // of sound, and the picture of the machine's frame.
  void FeedRecorders();
  // Input recording: whether one is in progress, and stopping it.
  bool IsInputRecording() const { return !m_rzxGenerator->IsIdle(); }
  void StopInputRecording();
  // Completes and drops every media recorder (the host is going).
  void Close();

 private:
  // Tells the user, as warnings, where a recorder kept what killed
  // recordings left.
  void TellKeptFiles(const std::vector<utils::KeptFile>& kept);

  MachineHost& m_host;
  std::unique_ptr<RZXGenerator> m_rzxGenerator;
  HostPart<GifRecorder> m_gifRecorder;
  bool m_gifRecordingFailed = false;
  HostPart<WavRecorder> m_wavRecorder;
  Status m_lastAudioRecordingStatus = Status::ok;
  HostPart<VideoRecorder> m_videoRecorder;
  Status m_lastAVRecordingStatus = Status::ok;
};
