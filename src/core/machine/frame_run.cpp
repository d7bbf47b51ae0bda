// The frame loop: the processor runs up to each scheduled event in turn and
// the scheduler dispatches it, until the frame-end event closes the frame or
// something stops the run.

#include <climits>

#include "core/machine/machine.h"

FrameRunEnd Machine::RunFrame(const FrameRunOptions& options) {
  ClearQuickEarRead();
  const FrameRunEnd end = RunFrameEvents(options);
  ClearQuickEarRead();
  return end;
}

FrameRunEnd Machine::RunFrameEvents(const FrameRunOptions& options) {
  EventScheduler& scheduler = m_scheduler;
  velvz80::Z80& z80 = GetZ80();
  const uint32_t frameLength = GetFrameLength();

  for (;;) {
    uint32_t target = 0;
    bool toStop = false;
    if (!scheduler.GetNextEventTime(target)) {
      if (options.stopAt == FrameRunOptions::kNoStop) return FrameRunEnd::no_event;
      target = options.stopAt;
      toStop = true;
    } else if (target > options.stopAt) {
      target = options.stopAt;
      toStop = true;
    } else if (target >= frameLength && options.recordedFrame) {
      // A recorded frame ends when its fetches are used up, not at the
      // machine's own frame length.
      target = INT32_MAX;
    }

    if (z80.TStates < target) {
      if (options.singleInstruction) {
        z80.Execute(1);
        if (z80.StopState == Z80State::r_countdown_zero) return EndRecordedFrame(options);
        // The events due right after the instruction; when that was the
        // frame end, those due at the start of the next frame as well.
        if (scheduler.Dispatch(z80.TStates)) scheduler.Dispatch(z80.TStates);
        return FrameRunEnd::stepped;
      }

      z80.Execute(target - z80.TStates);
      switch (z80.StopState) {
        case Z80State::exit_requested:
          // Without a breakpoint an event was put before the target: look
          // for the next one again.
          if (z80.StopBreakpointId == 0) continue;
          return FrameRunEnd::breakpoint;
        case Z80State::ddfd_loop:
          return FrameRunEnd::ddfd_loop;
        case Z80State::r_countdown_zero:
          return EndRecordedFrame(options);
        default:
          break;
      }
    }
    if (toStop) return FrameRunEnd::stop_reached;
    if (scheduler.Dispatch(z80.TStates)) return FrameRunEnd::frame_complete;
  }
}

FrameRunEnd Machine::EndRecordedFrame(const FrameRunOptions& options) {
  const uint32_t frameLength = GetFrameLength();
  // A recording's last frame that runs out before the machine's frame end
  // ends where the recorder stopped, within its frame: the frame stays open
  // and runs on from there as the recorder's did.
  if (options.lastRecordedFrame && frameLength != 0 && GetZ80().TStates < frameLength) {
    return FrameRunEnd::recording_ended;
  }
  m_scheduler.Dispatch(frameLength);
  return FrameRunEnd::countdown_reached;
}
