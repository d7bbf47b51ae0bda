#include "core/peripherals/ay8912.h"

#include <algorithm>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"

namespace {

constexpr int32_t kAYLogMinimal = 1;
constexpr int32_t kAYLogNormal = 2;
constexpr int32_t kAYLogVerbose = 3;

constexpr std::array<uint8_t, 16> kRegisterMasks = {255, 15, 255, 15, 255, 15, 31, 255,
                                                    31,  31, 31,  255, 255, 15, 255, 255};

// The chip's 16 relative output levels, full scale 65535.
constexpr std::array<uint32_t, 16> kVolumeTable = {0,     867,   1127,  1725,  2767,  4345,
                                                   6546,  9449,  13130, 17659, 23107, 29539,
                                                   37018, 45607, 55367, 65535};

// The floating register loses one bit per decay step, in this order.
constexpr std::array<uint8_t, 8> kDecayStandard = {127, 191, 223, 239, 247, 251, 253, 254};
constexpr std::array<uint8_t, 8> kDecayPlus2 = {251, 254, 253, 247, 127, 191, 239, 223};

// The mix's counters hold the count of ticks in their upper 32 bits and the
// chip cycles into the tick below, from this bit up.
constexpr uint32_t kToneCycleShift = 29;      // 8-cycle ticks
constexpr uint32_t kEnvelopeCycleShift = 28;  // 16-cycle ticks, the noise's too
constexpr uint64_t kCyclesIntoTick = 0xFFFFFFFFu;

// How many channels a set of channel bits holds.
constexpr int32_t kChannelCount[8] = {0, 1, 1, 2, 1, 2, 2, 3};

// For each set of channels on the envelope, how many of them each set of
// sounding channels holds.
constexpr std::array<std::array<int16_t, 8>, 8> kEnvelopeCounts = [] {
  std::array<std::array<int16_t, 8>, 8> counts{};
  for (uint32_t on = 0; on < 8; ++on) {
    for (uint32_t set = 0; set < 8; ++set) counts[on][set] = static_cast<int16_t>(kChannelCount[set & on]);
  }
  return counts;
}();

constexpr uint32_t kShapeHold = 1;
constexpr uint32_t kShapeAlternate = 2;
constexpr uint32_t kShapeAttack = 4;
constexpr uint32_t kShapeContinue = 8;

void LogAY(const std::string& text) { VelvyLog::Get().Log(0, "[AY  ] " + text); }

// out[i] += levels[i] for `count` samples, each sum saturating at the
// 16-bit limits.
void AddSaturating(int16_t* out, const int16_t* levels, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epi16(a, b));
  }
#endif
  for (; i < count; ++i) {
    out[i] = static_cast<int16_t>(std::clamp(out[i] + levels[i], int32_t{INT16_MIN}, int32_t{INT16_MAX}));
  }
}

}  // namespace

AY8912::DecayOrder AY8912::DecayOrderForModel(int32_t model) {
  switch (static_cast<Model>(model)) {
    case Model::spectrum_plus2:
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3:
      return DecayOrder::plus2;
    default:
      return DecayOrder::standard;
  }
}

AY8912::AY8912(Machine& machine, uint32_t outputRate, uint32_t clock)
    : AY8912(machine, outputRate, clock, machine.GetModel()) {}

AY8912::AY8912(Machine& machine, uint32_t outputRate, uint32_t clock, int32_t model)
    : EmulatedAudioDevice(AudioDeviceKind::ay),
      m_machine(machine),
      m_frameLength(machine.GetFrameLength()),
      m_outputRate(outputRate),
      m_samplesPerFrame(0),
      m_clock(clock),
      // Chip cycles per sample in 16.16: the product is taken first, so the
      // fraction of a cycle is kept (40.2132 at 1.7734 MHz, not 40).
      m_step(outputRate != 0 ? static_cast<uint32_t>(uint64_t{clock} * 65536u / outputRate) : 0),
      m_decayOrder(DecayOrderForModel(model)) {
  m_log.resize(64);
  m_logNext = m_log.data();
  m_logEnd = m_log.data() + m_log.size();
  m_frameLevels.resize(kMaxAudioFrameSamples);
  m_frameOutput.resize(kMaxAudioFrameSamples);
  SetFrameSamples(kAudioFrameSamples);
  SetVolume(100);  // until the machine gives it the setting
  Reset();
}

