#pragma once

// Playing the loaded input recording (--playrecording) and the media encoder
// options of --avcfg.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/status.h"

class MachineHost;
struct AVRecordingOptions;

// How a recording playback ended.
enum class PlaybackOutcome : int32_t {
  NoRecording = 0,  // nothing to play (said in the log)
  Finished,         // played to its end
  TimedOut,         // the run's time limit stopped it
  Stopped,          // stopped before its end: lost sync, or the host paused
};

// Runs the host unthrottled while the loaded RZX recording plays, with a
// progress line, and logs the summary line.
PlaybackOutcome PlayRecording(MachineHost& host);

// Applies "key=value" pairs to the options: ok when every pair was applied,
// bad_param when at least one was rejected (each rejection is logged and
// leaves the options as they were).
Status ParseAvConfig(AVRecordingOptions& options,
                     const std::vector<std::pair<std::string, std::string>>& pairs);
