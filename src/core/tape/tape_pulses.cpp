/*
 * Turns one tape block into pulses on demand. The constructor reads the block's type, copies its
 * timings and counts, and queues the stages it needs in playing order, closed by a Stopped entry.
 * Next asks the current stage for a pulse and moves to the following stage when it gives none. The
 * stages share m_step, which restarts at 0 with each of them, while the byte cursor runs on
 * through the whole block. A loader can move that same cursor, and a signal that then finds no
 * byte ends the block at once.
 */
#include "core/tape/tape_pulses.h"

namespace {

using B = CassetteBlock;

// Only the low two bits count: flags of 6 give 6 & 3 = 2, the low level.
TapeLevel FlagLevel(uint8_t flags) {
  switch (flags & 3) {
    case 1: return TapeLevel::Keep;
    case 2: return TapeLevel::Low;
    case 3: return TapeLevel::High;
    default: return TapeLevel::Toggle;
  }
}

TapeLevel LevelOf(bool high) { return high ? TapeLevel::High : TapeLevel::Low; }

// Bits are numbered from the top of the first byte: bit 10 is in byte 1, shifted right by 5. There
// is no range check, so the caller keeps the index below eight times the size.
bool Bit(const B::Bytes& bytes, uint64_t bit) {
  return ((bytes[bit / 8] >> (7 - bit % 8)) & 1u) != 0;
}

// Symbols are packed without padding and may straddle two bytes: symbol 2 of 3 bits is made of
// bits 6, 7 and 8. With 0 bits per symbol the loop never runs and the code is 0. GeneralisedData
// checks that the stream is long enough before it calls this.
uint32_t Symbol(const B::Bytes& stream, uint64_t index, uint8_t bits) {
  uint32_t value = 0;
  for (uint64_t bit = index * bits, end = bit + bits; bit < end; ++bit) {
    value = (value << 1) | (Bit(stream, bit) ? 1u : 0u);
  }
  return value;
}

// A 0 ends a symbol's pulse list, so a list that starts with 0 is as good as no list.
bool EmptySymbol(const B::GeneralisedSymbol& symbol) {
  return symbol.pulses.empty() || symbol.pulses[0] == 0;
}

// Rounds down, so 1 of 3 gives 33; a total of 0 counts as finished instead of dividing by zero.
uint32_t Percent(uint64_t done, uint64_t total) {
  return total == 0 ? 100u : static_cast<uint32_t>(done * 100 / total);
}

// Whether the end of a pulse of this phase is an edge: a pause at the low
// level, a PZX pause and the sampled kinds that set every level themselves
// end without one.
bool EndsWithEdge(TapePhase phase) {
  switch (phase) {
    case TapePhase::Pause:
    case TapePhase::PZXPause:
    case TapePhase::DirectRecording:
    case TapePhase::WAVSamples:
    case TapePhase::ZX8xData:
      return false;
    default:
      return true;
  }
}

}  // namespace

