#include "core/machine/beeper.h"

#include <algorithm>

Beeper::Beeper(AudioDeviceKind kind) : BeeperBase(kind), m_samples(kAudioFrameSamples, 0) {
  ApplyVolumeSetting();
}

void Beeper::StartFrame() {
  m_amplitude = static_cast<int16_t>(m_volume * 8192 / 100);
  // 1.1 times the amplitude, truncated.
  m_micAmplitude = static_cast<int16_t>(int32_t{m_amplitude} * 11 / 10);
  m_cursor = 0;
}

void Beeper::RenderTo(uint32_t tstate) {
  if (m_frameLength == 0 || m_cursor >= kAudioFrameSamples) return;
  // The product is taken in 64 bits: 882 times a T-state near the end of a
  // long frame still fits, and a late T-state cannot wrap to an early index.
  uint64_t target = uint64_t{tstate} * kAudioFrameSamples / m_frameLength;
  target = std::min<uint64_t>(target, kAudioFrameSamples - 1);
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
  m_level = on ? m_amplitude : 0;
}

void Beeper::SetSample(uint32_t tstate, uint8_t sample) {
  RenderTo(tstate);
  m_level = static_cast<int16_t>((int32_t{sample} - 128) * m_volume);
}

void Beeper::EndFrame() {
  if (m_cursor >= kAudioFrameSamples) return;
  if (m_cursor == 0) {
    // A frame without a change: one level throughout.
    if (!m_held || m_heldLevel != m_level) {
      std::fill(m_samples.begin(), m_samples.end(), m_level);
      m_held = true;
      m_heldLevel = m_level;
    }
  } else {
    std::fill(m_samples.begin() + static_cast<std::ptrdiff_t>(m_cursor), m_samples.end(), m_level);
  }
  m_cursor = kAudioFrameSamples;
}

void Beeper::EndUnheardFrame() {
  if (m_cursor < kAudioFrameSamples) m_held = false;
  m_cursor = kAudioFrameSamples;
}

void Beeper::MixInto(std::vector<int16_t>& buffer) { MixFrameInto(buffer, m_samples); }
