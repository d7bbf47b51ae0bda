#pragma once

// One-bit speaker outputs driven by the processor at T-state resolution.

#include <cstdint>
#include <vector>

#include "core/machine/audio_device.h"

// The interface of a speaker. T-states count from the start of the current
// emulated frame and do not decrease within a frame.
class BeeperBase : public EmulatedAudioDevice {
 public:
  using EmulatedAudioDevice::EmulatedAudioDevice;
  ~BeeperBase() override = default;

  virtual bool IsFiltered() const = 0;
  // The Spectrum's port FE bits 4 (EAR) and 3 (MIC) as written at `tstate`.
  virtual void SetEarMic(uint32_t tstate, bool ear, bool mic) = 0;
  // Speaker on or off from `tstate`.
  virtual void SetLevel(uint32_t tstate, bool on) = 0;
  // An unsigned 8-bit DAC value from `tstate`.
  virtual void SetSample(uint32_t tstate, uint8_t sample) = 0;
};

// A square wave written straight into the frame's samples: the speaker's
// level, 0 while it is off, the amplitude while it is on (a DAC's its
// sample less the middle value). The machine's output is AC-coupled, so what
// is mixed is that level through the constant-offset blocker: a note swings
// about 0, and a speaker left on (or a DAC left off its middle) returns to
// silence in a fraction of a second. A centred beeper (the machine's tape
// noise) swings between minus and plus half the amplitude at each change of
// its signal, starts from 0 (a signal that begins low, or is set to the
// level it has, moves nothing), and fades back to 0 over a frame without a
// change, as the signal's coupling would; it is mixed as it is.
class Beeper : public BeeperBase {
 public:
  // The tape-noise device and the SpecDrum's DAC pass their own kind.
  explicit Beeper(AudioDeviceKind kind = AudioDeviceKind::beeper);

  bool IsFiltered() const override { return false; }
  // After a frame that was not mixed the coupling starts again at rest on the
  // level, as it would have settled meanwhile.
  void StartFrame() override;
  void EndFrame() override;
  // Leaves the rest of the frame unrendered.
  void EndUnheardFrame() override;
  // Adds the frame's output (for a beeper not centred, the levels through
  // the offset blocker) into the buffer; nothing when the sizes differ.
  void MixInto(std::vector<int16_t>& buffer) override;
  void SetEarMic(uint32_t tstate, bool ear, bool mic) override;
  void SetLevel(uint32_t tstate, bool on) override;
  void SetSample(uint32_t tstate, uint8_t sample) override;

  void SetCentred(bool centred) { m_centred = centred; }
  bool IsCentred() const { return m_centred; }

  // T-states per emulated frame; while 0 nothing is rendered before EndFrame.
  void SetFrameLength(uint32_t frameLength) { m_frameLength = frameLength; }
  uint32_t GetFrameLength() const { return m_frameLength; }

  // The frame's levels, before the coupling.
  const std::vector<int16_t>& GetSamples() const { return m_samples; }
  int16_t GetAmplitude() const { return m_amplitude; }
  int16_t GetMicAmplitude() const { return m_micAmplitude; }
  int16_t GetLevel() const { return m_level; }
  uint64_t GetCursor() const { return m_cursor; }

 private:
  // Fills the samples from the cursor up to the one that `tstate` falls in
  // with the current level.
  void RenderTo(uint32_t tstate);
  // A centred beeper's frame without a change: from the level down to 0.
  void FadeToSilence();

  uint32_t m_frameLength = 0;
  std::vector<int16_t> m_samples;
  int16_t m_amplitude = 0;
  int16_t m_micAmplitude = 0;
  int16_t m_level = 0;
  uint64_t m_cursor = 0;
  // The whole frame of samples holds m_heldLevel (a frame without a change
  // rendered at the end): the next such frame at that level is there already.
  bool m_held = false;
  int16_t m_heldLevel = 0;
  bool m_centred = false;
  bool m_changed = false;  // a centred beeper's signal changed in this frame
  bool m_on = false;       // a centred beeper's signal, low until it first rises
  // The coupling of a beeper not centred, and the frame it made of the
  // levels; whether the frame begun last was mixed, and whether the blocker
  // is to settle on the first level mixed next.
  OffsetBlocker m_blocker;
  std::vector<int16_t> m_output;
  bool m_mixedSinceStart = true;
  bool m_settleBlocker = false;
};
