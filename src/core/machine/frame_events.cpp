// The machine side of the standard frame events.

#include "core/machine/machine.h"

namespace {

// Deck phases in which no edge is processed and no start takes place.
bool IsDeckIdle(uint16_t phase) {
  return phase == MachineTapeDeck::kPhaseIdle || phase == MachineTapeDeck::kPhaseStopped ||
         phase == MachineTapeDeck::kPhaseRecording;
}

// Phases in which an edge inverts the EAR level (5, 9, 15 and 16 leave it).
bool EdgeInvertsEar(uint16_t phase) {
  return phase <= 4 || (phase >= 6 && phase <= 8) || (phase >= 10 && phase <= 12);
}

}  // namespace

void Machine::RegisterStandardEvents() {
  m_standardEvents = ::RegisterStandardEvents(m_scheduler, *this);
}

void Machine::OnFrameStartEvent() {
  m_tapeNoise.SetFrameLength(GetFrameLength());
  StartFrame();
  m_audioDevices.StartFrame();
}

void Machine::OnFrameEndEvent() {
  m_audioDevices.EndFrame();
  EndFrame();
  m_context.OnSnapshotReaderFrameEnd();
  m_scheduler.SetFrameComplete();
  velvz80::Z80& z80 = GetZ80();
  if (GetFrameLength() != 0 && z80.TStates >= GetFrameLength()) SetTStates(z80.TStates);
  m_context.OnFrameCompleted();
}

void Machine::OnTapeEdgeEvent() {
  MachineTapeDeck* deck = m_context.GetTapeDeck();
  if (!deck || IsDeckIdle(deck->GetPhase())) return;

  const uint64_t total = GetTotalTStates();
  if (total == 0) {
    deck->SetEdgeError(0);
  } else if (deck->GetPreviousEdgeTime() != 0) {
    deck->SetEdgeError(static_cast<uint32_t>(total - deck->GetExpectedPulseLength() -
                                             deck->GetPreviousEdgeTime()));
  }
  deck->SetPreviousEdgeTime(total);

  if (EdgeInvertsEar(deck->GetPhase())) deck->SetEarLevel(!deck->GetEarLevel());
  deck->DecrementEdgeCounter();
  if (!deck->IsStartPending()) deck->OnEdgeEvent();

  // The cassette signal heard through the tape-noise device.
  m_tapeNoise.SetLevel(GetTStates(), deck->GetEarLevel());
}

void Machine::OnStartTapeEvent() {
  MachineTapeDeck* deck = m_context.GetTapeDeck();
  if (deck && deck->IsStartPending() && !IsDeckIdle(deck->GetPhase())) deck->Resume();
}

void Machine::ScheduleTapeStart(float seconds) {
  const float when = static_cast<float>(GetClockHz()) * seconds;
  m_scheduler.Schedule(m_standardEvents.startTape, static_cast<uint32_t>(when), false);
}

void Machine::SetTStates(uint32_t t) {
  GetZ80().TStates = WrapFrameTStates(t, GetFrameLength(), m_completedFrameTStates);
}
