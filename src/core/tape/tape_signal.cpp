// The signal side of the deck: each block becomes a queue of phases, each
// phase a run of pulses, and every pulse one "Tape Edge" event.

#include <string>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"

namespace {

using B = CassetteBlock;


uint16_t StandardPilotCount(const B::Bytes& data) {
  return data[0] < 128 ? TapeTimings::kHeaderPilotCount : TapeTimings::kDataPilotCount;
}

}  // namespace

void TapeDeck::ClearPhaseCounters() {
  pulsesLeft = -1;
  bitIndex = -1;
  itemIndex = 0;
  pulseInItem = 0;
  totalSampleBits = 0;
  silenceMicroseconds = 0;
  sampleIndex = 0;
}

uint64_t TapeDeck::Microseconds(uint64_t us) const { return uint64_t{Clock()} * us / 1000000; }

void TapeDeck::QueuePause() {
  if (pauseMs == 0) return;
  phases.push_back(TapePhase::PauseEdge);
  if (pauseMs >= 2) phases.push_back(TapePhase::Pause);
}

bool TapeDeck::PrepareBlock(std::optional<uint64_t>& jumpTarget, bool& stop) {
  phases.clear();
  m_source.reset();
  dataPosition = 0;
  pulseListIndex = 0;
  pzxPulseIndex = 0;
  blockData = nullptr;
  blockDataLength = 0;
  bytesRemaining = 0;
  pilotPulse = TapeTimings::kPilot;
  sync1Pulse = TapeTimings::kSync1;
  sync2Pulse = TapeTimings::kSync2;
  zeroPulse = TapeTimings::kZero;
  onePulse = TapeTimings::kOne;
  pauseMs = TapeTimings::kRomPauseMs;
  usedBitsInLastByte = 8;
  pilotPulseCount = 0;
  pulseList.clear();

  const uint64_t index = currentBlock;
  const CassetteBlock& block = blocks[index];
  auto setData = [this](const B::Bytes& data) {
    blockData = &data;
    blockDataLength = data.size();
    bytesRemaining = static_cast<int32_t>(data.size());
  };
  auto standardData = [&]() {
    phases.push_back(TapePhase::Pilot);
    phases.push_back(TapePhase::Sync);
    phases.push_back(TapePhase::DataBits);
    QueuePause();
  };
  // A block that stops the tape is passed once it has stopped it, so that the
  // next play goes on after it instead of stopping there again.
  auto stopHere = [&]() {
    Stop();
    stop = true;
    currentBlock = index + 1;
  };

  switch (block.type) {
    case CassetteBlockType::zx_spectrum: {
      const auto& data = block.Payload<B::TAPBlock>().data;
      if (data.empty()) {
        VelvyLog::Get().Log(1, std::string(kTag) + "Ignoring StandardZXTap block #" +
                                   std::to_string(GetDisplayBlockNumber()) + " as it has no data");
        break;
      }
      pilotPulseCount = StandardPilotCount(data);
      setData(data);
      standardData();
      break;
    }
    case CassetteBlockType::jupiter_ace: {
      const auto& x = block.Payload<B::JupiterTAPBlock>();
      pilotPulseCount = x.isDataBlock ? TapeTimings::kDataPilotCount
                                      : TapeTimings::kHeaderPilotCount;
      setData(x.data);
      standardData();
      break;
    }
    case CassetteBlockType::tzx_standard_speed_data: {
      const auto& x = block.Payload<B::TZXStandardSpeedDataBlock>();
      if (x.data.empty()) break;
      pauseMs = x.pauseMs;
      pilotPulseCount = StandardPilotCount(x.data);
      setData(x.data);
      standardData();
      break;
    }
    case CassetteBlockType::tzx_turbo_speed_data: {
      const auto& x = block.Payload<B::TZXTurboSpeedDataBlock>();
      if (x.data.empty()) break;
      pilotPulse = x.pilotPulse;
      sync1Pulse = x.sync1Pulse;
      sync2Pulse = x.sync2Pulse;
      zeroPulse = x.zeroPulse;
      onePulse = x.onePulse;
      pilotPulseCount = x.pilotPulseCount;
      usedBitsInLastByte = x.usedBitsInLastByte;
      pauseMs = x.pauseMs;
      setData(x.data);
      standardData();
      break;
    }
    case CassetteBlockType::tzx_pure_tone: {
      const auto& x = block.Payload<B::TZXPureToneBlock>();
      pilotPulse = x.pulseLength;
      pilotPulseCount = x.pulseCount;
      phases.push_back(TapePhase::Pilot);
      break;
    }
    case CassetteBlockType::tzx_pulse_sequence:
      pulseList = block.Payload<B::TZXPulseSequenceBlock>().pulses;
      pilotPulseCount = static_cast<uint16_t>(pulseList.size());
      phases.push_back(TapePhase::PulseSequence);
      break;
    case CassetteBlockType::tzx_pure_data: {
      const auto& x = block.Payload<B::TZXPureDataBlock>();
      zeroPulse = x.zeroPulse;
      onePulse = x.onePulse;
      usedBitsInLastByte = x.usedBitsInLastByte;
      pauseMs = x.pauseMs;
      setData(x.data);
      phases.push_back(TapePhase::DataBits);
      QueuePause();
      break;
    }
    // Sampled recordings and generalised data play from the block's pulse
    // source, their stated pause included.
    case CassetteBlockType::tzx_direct_recording:
      m_source.emplace(block, Clock());
      phases.push_back(TapePhase::DirectRecording);
      break;
    case CassetteBlockType::csw_recording:
      m_source.emplace(block, Clock());
      phases.push_back(TapePhase::CSWPulses);
      break;
    case CassetteBlockType::tzx_generalised_data:
      setData(block.Payload<B::TZXGeneralisedDataBlock>().dataStream);
      m_source.emplace(block, Clock());
      phases.push_back(TapePhase::GeneralisedData);
      break;
    case CassetteBlockType::tzx_pause_command:
      pauseMs = block.Payload<B::TZXPauseCommandBlock>().pauseMs;
      if (pauseMs == 0) {
        stopHere();
      } else {
        QueuePause();
      }
      break;
    case CassetteBlockType::tzx_message: {
      const auto& lines = block.Payload<B::TZXMessageBlock>().lines;
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
      Message(text, MessageStyle::info);
      break;
    }
    case CassetteBlockType::pzx_puls:
      phases.push_back(TapePhase::PZXPulses);
      break;
    case CassetteBlockType::pzx_data:
      setData(block.Payload<B::PZXDATABlock>().data);
      phases.push_back(TapePhase::PZXData);
      break;
    case CassetteBlockType::pzx_paus:
      phases.push_back(TapePhase::PZXPause);
      break;
    case CassetteBlockType::wav:
      phases.push_back(TapePhase::WAVSamples);
      break;
    case CassetteBlockType::zx80:
      setData(block.Payload<B::ZX80Block>().data);
      phases.push_back(TapePhase::ZX8xData);
      break;
    case CassetteBlockType::zx81:
      setData(block.Payload<B::ZX81Block>().data);
      phases.push_back(TapePhase::ZX8xData);
      break;
    default: {
      // Control blocks steer playback without playing anything.
      const bool canSelect = m_context.HasOwner();
      const TapeControlOutcome out = control.Apply(blocks.Blocks(), index, MachineModel(), canSelect);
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
        selectTexts.clear();
        for (const auto& e : block.Payload<B::TZXSelectBlock>().entries) selectTexts.push_back(e.text);
        RemovePendingEdge();
        phases.clear();
        phase = TapePhase::AwaitingSelection;
        paused = false;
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
      break;
    }
  }

  // The first phase that plays something starts the block.
  while (!phases.empty()) {
    const TapePhase first = phases.front();
    phases.pop_front();
    if (EnterPhase(first)) return true;
  }
  return false;
}

