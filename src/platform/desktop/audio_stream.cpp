#include "audio_stream.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"

namespace {
constexpr const char kTag[] = "[DSND] ";

// Scales the sample at `at` (native order, any alignment) by weight / of.
void ScaleSample(uint8_t* at, uint32_t weight, uint32_t of) {
  int16_t sample;
  std::memcpy(&sample, at, 2);
  sample = static_cast<int16_t>(int64_t{sample} * weight / of);
  std::memcpy(at, &sample, 2);
}
}  // namespace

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
  // What lies between the play cursor and the frame's end is to be played:
  // sound, or the zeros of a hole.
  m_queued = q + b - P;
  q %= S;
  const uint8_t* src = reinterpret_cast<const uint8_t*>(samples);
  const uint32_t first = std::min(b, S - q);
  std::memcpy(&m_bytes[q], src, first);
  if (first < b) std::memcpy(&m_bytes[0], src + first, b - first);
  if (m_dry) {
    // Back after a hole: the sound fades in. The ring's size is even, so no
    // sample straddles its end.
    const uint32_t n = std::min(count, kFadeSamples);
    for (uint32_t i = 0; i < n; ++i) ScaleSample(&m_bytes[(q + 2 * i) % S], i + 1, n + 1);
    m_dry = false;
  }
  m_writePosition = (q + b) % S;
  return true;
}

bool AudioRing::SubmitAtPlayCursor(const int16_t* samples, uint32_t count) {
  if (m_queued == 0) m_writePosition = m_playCursor;
  return Submit(samples, count, m_playCursor, m_playCursor);
}

void AudioRing::Play(uint8_t* out, uint32_t bytes) {
  const uint32_t sound = std::min(bytes, m_queued);
  uint8_t* const start = out;
  while (bytes > 0) {
    const uint32_t n = std::min(bytes, kBufferBytes - m_playCursor);
    std::memcpy(out, &m_bytes[m_playCursor], n);
    std::memset(&m_bytes[m_playCursor], 0, n);
    out += n;
    bytes -= n;
    m_playCursor = (m_playCursor + n) % kBufferBytes;
  }
  m_queued -= sound;
  if (m_queued == 0 && !m_dry) {
    // The last of the sound: it fades out, and what follows is a hole
    // unless a frame comes first.
    const uint32_t n = std::min(sound / 2, kFadeSamples);
    uint8_t* const from = start + (sound / 2 - n) * 2;
    for (uint32_t i = 0; i < n; ++i) ScaleSample(from + 2 * i, n - i, n + 1);
    m_dry = true;
    ++m_underruns;
  }
}

void AudioRing::Clear() {
  std::fill(m_bytes.begin(), m_bytes.end(), 0);
  m_writePosition = 0;
  m_playCursor = 0;
  m_queued = 0;
  m_dry = true;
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
    m_rate = have.freq > 0 ? static_cast<uint32_t>(have.freq) : 44100;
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

int64_t AudioStream::Now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

void AudioStream::Callback(void* self, uint8_t* out, int bytes) {
  auto* stream = static_cast<AudioStream*>(self);
  const int64_t now = Now();
  std::lock_guard<std::mutex> lock(stream->m_mutex);
  stream->m_ring.Play(out, static_cast<uint32_t>(bytes));
  stream->m_playedBytes += static_cast<uint64_t>(bytes);
  stream->m_lastCallback = now;
  stream->m_lastCallbackBytes = static_cast<uint32_t>(bytes);
  // The output's own clock, over stretches of two seconds: SDL's file
  // output, say, takes its samples 5 % faster than it says.
  constexpr int64_t kMeasure = 2000000000;
  const uint64_t played = stream->m_playedBytes.load();
  if (stream->m_rateStartTime == 0 || now - stream->m_rateStartTime > 4 * kMeasure) {
    stream->m_rateStartTime = now;
    stream->m_rateStartBytes = played;
  } else if (now - stream->m_rateStartTime >= kMeasure) {
    const double measured = static_cast<double>(played - stream->m_rateStartBytes) / 2.0 * 1e9 /
                            static_cast<double>(now - stream->m_rateStartTime);
    stream->m_drainRate = std::clamp(measured, stream->m_rate / 4.0, stream->m_rate * 4.0);
    stream->m_rateStartTime = now;
    stream->m_rateStartBytes = played;
  }
}

uint64_t AudioStream::Underruns() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_ring.GetUnderruns();
}

std::optional<int64_t> AudioStream::TimeToMiddle(int64_t now) {
  if (m_device == 0 || !m_playing) return std::nullopt;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_lastCallback == 0 || now - m_lastCallback > kStalledAfter) return std::nullopt;
  // What the output took last is still playing, at its rate since then.
  const double rate = m_drainRate;
  const double elapsed = static_cast<double>(std::max<int64_t>(now - m_lastCallback, 0)) / 1e9;
  const double playing = std::max(m_lastCallbackBytes / 2.0 - elapsed * rate, 0.0);
  const double queued = m_ring.GetQueuedBytes() / 2.0 + playing;
  constexpr double kMiddle = AudioRing::kBufferBytes / 4.0;
  return static_cast<int64_t>((queued - kMiddle) / rate * 1e9);
}

void AudioStream::Submit(const std::vector<int16_t>& samples) {
  if (m_device == 0 || samples.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // What the callback has taken is played; writing may start right there.
  m_ring.SubmitAtPlayCursor(samples.data(), static_cast<uint32_t>(samples.size()));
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
    m_lastCallback = 0;
    m_rateStartTime = 0;
  }
  SDL_PauseAudioDevice(m_device, 0);
  m_playing = true;
}
