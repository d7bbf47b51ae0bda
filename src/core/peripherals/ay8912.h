#pragma once

// The General Instrument AY-3-8912 sound generator: three square-wave tone
// channels, a noise generator, an envelope generator, a mixer with a 16-step
// logarithmic volume per channel, and the two I/O port registers.
//
// Its owner (a sound board, or the 128K family for its built-in chip) decodes
// the chip's ports and calls SelectRegister, WriteRegister and ReadRegister.
// A data write changes the register at once, so reads see it, but reaches the
// generators only when the frame's sound is made: every write is logged with
// its position in the audio frame and replayed by MixInto at that sample.
// Whatever the mix did not replay (a write past the frame's last sample, or a
// whole frame that was not mixed) is applied at the next StartFrame, so the
// generators always end a frame in step with the registers.
//
// The machine's output is AC-coupled: the chip's level (0 to three channels
// at full scale) reaches the mix through the constant-offset blocker the
// speaker has, y[n] = x[n] - x[n-1] + 0.999 y[n-1]. A tone swings about 0,
// and a level held (the mixer off with the volumes up, a sample played
// through the volume registers) returns to 0 in a fraction of a second, so
// it takes none of the mix's headroom from the other sources.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/force_inline.h"
#include "core/machine/audio_device.h"

class Machine;

class AY8912 : public EmulatedAudioDevice {
 public:
  static constexpr uint32_t kOutputRate = 44100;
  // T-states per decay step of the floating register.
  static constexpr uint32_t kFloatingDecayTStates = 49000;

  // Which bit of the floating register fades first: the +2, +2A and +3 lose
  // theirs in another order than every other model.
  enum class DecayOrder : uint8_t { standard, plus2 };
  static DecayOrder DecayOrderForModel(int32_t model);

  // A reset chip for the machine; the decay order follows the machine's
  // model.
  AY8912(Machine& machine, uint32_t outputRate, uint32_t clock);
  // The same with the decay order of `model` in place of the machine's.
  AY8912(Machine& machine, uint32_t outputRate, uint32_t clock, int32_t model);
  ~AY8912() override;

  // The byte written to the address port; 16 and above select no register.
  void SelectRegister(uint8_t value) { m_selected = value; }
  // A data-port write at `tstate` of the current frame.
  void WriteRegister(uint8_t value, uint32_t tstate);
  // A data-port read.
  uint8_t ReadRegister();
  // Applies a value to the registers and the generators at once (reset,
  // snapshot loading). Writes to the same register still waiting in the log
  // are dropped, so they cannot undo it when the log is applied. Register 16
  // and above set the floating register.
  void SetRegister(uint8_t reg, uint8_t value);
  void Reset();
  void DumpState(std::vector<std::string>& lines) const;
  // The state lines as log lines.
  void LogState() const;

  void SetVolume(int32_t volume) override;
  void StartFrame() override;
  void EndFrame() override {}
  void MixInto(std::vector<int16_t>& buffer) override;

  // Snapshot getters: a register (0-15, masked to its width; 0 above) and
  // the selected register.
  uint8_t GetRegister(uint8_t reg) const { return reg < 16 ? m_registers[reg] : 0; }
  uint8_t GetSelectedRegister() const { return m_selected; }

  uint32_t GetClock() const { return m_clock; }
  // Whole chip cycles per output sample, 16.16 fixed point.
  uint32_t GetStep() const { return m_step; }
  DecayOrder GetDecayOrder() const { return m_decayOrder; }
  int16_t GetLevel(uint32_t volume) const { return m_levels[volume & 15]; }
  uint32_t GetEnvelopeCounter() const { return m_envCounter; }
  int32_t GetEnvelopeVolume() const { return m_envVolume; }
  uint32_t GetTonePeriod(int channel) const { return m_tones[static_cast<std::size_t>(channel)].period; }
  uint32_t GetEnvelopePeriod() const { return m_envPeriod; }
  uint8_t GetNoisePeriod() const { return m_applied[6]; }
  std::size_t GetPendingWrites() const { return LogSize(); }
  uint64_t GetHighestWriteCount() const { return m_highestWriteCount; }
  // The chip's own levels in the frame mixed last, before the output's
  // coupling takes their offset out.
  std::vector<int16_t> GetMixedLevels() const {
    return {m_frameLevels.begin(), m_frameLevels.begin() + static_cast<std::ptrdiff_t>(m_mixedCount)};
  }