bool TapeDeck::EnterPhase(TapePhase next) {
  phase = next;
  ClearPhaseCounters();
  switch (next) {
    case TapePhase::Pilot: pulsesLeft = pilotPulseCount; break;
    case TapePhase::Sync: pulsesLeft = 2; break;
    case TapePhase::PauseEdge:
    case TapePhase::Pause: pulsesLeft = 1; break;
    case TapePhase::PulseSequence: pulsesLeft = static_cast<int32_t>(pulseList.size()); break;
    case TapePhase::ZX8xData: silenceMicroseconds = 5000000; break;
    default: break;
  }
  return NextEdge();
}

uint64_t TapeDeck::NextSourcedPulse(bool phaseInverts) {
  if (!m_source) return 0;
  // A pulse of 0 T-states is a real, empty pulse: its edges fall together,
  // so its level is set and flipped back at once and the next one follows.
  for (;;) {
    std::optional<TapePulse> pulse = m_source->Next();
    if (!pulse) return 0;
    switch (pulse->level) {
      case TapeLevel::Toggle:
        if (!phaseInverts) level = !level;
        break;
      case TapeLevel::Keep:
        if (phaseInverts) level = !level;
        break;
      case TapeLevel::Low: level = false; break;
      case TapeLevel::High: level = true; break;
    }
    if (pulse->tstates != 0) return pulse->tstates;
    if (phaseInverts) level = !level;
  }
}

