/*
 * Turns the machine's display and mixed sound into an MP4 file through the platform's writer.
 * Begin completes any earlier recording, checks a copy of the options, works out the picture rate,
 * and opens first the replacement file and then the writer on it. While writing is set, pictures
 * and samples go straight to the writer, and CountFrame moves the clock on. Finish closes the
 * writer before the file takes its name. A failure sets a flag that lasts until the next Begin and
 * makes Finish discard the file.
 */
#include "core/host/video_recorder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "core/database/config.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/display_render.h"
#include "core/machine/machine.h"
#include "platform/mp4_writer.h"

namespace {

// Severity 0 is used for progress, 1 for a recording cut short, a refused frame or a removed file,
// and 2 for options or files that failed.
void LogVideo(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, "[WENC] " + text);
}

platform::H264Profile ToH264(VideoProfile profile) {
  switch (profile) {
    case VideoProfile::Baseline: return platform::H264Profile::baseline;
    case VideoProfile::High: return platform::H264Profile::high;
    // Main shares the return below with values outside the enum, which can occur because the
    // profile is cast unchecked from a setting: 7 is encoded as Main.
    case VideoProfile::Main: break;
  }
  return platform::H264Profile::main;
}

// A killed recording's file lacks the index an MP4 file gets at its end:
// there is nothing to mend it from, so only its size is said, and why it
// may not play.
std::string DescribeKeptMp4(const std::filesystem::path& path) {
  // With an error_code, file_size reports a failure here instead of throwing; the text is then
  // empty.
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  return std::to_string(size) +
         " bytes, without the index an MP4 file gets at its end: players may not open it";
}

constexpr utils::ReplacementKind kMp4File{"video recording", DescribeKeptMp4, false};

// What became of the name a recording that could not be completed was made
// for: the new file is removed, an earlier one stays.
std::string UnfinishedText(const utils::ReplacementFile& output, const std::filesystem::path& path) {
  return output.ReplacesFile()
             ? "The unfinished video recording was removed: " + utils::QuotedPath(path) + " keeps what it held before"
             : "The unfinished video recording was removed: no " + utils::QuotedPath(path) + " was made";
}

}  // namespace

std::string VideoProfileToString(VideoProfile profile) {
  switch (profile) {
    case VideoProfile::Baseline: return "Baseline";
    case VideoProfile::Main: return "Main";
    case VideoProfile::High: return "High";
  }
  // Reached only by a value that is no enumerator. There is no default case, so compilers that
  // check switches can point out a profile added later.
  return "<Bad VideoProfile " + std::to_string(static_cast<int32_t>(profile)) + ">";
}

AVRecordingOptions::AVRecordingOptions() : AVRecordingOptions(MachineSettings()) {}

// Leaves path empty and framesPerSecond at 50, as no setting supplies them. The caller has to set
// a path: Validate refuses an empty one because it has no extension.
AVRecordingOptions::AVRecordingOptions(const MachineSettings& config) {
  profile = static_cast<VideoProfile>(config.AVVideoProfile);
  videoBitsPerSecond = static_cast<uint32_t>(config.AVVideoBitsPerSecond);
  aacAverageBytesPerSecond = static_cast<uint32_t>(config.AVAACAverageBytesPerSecond);
  // The override size counts only with its flag set. Otherwise the optional stays absent and Begin
  // encodes at the source's size. Width and height are decided separately.
  if (config.AVVideoApplyEncodeWidthOverride) {
    destinationWidth = static_cast<uint32_t>(config.AVVideoOverrideEncodeWidth);
  }
  if (config.AVVideoApplyEncodeHeightOverride) {
    destinationHeight = static_cast<uint32_t>(config.AVVideoOverrideEncodeHeight);
  }
  includeBorder = config.AVVideoIncludeBorder;
}