void AY8912::SetFrameSamples(std::size_t samples) {
  const uint32_t count = static_cast<uint32_t>(samples);
  if (count == m_samplesPerFrame && m_positionFactor != 0) return;
  m_samplesPerFrame = count;
  // A write's sample, tstate * samples / frame length, is worked out with a
  // multiplication by samples / frame length scaled by 2^40 and rounded up.
  // The rounding adds less than tstate / 2^40 to the quotient, which stays
  // below the 1 / frame length between the exact quotient and the next
  // whole sample while the frame is shorter than 2^20 T-states: the result
  // is exact for every T-state of the frame. Longer frames, and those whose
  // product would not fit 31 bits, divide.
  m_positionFactor = 0;
  m_positionLimit = 0;
  const uint64_t largest = uint64_t{m_frameLength} * m_samplesPerFrame;
  if (m_frameLength > 1 && largest < (uint64_t{1} << 31) &&
      uint64_t{m_frameLength} * (m_frameLength - 1) < (uint64_t{1} << kPositionShift)) {
    m_positionFactor = ((uint64_t{m_samplesPerFrame} << kPositionShift) / m_frameLength) + 1;
    m_positionLimit = m_frameLength;
  }
}

AY8912::~AY8912() {
  if (LogLevel() >= kAYLogMinimal) {
    LogAY("Highest change count = " + std::to_string(m_highestWriteCount));
  }
}


int32_t AY8912::LogLevel() const { return m_machine.GetAYLogLevel(); }

void AY8912::SetVolume(int32_t volume) {
  EmulatedAudioDevice::SetVolume(volume);
  const uint32_t b = static_cast<uint32_t>(m_volume) * 6144u / 100u;
  m_levels[0] = 0;
  for (std::size_t i = 1; i < 16; ++i) {
    m_levels[i] = static_cast<int16_t>((b * kVolumeTable[i] + 32768u) / 65535u);
  }
  m_envLevel = m_levels[static_cast<uint32_t>(m_envVolume) & 15];
  UpdateMix();  // which rebuilds the sums at the new levels
}

void AY8912::Reset() {
  if (LogLevel() >= kAYLogMinimal) LogAY("Reset");
  m_selected = 0;
  m_floating = 0;
  m_registers.fill(0);
  m_applied.fill(0);
  m_floatingTime = 0;
  m_logNext = m_log.data();
  m_replayed = 0;
  m_envPeriod = 0;
  m_envLimit = 1;
  m_envLimitHigh = uint64_t{1} << 32;
  m_envPendingSteps = 0;
  m_envCycles = 0;
  m_envStep = 0;
  m_envVolume = 0;
  m_envLevel = m_levels[0];
  m_envCounter = 0;
  m_envAccumulator = 0;
  m_envShape = 0;
  for (Tone& tone : m_tones) tone = Tone{};
  m_toneOutputs = 0;
  m_noiseCounter = 0;
  m_noiseOutput = false;
  m_noiseRegister = 1;
  m_blocker.Settle(0);
  for (uint8_t r = 0; r < 16; ++r) ApplyRegister(r, 0);
}

void AY8912::SetRegister(uint8_t reg, uint8_t value) {
  if (reg < 16 && m_replayed < LogSize()) {
    LoggedWrite* const begin = m_log.data();
    m_logNext = std::remove_if(begin + m_replayed, m_logNext, [reg](const LoggedWrite& w) { return w.reg == reg; });
  }
  ApplyRegister(reg, value);
}

