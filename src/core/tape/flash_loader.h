#pragma once

// Flash loading and edge-reader detection for the Spectrum machines. Called
// on every read of the ULA port while a tape is in the deck, it
//  - hands a standard block straight to the ROM's byte loader when the ROM
//    starts waiting for it (TapeFlashLoad; not while an input recording is
//    made, which could not replay it), and
//  - decides from the run of port reads whether the code reading the port is
//    an edge-reading loop, pausing the deck while nothing reads edges and
//    resuming it when a loop is confirmed (TapeAutoStopStart).
// It changes the machine only through the Z80 registers, memory, the pending
// "Tape Edge" event and the deck's transport.

#include <cstdint>
#include <set>

struct MachineSettings;
class Machine;
class TapeDeck;

class FlashLoader {
 public:
  static constexpr const char* kTag = "[SFLD] ";
  // In the 48K BASIC ROM: the port read of the edge-sampling loop, the
  // return address left by the call that waits for a block's first edge, and
  // the end of the byte loader (LD A,H; CP 1; RET).
  static constexpr uint16_t kEdgeLoopRead = 0x05F1;
  static constexpr uint16_t kFirstEdgeReturn = 0x056F;
  static constexpr uint16_t kLoaderEnd = 0x05DF;
  // Reads of a candidate further apart than this are no edge-reading loop.
  static constexpr uint64_t kMaxReadGap = 128;
  static constexpr uint32_t kPassesToConfirm = 8;

  enum class State : uint32_t { none = 0, evaluating = 1, confirmed = 2 };

  // The settings are the deck's owner's, read where they live on every use.
  explicit FlashLoader(const MachineSettings& settings);

  // True when the read returns `value` as the loader set it.
  bool OnEARRead(Machine& machine, TapeDeck& deck, uint8_t& value);
  // Whether OnEARRead would do anything on this read: false while no block
  // plays or every setting it serves is off (and the tape and machine are
  // the ones it last saw, so nothing is to be reset).
  bool HasWork(const Machine& machine, const TapeDeck& deck) const;

  State GetState() const { return state; }
  bool IsCandidateActive() const { return candidateActive; }
  uint16_t GetCandidateAddress() const { return candidateAddress; }
  const std::set<uint16_t>& GetFailedAddresses() const { return failedAddresses; }

 private:
  void Reset(TapeDeck& deck);
  bool LoadBlock(Machine& machine, TapeDeck& deck);
  // Whether LoadBlock may still take the block in play: it has bytes and
  // the signal has played none of them. Once false it stays false until
  // the next block.
  static bool MayLoadBlock(const TapeDeck& deck);
  void EvaluateEdgeReader(Machine& machine, TapeDeck& deck);
  void PauseForCandidate(TapeDeck& deck, uint16_t pc, bool failedForGood);
  void ConfirmCandidate(TapeDeck& deck, uint16_t pc);
  void PauseTape(TapeDeck& deck);
  void ResumeTape(TapeDeck& deck);
  void ClearCandidate();

  const MachineSettings& config;  // the owner's
  const Machine* machineSeen = nullptr;
  std::set<uint16_t> failedAddresses;
  uint16_t lastDiscardedAddress = 0;
  bool discardReported = false;
  uint32_t seenTapeId = 0;
  bool initialised = false;
  uint16_t candidateAddress = 0;
  bool candidateActive = false;
  uint16_t savedBC = 0;
  uint16_t savedDE = 0;
  uint16_t savedHL = 0;
  uint8_t resultValue = 0;
  State state = State::none;
  uint32_t passCount = 0;
  uint64_t lastReadTime = 0;
  uint32_t countingRegister = 0;
  uint8_t savedA = 0;
  int8_t direction = 0;
  bool tapeRunning = false;
  bool handled = false;
};
