#include "core/peripherals/filtered_beeper.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>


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
    : BeeperBase(AudioDeviceKind::beeper), m_samples(kAudioFrameSamples, 0), m_now(std::move(now)) {}

void BeeperFiltered::SetVolume(int32_t volume) {
  m_volumeSetting = volume;
  BeeperBase::SetVolume(volume);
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
  // Room for the longest frame, and for the filter's last pair of samples
  // to read four inputs past an odd frame's end.
  m_filterInput.assign(kTaps - 1 + kOversampling * kMaxAudioFrameSamples + 2 * kOversampling, 0.0f);
  m_filterFrameLength = static_cast<int32_t>(m_frameLength);
  // Zero-filled by value initialisation (a plain block clear). The
  // oversampled frame needs only its own length.
  m_tstateBuffer.resize(kBufferEntries);
  m_oversampled.resize(kOversampling * kMaxAudioFrameSamples);
}

void BeeperFiltered::StartFrame() {
  if (m_rebuild) {
    RebuildFilter();
    m_rebuild = false;
  }
  if (m_samples.size() != FrameSamples()) {
    m_samples.resize(FrameSamples());
    m_samplesHeld = false;
  }
}

BeeperFiltered::FrameShape BeeperFiltered::CurrentFrame() const {
  const AudioFrameTiming& t = FrameTiming();
  if (t.frameLength != 0 && t.clockHz != 0) {
    return {t.samples, t.frameLength, t.clockHz, t.phase};
  }
  // Not told where the frame lies: 20 ms frames.
  return {m_samples.size(), m_filterFrameLength, int64_t{m_filterFrameLength} * 50, 0};
}

void BeeperFiltered::EndFrame() { Resample(m_now ? m_now() : m_frameLength); }

void BeeperFiltered::EndUnheardFrame() { SkipResample(m_now ? m_now() : m_frameLength); }

void BeeperFiltered::MixInto(std::vector<int16_t>& buffer) { MixFrameInto(buffer, m_samples); }

void BeeperFiltered::SetEarMic(uint32_t tstate, bool ear, bool mic) {
  RecordLevel(tstate, (ear ? 2u : 0u) + (mic ? 1u : 0u));
}

void BeeperFiltered::SetLevel(uint32_t tstate, bool on) { RecordLevel(tstate, on ? 2u : 0u); }

void BeeperFiltered::RecordLevel(uint32_t tstate, unsigned index) {
  // The volume setting as the machine last gave it; negative volumes count
  // as 0.
  const int32_t volumeSetting = m_volumeSetting;
  const uint32_t volume = volumeSetting < 0 ? 0u : static_cast<uint32_t>(volumeSetting);
  const int16_t level =
      static_cast<int16_t>(static_cast<uint32_t>(kLevels[index]) * volume / 100u);
  if (level == m_level) return;
  // The buffer holds the T-states carried from the previous frame first.
  const int64_t position = int64_t{tstate} + m_carried;
  const int64_t frameLength =
      FrameTiming().frameLength != 0 ? FrameTiming().frameLength : m_filterFrameLength;
  // Nothing is written before the buffers exist (no frame started yet) or
  // past the end a frame can reasonably overrun to.
  if (position > m_cursor && position < m_carried + frameLength + 100 &&
      static_cast<std::size_t>(position) <= m_tstateBuffer.size()) {
    std::fill(m_tstateBuffer.begin() + m_cursor, m_tstateBuffer.begin() + position,
              static_cast<int16_t>(m_level));
    m_cursor = static_cast<int32_t>(position);
  }
  m_level = level;
  m_lastChange = static_cast<int32_t>(tstate);
}

void BeeperFiltered::FillToFrameEnd(int64_t frameEnd) {
  frameEnd = std::min<int64_t>(frameEnd, static_cast<int64_t>(m_tstateBuffer.size()));
  if (m_cursor < frameEnd) {
    std::fill(m_tstateBuffer.begin() + m_cursor, m_tstateBuffer.begin() + frameEnd,
              static_cast<int16_t>(m_level));
    m_cursor = static_cast<int32_t>(frameEnd);
  }
}

bool BeeperFiltered::IsSettled() const {
  const float level = static_cast<float>(m_level);
  const std::size_t history = std::min(kTaps - 1, m_filterInput.size());
  for (std::size_t i = 0; i < history; ++i) {
    if (m_filterInput[i] != level) return false;
  }
  // From the end: the entry before a change holds another level.
  for (int32_t i = m_cursor; i-- > 0;) {
    if (m_tstateBuffer[static_cast<std::size_t>(i)] != m_level) return false;
  }
  return true;
}

void BeeperFiltered::CarryToNextFrame(const FrameShape& frame, uint32_t tstates) {
  const int64_t frameEnd = m_carried + frame.length;
  // The frame's last sample boundary lies (phase at the frame's end) /
  // 44100 T-states before its end; the T-states after it belong to the
  // next frame's first sample.
  const int64_t endPhase = frame.phase + frame.length * kAudioSampleRate -
                           static_cast<int64_t>(frame.samples) * frame.clock;
  const int64_t carried = std::clamp<int64_t>(endPhase / kAudioSampleRate, 0, frameEnd);
  const int64_t consumed = std::max<int64_t>(frameEnd - carried, 0);
  const bool overran = m_cursor > frameEnd;
  if (m_cursor <= consumed) {
    // Nothing was recorded past the boundary: those T-states hold the level.
    std::fill_n(m_tstateBuffer.begin(), carried, static_cast<int16_t>(m_level));
    m_cursor = static_cast<int32_t>(carried);
  } else {
    FillToFrameEnd(frameEnd);
    std::copy(m_tstateBuffer.begin() + consumed, m_tstateBuffer.begin() + m_cursor,
              m_tstateBuffer.begin());
    m_cursor = static_cast<int32_t>(m_cursor - consumed);
  }
  m_carried = static_cast<int32_t>(carried);
  m_lastChange = overran ? static_cast<int32_t>(tstates - frame.length) : 0;
}

