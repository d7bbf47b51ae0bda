// The signal side of the deck: the block's pulse source gives each pulse,
// and every pulse is one "Tape Edge" event.

#include <string>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"

namespace {

using B = CassetteBlock;

// Kinds whose blocks play pulses (a pause block only when it is not 0).
bool PlaysPulses(CassetteBlockType type) {
  switch (type) {
    case CassetteBlockType::zx_spectrum:
    case CassetteBlockType::jupiter_ace:
    case CassetteBlockType::tzx_standard_speed_data:
    case CassetteBlockType::tzx_turbo_speed_data:
    case CassetteBlockType::tzx_pure_tone:
    case CassetteBlockType::tzx_pulse_sequence:
    case CassetteBlockType::tzx_pure_data:
    case CassetteBlockType::tzx_direct_recording:
    case CassetteBlockType::csw_recording:
    case CassetteBlockType::tzx_generalised_data:
    case CassetteBlockType::tzx_pause_command:
    case CassetteBlockType::pzx_puls:
    case CassetteBlockType::pzx_data:
    case CassetteBlockType::pzx_paus:
    case CassetteBlockType::wav:
    case CassetteBlockType::zx80:
    case CassetteBlockType::zx81:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TapeDeck::PrepareBlock(std::optional<uint64_t>& jumpTarget, bool& stop) {
  ClearQuietRead();  // the flash loader looks at the reads of every block again
  const uint64_t index = m_currentBlock;
  const CassetteBlock& block = m_blocks[index];
  // A block that stops the tape is passed once it has stopped it, so that the
  // next play goes on after it instead of stopping there again.
  auto stopHere = [&]() {
    Stop();
    stop = true;
    m_currentBlock = index + 1;
  };

  switch (block.type) {
    case CassetteBlockType::zx_spectrum:
      // An empty block plays nothing; the reader has said how many there are.
      if (block.Payload<B::TAPBlock>().data.empty()) return false;
      break;
    case CassetteBlockType::tzx_set_signal_level:
      // The next block starts from this level, without an edge first.
      m_level = block.Payload<B::TZXSetSignalLevelBlock>().high;
      m_edgeDue = false;
      return false;
    case CassetteBlockType::tzx_pause_command:
      if (block.Payload<B::TZXPauseCommandBlock>().pauseMs == 0) {
        stopHere();
        return false;
      }
      break;
    case CassetteBlockType::tzx_message: {
      const auto& lines = block.Payload<B::TZXMessageBlock>().lines;
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
      Message(text, MessageStyle::info);
      return false;
    }
    default: {
      if (PlaysPulses(block.type)) break;
      // Control blocks steer playback without playing anything.
      const bool canSelect = m_context.HasOwner();
      const TapeControlOutcome out = m_control.Apply(m_blocks.Blocks(), index, MachineModel(), canSelect);
      switch (out.fault) {
        case TapeControlFault::badJump:
          VelvyLog::Get().Log(1, std::string(kTag) + "Invalid JUMP to #" +
                                     std::to_string(out.faultTarget) + " at block #" +
                                     std::to_string(index));
          Message("Invalid tape block JUMP attempted. The tape will be stopped.", MessageStyle::error);
          Stop();
          stop = true;
          return false;
        case TapeControlFault::nestedCall:
          VelvyLog::Get().Log(1, std::string(kTag) + "Nested Call Sequence at block #" +
                                     std::to_string(index));
          Message("Nested Call Sequence blocks are not allowed! The tape will be stopped.",
                  MessageStyle::warning);
          Stop();
          stop = true;
          return false;
        case TapeControlFault::returnOutsideCall:
          VelvyLog::Get().Log(2, std::string(kTag) +
                                     "Return From Sequence block outside a Call Sequence at block #" +
                                     std::to_string(index));
          Message("Return From Sequence block outside a Call Sequence. The tape will be stopped.",
                  MessageStyle::error);
          Stop();
          stop = true;
          return false;
        case TapeControlFault::badReturn:
          VelvyLog::Get().Log(2, std::string(kTag) + "Bad Return From Sequence block " +
                                     std::to_string(out.faultTarget) + " at block #" +
                                     std::to_string(index));
          Message("Bad Return From Sequence block number. The tape will be stopped.",
                  MessageStyle::error);
          Stop();
          stop = true;
          return false;
        case TapeControlFault::none:
          break;
      }
      if (out.awaitSelection) {
        m_selectTexts.clear();
        for (const auto& e : block.Payload<B::TZXSelectBlock>().entries) m_selectTexts.push_back(e.text);
        RemovePendingEdge();
        m_phase = TapePhase::AwaitingSelection;
        m_paused = false;
        Notify(ObserverEvent::TZXSelectBlock, 0);
        stop = true;
        return false;
      }
      if (out.stop) {
        if (block.type == CassetteBlockType::tzx_select_block) {
          Stop();
          stop = true;
        } else {
          stopHere();
        }
        return false;
      }
      jumpTarget = out.jumpTarget;
      return false;
    }
  }

  m_source.emplace(block, Clock());
  return StartPulse();
}

bool TapeDeck::StartPulse() {
  // A pulse of 0 T-states is a real, empty pulse: its edges fall together,
  // so its level is set and the next pulse starts at once.
  for (;;) {
    const std::optional<TapePulse> pulse = m_source->Next();
    if (!pulse) return false;
    m_phase = m_source->GetPhase();
    switch (pulse->level) {
      case TapeLevel::Toggle:
        if (m_edgeDue) m_level = !m_level;
        break;
      case TapeLevel::Keep: break;
      case TapeLevel::Low: m_level = false; break;
      case TapeLevel::High: m_level = true; break;
    }
    m_edgeDue = true;
    if (pulse->tstates != 0) {
      ScheduleEdge(pulse->tstates);
      return true;
    }
  }
}

void TapeDeck::ScheduleEdge(uint64_t tstates) {
  // The edge is put where the pulse should end on the ideal time grid; one
  // that came late shortens the next interval, never to nothing.
  int64_t interval = static_cast<int64_t>(tstates) - m_lateness;
  if (interval < 1) interval = 1;
  m_lastInterval = static_cast<uint32_t>(interval);
  if (Machine* machine = GetMachine()) {
    machine->GetScheduler().Schedule(machine->GetStandardEventIds().tapeEdge,
                                     machine->GetTStates() + m_lastInterval, false);
  }
}

bool TapeDeck::OnEdge(uint64_t now) {
  if (IsIdleTapePhase(m_phase)) return false;
  if (now == 0) {
    m_lateness = 0;
  } else if (m_lastEdgeTime != 0) {
    m_lateness = static_cast<int32_t>(static_cast<uint32_t>(now - m_lastInterval - m_lastEdgeTime));
  }
  m_lastEdgeTime = now;
  if (!m_paused) OnEdgeEvent();
  return true;
}

void TapeDeck::OnStartTape() {
  if (m_paused && !IsIdleTapePhase(m_phase)) Resume();
}

void TapeDeck::OnEdgeEvent() {
  if (!m_source) return;
  if (StartPulse()) {
    NotifyProgress();
    return;
  }
  if (m_source->IsOutOfBytes()) {
    WarnOutOfBytes(m_source->GetBytePosition(), m_source->GetDataLength());
    Stop();
    return;
  }
  LogTransport("Tape is being moved to the next block");
  PlayFrom(m_currentBlock + 1, m_source->EndsWithEdge());
}

void TapeDeck::NotifyProgress() {
  const uint32_t percent = m_source->GetProgress();
  if (!m_lastProgress || *m_lastProgress != percent) {
    m_lastProgress = percent;
    Notify(ObserverEvent::TapePositionChanged, static_cast<int32_t>(percent));
  }
}

uint8_t TapeDeck::ReadNextByte() {
  if (m_source && HasBlockInPlay()) {
    if (const std::optional<uint8_t> byte = m_source->TakeByte()) return *byte;
  }
  WarnOutOfBytes(GetBytePosition(), m_source ? m_source->GetDataLength() : 0);
  Stop();
  return 0;
}

void TapeDeck::WarnOutOfBytes(uint64_t position, uint64_t length) {
  VelvyLog::Get().Log(1, std::string(kTag) +
                             "Out of tape bytes. Attempted to read byte at offset " +
                             std::to_string(position) + ", but current block length is " +
                             std::to_string(length));
}