uint64_t TapeDeck::NextZX8xPulse() {
  if (silenceMicroseconds != 0) {
    const uint64_t p = Microseconds(silenceMicroseconds);
    silenceMicroseconds = 0;
    itemIndex = 8;  // the bit counter: a byte is fetched before the first bit
    return p == 0 ? 1 : p;
  }
  if (pulsesLeft > 0) {
    level = !level;
    return Microseconds(150);
  }
  if (pulsesLeft == 0) return Microseconds(1300);
  // A new bit: fetch the next byte once the current one is used up.
  if (itemIndex >= 8) {
    if (bytesRemaining <= 0) {
      level = !level;
      return 0;
    }
    --bytesRemaining;
    currentByte = ReadNextByte();
    itemIndex = 0;
    if (IsIdleTapePhase(phase)) return 0;
  }
  const bool one = ((currentByte >> (7 - itemIndex)) & 1) != 0;
  ++itemIndex;
  pulsesLeft = one ? 18 : 8;
  level = !level;
  return Microseconds(150);
}

uint64_t TapeDeck::NextPZXPulsesPulse() {
  const auto& list = blocks[currentBlock].Payload<B::PZXPULSBlock>().pulses;
  if (pulsesLeft == -1) {
    level = false;
    pzxPulseIndex = 0;
    pulseInItem = 1;  // the entry's count is still to be loaded
  } else if (pulsesLeft <= 0) {
    ++pzxPulseIndex;
    pulseInItem = 1;
  }
  for (;;) {
    progress = list.empty() ? 100u
                            : static_cast<uint32_t>(pzxPulseIndex * 100 / list.size());
    if (pzxPulseIndex >= list.size()) return 0;
    const B::PZXPulse& entry = list[pzxPulseIndex];
    if (entry.duration == 0) {
      level = !level;
      ++pzxPulseIndex;
      continue;
    }
    if (pulseInItem) {
      // A count of 0 is played once rather than for ever.
      pulsesLeft = entry.count == 0 ? 1 : entry.count;
      pulseInItem = 0;
    }
    return entry.duration;
  }
}

uint64_t TapeDeck::NextPZXDataPulse() {
  const auto& x = blocks[currentBlock].Payload<B::PZXDATABlock>();
  if (pulsesLeft == -1) {
    level = x.initialLevel != 0;
    pulsesLeft = 0;
    itemIndex = 0;
    pulseInItem = 0;
  }
  for (;;) {
    progress = x.bitCount == 0 ? 100u : static_cast<uint32_t>(itemIndex * 100 / x.bitCount);
    if (itemIndex < x.bitCount) {
      const uint64_t byte = itemIndex / 8;
      const bool one = byte < x.data.size() && ((x.data[byte] >> (7 - itemIndex % 8)) & 1) != 0;
      const auto& pulses = one ? x.onePulses : x.zeroPulses;
      if (pulseInItem < pulses.size()) {
        const uint16_t length = pulses[pulseInItem++];
        if (length != 0) return length;
        level = !level;  // an empty pulse: both its edges fall together
        continue;
      }
      ++itemIndex;
      pulseInItem = 0;
      continue;
    }
    if (itemIndex == x.bitCount && x.tailPulse != 0) {
      ++itemIndex;
      return x.tailPulse;
    }
    return 0;
  }
}