 private:
  struct LoggedWrite {
    uint16_t position;  // sample of the audio frame
    uint8_t reg;        // a sound register, 0-15
    uint8_t value;      // masked to the register's width
  };
  struct Tone {
    uint32_t counter = 0;
    uint32_t period = 0;
    uint64_t limit = 0;  // the period in the upper 32 bits, for the mix's counters
  };

  // The mixer's view of R7 to R10 and the levels, kept for the sample loop.
  struct MixSettings {
    uint32_t toneOff = 0;           // bits 0-2: the channel's tone is off
    uint32_t noiseOff = 0;          // bits 0-2: the channel's noise is off
    uint32_t envelopeChannels = 0;  // bits 0-2: the channel follows the envelope
    std::array<int32_t, 3> fixedLevels{};  // 0 for a channel on the envelope
    // By set of sounding channels. Three full-scale channels come to 18432,
    // so every sum fits 16 bits.
    std::array<int16_t, 8> fixedSums{};
    // How many channels of each set follow the envelope.
    std::array<int16_t, 8> envelopeCounts{};
    // The whole level of each set: its fixed sum and its envelope channels
    // at the envelope's present level. Rebuilt when either changes.
    std::array<int16_t, 8> sums{};
    // The set of sounding channels for each state of the generators: tone
    // outputs in bits 0-2, the noise output in bit 3.
    std::array<uint8_t, 16> sounding{};
  };
  // The generators' counters while MixInto runs, in chip cycles scaled so
  // that the count of ticks is the upper 32 bits (see MixInto).
  struct MixCounters {
    uint64_t envelope = 0;
    uint64_t noise = 0;
    std::array<uint64_t, 3> tones{};
  };
  // Applies the logged writes due at `sample` to the generators and the
  // counters; returns the sample of the next write, UINT32_MAX when none is
  // left. Kept in the sample loop: as a call, the counters' trip through
  // memory and back made a frame of many writes slower, though it took
  // fewer instructions.
  VELV_FORCE_INLINE inline uint32_t ReplayWrites(uint32_t sample, MixCounters& counters);
  void UpdateMix();
  void UpdateChannelMix(uint32_t channel);
  // The sums of the fixed levels and the envelope counts for each set of
  // channels.
  void UpdateFixedSums();
  // The whole level of each set of channels, after a change to the fixed
  // sums or to the envelope's level.
  void UpdateSums();
  // Log lines of a data-port write; out of line, so that a write not logged
  // costs only the test.
  [[gnu::noinline, gnu::cold]] void LogWrite(uint8_t value) const;
  // A data-port write with logging on, to the floating register or with the
  // log full.
  [[gnu::noinline]] void WriteRegisterSlowly(uint8_t value, uint32_t tstate);
  // Stores a sound register's new value and logs the write at the
  // frame's sample `position` (the log has room).
  VELV_FORCE_INLINE inline void LogRegisterWrite(uint8_t value, uint32_t position);
  // Applies one value to the registers and the generators (log replay).
  void ApplyRegister(uint8_t reg, uint8_t value);
  // `steps` envelope steps, one by one, with the step inlined in the loop
  // (a fast envelope makes a few a sample). Out of line: inlined in
  // TakeEnvelopeSteps, the step changed how the sample loop's registers are
  // laid out, and frames with only a few writes came out slower.
  [[gnu::noinline]] void EnvelopeSteps(uint32_t steps);
  VELV_FORCE_INLINE inline void EnvelopeStep();
  // The envelope steps counted in m_envPendingSteps; whole repeats of the
  // shape past its first cycle are skipped. Out of line: it runs a few times
  // a sample at most, and kept out of the sample loop it leaves the loop's
  // state in registers.
  [[gnu::noinline]] void TakeEnvelopeSteps();
  std::size_t LogSize() const { return static_cast<std::size_t>(m_logNext - m_log.data()); }
  // AYLogLevel as the machine last read the settings: asked on every write.
  int32_t LogLevel() const;
  // The frame's sample count, for the samples of the writes.
  void SetFrameSamples(std::size_t samples);

