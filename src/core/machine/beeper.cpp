#include "core/machine/beeper.h"

#include <algorithm>

Beeper::Beeper(AudioDeviceKind kind) : BeeperBase(kind), m_samples(kAudioFrameSamples, 0) {
  m_samples.reserve(kMaxAudioFrameSamples);
  m_output.reserve(kMaxAudioFrameSamples);
}

void Beeper::StartFrame() {
  m_amplitude = static_cast<int16_t>(m_volume * 8192 / 100);
  // 1.1 times the amplitude, truncated.
  m_micAmplitude = static_cast<int16_t>(int32_t{m_amplitude} * 11 / 10);
  m_cursor = 0;
  m_changed = false;
  if (!m_mixedSinceStart) m_settleBlocker = true;
  m_mixedSinceStart = false;
  if (m_samples.size() != FrameSamples()) {
    m_samples.resize(FrameSamples());
    m_held = false;
  }
}

void Beeper::RenderTo(uint32_t tstate) {
  const std::size_t count = m_samples.size();
  if (m_frameLength == 0 || m_cursor >= count) return;
  // The product is taken in 64 bits: the sample count times a T-state near
  // the end of a long frame still fits, and a late T-state cannot wrap to an
  // early index.
  uint64_t target = uint64_t{tstate} * count / m_frameLength;
  target = std::min<uint64_t>(target, count - 1);
  if (target <= m_cursor) return;
  std::fill(m_samples.begin() + static_cast<std::ptrdiff_t>(m_cursor),
            m_samples.begin() + static_cast<std::ptrdiff_t>(target), m_level);
  m_cursor = target;
  m_held = false;
}

void Beeper::SetEarMic(uint32_t tstate, bool ear, bool mic) {
  RenderTo(tstate);
  m_level = !ear ? 0 : (mic ? m_micAmplitude : m_amplitude);
}

void Beeper::SetLevel(uint32_t tstate, bool on) {
  RenderTo(tstate);
  if (m_centred) {
    // Only a change of the signal moves a centred output: the level it is
    // given again, or the low it starts from, is the silence it rests at.
    if (on == m_on) return;
    m_on = on;
    const int16_t half = static_cast<int16_t>(m_amplitude / 2);
    m_level = on ? half : static_cast<int16_t>(-half);
    m_changed = true;
  } else {
    m_level = on ? m_amplitude : 0;
  }
}

void Beeper::SetSample(uint32_t tstate, uint8_t sample) {
  RenderTo(tstate);
  m_level = static_cast<int16_t>((int32_t{sample} - 128) * m_volume);
}

void Beeper::FadeToSilence() {
  const std::size_t count = m_samples.size();
  for (std::size_t i = 0; i < count; ++i) {
    m_samples[i] = static_cast<int16_t>(int64_t{m_level} * static_cast<int64_t>(count - i) /
                                        static_cast<int64_t>(count + 1));
  }
  m_level = 0;
  m_held = false;
}

void Beeper::EndFrame() {
  const std::size_t count = m_samples.size();
  if (m_cursor >= count) return;
  if (m_centred && !m_changed && m_level != 0) {
    FadeToSilence();
  } else if (m_cursor == 0) {
    // A frame without a change: one level throughout.
    if (!m_held || m_heldLevel != m_level) {
      std::fill(m_samples.begin(), m_samples.end(), m_level);
      m_held = true;
      m_heldLevel = m_level;
    }
  } else {
    std::fill(m_samples.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_samples.end(), m_level);
  }
  m_cursor = count;
}

void Beeper::EndUnheardFrame() {
  const std::size_t count = m_samples.size();
  if (m_cursor < count) m_held = false;
  // Unheard, the fade is over by the frame's end all the same.
  if (m_centred && !m_changed) m_level = 0;
  m_cursor = count;
}

void Beeper::MixInto(std::vector<int16_t>& buffer) {
  if (m_centred) {
    MixFrameInto(buffer, m_samples);
    return;
  }
  const std::size_t count = m_samples.size();
  if (buffer.size() != count) return;
  m_mixedSinceStart = true;
  if (count == 0) return;
  if (m_settleBlocker) {
    m_blocker.Settle(m_samples[0]);
    m_settleBlocker = false;
  }
  m_output.resize(count);
  if (m_blocker.Run(m_samples.data(), m_output.data(), count)) MixFrameInto(buffer, m_output);
}