// The longest queue is pilot, sync, data bits, pause edge, pause and the closing entry, which
// fills all six places of m_stages. A block kind that needs one stage more needs a larger array.
BlockPulseSource::BlockPulseSource(const CassetteBlock& block, uint32_t clockHz)
    : m_block(block), m_clock(clockHz) {
  auto standardPilot = [this](const B::Bytes& data) {
    // The flag byte decides: below 128 gives the long header pilot of 8064 pulses, otherwise 3224.
    // It reads data[0], so each caller leaves on empty data first.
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
      // These bytes carry no flag, so the block's own marker picks the pilot length. Empty data
      // still plays pilot, sync and pause.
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
      // The tone borrows the pilot stage with its own length and count, and no sync follows.
      m_pilot = x.pulseLength;
      m_pilotCount = x.pulseCount;
      Queue(Stage::Pilot);
      break;
    }
    case CassetteBlockType::tzx_pulse_sequence:
      Queue(Stage::PulseSequence);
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
      if (!x.samples.empty()) {
        // A count of 0 or above 8 means the whole last byte here: 3 bytes with 5 used bits make 8
        // * 2 + 5 = 21 samples.
        const uint8_t used = x.usedBitsInLastByte == 0 || x.usedBitsInLastByte > 8 ? 8 : x.usedBitsInLastByte;
        m_items = 8 * (x.samples.size() - 1) + used;
        Queue(Stage::DirectRecording);
      }
      // The pause a TZX block states is played after sampled data too, and
      // alone when the block holds no samples.
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::csw_recording: {
      const auto& x = block.Payload<B::CSWBlock>();
      m_items = x.pulses.size();
      Queue(Stage::CSWPulses);
      QueuePause(x.pauseMs);  // 0 for CSW files
      break;
    }
    case CassetteBlockType::tzx_generalised_data: {
      const auto& x = block.Payload<B::TZXGeneralisedDataBlock>();
      // The data stage reads this stream by symbol index and leaves the cursor alone; setting it
      // still lets GetData and the progress work during the pilot.
      SetData(x.dataStream);
      if (x.pilotSymbolCount != 0) Queue(Stage::GeneralisedPilot);
      Queue(Stage::GeneralisedData);
      QueuePause(x.pauseMs);
      break;
    }
    case CassetteBlockType::tzx_pause_command:
      QueuePause(block.Payload<B::TZXPauseCommandBlock>().pauseMs);
      break;
    case CassetteBlockType::pzx_puls:
      m_items = block.Payload<B::PZXPULSBlock>().pulses.size();
      Queue(Stage::PZXPulses);
      break;
    case CassetteBlockType::pzx_data:
      SetData(block.Payload<B::PZXDATABlock>().data);
      Queue(Stage::PZXData);
      break;
    case CassetteBlockType::pzx_paus:
      Queue(Stage::PZXPause);
      break;
    case CassetteBlockType::wav:
      m_items = block.Payload<B::WAVBlock>().samples.size();
      Queue(Stage::WAVSamples);
      break;
    case CassetteBlockType::zx80:
      SetData(block.Payload<B::ZX80Block>().data);
      Queue(Stage::ZX8xData);
      break;
    case CassetteBlockType::zx81:
      SetData(block.Payload<B::ZX81Block>().data);
      Queue(Stage::ZX8xData);
      break;
    default:
      break;
  }
  // Next and its jump to the end both rely on this being the last entry; a kind that queued
  // nothing ends at the first call.
  Queue(kDone);
}

// Keeps a pointer into the block, not a copy.
void BlockPulseSource::SetData(const CassetteBlock::Bytes& data) {
  m_data = &data;
  m_dataLength = data.size();
  m_bytesLeft = static_cast<int64_t>(data.size());
}

void BlockPulseSource::QueueData(const CassetteBlock::Bytes& data, uint8_t usedBitsInLastByte) {
  SetData(data);
  // Only the first bits of the last byte play; a count above 8 means all.
  m_usedBitsInLastByte = usedBitsInLastByte > 8 ? 8 : usedBitsInLastByte;
  Queue(Stage::DataBits);
}

// A pause of 1000 ms becomes a 1 ms edge and 999 ms low, one of 1 ms is the edge alone, and 0
// queues nothing. Queuing Pause only from 2 ms up also keeps the m_pauseMs - 1 in that stage above
// zero.
void BlockPulseSource::QueuePause(uint16_t pauseMs) {
  if (pauseMs == 0) return;
  m_pauseMs = pauseMs;
  Queue(Stage::PauseEdge);
  if (pauseMs >= 2) Queue(Stage::Pause);
}

// Only m_step is shared by all stages and needs the restart. m_pulseInSymbol passes from the
// generalised pilot to its data, and is already 0 there because the end of each symbol clears it.
void BlockPulseSource::NextStage() {
  ++m_current;
  m_step = 0;
}

// Moves the position but not m_bytesLeft, which counts what the signal has started and not what a
// loader took.
std::optional<uint8_t> BlockPulseSource::TakeByte() {
  if (!m_data || m_position >= m_dataLength) return std::nullopt;
  return (*m_data)[m_position++];
}

