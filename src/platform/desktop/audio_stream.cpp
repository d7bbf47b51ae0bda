#include "audio_stream.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"

namespace {
constexpr const char kTag[] = "[DSND] ";
}

AudioRing::AudioRing() : m_bytes(kBufferBytes, 0) {}

bool AudioRing::Submit(const int16_t* samples, uint32_t count, uint32_t P, uint32_t W) {
  if (samples == nullptr || count == 0) return false;
  const uint32_t S = kBufferBytes;
  const uint32_t b = count * 2;
  if (b > S) return false;
  if (W < P) W += S;
  uint32_t q = m_writePosition;
  if (q < W) q += S;
  while (q < W) q += count;
  if (q + b > P + S) return false;
  q %= S;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(samples);
  const uint32_t first = std::min(b, S - q);
  std::memcpy(&m_bytes[q], src, first);
  if (first < b) std::memcpy(&m_bytes[0], src + first, b - first);
  m_writePosition = (q + b) % S;
  return true;
}

void AudioRing::Play(uint8_t* out, uint32_t bytes) {
  while (bytes > 0) {
    const uint32_t n = std::min(bytes, kBufferBytes - m_playCursor);
    std::memcpy(out, &m_bytes[m_playCursor], n);
    std::memset(&m_bytes[m_playCursor], 0, n);
    out += n;
    bytes -= n;
    m_playCursor = (m_playCursor + n) % kBufferBytes;
  }
}

void AudioRing::Clear() {
  std::fill(m_bytes.begin(), m_bytes.end(), 0);
  m_writePosition = 0;
  m_playCursor = 0;
}

SoundDevice::~SoundDevice() { Release(); }

bool SoundDevice::Initialise() {
  if (m_initialised) return true;
  ScopedTimer timer("Initialising sound output");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    VelvyLog::Get().Log(2, std::string(kTag) + "Unable to start the sound output: " +
                               SDL_GetError());
    return false;
  }
  m_initialised = true;
  // The device is not open yet: the stream says whether it opened.
  const char* driver = SDL_GetCurrentAudioDriver();
  VelvyLog::Get().Log(0, std::string(kTag) + "Sound system started (driver " +
                             (driver != nullptr ? driver : "none") + ")");
  return true;
}

void SoundDevice::Release() {
  if (!m_initialised) return;
  ScopedTimer timer("Releasing sound output");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_initialised = false;
}

AudioStream::AudioStream(SoundDevice& device) {
  if (!device.IsInitialised()) return;
  {
    ScopedTimer timer("Creating sound stream");
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // 1024 samples (23 ms, about a frame): the sound system's thread wakes
    // about once a frame, as the emulation does, and the ring still holds
    // four such buffers.
    want.samples = 1024;
    want.callback = &AudioStream::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
      VelvyLog::Get().Log(2, std::string(kTag) + "Unable to open the sound output: " +
                                 SDL_GetError());
      return;
    }
    VelvyLog::Get().Log(0, std::string(kTag) + "Sound output opened (" + std::to_string(have.freq) + " Hz, " +
                               std::to_string(have.channels) + " channel(s), " + std::to_string(have.samples) +
                               " samples a buffer)");
  }
  ScopedTimer timer("Playing audio stream buffer");
  Start();
}

AudioStream::~AudioStream() {
  if (m_device == 0) return;
  Stop();
  SDL_CloseAudioDevice(m_device);
}

void AudioStream::Callback(void* self, uint8_t* out, int bytes) {
  auto* stream = static_cast<AudioStream*>(self);
  std::lock_guard<std::mutex> lock(stream->m_mutex);
  stream->m_ring.Play(out, static_cast<uint32_t>(bytes));
  stream->m_playedBytes += static_cast<uint64_t>(bytes);
}

void AudioStream::Submit(const std::vector<int16_t>& samples) {
  if (m_device == 0 || samples.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // What the callback has taken is played; writing may start right there.
  const uint32_t play = m_ring.GetPlayCursor();
  m_ring.Submit(samples.data(), static_cast<uint32_t>(samples.size()), play, play);
}

void AudioStream::Stop() {
  if (m_device == 0 || !m_playing) return;
  SDL_PauseAudioDevice(m_device, 1);
  m_playing = false;
}

void AudioStream::Start() {
  if (m_device == 0 || m_playing) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ring.Clear();
  }
  SDL_PauseAudioDevice(m_device, 0);
  m_playing = true;
}