void AY8912::ApplyRegister(uint8_t reg, uint8_t value) {
  if (reg >= 16) {
    m_floating = value;
    m_floatingTime = m_machine.GetTotalTStates();
    return;
  }
  m_registers[reg] = static_cast<uint8_t>(value & kRegisterMasks[reg]);
  m_applied[reg] = m_registers[reg];
  switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
      const std::size_t c = reg / 2u;
      Tone& tone = m_tones[c];
      tone.period = uint32_t{m_applied[2 * c + 1]} * 256u + m_applied[2 * c];
      if (tone.period == 0) tone.period = 1;
      tone.limit = uint64_t{tone.period} << 32;
      // The division only when the new period has come down to the counter.
      if (tone.counter >= tone.period) tone.counter %= tone.period;
      break;
    }
    case 6:
      m_noiseCounter = 0;
      m_noiseLimit = uint64_t{m_applied[6]} << 32;
      break;
    case 11: case 12:
      m_envPeriod = uint32_t{m_applied[12]} * 256u + m_applied[11];
      m_envLimit = m_envPeriod != 0 ? m_envPeriod : 1;
      m_envLimitHigh = uint64_t{m_envLimit} << 32;
      break;
    case 7:
      UpdateMix();
      break;
    case 8: case 9: case 10:
      UpdateChannelMix(reg - 8u);
      break;
    case 13:
      // The cycle restarts; the old volume is heard until the first step.
      m_envCycles = 0;
      m_envStep = 0;
      m_envCounter = 0;
      m_envShape = m_applied[13];
      break;
    default:
      break;
  }
}

void AY8912::LogWrite(uint8_t value) const {
  LogAY("Setting register " + std::to_string(m_selected) + " data " + std::to_string(value));
}

void AY8912::LogRegisterWrite(uint8_t value, uint32_t position) {
  // The log keeps the value as the register holds it. The members are read
  // before the byte stores, which could alias them.
  const uint8_t reg = m_selected;
  LoggedWrite* const slot = m_logNext;
  value = static_cast<uint8_t>(value & kRegisterMasks[reg]);
  m_logNext = slot + 1;
  *slot = {static_cast<uint16_t>(position), reg, value};
  m_registers[reg] = value;
}

void AY8912::WriteRegister(uint8_t value, uint32_t tstate) {
  // The usual write (logging off, a sound register, room in the log, a
  // T-state inside the frame) makes no call, so it needs no stack frame;
  // the rest goes out of line.
  if (LogLevel() >= kAYLogNormal || m_selected >= 16 || m_logNext == m_logEnd || tstate >= m_positionLimit)
      [[unlikely]] {
    WriteRegisterSlowly(value, tstate);
    return;
  }
  LogRegisterWrite(value, static_cast<uint32_t>((tstate * m_positionFactor) >> kPositionShift));
}

void AY8912::WriteRegisterSlowly(uint8_t value, uint32_t tstate) {
  if (LogLevel() >= kAYLogNormal) LogWrite(value);
  if (m_selected >= 16) {
    m_floating = value;
    m_floatingTime = m_machine.GetTotalTStates();
    return;
  }
  if (m_logNext == m_logEnd) {
    const std::size_t size = LogSize();
    m_log.resize(m_log.size() * 2 + 16);
    m_logNext = m_log.data() + size;
    m_logEnd = m_log.data() + m_log.size();
  }
  // A write at or past the frame's end lands after the last sample; it is
  // applied at the next frame start.
  uint32_t position = 0xFFFF;
  if (tstate < m_positionLimit) {
    position = static_cast<uint32_t>((tstate * m_positionFactor) >> kPositionShift);
  } else if (tstate < m_frameLength) {
    // The product fits 32 bits wherever the frame is short enough for the
    // multiplication.
    position = tstate * m_samplesPerFrame / m_frameLength;
  } else if (m_frameLength == 0) {
    position = 0;
  }
  LogRegisterWrite(value, position);
}

uint8_t AY8912::ReadRegister() {
  if (m_selected == 14) return (m_registers[7] & 0x40) ? m_registers[14] : 255;
  if (m_selected == 15) return (m_registers[7] & 0x80) ? m_registers[15] : 255;
  if (m_selected < 16) return m_registers[m_selected];
  if (m_floating != 0) {
    const uint64_t elapsed = m_machine.GetTotalTStates() - m_floatingTime;
    const uint64_t steps = std::min<uint64_t>(elapsed / kFloatingDecayTStates, 8);
    const auto& masks = m_decayOrder == DecayOrder::plus2 ? kDecayPlus2 : kDecayStandard;
    for (uint64_t n = 0; n < steps; ++n) m_floating &= masks[n];
  }
  return m_floating;
}