  Machine& m_machine;  // not owned
  uint32_t m_frameLength;
  uint32_t m_outputRate;
  uint32_t m_samplesPerFrame;  // of the frame begun last (its share of the sample clock)
  uint32_t m_clock;
  uint32_t m_step;
  // A write's sample for a T-state below m_positionLimit, tstate *
  // m_samplesPerFrame / m_frameLength, as (tstate * factor) >>
  // kPositionShift. The limit is the frame length, or 0 when the frame is
  // too long for that (then every write's sample is divided out).
  static constexpr uint32_t kPositionShift = 40;
  uint64_t m_positionFactor = 0;
  uint32_t m_positionLimit = 0;
  std::array<uint8_t, 16> m_registers{};  // as the data port reads them
  // The registers as the generators and the mixer have taken them: they
  // follow m_registers as the log is replayed, so a volume or mixer write is
  // heard from its own sample, not from the start of the frame.
  std::array<uint8_t, 16> m_applied{};
  uint8_t m_selected = 0;
  uint8_t m_floating = 0;
  std::array<int16_t, 16> m_levels{};
  MixSettings m_mix;
  uint64_t m_floatingTime = 0;
  uint32_t m_envPeriod = 0;
  uint32_t m_envLimit = 1;  // the envelope period, 0 counted as 1
  uint64_t m_envLimitHigh = uint64_t{1} << 32;  // m_envLimit in the upper 32 bits, for the mix
  // Steps made while no channel followed the envelope, not yet taken.
  uint32_t m_envPendingSteps = 0;
  uint32_t m_envCycles = 0;
  uint32_t m_envStep = 0;
  int32_t m_envVolume = 0;
  int32_t m_envLevel = 0;  // m_levels[m_envVolume]
  uint32_t m_envCounter = 0;
  // Chip cycles (16.16) into the current envelope tick; the tones' 8-cycle
  // ticks are counted from it too.
  uint32_t m_envAccumulator = 0;
  uint32_t m_envShape = 0;
  std::array<Tone, 3> m_tones{};
  uint32_t m_toneOutputs = 0;  // the three tone outputs as bits 0 to 2
  uint32_t m_noiseCounter = 0;
  uint64_t m_noiseLimit = 0;  // R6 in the upper 32 bits, for the mix's counter
  bool m_noiseOutput = false;
  DecayOrder m_decayOrder;
  uint32_t m_noiseRegister = 1;
  // The frame's writes: the entries before m_logNext (the vector is only
  // ever grown; m_logEnd is its end).
  std::vector<LoggedWrite> m_log;
  LoggedWrite* m_logNext = nullptr;
  LoggedWrite* m_logEnd = nullptr;
  std::size_t m_replayed = 0;  // log entries the generators have taken
  uint64_t m_highestWriteCount = 0;
  // The chip's level for each sample of the frame being mixed, and the
  // output the coupling makes of it, added into the buffer.
  std::vector<int16_t> m_frameLevels;
  std::vector<int16_t> m_frameOutput;
  std::size_t m_mixedCount = 0;  // samples of the frame mixed last
  OffsetBlocker m_blocker;
  // Whether the frame begun last was mixed. After one that was not (the
  // sound muted or switched off), the blocker starts again at rest on the
  // chip's level, as the coupling would have settled meanwhile.
  bool m_mixedSinceStart = true;
  bool m_settleBlocker = false;
  // Takes the offset out of `count` levels into m_frameOutput; false when
  // the output is silence throughout (the blocker at rest on the frame's one
  // level), m_frameOutput then left as it was.
  bool BlockOffset(uint32_t count);
};
