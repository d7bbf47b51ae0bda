#pragma once

// The Spectrum speaker rendered without the aliasing of a square wave sampled
// at 44100 Hz: the level is kept for every T-state of the frame, averaged into
// samples at 176400 Hz (four for each of the frame's output samples), passed
// through a 101-tap low-pass filter with its cut-off at 11025 Hz, averaged
// four to one and freed of its constant offset.
//
// The 176400 Hz samples lie on the machine's sample clock: sample k ends at
// T-state k * clock / 176400, counted over the whole run, so a frame's last
// few T-states (those after its last sample boundary) are carried to the
// front of the next frame's buffer. A speaker that stays at one level runs
// the offset blocker on that level, so its output returns to 0 (in about
// 0.1 s) however the speaker was left.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/machine/beeper.h"

class BeeperFiltered : public BeeperBase {
 public:
  static constexpr std::size_t kTaps = 101;
  static constexpr std::size_t kOversampling = 4;  // 176400 Hz
  static constexpr std::size_t kBufferEntries = 131072;

  // Gives the T-state within the frame at the moment the frame ends; the
  // owning machine passes its own counter.
  using TStateSource = std::function<uint32_t()>;

  explicit BeeperFiltered(TStateSource now = {});

  bool IsFiltered() const override { return true; }
  // Builds the filter on the first frame after creation.
  void StartFrame() override;
  // Resamples the frame up to the T-state the source reports.
  void EndFrame() override;
  // Takes the frame's T-states out of the buffer without filtering them, and
  // leaves the filter settled on the last level.
  void EndUnheardFrame() override;
  void MixInto(std::vector<int16_t>& buffer) override;
  void SetEarMic(uint32_t tstate, bool ear, bool mic) override;
  void SetLevel(uint32_t tstate, bool on) override;
  // Keeps the volume setting as given (the levels scale by it unclamped; a
  // negative one counts as 0), besides the clamped volume of the base.
  void SetVolume(int32_t volume) override;
  // A one-bit speaker has no DAC.
  void SetSample(uint32_t, uint8_t) override {}

  void SetFrameLength(uint32_t frameLength) { m_frameLength = frameLength; }
  uint32_t GetFrameLength() const { return m_frameLength; }

  // Turns the T-states recorded up to `tstates` into the frame's samples.
  void Resample(uint32_t tstates);
  // The same frame end without the filtering: the T-state buffer moves on,
  // the filter's history and the offset blocker settle on the last level,
  // and the samples are left as they are.
  void SkipResample(uint32_t tstates);

  const std::vector<int16_t>& GetSamples() const { return m_samples; }
  int32_t GetLevel() const { return m_level; }
  int32_t GetCursor() const { return m_cursor; }
  int32_t GetLastChange() const { return m_lastChange; }
  // T-states of the previous frame at the front of the buffer.
  int32_t GetCarried() const { return m_carried; }
  const std::vector<int16_t>& GetTStateBuffer() const { return m_tstateBuffer; }

  // The process-wide filter taps, built once.
  static const std::array<float, kTaps>& Coefficients();
  // A truncated sinc low-pass filter normalised to a gain of 1 at 0 Hz.
  static std::array<float, kTaps> BuildSincLowPassFilter(float cutoff, float rate);

 private:
  // The frame being ended on the sample clock.
  struct FrameShape {
    std::size_t samples;
    int64_t length;  // T-states
    int64_t clock;   // Hz
    int64_t phase;   // as AudioFrameTiming::phase
  };
  FrameShape CurrentFrame() const;
  void RebuildFilter();
  // Fills the T-state buffer up to the frame's end with the level.
  void FillToFrameEnd(int64_t frameEnd);
  // The filter's history and the buffer's T-states hold the level: the
  // filter's output is the level throughout the frame.
  bool IsSettled() const;
  // The T-states after the frame's last sample boundary stay in the buffer,
  // moved to its front with any the frame overran by.
  void CarryToNextFrame(const FrameShape& frame, uint32_t tstates);
  // The frame's T-states averaged into its 176400 Hz samples.
  void BoxFilter(const FrameShape& frame, int64_t frameEnd);
  void RecordLevel(uint32_t tstate, unsigned index);
  // The four filter outputs' sum through the constant-offset blocker into
  // output sample s.
  void FinishSample(std::size_t s, float total);

  uint32_t m_frameLength = 0;
  std::vector<int16_t> m_samples;
  int32_t m_lastChange = 0;
  int32_t m_level = 0;
  int32_t m_cursor = 0;
  int32_t m_carried = 0;
  int32_t m_filterFrameLength = 0;
  std::vector<int16_t> m_tstateBuffer;
  std::vector<int16_t> m_oversampled;
  // The filter's input: the last kTaps - 1 samples of the previous frame,
  // then this frame's oversampled samples.
  std::vector<float> m_filterInput;
  int16_t m_previousInput = 0;
  int16_t m_previousOutput = 0;
  // The samples are all 0 with the blocker at rest: the next settled frame
  // has nothing to write.
  bool m_samplesHeld = false;
  bool m_rebuild = true;
  TStateSource m_now;
  int32_t m_volumeSetting = 100;  // as SetVolume was last given it
};