void AY8912::UpdateMix() {
  // A channel sounds when both its tone and its noise are high or switched
  // off. The level of each set of sounding channels at a fixed volume is
  // worked out here; channels that follow the envelope add its current level
  // as the samples are made.
  const uint8_t mixer = m_applied[7];
  m_mix.toneOff = mixer & 7u;
  m_mix.noiseOff = (mixer >> 3) & 7u;
  for (uint32_t state = 0; state < 16; ++state) {
    const uint32_t noiseGate = (state & 8u) ? 7u : m_mix.noiseOff;
    m_mix.sounding[state] = static_cast<uint8_t>(((state & 7u) | m_mix.toneOff) & noiseGate);
  }
  m_mix.envelopeChannels = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    const uint8_t volume = m_applied[8 + c];
    if (volume & 0x10) m_mix.envelopeChannels |= 1u << c;
    m_mix.fixedLevels[c] = (volume & 0x10) ? 0 : m_levels[volume & 15u];
  }
  UpdateFixedSums();
}

void AY8912::UpdateChannelMix(uint32_t channel) {
  // One channel's volume.
  const uint8_t volume = m_applied[8 + channel];
  const uint32_t bit = 1u << channel;
  m_mix.fixedLevels[channel] = (volume & 0x10) ? 0 : m_levels[volume & 15u];
  if (volume & 0x10) {
    m_mix.envelopeChannels |= bit;
  } else {
    m_mix.envelopeChannels &= ~bit;
  }
  UpdateFixedSums();
}

void AY8912::UpdateFixedSums() {
  const int32_t a = m_mix.fixedLevels[0];
  const int32_t b = m_mix.fixedLevels[1];
  const int32_t c = m_mix.fixedLevels[2];
  const auto sum = [](int32_t level) { return static_cast<int16_t>(level); };
  m_mix.fixedSums = {0, sum(a), sum(b), sum(a + b), sum(c), sum(a + c), sum(b + c), sum(a + b + c)};
  m_mix.envelopeCounts = kEnvelopeCounts[m_mix.envelopeChannels & 7u];
  UpdateSums();
}

void AY8912::UpdateSums() {
  for (std::size_t s = 0; s < 8; ++s) {
    m_mix.sums[s] = static_cast<int16_t>(m_mix.fixedSums[s] + m_mix.envelopeCounts[s] * m_envLevel);
  }
}

void AY8912::StartFrame() {
  SetFrameSamples(FrameSamples());
  // Whatever the last mix did not replay (writes past its last sample, or
  // the whole log when the chip was not mixed) reaches the generators now,
  // in order, so they follow the registers.
  const std::size_t size = LogSize();
  while (m_replayed < size) {
    const LoggedWrite& w = m_log[m_replayed++];
    ApplyRegister(w.reg, w.value);
  }
  m_highestWriteCount = std::max<uint64_t>(m_highestWriteCount, size);
  m_logNext = m_log.data();
  m_replayed = 0;
  if (!m_mixedSinceStart) m_settleBlocker = true;
  m_mixedSinceStart = false;
  if (LogLevel() >= kAYLogVerbose) LogState();
}

