#include "core/peripherals/ay8912.h"

#include <algorithm>
#include <cstdio>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"

namespace {

constexpr int32_t kLogMinimal = 1;
constexpr int32_t kLogNormal = 2;
constexpr int32_t kLogVerbose = 3;

constexpr std::array<uint8_t, 16> kRegisterMasks = {255, 15, 255, 15, 255, 15, 31, 255,
                                                    31,  31, 31,  255, 255, 15, 255, 255};

// The chip's 16 relative output levels, full scale 65535.
constexpr std::array<uint32_t, 16> kVolumeTable = {0,     867,   1127,  1725,  2767,  4345,
                                                   6546,  9449,  13130, 17659, 23107, 29539,
                                                   37018, 45607, 55367, 65535};

// The floating register loses one bit per decay step, in this order.
constexpr std::array<uint8_t, 8> kDecayStandard = {127, 191, 223, 239, 247, 251, 253, 254};
constexpr std::array<uint8_t, 8> kDecayPlus2 = {251, 254, 253, 247, 127, 191, 239, 223};

constexpr uint32_t kEnvelopeTickShift = 20;  // 16 chip cycles, 16.16
constexpr uint32_t kToneTickShift = 19;       // 8 chip cycles, 16.16

// How many channels a set of channel bits holds.
constexpr int32_t kChannelCount[8] = {0, 1, 1, 2, 1, 2, 2, 3};

// For each set of channels on the envelope, how many of them each set of
// sounding channels holds.
constexpr std::array<std::array<int32_t, 8>, 8> kEnvelopeCounts = [] {
  std::array<std::array<int32_t, 8>, 8> counts{};
  for (uint32_t on = 0; on < 8; ++on) {
    for (uint32_t set = 0; set < 8; ++set) counts[on][set] = kChannelCount[set & on];
  }
  return counts;
}();

constexpr uint32_t kShapeHold = 1;
constexpr uint32_t kShapeAlternate = 2;
constexpr uint32_t kShapeAttack = 4;
constexpr uint32_t kShapeContinue = 8;

void Log(const std::string& text) { VelvyLog::Get().Log(0, "[AY  ] " + text); }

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
      m_samplesPerFrame(outputRate / 50),
      m_clock(clock),
      // Whole cycles per sample: the fraction is dropped before scaling, so
      // tones come out a little flat (0.5 % at 1.7734 MHz).
      m_step(outputRate != 0 ? (clock / outputRate) * 65536u : 0),
      m_decayOrder(DecayOrderForModel(model)) {
  m_log.resize(64);
  // A write's sample, tstate * samples / frame length, is worked out with a
  // multiplication by the frame length's reciprocal, scaled so that the
  // result is exact for every T-state of the frame: with the largest
  // product below 2^bits and the shift bits + ceil(log2 frame length), the
  // factor 2^shift / frame length + 1 errs by less than one sample's worth
  // (the product then fits 64 bits while bits is at most 31).
  const uint64_t largest = uint64_t{m_frameLength} * m_samplesPerFrame;
  if (m_frameLength > 1 && largest < (uint64_t{1} << 31)) {
    uint32_t bits = 1;
    while ((uint64_t{1} << bits) < largest) ++bits;
    uint32_t lengthBits = 0;
    while ((uint64_t{1} << lengthBits) < m_frameLength) ++lengthBits;
    m_positionShift = bits + lengthBits;
    m_positionFactor = (uint64_t{1} << m_positionShift) / m_frameLength + 1;
  }
  ApplyVolumeSetting();
  Reset();
}

AY8912::~AY8912() {
  if (LogLevel() >= kLogMinimal) {
    Log("Highest change count = " + std::to_string(m_highestWriteCount));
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
  UpdateMix();
}

void AY8912::Reset() {
  if (LogLevel() >= kLogMinimal) Log("Reset");
  m_selected = 0;
  m_floating = 0;
  m_registers.fill(0);
  m_applied.fill(0);
  m_floatingTime = 0;
  m_logSize = 0;
  m_replayed = 0;
  m_envPeriod = 0;
  m_envLimit = 1;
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
  for (uint8_t r = 0; r < 16; ++r) ApplyRegister(r, 0);
}

void AY8912::SetRegister(uint8_t reg, uint8_t value) {
  if (reg < 16 && m_replayed < m_logSize) {
    LoggedWrite* const begin = m_log.data();
    LoggedWrite* const end =
        std::remove_if(begin + m_replayed, begin + m_logSize, [reg](const LoggedWrite& w) { return w.reg == reg; });
    m_logSize = static_cast<std::size_t>(end - begin);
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
      // The division only when the new period has come down to the counter.
      if (tone.counter >= tone.period) tone.counter %= tone.period;
      break;
    }
    case 6:
      m_noiseCounter = 0;
      break;
    case 11: case 12:
      m_envPeriod = uint32_t{m_applied[12]} * 256u + m_applied[11];
      m_envLimit = m_envPeriod != 0 ? m_envPeriod : 1;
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
  Log("Setting register " + std::to_string(m_selected) + " data " + std::to_string(value));
}

void AY8912::LogRegisterWrite(uint8_t value, uint32_t tstate) {
  // The log keeps the value as the register holds it.
  value = static_cast<uint8_t>(value & kRegisterMasks[m_selected]);
  m_registers[m_selected] = value;
  // A write at or past the frame's end lands after the last sample; it is
  // applied at the next frame start.
  uint32_t position = 0xFFFF;
  if (tstate < m_frameLength) {
    // Below the frame length the product fits 32 bits.
    const uint32_t scaled = tstate * m_samplesPerFrame;
    position = m_positionFactor != 0
                   ? static_cast<uint32_t>((scaled * m_positionFactor) >> m_positionShift)
                   : scaled / m_frameLength;
  } else if (m_frameLength == 0) {
    position = 0;
  }
  m_log[m_logSize++] = {static_cast<uint16_t>(position), m_selected, value};
}

void AY8912::WriteRegister(uint8_t value, uint32_t tstate) {
  // The usual write (logging off, a sound register, room in the log) makes
  // no call, so it needs no stack frame; the rest goes out of line.
  if (LogLevel() >= kLogNormal || m_selected >= 16 || m_logSize == m_log.size()) [[unlikely]] {
    WriteRegisterSlowly(value, tstate);
    return;
  }
  LogRegisterWrite(value, tstate);
}

void AY8912::WriteRegisterSlowly(uint8_t value, uint32_t tstate) {
  if (LogLevel() >= kLogNormal) LogWrite(value);
  if (m_selected >= 16) {
    m_floating = value;
    m_floatingTime = m_machine.GetTotalTStates();
    return;
  }
  if (m_logSize == m_log.size()) m_log.resize(m_log.size() * 2 + 16);
  LogRegisterWrite(value, tstate);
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
  m_mix.fixedSums = {0, a, b, a + b, c, a + c, b + c, a + b + c};
  m_mix.envelopeCounts = kEnvelopeCounts[m_mix.envelopeChannels & 7u];
}

void AY8912::StartFrame() {
  // Whatever the last mix did not replay (writes past its last sample, or
  // the whole log when the chip was not mixed) reaches the generators now,
  // in order, so they follow the registers.
  while (m_replayed < m_logSize) {
    const LoggedWrite& w = m_log[m_replayed++];
    ApplyRegister(w.reg, w.value);
  }
  m_highestWriteCount = std::max<uint64_t>(m_highestWriteCount, m_logSize);
  m_logSize = 0;
  m_replayed = 0;
  if (LogLevel() >= kLogVerbose) LogState();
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
  m_envLevel = m_levels[static_cast<uint32_t>(m_envVolume) & 15];
}

void AY8912::EnvelopeSteps(uint32_t steps) {
  // Past its first cycle the envelope repeats every two cycles (32 steps,
  // an alternating shape back to its first direction), and the state only
  // asks whether a first cycle has been run: whole repeats are skipped.
  if (m_envCycles != 0 && steps >= 32) {
    m_envCycles += 2 * (steps / 32);
    steps %= 32;
  }
  for (; steps > 0; --steps) EnvelopeStep();
}

void AY8912::MixInto(std::vector<int16_t>& buffer) {
  // One pass over the frame's samples. The generators' counters run in
  // locals; the values that change only with a register write (the periods,
  // the mixer tables) are read from the members, which the writes update.
  // The writes logged for a sample are taken in before it.
  const uint32_t count = static_cast<uint32_t>(buffer.size());
  int16_t* const out = buffer.data();
  const LoggedWrite* next = m_log.data() + m_replayed;
  const LoggedWrite* const logEnd = m_log.data() + m_logSize;
  // The sample of the next write: past every sample when none is left.
  uint32_t due = next != logEnd ? next->position : UINT32_MAX;

  // Chip cycles (16.16) since the last envelope tick. The tones tick every
  // 8 cycles, so their count comes from the same sum.
  uint32_t envAccumulator = m_envAccumulator;
  uint32_t envCounter = m_envCounter;
  uint32_t noiseCounter = m_noiseCounter;
  uint32_t noiseRegister = m_noiseRegister;
  uint32_t counter0 = m_tones[0].counter, counter1 = m_tones[1].counter,
           counter2 = m_tones[2].counter;
  // The tone outputs in bits 0-2 and the noise output in bit 3.
  uint32_t outputs = (m_toneOutputs & 7u) | (m_noiseOutput ? 8u : 0u);

  // Envelope steps made while no channel follows the envelope are only
  // counted, and taken (whole repeats skipped) before it is heard again,
  // before a new shape is written and at the end.
  uint32_t envelopeSteps = 0;
  const auto takeEnvelopeSteps = [this, &envelopeSteps]() {
    EnvelopeSteps(envelopeSteps);
    envelopeSteps = 0;
  };

  // A new tone period; the counter is divided down only when the period has
  // come down to it.
  const auto tonePeriod = [this](uint32_t c, uint32_t& counter) {
    uint32_t period = uint32_t{m_applied[2 * c + 1]} * 256u + m_applied[2 * c];
    if (period == 0) period = 1;
    m_tones[c].period = period;
    if (counter >= period) counter %= period;
  };

  for (uint32_t i = 0; i < count; ++i) {
    if (i >= due) [[unlikely]] {
      // The writes due at this sample.
      do {
        // Only sound registers are logged, their values masked.
        const uint8_t reg = next->reg & 15u;
        const uint8_t value = next->value;
        ++next;
        if (envelopeSteps != 0 && (reg == 13 || (reg >= 8 && reg <= 10))) takeEnvelopeSteps();
        m_applied[reg] = value;
        switch (reg) {
          case 0: case 1:
            tonePeriod(0, counter0);
            break;
          case 2: case 3:
            tonePeriod(1, counter1);
            break;
          case 4: case 5:
            tonePeriod(2, counter2);
            break;
          case 6:
            noiseCounter = 0;
            break;
          case 7:
            UpdateMix();
            break;
          case 8: case 9: case 10:
            UpdateChannelMix(reg - 8u);
            break;
          case 11: case 12:
            m_envPeriod = uint32_t{m_applied[12]} * 256u + m_applied[11];
            m_envLimit = m_envPeriod != 0 ? m_envPeriod : 1;
            break;
          case 13:
            // The cycle restarts; the old volume is heard until the first step.
            m_envCycles = 0;
            m_envStep = 0;
            envCounter = 0;
            m_envShape = m_applied[13];
            break;
          default:
            break;
        }
      } while (next != logEnd && next->position <= i);
      due = next != logEnd ? next->position : UINT32_MAX;
    }

    // Envelope: one tick per 16 chip cycles. A period of 0 counts as 1, so
    // the counter never runs ahead of it.
    const uint32_t cycles = envAccumulator + m_step;
    const uint32_t ticks = cycles >> kEnvelopeTickShift;
    const uint32_t toneTicks = (cycles >> kToneTickShift) - (envAccumulator >> kToneTickShift);
    envAccumulator = cycles & ((1u << kEnvelopeTickShift) - 1);
    envCounter += ticks;
    if (envCounter >= m_envLimit) [[unlikely]] {
      do {
        envCounter -= m_envLimit;
        ++envelopeSteps;
      } while (envCounter >= m_envLimit);
      if ((m_mix.envelopeChannels & 7u) != 0) takeEnvelopeSteps();
    }

    // Noise: a 17-bit shift register stepped every R6 envelope ticks.
    const uint32_t noisePeriod = m_applied[6];
    noiseCounter += ticks;
    while (noiseCounter >= noisePeriod) {
      noiseCounter -= noisePeriod;
      const uint32_t bit = noiseRegister & 1u;
      outputs = (outputs & 7u) | (bit << 3);
      if (bit) noiseRegister ^= 0x24000;
      noiseRegister >>= 1;
      if (noisePeriod == 0) break;
    }

    // Tones: one tick per 8 chip cycles; each output flips at most once
    // per sample.
    counter0 += toneTicks;
    if (counter0 >= m_tones[0].period) {
      counter0 -= m_tones[0].period;
      outputs ^= 1u;
    }
    counter1 += toneTicks;
    if (counter1 >= m_tones[1].period) {
      counter1 -= m_tones[1].period;
      outputs ^= 2u;
    }
    counter2 += toneTicks;
    if (counter2 >= m_tones[2].period) {
      counter2 -= m_tones[2].period;
      outputs ^= 4u;
    }

    // Worked out without branches: which channels sound changes from
    // sample to sample in no pattern the processor could guess, and a
    // silent sample adds nothing. The sum saturates as MixSample does.
    const uint32_t sounding = m_mix.sounding[outputs];
    const int32_t sum = m_mix.fixedSums[sounding] + m_mix.envelopeCounts[sounding] * m_envLevel;
    out[i] = static_cast<int16_t>(std::clamp(out[i] + sum, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
  }
  m_replayed = static_cast<std::size_t>(next - m_log.data());
  if (envelopeSteps != 0) takeEnvelopeSteps();

  m_envAccumulator = envAccumulator;
  m_envCounter = envCounter;
  m_noiseCounter = noiseCounter;
  m_noiseRegister = noiseRegister;
  m_noiseOutput = (outputs & 8u) != 0;
  m_tones[0].counter = counter0;
  m_tones[1].counter = counter1;
  m_tones[2].counter = counter2;
  m_toneOutputs = outputs & 7u;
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
  for (const std::string& line : lines) Log(line);
}