void BeeperFiltered::SkipResample(uint32_t tstates) {
  CarryToNextFrame(CurrentFrame(), tstates);
  // The filter settled on the last level: its history holds the level, and
  // the constant-offset blocker has taken the offset out.
  std::fill_n(m_filterInput.begin(), std::min<std::size_t>(kTaps - 1, m_filterInput.size()),
              static_cast<float>(m_level));
  m_previousInput = static_cast<int16_t>(m_level);
  m_previousOutput = 0;
  m_samplesHeld = false;
}

void BeeperFiltered::BoxFilter(const FrameShape& frame, int64_t frameEnd) {
  // The 176400 Hz sample j of the frame ends at T-state
  // ((j + 1) * clock - 4 * phase) / 176400 from the frame's start; it takes
  // the T-states that begin before its end and after the previous one's.
  // The end, rounded up, is kept as a whole T-state and what rounding up
  // added (in 1 / 176400 T-states), moved on by the clock at each sample.
  constexpr int64_t kRate = int64_t{kAudioSampleRate} * static_cast<int64_t>(kOversampling);
  const std::size_t count = kOversampling * frame.samples;
  const int64_t first = frame.clock - static_cast<int64_t>(kOversampling) * frame.phase;
  // Rounded up, also below 0 (the first samples may end among the carried
  // T-states).
  int64_t end = first >= 0 ? (first + kRate - 1) / kRate : -((-first) / kRate);
  int64_t over = end * kRate - first;
  const int64_t whole = frame.clock / kRate;
  const int64_t part = frame.clock % kRate;
  int64_t input = 0;
  int16_t last = static_cast<int16_t>(m_level);
  for (std::size_t j = 0; j < count; ++j) {
    const int64_t to = std::clamp<int64_t>(m_carried + end, input, frameEnd);
    if (to > input) {
      int32_t sum = 0;
      for (int64_t t = input; t < to; ++t) sum += m_tstateBuffer[static_cast<std::size_t>(t)];
      last = static_cast<int16_t>(sum / static_cast<int32_t>(to - input));
      input = to;
    }
    m_oversampled[j] = last;
    end += whole;
    over -= part;
    if (over < 0) {
      over += kRate;
      ++end;
    }
  }
}

void BeeperFiltered::Resample(uint32_t tstates) {
  const FrameShape frame = CurrentFrame();
  const std::size_t count = std::min(frame.samples, m_samples.size());
  if (frame.clock <= 0 || IsSettled()) {
    // A speaker at rest: the filter gives the level throughout, and the
    // blocker takes what is left of the offset out.
    if (m_previousOutput == 0 && m_previousInput == m_level) {
      if (!m_samplesHeld) std::fill(m_samples.begin(), m_samples.end(), int16_t{0});
      m_samplesHeld = true;
    } else {
      m_samplesHeld = false;
      const float total = static_cast<float>(m_level) * static_cast<float>(kOversampling);
      for (std::size_t s = 0; s < count; ++s) FinishSample(s, total);
    }
    CarryToNextFrame(frame, tstates);
    return;
  }
  m_samplesHeld = false;
  const int64_t frameEnd = m_carried + frame.length;
  FillToFrameEnd(frameEnd);
  BoxFilter(frame, frameEnd);
  CarryToNextFrame(frame, tstates);

  // Each output sample is the mean of four filter outputs at 176400 Hz. The
  // eight outputs of two samples are summed side by side, each in tap order,
  // so that no sum waits on another; an odd frame's last sample takes the
  // first four of a pair.
  constexpr std::size_t kHistory = kTaps - 1;
  constexpr std::size_t kLanes = 2 * kOversampling;
  const std::size_t oversampled = kOversampling * count;
  float* const in = m_filterInput.data();
  for (std::size_t j = 0; j < oversampled; ++j) {
    in[kHistory + j] = static_cast<float>(m_oversampled[j]);
  }
  const auto& taps = Coefficients();
  for (std::size_t s = 0; s < count; s += 2) {
    // Lane k filters the input ending at in[kHistory + 4s + k].
    const float* newest = in + kHistory + kOversampling * s;
    std::array<float, kLanes> out{};
    for (std::size_t m = 0; m < kTaps; ++m) {
      const float tap = taps[m];
      const float* x = newest - m;
      for (std::size_t k = 0; k < kLanes; ++k) out[k] += tap * x[k];
    }
    for (std::size_t half = 0; half < 2 && s + half < count; ++half) {
      float total = 0.0f;
      for (std::size_t k = 0; k < kOversampling; ++k) total += out[half * kOversampling + k];
      FinishSample(s + half, total);
    }
  }
  std::copy_n(in + oversampled, kHistory, in);
}

void BeeperFiltered::FinishSample(std::size_t s, float total) {
  const float x = total * 0.25f;
  const float delta = x - static_cast<float>(m_previousInput);
  const double y = static_cast<double>(delta) + static_cast<double>(m_previousOutput) * 0.999;
  m_previousInput = ClampToInt16(static_cast<double>(x));
  m_previousOutput = ClampToInt16(y);
  m_samples[s] = m_previousOutput;
}
