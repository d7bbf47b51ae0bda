#pragma once

// The signal of one block as a sequence of pulses: how long the level holds
// and how it is set at the start of each. The end of a block is the end of
// the sequence (Next gives none), never a pulse of a particular length: a
// pulse of 0 T-states is a real, empty pulse (a CSW half-wave of 0 samples,
// a 0 in a pulse list) and everything after it still plays.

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

// Produces the pulses of the signal-carrying block kinds of TAP, TZX and CSW
// images (TAP and Jupiter Ace blocks, TZX 0x10 to 0x15, 0x18, 0x19 and the
// pause block); other kinds give none. A block's pause after its data is a
// 1 ms pulse that closes the last data pulse followed by the rest at the low
// level; direct recordings and TZX CSW blocks have theirs played as well.
// The block must outlive the source; nothing is allocated per pulse.
class BlockPulseSource {
 public:
  BlockPulseSource(const CassetteBlock& block, uint32_t clockHz);

  // The next pulse, or none once the block has ended.
  std::optional<TapePulse> Next();

 private:
  enum class Stage : uint8_t {
    Pilot, Sync, Data, PauseEdge, PauseLow, PulseList, Direct, CSW, GenPilot, GenData, Done
  };

  void Queue(Stage stage) { m_stages[m_count++] = stage; }
  void QueueData(const CassetteBlock::Bytes& data, uint8_t usedBitsInLastByte);
  void QueuePause(uint16_t pauseMs);
  void NextStage();
  std::optional<TapePulse> FromStage();
  std::optional<TapePulse> GeneralisedPilot();
  std::optional<TapePulse> GeneralisedData();
  // Plays symbol pulses; false when the symbol has ended.
  bool SymbolPulse(const CassetteBlock::GeneralisedSymbol& symbol, TapePulse& out);

  const CassetteBlock& m_block;
  uint32_t m_clock;
  Stage m_stages[6] = {};
  uint8_t m_count = 0;
  uint8_t m_current = 0;

  uint16_t m_pilot = TapeTimings::kPilot;
  uint16_t m_sync1 = TapeTimings::kSync1;
  uint16_t m_sync2 = TapeTimings::kSync2;
  uint16_t m_zero = TapeTimings::kZero;
  uint16_t m_one = TapeTimings::kOne;
  uint32_t m_pilotCount = 0;
  uint16_t m_pauseMs = 0;
  const CassetteBlock::Bytes* m_data = nullptr;
  uint64_t m_totalBits = 0;

  uint64_t m_step = 0;  // pulses, bits or items done within the stage
  // Generalised blocks.
  uint64_t m_run = 0;
  uint32_t m_repetition = 0;
  uint64_t m_symbol = 0;
  std::size_t m_pulseInSymbol = 0;
};
