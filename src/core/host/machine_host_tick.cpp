// The emulation tick: pacing, running one frame, single steps, pausing.

#include <algorithm>

#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/scripting/lua_interface.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/tape/tape_deck.h"

namespace {

constexpr int64_t kMicrosecondsPerFrameAt1Percent = 2000000;

}  // namespace

int64_t MachineHost::FramePeriodNanoseconds(int32_t speedPercent) {
  int64_t speed = speedPercent;
  if (speed <= 0) speed = 100;
  return (kMicrosecondsPerFrameAt1Percent / speed) * 1000;
}

bool MachineHost::Update(int64_t now) {
  RunPostedJobs();
  m_scripting.ResumeScript(now);

  bool ranFrame = false;
  if (m_machine) {
    m_machine->Spooler().ContinueSpooling();
    if (m_machine) {
      if (m_executionState == ExecutionState::Paused) {
        if (m_machine->HasFlashAttribute() && IsFrameDue(now)) {
          m_machine->AdvanceFlash();
          ranFrame = true;
        }
      } else {
        FoldFrameTStates();
        if (m_executionState == ExecutionState::Running && IsFrameDue(now)) {
          const int64_t start = SteadyNow();
          ranFrame = RunFrames(now);
          if (ranFrame) RecordFrameExecutionTime(SteadyNow() - start);
        }
      }
    }
  }
  if (ranFrame) {
    ++m_frameCount;
    m_recording.CountGifFrame();
  }
  FlushDeferredNotifications();
  PublishState();
  return ranFrame;
}

void MachineHost::RecordFrameExecutionTime(int64_t nanoseconds) {
  std::lock_guard<std::mutex> lock(m_frameTimeMutex);
  m_frameTimes[m_frameTimeNext] = static_cast<float>(nanoseconds) / 1e9f;
  m_frameTimeNext = (m_frameTimeNext + 1) % m_frameTimes.size();
  if (m_frameTimeCount < m_frameTimes.size()) ++m_frameTimeCount;
}

float MachineHost::GetAverageFrameExecutionTime() const {
  std::lock_guard<std::mutex> lock(m_frameTimeMutex);
  if (m_frameTimeCount == 0) return 1.0f;
  float sum = 0.0f;
  for (std::size_t i = 0; i < m_frameTimeCount; ++i) sum += m_frameTimes[i];
  return sum / static_cast<float>(m_frameTimeCount);
}

void MachineHost::FoldFrameTStates() {
  if (m_machine) m_machine->SetTStates(m_machine->GetZ80().TStates);
}

bool MachineHost::IsFrameDue(int64_t now) {
  if (!m_nextFrameDue) m_nextFrameDue = now;
  if (now < *m_nextFrameDue) {
    if (m_executionState == ExecutionState::Paused) return false;
    if (m_throttle) {
      const bool tapePlaying = m_media.IsTapePlaying();
      if (!(tapePlaying && m_settings.TapeUnthrottledLoad)) return false;
    }
    // Unthrottled: due at once, and the paced schedule stays where it is.
    return true;
  }
  // Frames missed while the host was busy or asleep are skipped, not caught
  // up: the next due time is the first period boundary after now.
  const int64_t period = FramePeriodNanoseconds();
  int64_t due = *m_nextFrameDue;
  if (period > 0) {
    const int64_t behind = now - due;
    due += (behind / period + 1) * period;
  }
  m_nextFrameDue = due;
  return true;
}

void MachineHost::PaceNextFrame(int64_t now, int64_t due) {
  if (m_executionState != ExecutionState::Running || !m_throttle || !m_nextFrameDue) return;
  if (m_settings.EmulationSpeedPercent != 100) return;
  const bool tapePlaying = m_media.IsTapePlaying();
  if (tapePlaying && m_settings.TapeUnthrottledLoad) return;
  m_nextFrameDue = std::min(due, now + kMaxSoundPacedPeriods * FramePeriodNanoseconds());
}

void MachineHost::EnterPaused() {
  if (m_executionState == ExecutionState::Paused) return;
  m_executionState = ExecutionState::Paused;
  m_debugger.RecordStepTime();
  NotifyObservers(ObserverEvent::ExecutionStateChanged, 1);
}