// The count drops before the attempt. If a loader took all 19 bytes during the pilot, the first
// fetch leaves 18, sets m_outOfBytes and fails.
bool BlockPulseSource::FetchByte() {
  --m_bytesLeft;
  const std::optional<uint8_t> byte = TakeByte();
  if (!byte) {
    m_outOfBytes = true;
    return false;
  }
  m_byte = *byte;
  return true;
}

// A stage that knows its place wins; otherwise the bytes decide, so 50 left of 200 gives 100 - 25
// = 75.
uint32_t BlockPulseSource::GetProgress() const {
  if (m_progress) return *m_progress;
  if (m_data && m_dataLength != 0 && m_bytesLeft >= 0) {
    return static_cast<uint32_t>(100 - static_cast<uint64_t>(m_bytesLeft) * 100 / m_dataLength);
  }
  return 0;
}

// The loop passes over stages that have nothing to play, such as a pilot of 0 pulses. m_current
// stays on the stage of the pulse just returned, which is what GetPhase reports until the next
// call.
std::optional<TapePulse> BlockPulseSource::Next() {
  while (m_stages[m_current] != kDone) {
    if (auto pulse = FromStage()) {
      // Stored with every pulse, so the value of the last one remains after the block has ended.
      // The leading colons reach the free function, which the member of the same name hides.
      m_endsWithEdge = ::EndsWithEdge(m_stages[m_current]);
      return pulse;
    }
    if (m_outOfBytes) {
      // Goes straight to the closing entry, so the block's pause is not played either.
      m_current = static_cast<uint8_t>(m_count - 1);
      break;
    }
    NextStage();
  }
  return std::nullopt;
}

// Giving none means that the stage is over, not the block. Lengths of 0 are returned like any
// other pulse.
std::optional<TapePulse> BlockPulseSource::FromStage() {
  switch (m_stages[m_current]) {
    case Stage::Pilot:
      if (m_step >= m_pilotCount) return std::nullopt;
      ++m_step;
      return TapePulse{m_pilot, TapeLevel::Toggle};
    case Stage::Sync:
      if (m_step >= 2) return std::nullopt;
      return TapePulse{m_step++ == 0 ? m_sync1 : m_sync2, TapeLevel::Toggle};
    case Stage::DataBits:
      return DataBit();
    case Stage::PauseEdge:
      if (m_step++ != 0) return std::nullopt;
      // One millisecond: 3500 T-states at a clock of 3500000 Hz.
      return TapePulse{m_clock / 1000, TapeLevel::Toggle};
    case Stage::Pause:
      if (m_step++ != 0) return std::nullopt;
      // The product needs 64 bits: 1999 ms at 3500000 Hz is about 7.0e9 before the division. The
      // level is set outright, so the pause is low whatever came before.
      return TapePulse{uint64_t{m_pauseMs - 1u} * m_clock / 1000, TapeLevel::Low};
    case Stage::PulseSequence: {
      const auto& pulses = m_block.Payload<B::TZXPulseSequenceBlock>().pulses;
      if (m_step >= pulses.size()) return std::nullopt;
      return TapePulse{pulses[m_step++], TapeLevel::Toggle};
    }
    case Stage::DirectRecording: {
      const auto& x = m_block.Payload<B::TZXDirectRecordingBlock>();
      if (m_step >= m_items) return std::nullopt;
      m_progress = Percent(m_step, m_items);
      const bool high = Bit(x.samples, m_step++);
      return TapePulse{x.tStatesPerSample, LevelOf(high)};
    }
    case Stage::CSWPulses: {
      const auto& x = m_block.Payload<B::CSWBlock>();
      // The rate check comes before the division below; a rate of 0 ends the stage.
      if (m_step >= m_items || x.sampleRate == 0) return std::nullopt;
      uint32_t samples = 0;
      if (!x.pulses.Next(m_cswCursor, samples)) return std::nullopt;
      m_progress = Percent(m_step, m_items);
      const uint64_t perSample = m_clock / x.sampleRate;
      // Only the first half-wave sets the recorded level; each later one is an edge.
      const TapeLevel level = m_step == 0 ? LevelOf(x.initialLevel) : TapeLevel::Toggle;
      ++m_step;
      return TapePulse{samples * perSample, level};
    }
    case Stage::GeneralisedPilot:
      return GeneralisedPilot();
    case Stage::GeneralisedData:
      return GeneralisedData();
    case Stage::PZXPulses:
      return PZXPulses();
    case Stage::PZXData:
      return PZXData();
    case Stage::PZXPause: {
      const auto& x = m_block.Payload<B::PZXPAUSBlock>();
      if (m_step++ != 0 || x.duration == 0) return std::nullopt;
      return TapePulse{x.duration, LevelOf(x.initialLevel)};
    }
    case Stage::WAVSamples: {
      const auto& x = m_block.Payload<B::WAVBlock>();
      if (m_step >= x.samples.size()) return std::nullopt;
      m_progress = Percent(m_step, m_items);
      const bool high = x.samples[m_step++] >= 128;
      // Samples are unsigned with 128 as the lowest high value. A length of 0 is raised to 1 so
      // that each sample takes some time.
      return TapePulse{x.tStatesPerSample == 0 ? 1u : x.tStatesPerSample, LevelOf(high)};
    }
    case Stage::ZX8xData:
      return ZX8xPulse();
    default:
      break;
  }
  return std::nullopt;
}

