#pragma once

// Sound output of the windowed programs: one looping ring of 8820 bytes
// (100 ms of 44100 Hz mono 16-bit sound) that the emulation thread fills one
// frame at a time and the sound system plays.
//
// AudioRing is the ring and its writing rules, apart from any sound system:
// a frame goes at the stored write position, moved on past the write cursor
// when it has fallen behind, and is dropped when it would pass the play
// cursor one lap ahead. SoundDevice and AudioStream play it through SDL:
// SDL's callback advances the play cursor and zeroes what it has played, so
// a stalled emulation falls silent instead of repeating the last 100 ms.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class AudioRing {
 public:
  static constexpr uint32_t kBufferBytes = 8820;

  AudioRing();
  // The ring rules for one frame given the play cursor and the write cursor
  // (byte offsets in the ring). False when the frame was dropped.
  bool Submit(const int16_t* samples, uint32_t count, uint32_t playCursor, uint32_t writeCursor);
  // Copies `bytes` from the play cursor on into `out`, zeroes them in the
  // ring and moves the play cursor on.
  void Play(uint8_t* out, uint32_t bytes);
  // Zeroes the ring and sets both the play cursor and the write position to 0.
  void Clear();

  uint32_t GetWritePosition() const { return m_writePosition; }
  void SetWritePosition(uint32_t position) { m_writePosition = position % kBufferBytes; }
  uint32_t GetPlayCursor() const { return m_playCursor; }
  void SetPlayCursor(uint32_t cursor) { m_playCursor = cursor % kBufferBytes; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_writePosition = 0;
  uint32_t m_playCursor = 0;
};

// The sound system of a window; its streams are numbered from 1.
class SoundDevice {
 public:
  SoundDevice() = default;
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;
  // True when the sound system is ready afterwards.
  bool Initialise();
  void Release();
  bool IsInitialised() const { return m_initialised; }
  uint32_t NextStreamNumber() { return m_nextStream++; }

 private:
  bool m_initialised = false;
  uint32_t m_nextStream = 1;
};

class AudioStream {
 public:
  // Opens the output and starts it playing; a stream whose output could not
  // be opened stays silent (every operation does nothing).
  explicit AudioStream(SoundDevice& device);
  ~AudioStream();
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // One frame of samples into the ring, or dropped. Never waits.
  void Submit(const std::vector<int16_t>& samples);
  // Stops the output if it is playing.
  void Stop();
  // Clears the ring and starts the output if it is not playing.
  void Start();
  bool IsPlaying() const { return m_playing; }
  bool HasOutput() const { return m_device != 0; }
  // Bytes the output has taken from the ring since it opened.
  uint64_t PlayedBytes() const { return m_playedBytes.load(); }

 private:
  static void Callback(void* self, uint8_t* out, int bytes);

  uint32_t m_device = 0;  // SDL's audio device id; 0 none
  bool m_playing = false;
  std::mutex m_mutex;  // the ring, between Submit and the output's callback
  AudioRing m_ring;
  std::atomic<uint64_t> m_playedBytes{0};
};
