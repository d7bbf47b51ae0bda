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
// When the ring runs dry the sound fades out over its last few milliseconds,
// and the first frame after fades in, so a hole is a dip and not a click.
//
// The output's clock and the emulation's never quite agree (a sound card is
// off by up to 0.1 %, SDL's file output by 5 %): the emulation thread paces
// its frames by the queue while the sound plays (AudioStream::TimeToMiddle),
// which keeps the ring about half full.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AudioRing {
 public:
  static constexpr uint32_t kBufferBytes = 8820;
  // The length of the fades around a hole, in samples (5.8 ms).
  static constexpr uint32_t kFadeSamples = 256;

  AudioRing();
  // The ring rules for one frame given the play cursor and the write cursor
  // (byte offsets in the ring). False when the frame was dropped. The first
  // frame after the ring ran dry fades in.
  bool Submit(const int16_t* samples, uint32_t count, uint32_t playCursor, uint32_t writeCursor);
  // The same where the output plays what it takes at once (SDL): the write
  // cursor is the play cursor, and once the player has taken all there was
  // the next frame goes right where it plays, not a lap on.
  bool SubmitAtPlayCursor(const int16_t* samples, uint32_t count);
  // Copies `bytes` from the play cursor on into `out`, zeroes them in the
  // ring and moves the play cursor on. When that takes the last of the sound
  // queued, its end fades out.
  void Play(uint8_t* out, uint32_t bytes);
  // Zeroes the ring and sets both the play cursor and the write position to
  // 0; the next frame fades in.
  void Clear();
  // Bytes written and not yet played.
  uint32_t GetQueuedBytes() const { return m_queued; }
  // How often the ring has run dry.
  uint64_t GetUnderruns() const { return m_underruns; }

  uint32_t GetWritePosition() const { return m_writePosition; }
  void SetWritePosition(uint32_t position) { m_writePosition = position % kBufferBytes; }
  uint32_t GetPlayCursor() const { return m_playCursor; }
  void SetPlayCursor(uint32_t cursor) { m_playCursor = cursor % kBufferBytes; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_writePosition = 0;
  uint32_t m_playCursor = 0;
  uint32_t m_queued = 0;
  bool m_dry = true;  // ran dry (or was cleared): the next frame fades in
  uint64_t m_underruns = 0;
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
  bool IsPlaying() const { return m_playing.load(); }
  bool HasOutput() const { return m_device != 0; }
  // Bytes the output has taken from the ring since it opened.
  uint64_t PlayedBytes() const { return m_playedBytes.load(); }
  // How often the ring has run dry since the stream opened.
  uint64_t Underruns();

  // Pacing by the output. At steady-clock time `now` (nanoseconds): how long
  // until the sound queued (in the ring and the output's own buffer) has
  // come down to half the ring, negative when it is below that already.
  // None while the output is not playing or has taken nothing for a while
  // (then the emulation keeps its own time).
  std::optional<int64_t> TimeToMiddle(int64_t now);
  // Nothing taken for this long (nanoseconds): the output counts as stalled.
  static constexpr int64_t kStalledAfter = 250000000;

 private:
  static void Callback(void* self, uint8_t* out, int bytes);
  static int64_t Now();

  uint32_t m_device = 0;  // SDL's audio device id; 0 none
  // Set on the GUI thread, read by the emulation thread's pacing.
  std::atomic<bool> m_playing{false};
  std::mutex m_mutex;  // the ring, between Submit and the output's callback
  AudioRing m_ring;
  std::atomic<uint64_t> m_playedBytes{0};
  // When the callback last ran (steady nanoseconds; 0 not since the start)
  // and what it took; under the mutex.
  int64_t m_lastCallback = 0;
  uint32_t m_lastCallbackBytes = 0;
  uint32_t m_rate = 44100;  // the output's nominal rate
  // The rate the output really takes samples at, measured over a few
  // seconds from m_rateStart (its time and the bytes played by then); the
  // nominal rate until a first measurement.
  double m_drainRate = 44100.0;
  int64_t m_rateStartTime = 0;
  uint64_t m_rateStartBytes = 0;
};
