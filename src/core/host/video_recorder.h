#pragma once

// Records the emulated picture and sound into an MP4 file: H.264 video at
// the chosen profile and bit rate, AAC audio, one picture and the frame's
// share of samples per emulated frame; a picture lasts as long as the
// emulated frame (19.968 ms on the 48K), so sound and pictures keep step.
// The host's audio mix feeds it; the encoding and the container are the
// platform's MP4 writer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/machine/machine_settings.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/status.h"

class Machine;
namespace platform {
class Mp4Writer;
}

// The H.264 profile of a recording.
enum class VideoProfile : int32_t {
  Baseline = 0,
  Main = 1,
  High = 2,
};

// "Baseline", "Main", "High"; "<Bad VideoProfile n>" for any other value.
std::string VideoProfileToString(VideoProfile profile);

// The options of one recording. Constructing it fills the defaults and then
// takes the settings ("AVVideoProfile", "AVVideoBitsPerSecond", ...) of the
// value given (the host's), or the program's defaults.
struct AVRecordingOptions {
  AVRecordingOptions();
  explicit AVRecordingOptions(const MachineSettings& settings);

  std::filesystem::path path;
  VideoProfile profile = VideoProfile::Main;
  uint32_t videoBitsPerSecond = 0;          // 65536 to 32000000
  uint32_t aacAverageBytesPerSecond = kAacAverageByteRates[0];  // one of kAacAverageByteRates
  // The encoded size; absent (or 0) means the source's.
  std::optional<uint32_t> destinationWidth;
  std::optional<uint32_t> destinationHeight;
  uint32_t framesPerSecond = 50;
  bool includeBorder = false;
};

struct VideoRecorderState;

// Finishes an open recording, then frees the state.
struct VideoRecorderDeleter {
  void operator()(VideoRecorderState* state) const;
};

class VideoRecorder {
 public:
  // Presentation times count these units a second.
  static constexpr uint64_t kTimeUnitsPerSecond = 10000000;
  static constexpr uint32_t kMinVideoBitsPerSecond = 65536;
  static constexpr uint32_t kMaxVideoBitsPerSecond = 32000000;

  VideoRecorder();
  // Finishes an open recording.
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Begin.
  Status Start(Machine& machine, const AVRecordingOptions& options);
  // Finishes any open recording, validates the options (bad_param) and opens
  // the file sized to the machine's picture: read_only when the file or the
  // file system is read-only, error_opening_file when the file cannot be
  // created otherwise, codec_error when an encoder or the muxer cannot be set
  // up (each logged with its cause). What killed recordings of the same name
  // left is kept beside it (KeptFiles).
  Status Begin(Machine& machine, const AVRecordingOptions& options);
  // Runs every check, logging each failure; bad_param when any failed. A
  // destination size of 0 becomes absent.
  static Status Validate(AVRecordingOptions& options);

  // Renders the display and encodes it: 0, or a negative code on failure.
  // A picture of another size than the recording's finishes the file and
  // answers 0.
  int32_t AddVideoFrame(Machine& machine);
  // Encodes one frame of sound: 0, or a negative code on failure.
  int32_t AddAudioFrame(const std::vector<int16_t>& samples);
  // The frame's picture and sound were taken: the time moves on one frame.
  void CountFrame();
  // Drains the encoders, completes and closes the file. ok, or
  // error_saving_file when a frame or the completion failed (the file is
  // then removed, when this recording created it); finishing a closed
  // recorder changes nothing and answers the same.
  Status Finish();

  bool IsWriting() const;
  // Whether a frame or the completion of the recording begun last failed.
  bool Failed() const;
  uint64_t GetFramesEncoded() const;
  // The presentation time of the next frame.
  uint64_t GetTime() const;
  uint64_t GetFrameDuration() const;
  uint32_t GetSourceWidth() const;
  uint32_t GetSourceHeight() const;
  const AVRecordingOptions& GetOptions() const;
  // What the last Begin kept of killed recordings of its name, for the
  // recorder's owner to tell the user.
  const std::vector<utils::KeptFile>& KeptFiles() const;

 private:
  std::unique_ptr<VideoRecorderState, VideoRecorderDeleter> m_state;
};