bool MachineHost::RunFrames(int64_t now) {
  if (!m_machine) return false;

  if (m_machine->GetScheduler().GetNextDueIndex() == 0) {
    // An input recording being played back hands over its next frame: the
    // frame lasts as many instruction fetches as were recorded, from where
    // the frame before ended (so that every instruction runs at the T-state
    // the recorder ran it at). Reaching the next part of the recording
    // builds a new machine.
    if (m_media.IsPlayingRecording()) {
      if (m_media.GetSnapshotReader()->NextFrame() && m_machine) {
        velvz80::Z80& z80 = m_machine->GetZ80();
        const int32_t fetches = m_media.GetSnapshotReader()->GetFrameFetchCount();
        z80.Countdown = fetches;
        z80.CountdownActive = fetches >= 0;
      } else if (!m_media.IsPlayingRecording()) {
        // The recording has just ended with the frame before: the machine
        // stands where it ends (a snapshot saved now holds that state), and
        // runs on by itself from the next tick.
        return false;
      }
    }
    m_lastFrameStart = now;
  }
  if (!m_machine) return false;
  Machine& machine = *m_machine;

  FrameRunOptions options;
  options.singleInstruction = m_executionState == ExecutionState::SingleStep;
  options.recordedFrame = m_media.IsPlayingRecording();
  options.lastRecordedFrame = options.recordedFrame && m_media.GetSnapshotReader()->IsPlayingLastFrame();
  for (;;) {
    switch (machine.RunFrame(options)) {
      case FrameRunEnd::breakpoint:
        // The rest of the frame runs in the following ticks.
        // The listeners learn which breakpoint stopped the run.
        EnterPaused();
        NotifyObservers(ObserverEvent::SingleStepped,
                        static_cast<int32_t>(machine.GetZ80().StopBreakpointId));
        return true;
      case FrameRunEnd::ddfd_loop:
        EnterPaused();
        AddMessageForUser("Emulation has been paused due to running 64K's worth of DD/FD prefixes!",
                          MessageStyle::info, 0);
        continue;  // the frame in progress still runs to its end
      case FrameRunEnd::frame_complete:
      case FrameRunEnd::countdown_reached:
        MixAudioFrame();
        return true;
      case FrameRunEnd::recording_ended:
        // The recorder stopped within this frame: the playback ends here and
        // the frame runs on by itself in the following ticks.
        if (SnapshotReader* reader = m_media.GetSnapshotReader()) reader->OnEndWithinFrame();
        return true;
      default:
        return true;
    }
  }
}

void MachineHost::SingleStep() {
  if (!m_machine) return;  // nothing to step: the state stays as it is

  m_debugger.StartStepTiming();

  m_executionState = ExecutionState::SingleStep;
  const uint64_t before = m_machine->GetTotalTStates();
  RunFrames(0);
  // Only events were due: the instruction itself comes with a second run.
  if (m_machine && m_machine->GetTotalTStates() == before) RunFrames(0);

  if (m_executionState == ExecutionState::Paused) return;  // a breakpoint got there first
  m_executionState = ExecutionState::Paused;
  m_debugger.RecordStepTime();
  NotifyObservers(ObserverEvent::ExecutionStateChanged, 1);
  NotifyObservers(ObserverEvent::SingleStepped, 0);
}

bool MachineHost::SetPaused(bool pause) {
  const bool wasPaused = m_executionState == ExecutionState::Paused;
  if (pause != wasPaused) {
    if (pause) {
      m_executionState = ExecutionState::Paused;
      m_debugger.RecordStepTime();
    } else {
      m_executionState = ExecutionState::Running;
    }
    NotifyObservers(ObserverEvent::ExecutionStateChanged, pause ? 1 : 0);
  }
  return wasPaused;
}

void MachineHost::SetCanvasEnabled(bool enabled) {
  if (m_canvasEnabled == enabled) return;
  m_canvasEnabled = enabled;
  // The picture was left alone while the canvas was off.
  if (enabled && m_machine) m_machine->CaptureDisplayMemory();
}

void MachineHost::SetMute(bool muted) {
  if (m_muted == muted) return;
  m_muted = muted;
  if (m_machine) NotifyObservers(ObserverEvent::MuteChanged, muted ? 1 : 0);
}

void MachineHost::SetThrottle(bool throttle) {
  if (m_throttle == throttle) return;
  m_throttle = throttle;
  if (m_machine) NotifyObservers(ObserverEvent::ThrottleChanged, throttle ? 1 : 0);
}

bool MachineHost::UpdateNow() {
  const bool throttle = m_throttle;
  if (throttle) {
    m_throttle = false;
    NotifyObservers(ObserverEvent::ThrottleChanged, 0);
  }
  const bool ranFrame = Update(SteadyNow());
  if (m_throttle != throttle) {
    m_throttle = throttle;
    NotifyObservers(ObserverEvent::ThrottleChanged, throttle ? 1 : 0);
  }
  return ranFrame;
}

bool MachineHost::UpdateAtCurrentTime() { return Update(SteadyNow()); }

int64_t MachineHost::GetNextTickTime(int64_t now) const {
  int64_t next = now + kMaxTickWait;
  const LuaInterface* lua = m_scripting.GetLuaInterface();
  if (lua && lua->IsScriptRunning()) {
    // A script that yielded without a wake time is resumed by every tick:
    // it gets at least one a frame period, like a running machine.
    next = std::min(next, lua->IsSleeping() ? lua->GetWakeTime()
                                              : now + FramePeriodNanoseconds());
  }
  if (m_machine) {
    bool paced = false;
    if (m_executionState == ExecutionState::Paused) {
      paced = m_machine->HasFlashAttribute();
    } else if (m_executionState == ExecutionState::Running) {
      const bool tapePlaying = m_media.IsTapePlaying();
      if (!m_throttle || (tapePlaying && m_settings.TapeUnthrottledLoad)) return now;
      paced = true;
    }
    if (paced) next = std::min(next, m_nextFrameDue.value_or(now));
  }
  return std::max(next, now);
}
