#include "core/peripherals/filtered_beeper.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/database/config.h"

namespace {

// Speaker levels before the volume, by EAR * 2 + MIC.
constexpr int32_t kLevels[4] = {0, 0, 12288, 13516};

int16_t ClampToInt16(double v) {
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<int16_t>(v);  // truncates toward zero
}

}  // namespace

BeeperFiltered::BeeperFiltered(TStateSource now)
    : BeeperBase(AudioDeviceKind::beeper), m_samples(kAudioFrameSamples, 0), m_now(std::move(now)) {
  ApplyVolumeSetting();
}

std::array<float, BeeperFiltered::kTaps> BeeperFiltered::BuildSincLowPassFilter(float cutoff,
                                                                               float rate) {
  std::array<float, kTaps> taps{};
  const float a = cutoff / (rate * 0.5f);
  const int half = static_cast<int>(kTaps / 2);
  float sum = 0.0f;
  for (int n = -half; n <= half; ++n) {
    const float x = static_cast<float>(n) * a;
    float tap = 1.0f;
    if (x != 0.0f) {
      const double px = std::numbers::pi * static_cast<double>(x);
      tap = static_cast<float>(std::sin(px) / px);
    }
    taps[static_cast<std::size_t>(n + half)] = tap;
    sum += tap;
  }
  for (float& t : taps) t /= sum;
  return taps;
}

const std::array<float, BeeperFiltered::kTaps>& BeeperFiltered::Coefficients() {
  static std::once_flag once;
  static std::array<float, kTaps> taps;
  std::call_once(once, [] { taps = BuildSincLowPassFilter(11025.0f, 176400.0f); });
  return taps;
}

void BeeperFiltered::RebuildFilter() {
  Coefficients();
  m_filterInput.assign(kTaps - 1 + kOversampledPerFrame, 0.0f);
  m_accumulator = 0;
  m_filterFrameLength = static_cast<int32_t>(m_frameLength);
  m_clock = static_cast<int32_t>(m_frameLength * 50u);
  m_step = static_cast<int32_t>(uint64_t{static_cast<uint32_t>(m_clock)} * 65536u / 176400u);
  // Zero-filled by value initialisation (a plain block clear). The
  // oversampled frame needs only its own length.
  m_tstateBuffer.resize(kBufferEntries);
  m_oversampled.resize(kOversampledPerFrame);
}

void BeeperFiltered::StartFrame() {
  if (m_rebuild) {
    RebuildFilter();
    m_rebuild = false;
  }
}

void BeeperFiltered::EndFrame() { Resample(m_now ? m_now() : m_frameLength); }

void BeeperFiltered::EndUnheardFrame() { SkipResample(m_now ? m_now() : m_frameLength); }

void BeeperFiltered::MixInto(std::vector<int16_t>& buffer) { MixFrameInto(buffer, m_samples); }

void BeeperFiltered::SetEarMic(uint32_t tstate, bool ear, bool mic) {
  RecordLevel(tstate, (ear ? 2u : 0u) + (mic ? 1u : 0u));
}

void BeeperFiltered::SetLevel(uint32_t tstate, bool on) { RecordLevel(tstate, on ? 2u : 0u); }

void BeeperFiltered::RecordLevel(uint32_t tstate, unsigned index) {
  // The volume setting is read at every change; negative volumes count as 0.
  const int32_t volumeSetting = Config::Get().BeeperVolume;
  const uint32_t volume = volumeSetting < 0 ? 0u : static_cast<uint32_t>(volumeSetting);
  const int16_t level =
      static_cast<int16_t>(static_cast<uint32_t>(kLevels[index]) * volume / 100u);
  if (level == m_level) return;
  const int32_t t = static_cast<int32_t>(tstate);
  const int32_t diff = t - m_lastChange;
  // Nothing is written before the buffers exist (no frame started yet) or
  // past the end a frame can reasonably overrun to.
  if (diff >= 1 && m_cursor + diff < m_filterFrameLength + 100 &&
      static_cast<std::size_t>(m_cursor + diff) <= m_tstateBuffer.size()) {
    std::fill_n(m_tstateBuffer.begin() + m_cursor, diff, static_cast<int16_t>(m_level));
    m_cursor += diff;
  }
  m_level = level;
  m_lastChange = t;
}

void BeeperFiltered::FillToFrameEnd() {
  if (m_cursor < m_filterFrameLength) {
    std::fill(m_tstateBuffer.begin() + m_cursor, m_tstateBuffer.begin() + m_filterFrameLength,
              static_cast<int16_t>(m_level));
    m_cursor = m_filterFrameLength;
  }
}

