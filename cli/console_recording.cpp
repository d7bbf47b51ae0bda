/*
 * Plays a loaded RZX recording at full speed and turns the media encoder's key and value pairs
 * into recording options. Playback drives the host tick by tick for as long as its snapshot reader
 * reports a playing recording, and leaves early on a pause, the time limit or a script's request
 * to end. Flags set in that loop, together with the reader's own verdict, choose the outcome once
 * the summary has been logged. The option parser is independent of playback and shares only the
 * logging style.
 */
#include "console_recording.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "console_options.h"
#include "console_session.h"
#include "core/foundations/clock.h"
#include "core/foundations/formatting.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/rzx/snapshot_rzx.h"
#include "core/snapshot/snapshot_reader.h"

namespace {

constexpr const char kPlaybackTag[] = "[RZXP] ";
constexpr const char kMediaTag[] = "[MENC] ";
constexpr int64_t kProgressInterval = 2'000'000'000;  // ns
// Eight characters, matching the modulo that advances the spinner index; change both together.
constexpr char kSpinner[] = "|/-\\|/-\\";

void LogPlayback(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kPlaybackTag) + text);
}

// Asks the host for its reader afresh on each call, so a reader that was replaced or dropped
// during a tick ends the playback loop instead of being used again.
bool RecordingPlays(const MachineHost& host) {
  const SnapshotReader* reader = host.Media().GetSnapshotReader();
  return reader && reader->IsPlaying() && reader->GetFileType() == FileType::rzx;
}

// A decimal number as strtol reads it (leading blanks, a sign, digits up to
// the first other character), within 32 bits; nothing otherwise.
std::optional<int32_t> ReadNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on failure but does not clear it on success, so an older ERANGE would make
  // a good number look out of range.
  errno = 0;
  const long long value = std::strtoll(start, &end, 10);
  if (end == start || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

void LogMedia(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kMediaTag) + text);
}

}  // namespace

