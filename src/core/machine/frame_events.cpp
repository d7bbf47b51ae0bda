// The machine side of the standard frame events.

#include "core/machine/machine.h"

#include "core/host/host_services.h"

namespace {

// Deck phases in which no edge is processed and no start takes place.
bool IsDeckIdle(uint16_t phase) { return phase == 13 || phase == 14 || phase == 17; }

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
  HostServices& host = HostServices::Get();
  host.OnSnapshotReaderFrameEnd(m_host);
  m_scheduler.SetFrameComplete();
  velvz80::Z80& z80 = GetZ80();
  if (GetFrameLength() != 0 && z80.TStates >= GetFrameLength()) SetTStates(z80.TStates);
  host.OnFrameCompleted(m_host);
}

void Machine::OnTapeEdgeEvent() {
  MachineTapeDeck* deck = HostServices::Get().GetTapeDeck(m_host);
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
  MachineTapeDeck* deck = HostServices::Get().GetTapeDeck(m_host);
  if (deck && deck->IsStartPending() && !IsDeckIdle(deck->GetPhase())) deck->Resume();
}

void Machine::ScheduleTapeStart(float seconds) {
  const float when = static_cast<float>(GetClockHz()) * seconds;
  m_scheduler.Schedule(m_standardEvents.startTape, static_cast<uint32_t>(when), false);
}

void Machine::SetTStates(uint32_t t) {
  GetZ80().TStates = WrapFrameTStates(t, GetFrameLength(), m_completedFrameTStates);
}