// Defined here rather than in the header, so that users of VideoRecorder need not include the
// platform's MP4 writer.
struct VideoRecorderState {
  AVRecordingOptions options;
  platform::Mp4Writer writer;
  uint64_t framesEncoded = 0;
  uint64_t time = 0;
  uint64_t frameDuration = 0;
  // Pictures a second, rateNumerator / rateDenominator: one per emulated
  // frame at the machine's own frame rate, so that the pictures keep step
  // with the sound's samples.
  uint64_t rateNumerator = 50;
  uint64_t rateDenominator = 1;
  uint32_t sourceWidth = 0;
  uint32_t sourceHeight = 0;
  // The rendered picture, one byte a pixel, kept between frames so that its memory is reused.
  std::vector<uint8_t> frame;
  // True from a complete Begin until Finish; the Add methods do nothing without it.
  bool writing = false;
  // Set by a failed frame or completion and cleared only by Begin, so a repeated Finish gives the
  // same answer.
  bool failed = false;
  // The file while it is written: it takes its name only when complete, so
  // a failed recording leaves what was there before.
  utils::ReplacementFile output;

  void RemoveUnfinished() {
    if (!output.IsOpen()) return;
    const bool removed = !output.WritesInPlace();
    output.Abandon();
    // The name the recording was for is as it was: the unfinished file was
    // the one beside it.
    if (removed) LogVideo(1, UnfinishedText(output, options.path));
  }

  // The order matters: the writer has to complete the MP4 before Commit gives the file its name.
  // After a failed frame the writer is still finished, but Commit is skipped and the file
  // abandoned. With nothing being written, only the status of the last recording is returned.
  Status Finish() {
    if (writing) {
      LogVideo(0, "Finalising the video file " + utils::QuotedPath(options.path) + " (" +
                 std::to_string(framesEncoded) + " frames encoded)");
      std::string error;
      if (writer.Finish(error) < 0) {
        LogVideo(2, "Finalising the video file failed: " + error);
        failed = true;
      }
      writing = false;
      if (!failed && output.Commit() != Status::ok) {
        LogVideo(2, "Completing the video file " + utils::QuotedPath(options.path) +
                        " failed: " + utils::LastWriteFailure());
        failed = true;
        if (!output.WritesInPlace()) LogVideo(1, UnfinishedText(output, options.path));
      }
      if (failed) RemoveUnfinished();
    }
    return failed ? Status::error_saving_file : Status::ok;
  }
};

void VideoRecorderDeleter::operator()(VideoRecorderState* state) const {
  if (state == nullptr) return;
  // A deleter has no way to return the status, so the log is the only trace of a failure here.
  IgnoreStatus(state->Finish(), "a failed completion is logged by the recorder");
  delete state;
}

VideoRecorder::VideoRecorder() : m_state(new VideoRecorderState()) {}

// Enough as it is: the deleter of m_state completes an open recording.
VideoRecorder::~VideoRecorder() = default;

Status VideoRecorder::Start(Machine& machine, const AVRecordingOptions& options) {
  return Begin(machine, options);
}

// Carries on after a failed check, so one call logs everything that is wrong with the options.
Status VideoRecorder::Validate(AVRecordingOptions& options) {
  bool ok = true;
  // An absent optional compares unequal to 0, so only an explicit 0 is reset. Without this,
  // value_or in Begin would pass the 0 on as the size.
  if (options.destinationWidth == 0u) options.destinationWidth.reset();
  if (options.destinationHeight == 0u) options.destinationHeight.reset();
  if (options.framesPerSecond == 0) {
    LogVideo(2, "The FPS value is invalid: " + std::to_string(options.framesPerSecond));
    ok = false;
  }
  if (!IsAacAverageByteRate(options.aacAverageBytesPerSecond)) {
    LogVideo(2, "The AAC average bytes per second value is invalid: " +
               std::to_string(options.aacAverageBytesPerSecond));
    ok = false;
  }
  if (options.videoBitsPerSecond < kMinVideoBitsPerSecond ||
      options.videoBitsPerSecond > kMaxVideoBitsPerSecond) {
    LogVideo(2, "The video bitrate value is invalid: " + std::to_string(options.videoBitsPerSecond) +
               " (range is " + std::to_string(kMinVideoBitsPerSecond) + "-" +
               std::to_string(kMaxVideoBitsPerSecond) + ")");
    ok = false;
  }
  // A file named just ".mp4" counts as a name without an extension and is refused.
  const std::filesystem::path extension = options.path.filename().extension();
  if (extension.empty()) {
    LogVideo(2, "The output video file has no extension: " + utils::QuotedPath(options.path));
    ok = false;
  } else {
    std::string lower = utils::PathToUTF8(extension);
    // Lower-casing lets ".MP4" pass. The lambda takes unsigned char because tolower is undefined
    // for negative values, which the bytes of a UTF-8 name can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != ".mp4") {
      LogVideo(2, "Unsupported output video file extension: " + utils::QuotedPath(options.path));
      ok = false;
    }
  }
  return ok ? Status::ok : Status::bad_param;
}