std::optional<TapePulse> BlockPulseSource::DataBit() {
  // Two equal pulses per bit, most significant bit first; the next byte is
  // taken when its first bit starts.
  if (m_step % 2 == 0) {
    if (m_bitsLeftInByte == 0) {
      // Running out in the normal way is tested first, so m_outOfBytes is set only when the cursor
      // was moved by someone else.
      if (m_bytesLeft <= 0 || !FetchByte()) return std::nullopt;
      // FetchByte has already counted this byte, so 0 left means it is the last one. Three bytes
      // with 5 used bits play 8 + 8 + 5 = 21 bits, or 42 pulses.
      m_bitsLeftInByte = m_bytesLeft == 0 ? m_usedBitsInLastByte : 8;
      if (m_bitsLeftInByte == 0) return std::nullopt;
    } else {
      // Keeps the bit in play at the top of m_byte, where the test below looks for it.
      m_byte = static_cast<uint8_t>(m_byte << 1);
    }
    --m_bitsLeftInByte;
  }
  ++m_step;
  return TapePulse{(m_byte & 0x80) != 0 ? m_one : m_zero, TapeLevel::Toggle};
}

// For pulses 667, 735, 0 it gives 667 at the level the flags name, then 735 as an edge, then
// false. That last call clears the index, ready for the next symbol.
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

// m_run, m_repetition and m_pulseInSymbol hold the place between calls. A repetition is counted
// once its symbol has ended, and the test at the top of the loop then moves to the next run.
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
    // The bytes needed to hold this symbol whole: the third symbol of 3 bits needs (9 + 7) / 8 =
    // 2. A shorter stream ends this stage only, and the pause still plays.
    const uint64_t needed = (uint64_t{x.bitsPerDataSymbol} * (m_symbol + 1) + 7) / 8;
    if (needed > x.dataStream.size()) return std::nullopt;
    const uint32_t code = Symbol(x.dataStream, m_symbol, x.bitsPerDataSymbol);
    if (code >= x.dataSymbols.size() || EmptySymbol(x.dataSymbols[code])) {
      // With a one-symbol alphabet every symbol is this one: skip them all.
      m_symbol = x.bitsPerDataSymbol == 0 ? x.dataSymbolCount : m_symbol + 1;
      m_pulseInSymbol = 0;
      continue;
    }
    if (SymbolPulse(x.dataSymbols[code], pulse)) {
      m_progress = Percent(m_symbol, x.dataSymbolCount);
      return pulse;
    }
    ++m_symbol;
  }
  return std::nullopt;
}

