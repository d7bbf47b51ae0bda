#pragma once

// The signal of one block as a sequence of pulses: how long the level holds
// and how it is set at the start of each. The end of a block is the end of
// the sequence (Next gives none), never a pulse of a particular length: a
// pulse of 0 T-states is a real, empty pulse (a CSW half-wave of 0 samples,
// a 0 in a pulse list) and everything after it still plays.
//
// The block pulse source is the one producer of pulses: the deck plays its
// pulses as edges, the flash loader and the ROM-trap loaders take the block's
// bytes through its byte cursor, and listings show its progress.

#include <cstdint>
#include <optional>

#include "core/tape/cassette_block.h"

// How the level is set at the start of a pulse.
enum class TapeLevel : uint8_t {
  Toggle,  // an edge: the opposite of the level before
  Keep,    // no edge: the level before continues
  Low,
  High,
};

struct TapePulse {
  uint64_t tstates = 0;
  TapeLevel level = TapeLevel::Toggle;

  bool operator==(const TapePulse&) const = default;
};

// The part of a block being played; the last four are the deck's own states,
// in which no block plays.
enum class TapePhase : uint16_t {
  Pilot = 0,
  Sync = 1,
  DataBits = 2,
  PauseEdge = 3,
  PulseSequence = 4,
  Pause = 5,
  PZXPulses = 6,
  PZXData = 7,
  PZXPause = 8,
  CSWPulses = 9,
  DirectRecording = 10,
  GeneralisedPilot = 11,
  GeneralisedData = 12,
  AwaitingSelection = 13,
  Stopped = 14,
  WAVSamples = 15,
  ZX8xData = 16,
  Recording = 17,
};

// True for the phases in which no block is in play.
inline bool IsIdleTapePhase(TapePhase phase) {
  return phase == TapePhase::AwaitingSelection || phase == TapePhase::Stopped ||
         phase == TapePhase::Recording;
}

// The standard ROM timings, in T-states.
struct TapeTimings {
  static constexpr uint16_t kPilot = 2168;
  static constexpr uint16_t kSync1 = 667;
  static constexpr uint16_t kSync2 = 735;
  static constexpr uint16_t kZero = 855;
  static constexpr uint16_t kOne = 1710;
  static constexpr uint16_t kHeaderPilotCount = 8064;
  static constexpr uint16_t kDataPilotCount = 3224;
  static constexpr uint16_t kRomPauseMs = 1000;
};

// Produces the pulses of every signal-carrying block kind: TAP and Jupiter
// Ace blocks, TZX 0x10 to 0x15, 0x18, 0x19 and the pause block, CSW, PZX
// pulses, data and pauses, WAV samples and ZX80/ZX81 programs; other kinds
// give none. A block's pause after its data is a 1 ms pulse that closes the
// last data pulse followed by the rest at the low level; direct recordings
// and TZX CSW blocks have theirs played as well.
//
// The block must outlive the source and stay where it is while pulses or
// bytes are taken; the counters (position, bytes left, progress) can be read
// at any time. Nothing is allocated per pulse.
class BlockPulseSource {
 public:
  BlockPulseSource(const CassetteBlock& block, uint32_t clockHz);

  // The next pulse, or none once the block has ended.
  std::optional<TapePulse> Next();
  // The phase of the latest pulse (the first phase before any);
  // Stopped once the block has ended.
  TapePhase GetPhase() const { return m_stages[m_current]; }
  // Whether the end of the block's last pulse is an edge; false after a
  // pause at the low level and after the kinds that set the level of each
  // sample themselves.
  bool EndsWithEdge() const { return m_endsWithEdge; }

  // ---- The byte cursor -------------------------------------------------------
  // The data bytes of the block (none for pure tones, pulse lists, sampled
  // recordings and control blocks). The signal of the data-bit and ZX80/ZX81
  // phases takes its bytes through the same cursor as the loaders.

  const CassetteBlock::Bytes* GetData() const { return m_data; }
  uint64_t GetDataLength() const { return m_dataLength; }
  // The next byte the cursor hands out.
  uint64_t GetBytePosition() const { return m_position; }
  // Bytes whose bits the signal has not started yet: all of them while the
  // pilot plays.
  int64_t GetBytesLeft() const { return m_bytesLeft; }
  // The byte at the cursor, which then moves on; none when no byte is left.
  std::optional<uint8_t> TakeByte();
  // The signal wanted a byte that the cursor no longer had (a loader took
  // it); the block ended there.
  bool IsOutOfBytes() const { return m_outOfBytes; }

  // Progress through the block in percent.
  uint32_t GetProgress() const;

 private:
  using Stage = TapePhase;
  static constexpr Stage kDone = TapePhase::Stopped;

  void Queue(Stage stage) { m_stages[m_count++] = stage; }
  void SetData(const CassetteBlock::Bytes& data);
  void QueueData(const CassetteBlock::Bytes& data, uint8_t usedBitsInLastByte);
  void QueuePause(uint16_t pauseMs);
  void NextStage();
  std::optional<TapePulse> FromStage();
  std::optional<TapePulse> DataBit();
  std::optional<TapePulse> GeneralisedPilot();
  std::optional<TapePulse> GeneralisedData();
  std::optional<TapePulse> PZXPulses();
  std::optional<TapePulse> PZXData();
  std::optional<TapePulse> ZX8xPulse();
  // Plays symbol pulses; false when the symbol has ended.
  bool SymbolPulse(const CassetteBlock::GeneralisedSymbol& symbol, TapePulse& out);
  // Takes the next byte for the signal; false (and the block ends) without one.
  bool FetchByte();
  uint64_t Microseconds(uint64_t us) const { return uint64_t{m_clock} * us / 1000000; }

  const CassetteBlock& m_block;
  uint32_t m_clock;
  Stage m_stages[6] = {kDone, kDone, kDone, kDone, kDone, kDone};
  uint8_t m_count = 0;
  uint8_t m_current = 0;
  bool m_endsWithEdge = true;
  bool m_outOfBytes = false;

  uint16_t m_pilot = TapeTimings::kPilot;
  uint16_t m_sync1 = TapeTimings::kSync1;
  uint16_t m_sync2 = TapeTimings::kSync2;
  uint16_t m_zero = TapeTimings::kZero;
  uint16_t m_one = TapeTimings::kOne;
  uint32_t m_pilotCount = 0;
  uint16_t m_pauseMs = 0;
  uint8_t m_usedBitsInLastByte = 8;

  // The byte cursor.
  const CassetteBlock::Bytes* m_data = nullptr;
  uint64_t m_dataLength = 0;
  uint64_t m_position = 0;
  int64_t m_bytesLeft = 0;
  uint8_t m_byte = 0;
  uint8_t m_bitsLeftInByte = 0;  // bits of m_byte still to play

  uint64_t m_step = 0;   // pulses, bits or items done within the stage
  uint64_t m_items = 0;  // sampled kinds: the number of items, for progress
  std::optional<uint32_t> m_progress;  // set by the phases that know their position
  // Generalised blocks.
  uint64_t m_run = 0;
  uint32_t m_repetition = 0;
  uint64_t m_symbol = 0;
  std::size_t m_pulseInSymbol = 0;
  // PZX pulse lists and data, ZX80/ZX81 bits.
  uint64_t m_entry = 0;
  uint32_t m_repeatLeft = 0;
  int32_t m_pulsesLeft = -1;
  bool m_endToggled = false;
  // Sampled recordings: the place in the half-wave list.
  CSWPulseList::Cursor m_cswCursor;
};