PlaybackOutcome PlayRecording(MachineHost& host) {
  // What the load queued for the user has been said in the load's own log.
  MessageForUser dropped;
  while (host.PopMessageForUser(dropped)) {
  }
  if (!RecordingPlays(host)) {
    // A file that loaded but is no recording (a tape, a snapshot) is named.
    std::string what;
    if (host.GetLastLoadStatus() == Status::ok && !host.GetLastLoadPath().empty()) {
      what = " (" + host.GetLastLoadPath().string() + " is no .rzx recording)";
    }
    LogPlayback(2, "--playrecording: No recording has been loaded" + what);
    return PlaybackOutcome::NoRecording;
  }
  const bool quiet = GetConsoleOptions().quiet;
  const int64_t start = utils::SteadyNanoseconds();
  host.SetThrottle(false);
  ScopedTimer timer("Recording playback");
  if (quiet) LogPlayback(0, "Playing recording, please wait...");

  // Starting at the present time makes the first pass print a progress line at once.
  int64_t nextProgress = start;
  uint32_t spinner = 0;
  bool timedOut = false;
  bool paused = false;
  while (RecordingPlays(host)) {
    if (!quiet) {
      const int64_t now = utils::SteadyNanoseconds();
      const SnapshotReader* reader = host.Media().GetSnapshotReader();
      // Until the first frame has been played the line is printed on each pass; after that, at
      // most once every two seconds. The reader needs no null check here, because the loop
      // condition has just found it playing.
      if (reader->GetFramesPlayed() == 0 || now >= nextProgress) {
        std::cout << kSpinner[spinner] << " "
                  << FormatDuration(static_cast<uint64_t>(reader->GetFramesPlayed()) / 50) << " "
                  << reader->GetProgressPercent() << "% \r" << std::flush;
        spinner = (spinner + 1) % 8;
        nextProgress = now + kProgressInterval;
      }
    }
    // A paused host (a breakpoint, a snapshot that starts paused, a script)
    // runs no frames: nothing would end the loop.
    if (host.IsPaused()) {
      paused = true;
      break;
    }
    // The tick mixes each frame's sound and feeds the recorders.
    host.UpdateAtCurrentTime();
    // A script's os.exit ends the run as the time limit does.
    if (CheckTimeout(host) || RunEndRequested(host)) {
      timedOut = true;
      break;
    }
  }
  // Taken before the timer's report and the messages, so that printing them does not lower the
  // frame rate.
  const int64_t end = utils::SteadyNanoseconds();
  timer.Stop();
  timer.Report();

  // Fetched again because the last tick may have changed the host's reader; without one the
  // summary counts 0 frames.
  const SnapshotReader* reader = host.Media().GetSnapshotReader();
  const uint32_t frames = reader ? static_cast<uint32_t>(reader->GetFramesPlayed()) : 0;
  uint32_t fps = 0;
  // Keeps an empty or instant run from dividing by zero. For example, 15000 frames in 3 seconds
  // give 5000 FPS.
  if (frames > 0 && end > start) {
    fps = static_cast<uint32_t>(static_cast<float>(frames) /
                                (static_cast<float>(end - start) / 1'000'000'000.0f));
  }
  // The cast gives null both for a missing reader and for one of another type, and the count is
  // then 0.
  const auto* rzx = dynamic_cast<const SnapshotRZX*>(reader);
  const uint32_t retriggered = rzx ? rzx->GetRetriggeredInterrupts() : 0;
  if (paused) {
    LogPlayback(1, "The emulation was paused during playback, so the recording was not played to its end.");
  }
  ShowMessagesForUser(host);
  LogPlayback(0, std::to_string(frames) + " frames played @ " + std::to_string(fps) +
             " FPS. Play time: " + FormatDuration(frames / 50) +
             ". Retriggered INTs: " + std::to_string(retriggered));
  // The order matters: a run ended by the limit or a script is TimedOut even if the reader also
  // reports success, and a paused one never counts as Finished.
  if (timedOut) return PlaybackOutcome::TimedOut;
  if (!paused && reader && reader->GetPlaybackSucceeded()) return PlaybackOutcome::Finished;
  return PlaybackOutcome::Stopped;
}

// Goes through all pairs even after a rejection, so one run reports each bad pair. Good pairs
// before and after a bad one still take effect, and a repeated key keeps its last accepted value.
// A caller that needs all or nothing must check the returned status.
Status ParseAvConfig(AVRecordingOptions& options,
                     const std::vector<std::pair<std::string, std::string>>& pairs) {
  Status result = Status::ok;
  auto reject = [&result] { result = Status::bad_param; };
  // Logs and records the rejection itself, so callers only have to skip the assignment when
  // nothing comes back.
  auto number = [&](const std::string& key, const std::string& value) -> std::optional<int32_t> {
    auto n = ReadNumber(value);
    if (!n) {
      LogMedia(2, "Invalid value '" + value + "' for item '" + key + "'");
      reject();
    }
    return n;
  };
  for (const auto& [key, value] : pairs) {
    if (key == "profile") {
      if (value == "baseline") {
        options.profile = VideoProfile::Baseline;
      } else if (value == "main") {
        options.profile = VideoProfile::Main;
      } else if (value == "high") {
        options.profile = VideoProfile::High;
      } else {
        LogMedia(1, "Unrecognised video profile setting of: " + value);
        reject();
      }
    } else if (key == "aacavgbytessec") {
      auto n = number(key, value);
      if (!n) continue;
      if (IsAacAverageByteRate(*n)) {
        options.aacAverageBytesPerSecond = static_cast<uint32_t>(*n);
      } else {
        LogMedia(1, "Unsupported AAC Average Bytes per Second value of " + std::to_string(*n));
        reject();
      }
    } else if (key == "videobps") {
      // A negative rate is left for the recorder's own range check.
      if (auto n = number(key, value)) options.videoBitsPerSecond = static_cast<uint32_t>(*n);
    } else if (key == "border") {
      // Only these exact lower-case words are taken; "True", "on" or "1" is rejected.
      if (value == "true" || value == "false") {
        options.includeBorder = value == "true";
      } else {
        LogMedia(1, "Expected true or false for the '" + key + "' value. Got " + value);
        reject();
      }
    } else if (key == "destwidth") {
      // No range is checked here, and a negative number wraps on the cast: -1 becomes 4294967295.
      if (auto n = number(key, value)) options.destinationWidth = static_cast<uint32_t>(*n);
    } else if (key == "destheight") {
      if (auto n = number(key, value)) options.destinationHeight = static_cast<uint32_t>(*n);
    } else {
      LogMedia(2, "Unknown media configuration key '" + key + "'");
      reject();
    }
  }
  return result;
}
