#pragma once

// The General Instrument SP0256-AL2 speech processor, as the speech add-ons
// drive it: the Z80 writes 6-bit allophone codes, the chip speaks them one
// after another and tells whether it can take another code.
//
// The allophones are not synthesised: each one is a recording taken from the
// allophone pack "sp0256al2.apac" in the ROM folder, loaded once per process
// and shared by every chip. The file, all numbers little-endian:
//
//   0        4  "APC2"
//   4        2  N, the number of allophones (at least 64)
//   6        2  sample rate of the recordings in Hz
//   8        4  unused
//   12 + 8k  4  offset of the samples of allophone k, k = 0 ... N
//   16 + 8k  4  blocking time of allophone k (shown in logs only)
//
// Allophone k is the unsigned 8-bit mono samples from its offset up to the
// next one. A table that ends before N allophones is taken as far as it
// goes; codes without a recording play as silence.
//
// The owning board creates the chip, loads the pack, adds the chip to the
// machine's audio devices, calls CatchUp before every access of its ports and
// forms its busy bit from QueueLength and IsPlaying. Playback only moves on
// in CatchUp and at frame end.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/machine/audio_device.h"

class Machine;

inline constexpr char kAllophonePackFileName[] = "sp0256al2.apac";
// The largest pack file read.
inline constexpr uint32_t kAllophonePackMaxSize = 0x2000000;
// Allophone codes the chip knows (a code is 6 bits).
inline constexpr uint32_t kAllophoneCodes = 64;

// One recording of the pack; the samples point into the pack's bytes.
struct AllophoneRecord {
  const uint8_t* samples = nullptr;
  uint32_t size = 0;          // bytes
  uint32_t blockingTime = 0;  // as the file gives it
};

// A pack as read from its file.
struct AllophonePack {
  std::vector<uint8_t> bytes;
  uint32_t sampleRate = 0;
  std::vector<AllophoneRecord> table;
};

// "[PA1]" ... "[PA5]" for the pauses, "(OY)" ... "(BB2)" for the others,
// "(???)" above 63.
std::string AllophoneName(uint32_t code);

class SP0256AL2 : public EmulatedAudioDevice {
 public:
  // The machine must outlive the chip.
  explicit SP0256AL2(Machine& machine);
  ~SP0256AL2() override;

  void StartFrame() override;
  void EndFrame() override;
  void MixInto(std::vector<int16_t>& buffer) override;

  // ---- The shared pack -------------------------------------------------------

  // Loads the shared pack from the ROM folder unless one is loaded; failures
  // are logged and the next call tries again. True when a pack with at least
  // one recording is loaded. logLevel is the caller's AYLogLevel setting (3
  // and above logs every allophone read).
  static bool LoadAllophonePack(int32_t logLevel = 0);
  // Fills pack.table and pack.sampleRate from pack.bytes. Returns the
  // failure text, empty on success (the table is then left empty).
  static std::string ParseAllophonePack(AllophonePack& pack, int32_t logLevel = 0);
  // The loaded pack's rate; 0 before a pack header was read.
  static uint32_t GetPackSampleRate();
  // Recordings in the loaded pack.
  static std::size_t GetPackAllophoneCount();
  // Forgets the loaded pack so that the next load reads the file again. Only
  // while no chip exists (tests and tools).
  static void UnloadAllophonePack();

  // ---- The board's operations ------------------------------------------------

  // The Z80 writes an allophone code (only its low 6 bits count). Without
  // strobe enable the ALD level is not used.
  void WriteAllophone(uint8_t code, bool ald);
  // Plays up to the machine's current T-state.
  void CatchUp();
  // The board's reset: stops the playing allophone and releases /WAIT; the
  // queue stays.
  void Reset();
  void DumpState(std::vector<std::string>& lines) const;
  // Releases /WAIT when this chip holds it (the board is going away).
  void ReleaseWait();

  // Pitch in percent; the sample step follows it and the pack's rate.
  void SetPitch(int32_t percent);
  void SetStrobeEnable(bool on) { m_strobeEnable = on; }
  void SetHoldsWait(bool on) { m_holdsWait = on; }

  std::size_t QueueLength() const { return m_queue.size(); }
  bool IsPlaying() const { return m_position >= 0.0; }
  bool IsStrobeEnabled() const { return m_strobeEnable; }
  bool HoldsWait() const { return m_holdsWait; }
  int32_t GetPitch() const { return m_pitch; }
  float GetStep() const { return m_step; }
  double GetPosition() const { return m_position; }
  uint32_t GetCurrentAllophone() const { return m_currentAllophone; }
  const std::string& GetSpokenText() const { return m_spokenText; }
  const std::vector<int16_t>& GetSamples() const { return m_samples; }

 private:
  // The recording of a code; null when the pack has none for it.
  static const AllophoneRecord* Record(uint32_t code);
  // The output sample that the machine's current T-state falls on, at most
  // the frame's sample count.
  uint64_t SampleIndexNow() const;
  // Plays from the cursor up to, not including, sample `end`.
  void PlayUpTo(uint64_t end);
  void StartNextAllophone();
  void FlushSpeechLog();
  void SetWaitLine(bool low);

  Machine& m_machine;  // not owned
  uint64_t m_cursor = 0;
  uint32_t m_currentAllophone = 0;
  std::string m_spokenText;
  std::vector<int16_t> m_samples;
  std::deque<uint8_t> m_queue;  // at most two codes
  int32_t m_repeatCount = 0;
  int32_t m_idleFrames = 0;
  int32_t m_pitch = 100;
  float m_step = 0.0f;
  uint64_t m_startTime = 0;
  // -1: nothing plays. Double, so that even the longest recording a pack
  // may hold is stepped through to its end.
  double m_position = -1.0;
  uint8_t m_previousAllophone = 255;
  bool m_strobeEnable = false;
  bool m_aldHigh = true;
  bool m_holdsWait = false;
};