void BeeperFiltered::CarryOverrun(uint32_t tstates) {
  if (m_cursor > m_filterFrameLength) {
    // The frame overran: its extra T-states open the next one.
    const int32_t extra = m_cursor - m_filterFrameLength;
    std::copy_n(m_tstateBuffer.begin() + m_filterFrameLength, extra, m_tstateBuffer.begin());
    m_cursor = extra;
    m_lastChange = static_cast<int32_t>(tstates) - m_filterFrameLength;
  } else {
    m_cursor = 0;
    m_lastChange = 0;
  }
}

void BeeperFiltered::SkipResample(uint32_t tstates) {
  // A frame without a change leaves the filter where it is.
  if (m_cursor == 0) return;
  FillToFrameEnd();
  CarryOverrun(tstates);
  // The resampling position as the box filter leaves it: before its j-th
  // step it stands at (start + j * step) mod 65536.
  if (m_accumulator >= 0 && m_step > 0) {
    const int64_t before =
        int64_t{m_accumulator} + static_cast<int64_t>(kOversampledPerFrame - 1) * m_step;
    m_accumulator = static_cast<int32_t>(before % 65536 + m_step);
  }
  // The filter settled on the last level: its history holds the level, and
  // the constant-offset blocker has taken the offset out.
  std::fill_n(m_filterInput.begin(), std::min<std::size_t>(kTaps - 1, m_filterInput.size()),
              static_cast<float>(m_level));
  m_previousInput = static_cast<int16_t>(m_level);
  m_previousOutput = 0;
  m_samplesHeld = false;
}

void BeeperFiltered::Resample(uint32_t tstates) {
  if (m_cursor == 0) {
    // No change in the frame: the output holds where it was.
    if (!m_samplesHeld) {
      std::fill(m_samples.begin(), m_samples.end(), m_previousOutput);
      m_samplesHeld = true;
    }
    return;
  }
  m_samplesHeld = false;
  FillToFrameEnd();

  // Box filter down to 176400 Hz. The position carries over between frames.
  std::size_t input = 0;
  const std::size_t inputEnd = m_tstateBuffer.size();
  for (std::size_t j = 0; j < kOversampledPerFrame; ++j) {
    int32_t sum = 0;
    int32_t count = 0;
    while (m_accumulator >= 65536) {
      m_accumulator -= 65536;
      if (input < inputEnd) sum += m_tstateBuffer[input++];
      ++count;
    }
    m_oversampled[j] = static_cast<int16_t>(sum / (count == 0 ? 1 : count));
    m_accumulator += m_step;
  }

  CarryOverrun(tstates);

  // Each output sample is the mean of four filter outputs at 176400 Hz. The
  // eight outputs of two samples are summed side by side, each in tap order,
  // so that no sum waits on another.
  constexpr std::size_t kHistory = kTaps - 1;
  constexpr std::size_t kLanes = 8;
  static_assert(kAudioFrameSamples % 2 == 0 && kOversampledPerFrame == 4 * kAudioFrameSamples);
  float* const in = m_filterInput.data();
  for (std::size_t j = 0; j < kOversampledPerFrame; ++j) {
    in[kHistory + j] = static_cast<float>(m_oversampled[j]);
  }
  const auto& taps = Coefficients();
  for (std::size_t s = 0; s < kAudioFrameSamples; s += 2) {
    // Lane k filters the input ending at in[kHistory + 4s + k].
    const float* newest = in + kHistory + 4 * s;
    std::array<float, kLanes> out{};
    for (std::size_t m = 0; m < kTaps; ++m) {
      const float tap = taps[m];
      const float* x = newest - m;
      for (std::size_t k = 0; k < kLanes; ++k) out[k] += tap * x[k];
    }
    for (std::size_t half = 0; half < 2; ++half) {
      float total = 0.0f;
      for (std::size_t k = 0; k < 4; ++k) total += out[half * 4 + k];
      FinishSample(s + half, total);
    }
  }
  std::copy_n(in + kOversampledPerFrame, kHistory, in);
}

void BeeperFiltered::FinishSample(std::size_t s, float total) {
  const float x = total * 0.25f;
  const float delta = x - static_cast<float>(m_previousInput);
  const double y = static_cast<double>(delta) + static_cast<double>(m_previousOutput) * 0.999;
  m_previousInput = ClampToInt16(static_cast<double>(x));
  m_previousOutput = ClampToInt16(y);
  m_samples[s] = m_previousOutput;
}