bool TapeDeck::NextEdge() {
  uint64_t p = 0;
  switch (phase) {
    case TapePhase::Pilot:
      if (pulsesLeft != 0) p = pilotPulse;
      break;
    case TapePhase::Sync:
      if (pulsesLeft != 0) p = pulsesLeft <= 1 ? sync2Pulse : sync1Pulse;
      break;
    case TapePhase::DataBits:
      if (pulsesLeft > 0) {
        p = ((currentByte >> bitIndex) & 1) ? onePulse : zeroPulse;
        break;
      }
      pulsesLeft = 2;
      --bitIndex;
      if (bytesRemaining == 0 && usedBitsInLastByte < 8 &&
          bitIndex <= 7 - static_cast<int32_t>(usedBitsInLastByte)) {
        bitIndex = -1;
        bytesRemaining = -1;
        break;
      }
      if (bitIndex < 0) {
        if (--bytesRemaining < 0) break;
        currentByte = ReadNextByte();
        if (IsIdleTapePhase(phase)) return true;
        bitIndex = 7;
      }
      p = ((currentByte >> bitIndex) & 1) ? onePulse : zeroPulse;
      break;
    case TapePhase::PauseEdge:
      if (pulsesLeft != 0) p = Clock() / 1000;
      break;
    case TapePhase::PulseSequence:
      if (pulsesLeft != 0 && pulseListIndex < pulseList.size()) p = pulseList[pulseListIndex++];
      // A 0 in the list is an empty pulse: both its edges fall together.
      while (p == 0 && pulsesLeft > 0 && pulseListIndex < pulseList.size()) {
        --pulsesLeft;
        level = !level;
        p = pulseList[pulseListIndex++];
      }
      break;
    case TapePhase::Pause:
      if (pulsesLeft != 0) {
        level = false;
        p = (uint64_t{pauseMs} - 1) * Clock() / 1000;
      }
      break;
    case TapePhase::PZXPulses:
      p = NextPZXPulsesPulse();
      break;
    case TapePhase::PZXData:
      p = NextPZXDataPulse();
      break;
    case TapePhase::PZXPause:
      if (pulsesLeft == -1) {
        const auto& x = blocks[currentBlock].Payload<B::PZXPAUSBlock>();
        level = x.initialLevel;
        p = x.duration;
      }
      break;
    case TapePhase::CSWPulses:
    case TapePhase::GeneralisedPilot:
    case TapePhase::GeneralisedData:
      p = NextSourcedPulse(true);
      break;
    case TapePhase::DirectRecording:
      p = NextSourcedPulse(false);
      break;
    case TapePhase::WAVSamples: {
      const auto& x = blocks[currentBlock].Payload<B::WAVBlock>();
      progress = x.samples.empty() ? 100u
                                   : static_cast<uint32_t>(sampleIndex * 100 / x.samples.size());
      if (sampleIndex < x.samples.size()) {
        level = x.samples[sampleIndex++] >= 128;
        p = x.tStatesPerSample == 0 ? 1 : x.tStatesPerSample;
      }
      break;
    }
    case TapePhase::ZX8xData:
      p = NextZX8xPulse();
      break;
    case TapePhase::AwaitingSelection:
    case TapePhase::Stopped:
    case TapePhase::Recording:
      break;
  }

  if (p == 0) return phase == TapePhase::Stopped || phase == TapePhase::AwaitingSelection;

  Machine* machine = GetMachine();
  // The edge is put where the pulse should end on the ideal time grid; one
  // that came late shortens the next interval, never to nothing.
  int64_t interval = static_cast<int64_t>(p) - lateness;
  if (interval < 1) interval = 1;
  lastInterval = static_cast<uint32_t>(interval);
  if (machine) {
    machine->GetScheduler().Schedule(machine->GetStandardEventIds().tapeEdge,
                                     machine->GetTStates() + lastInterval, false);
  }
  return true;
}

void TapeDeck::OnEdgeEvent() {
  if (NextEdge()) {
    if (IsIdleTapePhase(phase)) return;
    uint32_t percent = 0;
    if (progress) {
      percent = *progress;
    } else if (blockData && blockDataLength != 0 && bytesRemaining >= 0) {
      percent = static_cast<uint32_t>(100 - uint64_t(bytesRemaining) * 100 / blockDataLength);
    }
    if (!lastProgress || *lastProgress != percent) {
      lastProgress = percent;
      Notify(ObserverEvent::TapePositionChanged, static_cast<int32_t>(percent));
    }
    return;
  }
  if (!phases.empty()) {
    const TapePhase next = phases.front();
    phases.pop_front();
    if (EnterPhase(next)) return;
    // A phase that plays nothing ends at once.
    OnEdgeEvent();
    return;
  }
  NextBlock();
}

uint8_t TapeDeck::ReadNextByte() {
  if (blockData && dataPosition < blockDataLength) return (*blockData)[dataPosition++];
  VelvyLog::Get().Log(1, std::string(kTag) +
                             "Out of tape bytes. Attempted to read byte at offset " +
                             std::to_string(dataPosition) + ", but current block length is " +
                             std::to_string(blockDataLength));
  Stop();
  return 0;
}