Status VideoRecorder::Begin(Machine& machine, const AVRecordingOptions& options) {
  VideoRecorderState& s = *m_state;
  // Has to come before the fields below are reset, since Finish still reads the old options and
  // the old failure flag.
  IgnoreStatus(s.Finish(), "the previous recording logged its own failure");
  s.options = options;
  s.failed = false;
  s.time = 0;
  // Works on the copy, so a size of 0 is cleared there and the caller's options stay unchanged.
  if (Validate(s.options) != Status::ok) return Status::bad_param;
  s.framesEncoded = 0;
  // At the default 50 frames a second a picture lasts one emulated frame:
  // frame length / clock (19.968 ms on the 48K, 50.08 pictures a second).
  s.rateNumerator = s.options.framesPerSecond;
  s.rateDenominator = 1;
  if (machine.GetClockHz() != 0 && machine.GetFrameLength() != 0) {
    // framesPerSecond is relative to a nominal 50: asking for 25 makes a picture last two emulated
    // frames. A machine that reports no clock or frame length gets the plain rate over 1.
    s.rateNumerator = uint64_t{s.options.framesPerSecond} * machine.GetClockHz();
    s.rateDenominator = uint64_t{50} * machine.GetFrameLength();
  }
  // For the 48K, 3500000 Hz and 69888 T-states reduce to 15625/312. The smaller terms are what the
  // writer receives as 32-bit values.
  const uint64_t common = std::gcd(s.rateNumerator, s.rateDenominator);
  s.rateNumerator /= common;
  s.rateDenominator /= common;
  // Rounded to the nearest unit by adding half the divisor: 10000000 * 312 / 15625 gives 199680
  // units, which is 19.968 ms.
  s.frameDuration =
      (kTimeUnitsPerSecond * s.rateDenominator + s.rateNumerator / 2) / s.rateNumerator;

  // Fixes the picture size for the whole recording; AddVideoFrame compares each picture with it.
  DisplayPictureSize(machine.GetDisplay(), s.options.includeBorder, s.sourceWidth,
                     s.sourceHeight);
  const Status opened = s.output.Open(s.options.path, kMp4File);
  if (opened != Status::ok) {
    LogVideo(2, "Creating the sink writer failed: unable to create " + utils::QuotedPath(s.options.path) +
                    ": " + utils::LastWriteFailure());
    return opened;
  }
  platform::Mp4WriterSettings settings;
  // The writer gets the path the file is written under, which differs from the requested one
  // unless it is written in place.
  settings.pathUTF8 = utils::PathToUTF8(s.output.WritingPath());
  settings.sourceWidth = s.sourceWidth;
  settings.sourceHeight = s.sourceHeight;
  // Sizes are passed on as asked; the even ones worked out below only go into the log.
  settings.width = s.options.destinationWidth.value_or(s.sourceWidth);
  settings.height = s.options.destinationHeight.value_or(s.sourceHeight);
  settings.framesPerSecond = static_cast<uint32_t>(s.rateNumerator);
  settings.frameRateDivisor = static_cast<uint32_t>(s.rateDenominator);
  settings.profile = ToH264(s.options.profile);
  settings.videoBitsPerSecond = s.options.videoBitsPerSecond;
  // The option counts bytes and the writer bits: 12000 bytes a second become 96000.
  settings.audioBitsPerSecond = s.options.aacAverageBytesPerSecond * 8;
  std::copy(display_render::kPaletteRGB.begin(), display_render::kPaletteRGB.end(),
            settings.paletteRGB.begin());
  // The encoder takes even sizes only: an odd one is rounded up.
  const uint32_t width = settings.width + (settings.width & 1u);
  const uint32_t height = settings.height + (settings.height & 1u);
  LogVideo(0, "Encoding from source dimensions of (" + std::to_string(s.sourceWidth) + "," +
             std::to_string(s.sourceHeight) + ") to (" + std::to_string(width) + "," +
             std::to_string(height) + ")");

  std::string error;
  if (s.writer.Open(settings, error) < 0) {
    LogVideo(2, "Creating the sink writer failed: " + error);
    // writing is not set yet, so a later Finish would skip the clean-up; the file has to be
    // abandoned here.
    s.RemoveUnfinished();
    return Status::codec_error;
  }
  s.frame.reserve(std::size_t{s.sourceWidth} * s.sourceHeight);
  // Set last, so that no frame reaches a writer that is only partly set up.
  s.writing = true;
  return Status::ok;
}