void AY8912::EnvelopeStep() {
  const uint32_t s = m_envShape;
  const bool attack = (s & kShapeAttack) != 0;
  if (m_envStep == 0) {
    if (m_envCycles == 0) {
      m_envVolume = attack ? 0 : 15;
    } else if (!(s & kShapeContinue)) {
      m_envVolume = 0;
    } else if (!(s & kShapeHold)) {
      m_envVolume = attack ? 0 : 15;
    } else {
      // Held at the end: decided by the register as written, not by the
      // working copy whose attack bit has flipped.
      const bool written = (m_applied[13] & kShapeAttack) != 0;
      if (s & kShapeAlternate) {
        m_envVolume = written ? 0 : 15;
      } else {
        m_envVolume = written ? 15 : 0;
      }
    }
  } else if (m_envCycles == 0 || ((s & kShapeContinue) && !(s & kShapeHold))) {
    m_envVolume = std::clamp(m_envVolume + (attack ? 1 : -1), 0, 15);
  }
  if (++m_envStep > 15) {
    m_envStep = 0;
    ++m_envCycles;
    if (s & kShapeAlternate) m_envShape ^= kShapeAttack;
  }
}

void AY8912::EnvelopeSteps(uint32_t steps) {
  for (; steps > 0; --steps) EnvelopeStep();
}

void AY8912::TakeEnvelopeSteps() {
  uint32_t steps = m_envPendingSteps;
  if (steps == 0) return;
  m_envPendingSteps = 0;
  // Past its first cycle the envelope repeats every two cycles (32 steps,
  // an alternating shape back to its first direction), and the state only
  // asks whether a first cycle has been run: whole repeats are skipped.
  if (m_envCycles != 0 && steps >= 32) {
    m_envCycles += 2 * (steps / 32);
    steps %= 32;
  }
  if (steps != 0) EnvelopeSteps(steps);
  const int32_t level = m_levels[static_cast<uint32_t>(m_envVolume) & 15];
  if (level != m_envLevel) {
    m_envLevel = level;
    UpdateSums();
  }
}

uint32_t AY8912::ReplayWrites(uint32_t sample, MixCounters& counters) {
  const LoggedWrite* next = m_log.data() + m_replayed;
  const LoggedWrite* const logEnd = m_logNext;
  do {
    // Only sound registers are logged, their values masked.
    const uint8_t reg = next->reg & 15u;
    const uint8_t value = next->value;
    ++next;
    // Tested in turn, with no jump table: its address would take a register
    // through the whole sample loop. Envelope steps not taken yet are taken
    // before a channel's volume or the shape changes.
    if (reg < 6) {
      m_applied[reg] = value;
      // The counter is divided down only when the period has come down to
      // it.
      const std::size_t c = reg / 2u;
      uint32_t period = uint32_t{m_applied[2 * c + 1]} * 256u + m_applied[2 * c];
      if (period == 0) period = 1;
      m_tones[c].period = period;
      m_tones[c].limit = uint64_t{period} << 32;
      uint64_t& counter = counters.tones[c];
      const uint32_t ticks = static_cast<uint32_t>(counter >> 32);
      if (ticks >= period) counter = (uint64_t{ticks % period} << 32) | (counter & kCyclesIntoTick);
    } else if (reg >= 8 && reg <= 10) {
      TakeEnvelopeSteps();
      m_applied[reg] = value;
      UpdateChannelMix(reg - 8u);
    } else if (reg == 7) {
      m_applied[7] = value;
      UpdateMix();
    } else if (reg == 6) {
      m_applied[6] = value;
      counters.noise &= kCyclesIntoTick;
      m_noiseLimit = uint64_t{value} << 32;
    } else if (reg == 13) {
      TakeEnvelopeSteps();
      m_applied[13] = value;
      // The cycle restarts; the old volume is heard until the first step.
      m_envCycles = 0;
      m_envStep = 0;
      counters.envelope &= kCyclesIntoTick;
      m_envShape = value;
    } else {
      m_applied[reg] = value;
      if (reg <= 12) {
        m_envPeriod = uint32_t{m_applied[12]} * 256u + m_applied[11];
        m_envLimit = m_envPeriod != 0 ? m_envPeriod : 1;
        m_envLimitHigh = uint64_t{m_envLimit} << 32;
      }
    }
  } while (next != logEnd && next->position <= sample);
  m_replayed = static_cast<std::size_t>(next - m_log.data());
  return next != logEnd ? next->position : UINT32_MAX;
}

