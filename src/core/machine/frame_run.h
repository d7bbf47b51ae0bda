#pragma once

// The terms of Machine::RunFrame, the one frame loop of every machine: what a
// caller asks of a run and how the run ended.

#include <cstdint>

// What one run of the frame loop does.
struct FrameRunOptions {
  static constexpr uint32_t kNoStop = UINT32_MAX;

  // Executes one instruction (with the events due before and right after
  // it) instead of running towards the frame end.
  bool singleInstruction = false;
  // The frame is one of an input recording being played back: its last
  // stretch runs until the processor's fetch budget stops it instead of
  // ending at the frame length. Fixed for the whole run.
  bool recordedFrame = false;
  // Ends the run when the processor reaches this T-state of the frame: the
  // events due at or before it are dispatched first, then the processor runs
  // up to it. kNoStop runs to the frame end.
  uint32_t stopAt = kNoStop;
  // The recorded frame is the recording's last. Where its fetches run out
  // before the machine's frame end, the recorder stopped there: the run
  // ends with the frame still open (recording_ended), as the recorder left
  // it, instead of closing it.
  bool lastRecordedFrame = false;
};

// How a run of the frame loop ended. Only frame_complete and
// countdown_reached close the frame; after the others the next run goes on
// with the same frame.
enum class FrameRunEnd : uint8_t {
  frame_complete,     // the frame-end event closed the frame
  breakpoint,         // a breakpoint stopped the processor (its id in StopBreakpointId)
  ddfd_loop,          // the processor gave up in an endless run of DD/FD prefixes
  countdown_reached,  // a recorded frame's fetch budget ran out; the frame was closed
  recording_ended,    // the last recorded frame's budget ran out within the frame; it stays open
  stepped,            // the single instruction ran
  stop_reached,       // the processor reached stopAt
  no_event,           // nothing is scheduled to run towards in this frame
};