std::optional<TapePulse> BlockPulseSource::PZXPulses() {
  // The level starts low; an entry of duration 0 plays nothing and inverts
  // the level once. An entry of count 0 plays once rather than for ever.
  const auto& list = m_block.Payload<B::PZXPULSBlock>().pulses;
  // Local on purpose: entries of duration 0 are consumed in the same call as the pulse they
  // precede. One of them cancels that pulse's own edge and gives Keep; two give an ordinary edge.
  bool inverted = false;
  while (m_entry < list.size()) {
    const B::PZXPulse& entry = list[m_entry];
    if (entry.duration == 0) {
      inverted = !inverted;
      ++m_entry;
      continue;
    }
    m_progress = Percent(m_entry, m_items);
    // Loaded when an entry starts and counted down per pulse; m_entry moves on as the last repeat
    // is handed out.
    if (m_repeatLeft == 0) m_repeatLeft = entry.count == 0 ? 1u : entry.count;
    if (--m_repeatLeft == 0) ++m_entry;
    const TapeLevel level = m_step++ == 0 ? LevelOf(inverted)
                                          : (inverted ? TapeLevel::Keep : TapeLevel::Toggle);
    return TapePulse{entry.duration, level};
  }
  return std::nullopt;
}

std::optional<TapePulse> BlockPulseSource::PZXData() {
  // Bits most significant first, each played as its list of pulses, then the
  // tail pulse; the first pulse is at the block's initial level.
  const auto& x = m_block.Payload<B::PZXDATABlock>();
  const TapeLevel level = m_step++ == 0 ? LevelOf(x.initialLevel != 0) : TapeLevel::Toggle;
  while (m_entry < x.bitCount) {
    m_progress = Percent(m_entry, x.bitCount);
    const uint64_t byte = m_entry / 8;
    // Bits beyond the stored bytes play as 0, so a bitCount larger than the data cannot read past
    // its end.
    const bool one = byte < x.data.size() && ((x.data[byte] >> (7 - m_entry % 8)) & 1) != 0;
    const auto& pulses = one ? x.onePulses : x.zeroPulses;
    if (m_pulseInSymbol < pulses.size()) return TapePulse{pulses[m_pulseInSymbol++], level};
    ++m_entry;
    m_pulseInSymbol = 0;
  }
  // Stepping m_entry past bitCount makes the tail play once, since the next call fails both tests.
  if (m_entry == x.bitCount && x.tailPulse != 0) {
    ++m_entry;
    m_progress = 100;
    return TapePulse{x.tailPulse, level};
  }
  return std::nullopt;
}

// m_pulsesLeft is the state: above 0 a bit is in play, 0 means its closing silence is due, and -1
// means the next bit may start.
std::optional<TapePulse> BlockPulseSource::ZX8xPulse() {
  // 5 s of silence, then per bit (most significant first) nine pulses of
  // 150 us high and low for a 1 or four for a 0, and 1300 us of silence.
  if (m_step == 0) {
    ++m_step;
    m_bitsLeftInByte = 0;
    const uint64_t silence = Microseconds(5000000);
    // The silence comes to 0 only with a clock of 0, and is then raised to 1.
    return TapePulse{silence == 0 ? 1 : silence, TapeLevel::Keep};
  }
  if (m_pulsesLeft > 0) {
    --m_pulsesLeft;
    return TapePulse{Microseconds(150), TapeLevel::Toggle};
  }
  if (m_pulsesLeft == 0) {
    m_pulsesLeft = -1;
    return TapePulse{Microseconds(1300), TapeLevel::Keep};
  }
  if (m_bitsLeftInByte == 0) {
    if (m_bytesLeft <= 0) {
      // The data ends with a last inversion of the level.
      if (m_endToggled) return std::nullopt;
      m_endToggled = true;
      return TapePulse{0, TapeLevel::Toggle};
    }
    // When a loader has taken the bytes, the block ends here without the closing inversion.
    if (!FetchByte()) return std::nullopt;
    m_bitsLeftInByte = 8;
  } else {
    m_byte = static_cast<uint8_t>(m_byte << 1);
  }
  --m_bitsLeftInByte;
  // The pulse returned below is the first, so 17 more make 18 half-waves (nine pairs) for a 1, and
  // 7 more make 8 (four pairs) for a 0. The even count brings the level back to where the bit
  // began.
  m_pulsesLeft = (m_byte & 0x80) != 0 ? 17 : 7;
  return TapePulse{Microseconds(150), TapeLevel::Toggle};
}