int32_t VideoRecorder::AddVideoFrame(Machine& machine) {
  VideoRecorderState& s = *m_state;
  if (!s.writing) return 0;
  uint32_t width = 0;
  uint32_t height = 0;
  RenderDisplayToIndexed(machine.GetDisplay(), s.frame, s.options.includeBorder, false, width,
                         height);
  // The file's picture size cannot change midway. What was recorded so far is completed and kept,
  // and the 0 returned is no failure; IsWriting tells the caller that the recording is over.
  if (width != s.sourceWidth || height != s.sourceHeight) {
    LogVideo(1, "Stopping video recording due to dimensions changing from (" +
               std::to_string(s.sourceWidth) + "," + std::to_string(s.sourceHeight) + ") to (" +
               std::to_string(width) + "," + std::to_string(height) + ")");
    IgnoreStatus(s.Finish(), "a failed completion is logged and kept by the recorder");
    return 0;
  }
  std::string error;
  const int result = s.writer.WriteVideoFrame(s.frame.data(), error);
  if (result < 0) {
    LogVideo(1, "Unable to add a video frame to the sink: " + error);
    // Writing goes on, but the recording is lost: Finish will discard the file and answer
    // error_saving_file.
    s.failed = true;
  }
  return result;
}

int32_t VideoRecorder::AddAudioFrame(const std::vector<int16_t>& samples) {
  VideoRecorderState& s = *m_state;
  if (!s.writing) return 0;
  std::string error;
  // The count is in 16-bit samples, not bytes.
  const int result = s.writer.WriteAudio(samples.data(), samples.size(), error);
  if (result < 0) {
    LogVideo(1, "Unable to add an audio frame to the sink: " + error);
    s.failed = true;
  }
  return result;
}

void VideoRecorder::CountFrame() {
  VideoRecorderState& s = *m_state;
  ++s.framesEncoded;
  // Worked out from the count, so that no rounding adds up.
  const unsigned __int128 units =
      static_cast<unsigned __int128>(s.framesEncoded) * kTimeUnitsPerSecond * s.rateDenominator;
  s.time = static_cast<uint64_t>(units / s.rateNumerator);
}

Status VideoRecorder::Finish() { return m_state->Finish(); }

const std::vector<utils::KeptFile>& VideoRecorder::KeptFiles() const { return m_state->output.KeptFiles(); }

bool VideoRecorder::IsWriting() const { return m_state->writing; }
bool VideoRecorder::Failed() const { return m_state->failed; }
uint64_t VideoRecorder::GetFramesEncoded() const { return m_state->framesEncoded; }
uint64_t VideoRecorder::GetTime() const { return m_state->time; }
uint64_t VideoRecorder::GetFrameDuration() const { return m_state->frameDuration; }
uint32_t VideoRecorder::GetSourceWidth() const { return m_state->sourceWidth; }
uint32_t VideoRecorder::GetSourceHeight() const { return m_state->sourceHeight; }
const AVRecordingOptions& VideoRecorder::GetOptions() const { return m_state->options; }
