// The machine side of the standard frame events.

#include "core/machine/machine.h"

void Machine::RegisterStandardEvents() {
  m_standardEvents = ::RegisterStandardEvents(m_scheduler, *this);
}

void Machine::OnFrameStartEvent() {
  m_tapeNoise.SetFrameLength(GetFrameLength());
  StartFrame();
  // Worked out before the devices start, since they take this frame's timing from it.
  m_audioFrameTiming = m_sampleClock.NextFrame(GetFrameLength(), GetClockHz());
  m_audioDevices.StartFrame(m_audioFrameTiming);
}

void Machine::OnFrameEndEvent() {
  for (EmulatedAudioDevice* device : m_audioDevices) {
    if (m_context.IsSoundHeard(device->GetKind())) {
      device->EndFrame();
    } else {
      device->EndUnheardFrame();
    }
  }
  EndFrame();
  m_context.OnSnapshotReaderFrameEnd();
  // Dispatch tests this flag when the callback returns, then takes one frame length off the
  // entries still waiting and reports the frame closed.
  m_scheduler.SetFrameComplete();
  if (m_spooler.m_typedLinePending) m_spooler.TrackTypedLine();
  if (m_spooler.GetKeyboardAssistState() != 0) m_spooler.CheckAssistProgress();
  velvz80::Z80& z80 = GetZ80();
  // The last instruction may overshoot: at 70,005 in a frame of 70,000, the next frame starts at
  // 5, in step with the rebased schedule.
  if (GetFrameLength() != 0 && z80.TStates >= GetFrameLength()) SetTStates(z80.TStates);
  m_context.OnFrameCompleted();
}

void Machine::OnTapeEdgeEvent() {
  MachineTapeDeck* deck = m_context.GetTapeDeck();
  if (!deck || !deck->OnEdge(GetTotalTStates())) return;
  // The cassette signal heard through the tape-noise device.
  m_tapeNoise.SetLevel(GetTStates(), deck->GetEarLevel());
}

void Machine::OnStartTapeEvent() {
  if (MachineTapeDeck* deck = m_context.GetTapeDeck()) deck->OnStartTape();
}

void Machine::ScheduleTapeStart(float seconds) {
  const float when = static_cast<float>(GetClockHz()) * seconds;
  // Counts from the start of the current frame, not from now; 2 seconds at 3,500,000 Hz is
  // 7,000,000, due after 100 frame ends of 70,000.
  m_scheduler.Schedule(m_standardEvents.startTape, static_cast<uint32_t>(when), false);
}

void Machine::SetTStates(uint32_t t) {
  GetZ80().TStates = WrapFrameTStates(t, GetFrameLength(), m_completedFrameTStates);
}