void AY8912::MixInto(std::vector<int16_t>& buffer) {
  // One pass over the frame's samples puts the chip's level for each in
  // m_frameLevels; a second adds them into the buffer. The generators'
  // counters run in locals; the values that change only with a register
  // write (the limits, the mixer tables) are read from the members, which
  // the writes update. The writes logged for a sample are taken in before
  // it.
  const uint32_t count = static_cast<uint32_t>(buffer.size());
  if (m_frameLevels.size() < count) {
    m_frameLevels.resize(count);
    m_frameOutput.resize(count);
  }
  int16_t* const levels = m_frameLevels.data();

  // The counters run in chip cycles, so that a sample adds the same whole
  // cycles to each: a counter holds its ticks times the tick's length plus
  // the cycles into the present envelope tick (the tones' 8-cycle ticks are
  // counted from the same start), and reaches its period in the same sample
  // as a count of ticks does. They are 64 bits wide with the ticks in the
  // upper 32: the tones' and the noise's counters run on while their period
  // is shorter than a sample, and there they wrap as a 32-bit count of ticks
  // does.
  // The step's 16.16 cycles, the fraction included, in the counters'
  // units; the phase is the cycles (16.16) into the present envelope tick.
  const uint64_t phase = m_envAccumulator;
  const uint64_t envelopeStep = uint64_t{m_step} << (kEnvelopeCycleShift - 16);
  const uint64_t toneStep = uint64_t{m_step} << (kToneCycleShift - 16);
  uint64_t envelope = (uint64_t{m_envCounter} << 32) | (phase << (kEnvelopeCycleShift - 16));
  uint64_t noise = (uint64_t{m_noiseCounter} << 32) | (phase << (kEnvelopeCycleShift - 16));
  const uint64_t tonePhase = (phase % (8u << 16)) << (kToneCycleShift - 16);
  uint64_t tone0 = (uint64_t{m_tones[0].counter} << 32) | tonePhase;
  uint64_t tone1 = (uint64_t{m_tones[1].counter} << 32) | tonePhase;
  uint64_t tone2 = (uint64_t{m_tones[2].counter} << 32) | tonePhase;
  uint32_t noiseRegister = m_noiseRegister;
  // The tone outputs in bits 0-2 and the noise output in bit 3.
  std::size_t outputs = (m_toneOutputs & 7u) | (m_noiseOutput ? 8u : 0u);

  int16_t* const end = levels + count;
  // The sample of the next write, or the end when none is left in the
  // buffer: the one place the loop stops at.
  const auto dueAt = [levels, end, count](uint32_t sample) { return sample < count ? levels + sample : end; };
  int16_t* due = dueAt(m_replayed < LogSize() ? m_log[m_replayed].position : UINT32_MAX);
  for (int16_t* level = levels;; ++level) {
    if (level >= due) [[unlikely]] {
      if (level == end) break;
      // The writes due at this sample.
      MixCounters counters;
      counters.envelope = envelope;
      counters.noise = noise;
      counters.tones = {tone0, tone1, tone2};
      due = dueAt(ReplayWrites(static_cast<uint32_t>(level - levels), counters));
      envelope = counters.envelope;
      noise = counters.noise;
      tone0 = counters.tones[0];
      tone1 = counters.tones[1];
      tone2 = counters.tones[2];
    }

    // Envelope: one tick per 16 chip cycles. A period of 0 counts as 1, so
    // the counter never runs ahead of it. Steps made while no channel
    // follows the envelope are only counted, and taken (whole repeats
    // skipped) before it is heard again, before a new shape is written and
    // at the end.
    envelope += envelopeStep;
    if (envelope >= m_envLimitHigh) [[unlikely]] {
      uint32_t steps = 0;
      do {
        envelope -= m_envLimitHigh;
        ++steps;
      } while (envelope >= m_envLimitHigh);
      m_envPendingSteps += steps;
      if ((m_mix.envelopeChannels & 7u) != 0) TakeEnvelopeSteps();
    }

    // Noise: a 17-bit shift register stepped every R6 envelope ticks.
    const uint64_t noiseLimit = m_noiseLimit;
    noise += envelopeStep;
    while (noise >= noiseLimit) {
      noise -= noiseLimit;
      const uint32_t bit = noiseRegister & 1u;
      outputs = (outputs & 7u) | (bit << 3);
      if (bit) noiseRegister ^= 0x24000;
      noiseRegister >>= 1;
      if (noiseLimit == 0) break;
    }

    // Tones: one tick per 8 chip cycles; each output flips at most once
    // per sample.
    tone0 += toneStep;
    if (tone0 >= m_tones[0].limit) {
      tone0 -= m_tones[0].limit;
      outputs ^= 1u;
    }
    tone1 += toneStep;
    if (tone1 >= m_tones[1].limit) {
      tone1 -= m_tones[1].limit;
      outputs ^= 2u;
    }
    tone2 += toneStep;
    if (tone2 >= m_tones[2].limit) {
      tone2 -= m_tones[2].limit;
      outputs ^= 4u;
    }

    *level = m_mix.sums[m_mix.sounding[outputs]];
  }
  TakeEnvelopeSteps();

  m_envAccumulator =
      static_cast<uint32_t>((envelope & kCyclesIntoTick) >> (kEnvelopeCycleShift - 16));
  m_envCounter = static_cast<uint32_t>(envelope >> 32);
  m_noiseCounter = static_cast<uint32_t>(noise >> 32);
  m_noiseRegister = noiseRegister;
  m_noiseOutput = (outputs & 8u) != 0;
  m_tones[0].counter = static_cast<uint32_t>(tone0 >> 32);
  m_tones[1].counter = static_cast<uint32_t>(tone1 >> 32);
  m_tones[2].counter = static_cast<uint32_t>(tone2 >> 32);
  m_toneOutputs = static_cast<uint32_t>(outputs & 7u);

  // A chip at rest on one level (silent, or its offset gone) adds nothing.
  if (BlockOffset(count)) AddSaturating(buffer.data(), m_frameOutput.data(), count);
}

