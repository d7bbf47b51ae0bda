#pragma once

// The cassette deck of a machine host: it holds the tape as a block list,
// offers the transport (insert, eject, blank tape, play, pause, resume, stop,
// move to a block) and, while it plays, turns the current block into timed
// EAR edges through the machine's "Tape Edge" event. The machine's edge event
// inverts the level and counts the pulse, then calls OnEdgeEvent, which
// produces the next pulse; the deck never produces an edge by itself.
//
// Everything runs on the thread that owns the host and runs the machine; the
// deck has no lock of its own.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/machine/machine_context.h"
#include "core/machine/machine_tape_deck.h"
#include "core/machine/observer.h"
#include "core/tape/cassette_block.h"
#include "core/tape/tape_block_list.h"
#include "core/tape/tape_control.h"
#include "core/tape/tape_pulses.h"

class Machine;
class FlashLoader;

// The phase of the signal the deck is playing.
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

enum class TapeDeckStatus : uint8_t { stopped = 0, playing = 1, paused = 2, recording = 3 };

class TapeDeck final : public MachineTapeDeck {
 public:
  static constexpr const char* kTag = "[CASS] ";
  // Bytes read from an image at most.
  static constexpr uint64_t kMaxImageSize = 0x2000000;

  // The deck reaches its owner, and the owner's machine, through the
  // context, which must outlive it.
  explicit TapeDeck(MachineContext& context);
  ~TapeDeck() override;
  TapeDeck(const TapeDeck&) = delete;
  TapeDeck& operator=(const TapeDeck&) = delete;

  // ---- Transport -------------------------------------------------------------

  void Reset();
  void Eject();
  void CreateBlankTape();
  // Reads an image into the deck. With autoLoad not 0 (and the host's
  // TapeAutoLoad on) the machine the tape suits is made ready and types its
  // load command; the deck is then left paused on the first block.
  Status InsertTape(std::shared_ptr<DataSource> source, int32_t autoLoad);
  Status ParseImage(std::shared_ptr<DataSource> source, int32_t autoLoad);
  void Play();
  void Pause();
  void Resume() override;
  void Stop();
  bool MoveToBlock(uint64_t index);
  bool NextBlock();
  void NotifyStatus(bool force);
  void LogNowPlaying();

  TapeDeckStatus GetStatus() const;
  // The block number shown to users: currentBlock + 1, 0 without a tape.
  uint64_t GetDisplayBlockNumber() const { return tapePresent ? currentBlock + 1 : 0; }

  // ---- Signal ------------------------------------------------------------------

  bool PrepareBlock(std::optional<uint64_t>& jumpTarget, bool& stop);
  bool EnterPhase(TapePhase next);
  bool NextEdge();
  void OnEdgeEvent() override;
  void QueuePause();
  uint8_t ReadNextByte();

  // ---- The machine's edge event ---------------------------------------------------

  uint16_t GetPhase() const override { return static_cast<uint16_t>(phase); }
  bool GetEarLevel() const override { return level; }
  void SetEarLevel(bool high) override { level = high; }
  void DecrementEdgeCounter() override { --pulsesLeft; }
  uint32_t GetExpectedPulseLength() const override { return lastInterval; }
  uint64_t GetPreviousEdgeTime() const override { return lastEdgeTime; }
  void SetPreviousEdgeTime(uint64_t total) override { lastEdgeTime = total; }
  void SetEdgeError(uint32_t error) override { lateness = static_cast<int32_t>(error); }
  bool IsStartPending() const override { return paused; }

  // ---- The Spectrum's ULA port --------------------------------------------------

  bool HasTape() const override { return tapePresent; }
  bool IsPaused() const override { return paused; }
  // Hands the read to the flash loader while a tape is in the deck.
  bool OnEARRead(Machine& machine, uint8_t& value) override;
  // ROM saves are not captured yet: false.
  bool RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length,
                          bool isData) override;

  // ---- State read by the machines and the flash loader --------------------------

  const std::vector<CassetteBlock>& GetBlocks() const { return blocks.Blocks(); }
  TapeBlockList& GetBlockList() { return blocks; }
  bool HasBlockInPlay() const { return !IsIdleTapePhase(phase); }
  FlashLoader& GetFlashLoader();

  // Transport state.
  TapeBlockList blocks;  // the tape; its currentBlock is unused
  uint64_t currentBlock = 0;
  std::optional<uint64_t> lastAnnouncedBlock;
  std::shared_ptr<DataSource> dataSource;
  TapeControlState control;  // running loop and call sequence
  std::vector<std::string> selectTexts;
  std::optional<TapeDeckStatus> lastStatus;
  uint32_t tapeId = 0;
  FileType fileType = FileType::none;
  bool modified = false;
  bool flashLoadEnabled = false;
  bool paused = false;
  bool tapePresent = false;

  // Signal state.
  std::deque<TapePhase> phases;
  TapePhase phase = TapePhase::Stopped;
  int32_t pulsesLeft = -1;
  uint16_t pilotPulse = TapeTimings::kPilot;
  uint16_t pilotPulseCount = 0;
  uint16_t sync1Pulse = TapeTimings::kSync1;
  uint16_t sync2Pulse = TapeTimings::kSync2;
  uint16_t zeroPulse = TapeTimings::kZero;
  uint16_t onePulse = TapeTimings::kOne;
  uint16_t pauseMs = TapeTimings::kRomPauseMs;
  uint8_t usedBitsInLastByte = 8;
  std::vector<uint16_t> pulseList;
  uint16_t pulseListIndex = 0;
  const std::vector<uint8_t>* blockData = nullptr;
  uint64_t blockDataLength = 0;
  uint64_t dataPosition = 0;
  int32_t bytesRemaining = 0;
  int32_t bitIndex = -1;
  uint8_t currentByte = 0;
  bool level = false;
  uint64_t sampleIndex = 0;
  uint64_t itemIndex = 0;
  uint64_t pulseInItem = 0;
  uint64_t totalSampleBits = 0;
  uint64_t silenceMicroseconds = 0;
  uint64_t pzxPulseIndex = 0;
  int32_t lateness = 0;
  uint64_t lastEdgeTime = 0;
  uint32_t lastInterval = 0;
  std::optional<uint32_t> progress;
  std::optional<uint32_t> lastProgress;

 private:
  Machine* GetMachine() const;
  uint32_t Clock() const;
  uint64_t Now() const;
  Model MachineModel() const;
  void RemovePendingEdge();
  bool IsEdgePending() const;
  void Notify(ObserverEvent event, int32_t value);
  void Message(const std::string& text, MessageStyle style);
  void LogTransport(const std::string& text) const;
  void ClearPhaseCounters();
  uint64_t NextPulse();
  uint64_t NextSourcedPulse(bool phaseInverts);
  uint64_t NextZX8xPulse();
  uint64_t NextPZXPulsesPulse();
  uint64_t NextPZXDataPulse();
  uint64_t Microseconds(uint64_t us) const;

  MachineContext& m_context;
  // Hands the owner the lines reported while an image is read.
  class HostLoadNotes final : public TapeLoadNotes {
   public:
    explicit HostLoadNotes(ObserverContext& owner) : m_owner(owner) {}
    void AddLoadNote(const std::string& text) override;

   private:
    ObserverContext& m_owner;
  };
  HostLoadNotes m_loadNotes;
  // The pulses of the sampled and generalised block kinds.
  std::optional<BlockPulseSource> m_source;
  std::unique_ptr<FlashLoader> m_flashLoader;
};

// The next tape id from the process-wide counter (1 for the first tape).
uint32_t NextTapeId();
