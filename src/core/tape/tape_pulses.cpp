#include "core/tape/tape_pulses.h"

namespace {

using B = CassetteBlock;

TapeLevel FlagLevel(uint8_t flags) {
  switch (flags & 3) {
    case 1: return TapeLevel::Keep;
    case 2: return TapeLevel::Low;
    case 3: return TapeLevel::High;
    default: return TapeLevel::Toggle;
  }
}

bool Bit(const B::Bytes& bytes, uint64_t bit) {
  return ((bytes[bit / 8] >> (7 - bit % 8)) & 1u) != 0;
}

uint32_t Symbol(const B::Bytes& stream, uint64_t index, uint8_t bits) {
  uint32_t value = 0;
  for (uint64_t bit = index * bits, end = bit + bits; bit < end; ++bit) {
    value = (value << 1) | (Bit(stream, bit) ? 1u : 0u);
  }
  return value;
}

bool EmptySymbol(const B::GeneralisedSymbol& symbol) {
  return symbol.pulses.empty() || symbol.pulses[0] == 0;
}

}  // namespace

BlockPulseSource::BlockPulseSource(const CassetteBlock& block, uint32_t clockHz)
    : m_block(block), m_clock(clockHz) {
  auto standardPilot = [this](const B::Bytes& data) {
    m_pilotCount = data[0] < 128 ? TapeTimings::kHeaderPilotCount : TapeTimings::kDataPilotCount;
  };
  switch (block.type) {
    case CassetteBlockType::zx_spectrum: {
      const auto& data = block.Payload<B::TAPBlock>().data;
      if (data.empty()) break;
      standardPilot(data);
      Queue(Stage::Pilot);
      Queue(Stage::Sync);
      QueueData(data, 8);
      QueuePause(TapeTimings::kRomPauseMs);
      break;
    }
    case CassetteBlockType::jupiter_ace: {
      const auto& x = block.Payload<B::JupiterTAPBlock>();
      m_pilotCount = x.isDataBlock ? TapeTimings::kDataPilotCount : TapeTimings::kHeaderPilotCount;
      Queue(Stage::Pilot);
      Queue(Stage::Sync);
      QueueData(x.data, 8);
      QueuePause(TapeTimings::kRomPauseMs);
      break;
    }
    case CassetteBlockType::tzx_standard_speed_data: {
      const auto& x = block.Payload<B::TZXStandardSpeedDataBlock>();
      if (x.data.empty()) break;
      standardPilot(x.data);
      Queue(Stage::Pilot);
      Queue(Stage::Sync);
      QueueData(x.data, 8);
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::tzx_turbo_speed_data: {
      const auto& x = block.Payload<B::TZXTurboSpeedDataBlock>();
      if (x.data.empty()) break;
      m_pilot = x.pilotPulse;
      m_sync1 = x.sync1Pulse;
      m_sync2 = x.sync2Pulse;
      m_zero = x.zeroPulse;
      m_one = x.onePulse;
      m_pilotCount = x.pilotPulseCount;
      Queue(Stage::Pilot);
      Queue(Stage::Sync);
      QueueData(x.data, x.usedBitsInLastByte);
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::tzx_pure_tone: {
      const auto& x = block.Payload<B::TZXPureToneBlock>();
      m_pilot = x.pulseLength;
      m_pilotCount = x.pulseCount;
      Queue(Stage::Pilot);
      break;
    }
    case CassetteBlockType::tzx_pulse_sequence:
      Queue(Stage::PulseList);
      break;
    case CassetteBlockType::tzx_pure_data: {
      const auto& x = block.Payload<B::TZXPureDataBlock>();
      m_zero = x.zeroPulse;
      m_one = x.onePulse;
      QueueData(x.data, x.usedBitsInLastByte);
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::tzx_direct_recording: {
      const auto& x = block.Payload<B::TZXDirectRecordingBlock>();
      if (x.samples.empty()) break;
      const uint8_t used = x.usedBitsInLastByte == 0 || x.usedBitsInLastByte > 8 ? 8 : x.usedBitsInLastByte;
      m_totalBits = 8 * (x.samples.size() - 1) + used;
      Queue(Stage::Direct);
      // The pause a TZX block states is played after sampled data too.
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::csw_recording:
      Queue(Stage::CSW);
      QueuePause(block.Payload<B::CSWBlock>().pauseMs);  // 0 for CSW files
      break;
    case CassetteBlockType::tzx_generalised_data: {
      const auto& x = block.Payload<B::TZXGeneralisedDataBlock>();
      if (x.pilotSymbolCount != 0) Queue(Stage::GenPilot);
      Queue(Stage::GenData);
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::tzx_pause_command:
      QueuePause(block.Payload<B::TZXPauseCommandBlock>().pauseMs);
      break;
    default:
      break;
  }
  Queue(Stage::Done);
}

void BlockPulseSource::QueueData(const CassetteBlock::Bytes& data, uint8_t usedBitsInLastByte) {
  m_data = &data;
  if (data.empty()) {
    m_totalBits = 0;
  } else {
    // Only the first bits of the last byte play; a count above 8 means all.
    const uint8_t used = usedBitsInLastByte > 8 ? 8 : usedBitsInLastByte;
    m_totalBits = 8 * (data.size() - 1) + used;
  }
  Queue(Stage::Data);
}

void BlockPulseSource::QueuePause(uint16_t pauseMs) {
  if (pauseMs == 0) return;
  m_pauseMs = pauseMs;
  Queue(Stage::PauseEdge);
  if (pauseMs >= 2) Queue(Stage::PauseLow);
}

void BlockPulseSource::NextStage() {
  ++m_current;
  m_step = 0;
}

std::optional<TapePulse> BlockPulseSource::Next() {
  while (m_stages[m_current] != Stage::Done) {
    if (auto pulse = FromStage()) return pulse;
    NextStage();
  }
  return std::nullopt;
}

std::optional<TapePulse> BlockPulseSource::FromStage() {
  switch (m_stages[m_current]) {
    case Stage::Pilot:
      if (m_step >= m_pilotCount) return std::nullopt;
      ++m_step;
      return TapePulse{m_pilot, TapeLevel::Toggle};
    case Stage::Sync:
      if (m_step >= 2) return std::nullopt;
      return TapePulse{m_step++ == 0 ? m_sync1 : m_sync2, TapeLevel::Toggle};
    case Stage::Data: {
      // Two equal pulses per bit, most significant bit first.
      if (m_step >= 2 * m_totalBits) return std::nullopt;
      const bool one = Bit(*m_data, m_step / 2);
      ++m_step;
      return TapePulse{one ? m_one : m_zero, TapeLevel::Toggle};
    }
    case Stage::PauseEdge:
      if (m_step++ != 0) return std::nullopt;
      return TapePulse{m_clock / 1000, TapeLevel::Toggle};
    case Stage::PauseLow:
      if (m_step++ != 0) return std::nullopt;
      return TapePulse{uint64_t{m_pauseMs - 1u} * m_clock / 1000, TapeLevel::Low};
    case Stage::PulseList: {
      const auto& pulses = m_block.Payload<B::TZXPulseSequenceBlock>().pulses;
      if (m_step >= pulses.size()) return std::nullopt;
      return TapePulse{pulses[m_step++], TapeLevel::Toggle};
    }
    case Stage::Direct: {
      const auto& x = m_block.Payload<B::TZXDirectRecordingBlock>();
      if (m_step >= m_totalBits) return std::nullopt;
      const bool high = Bit(x.samples, m_step++);
      return TapePulse{x.tStatesPerSample, high ? TapeLevel::High : TapeLevel::Low};
    }
    case Stage::CSW: {
      const auto& x = m_block.Payload<B::CSWBlock>();
      if (m_step >= x.pulses.size() || x.sampleRate == 0) return std::nullopt;
      const uint64_t perSample = m_clock / x.sampleRate;
      const TapeLevel level = m_step == 0 ? (x.initialLevel ? TapeLevel::High : TapeLevel::Low)
                                          : TapeLevel::Toggle;
      return TapePulse{x.pulses[m_step++] * perSample, level};
    }
    case Stage::GenPilot:
      return GeneralisedPilot();
    case Stage::GenData:
      return GeneralisedData();
    case Stage::Done:
      break;
  }
  return std::nullopt;
}

bool BlockPulseSource::SymbolPulse(const CassetteBlock::GeneralisedSymbol& symbol, TapePulse& out) {
  if (m_pulseInSymbol >= symbol.pulses.size() || symbol.pulses[m_pulseInSymbol] == 0) {
    m_pulseInSymbol = 0;
    return false;
  }
  out.tstates = symbol.pulses[m_pulseInSymbol];
  out.level = m_pulseInSymbol == 0 ? FlagLevel(symbol.flags) : TapeLevel::Toggle;
  ++m_pulseInSymbol;
  return true;
}

std::optional<TapePulse> BlockPulseSource::GeneralisedPilot() {
  const auto& x = m_block.Payload<B::TZXGeneralisedDataBlock>();
  TapePulse pulse;
  while (m_run < x.pilotStream.size()) {
    const auto& run = x.pilotStream[m_run];
    // A run of 0 repetitions, or of a symbol without pulses, plays nothing.
    if (m_repetition >= run.repetitions || run.symbol >= x.pilotSymbols.size() ||
        EmptySymbol(x.pilotSymbols[run.symbol])) {
      ++m_run;
      m_repetition = 0;
      m_pulseInSymbol = 0;
      continue;
    }
    if (SymbolPulse(x.pilotSymbols[run.symbol], pulse)) return pulse;
    ++m_repetition;
  }
  return std::nullopt;
}

std::optional<TapePulse> BlockPulseSource::GeneralisedData() {
  const auto& x = m_block.Payload<B::TZXGeneralisedDataBlock>();
  TapePulse pulse;
  while (m_symbol < x.dataSymbolCount) {
    const uint64_t needed = (uint64_t{x.bitsPerDataSymbol} * (m_symbol + 1) + 7) / 8;
    if (needed > x.dataStream.size()) return std::nullopt;
    const uint32_t code = Symbol(x.dataStream, m_symbol, x.bitsPerDataSymbol);
    if (code >= x.dataSymbols.size() || EmptySymbol(x.dataSymbols[code])) {
      // With a one-symbol alphabet every symbol is this one: skip them all.
      m_symbol = x.bitsPerDataSymbol == 0 ? x.dataSymbolCount : m_symbol + 1;
      m_pulseInSymbol = 0;
      continue;
    }
    if (SymbolPulse(x.dataSymbols[code], pulse)) return pulse;
    ++m_symbol;
  }
  return std::nullopt;
}