bool AY8912::BlockOffset(uint32_t count) {
  m_mixedSinceStart = true;
  m_mixedCount = count;
  if (count == 0) return false;
  if (m_settleBlocker) {
    m_blocker.Settle(m_frameLevels[0]);
    m_settleBlocker = false;
  }
  return m_blocker.Run(m_frameLevels.data(), m_frameOutput.data(), count);
}

void AY8912::DumpState(std::vector<std::string>& lines) const {
  std::string tones;
  const char* names[3] = {"A", "B", "C"};
  for (std::size_t c = 0; c < 3; ++c) {
    tones += std::string("  ") + names[c] + "cu " + std::to_string(m_tones[c].counter) + " " +
             names[c] + "p " + std::to_string(m_tones[c].period) + " " + names[c] + "o " +
             (((m_toneOutputs >> c) & 1u) ? "1" : "0");
  }
  lines.push_back(tones);
  char shape[16];
  std::snprintf(shape, sizeof shape, "%x", m_envShape);
  lines.push_back("  Ncu " + std::to_string(m_noiseCounter) + " No " +
                  (m_noiseOutput ? "1" : "0") + ", Ecu " + std::to_string(m_envCounter) + " El " +
                  std::to_string(m_envVolume) + " Ectrl " + shape);
  lines.push_back("  Floating register: " + utils::HexByte(m_floating));
  for (uint32_t half = 0; half < 2; ++half) {
    std::string line = "  ";
    for (uint32_t n = half * 8; n < half * 8 + 8; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "R%02X:", n);
      line += name + utils::HexByte(m_registers[n]) + "  ";
    }
    lines.push_back(line);
  }
  std::string mixer = "  Mixer: ";
  for (int bit = 7; bit >= 0; --bit) mixer += (m_registers[7] & (1u << bit)) ? '1' : '0';
  lines.push_back(mixer);
  lines.push_back("  Clock speed: " + std::to_string(m_clock) + " hz");
  lines.push_back("  Max register changes in a frame: " + std::to_string(m_highestWriteCount));
}

void AY8912::LogState() const {
  std::vector<std::string> lines;
  DumpState(lines);
  for (const std::string& line : lines) LogAY(line);
}
