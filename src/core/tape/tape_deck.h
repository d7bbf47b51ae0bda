#pragma once

// The cassette deck of a machine host: it holds the tape as a block list,
// offers the transport (insert, eject, blank tape, play, pause, resume, stop,
// move to a block) and, while it plays, turns the current block into timed
// EAR edges through the machine's "Tape Edge" event. The block's pulse source
// gives each pulse; at each edge the deck takes the next one, sets the level
// it starts with and schedules the edge that ends it.
//
// Everything runs on the thread that owns the host and runs the machine; the
// deck has no lock of its own.

#include <atomic>
#include <any>
#include <cstdint>
#include <filesystem>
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
  // A damaged image is refused before the tape in the deck is ejected.
  Status InsertTape(std::shared_ptr<DataSource> source, int32_t autoLoad);
  // Puts a parsed image into the empty deck, making the machine it suits
  // ready when autoLoad asks for that.
  Status PlaceImage(std::shared_ptr<DataSource> source, FileType type, TapeBlockList parsed,
                    Model model, int32_t autoLoad);
  void Play();
  void Pause();
  void Resume();
  void Stop();
  bool MoveToBlock(uint64_t index);
  bool NextBlock();
  void NotifyStatus(bool force);
  void LogNowPlaying();

  TapeDeckStatus GetStatus() const;
  // The block number shown to users: currentBlock + 1, 0 without a tape.
  uint64_t GetDisplayBlockNumber() const { return tapePresent ? currentBlock + 1 : 0; }

  // ---- Signal ------------------------------------------------------------------

  // Makes the current block ready to play and starts its first pulse; false
  // when it plays nothing. Control blocks set jumpTarget or stop.
  bool PrepareBlock(std::optional<uint64_t>& jumpTarget, bool& stop);
  // Continues after an edge (or a resume): the next pulse, else the next block.
  void OnEdgeEvent();
  // The next byte of the current block (flash and ROM-trap loaders); out of
  // bytes it warns, stops the deck and gives 0.
  uint8_t ReadNextByte();

  // ---- The machine's view ---------------------------------------------------------

  bool OnEdge(uint64_t now) override;
  void OnStartTape() override;
  bool GetEarLevel() const override { return level; }
  bool IsIdle() const override { return !tapePresent || IsIdleTapePhase(phase) || paused; }
  bool HasTape() const override { return tapePresent; }
  bool IsRecording() const override { return phase == TapePhase::Recording; }
  // Hands the read to the flash loader while a tape is in the deck.
  bool OnEARRead(Machine& machine, uint8_t& value) override;
  // The same in one call, the flash loader asked only when it has work.
  bool ReadEar(Machine& machine, uint8_t& value) override;
  // While the deck records: the bytes a ROM is about to save become a new
  // block at the end of the tape (read as the CPU sees memory now, addresses
  // wrapping at 65536). False when not recording or for a length of 0.
  bool RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length,
                          bool isData) override;
  bool RecordJupiterSave(Machine& machine, uint16_t start, uint16_t length,
                         bool dataBlock) override;
  bool RecordZX80Save(Machine& machine, uint16_t length) override;
  bool RecordZX81Save(Machine& machine, uint16_t length, const std::string& name) override;

  // ---- Recording and saving ------------------------------------------------------

  // The record command: starts recording the machine's saves (on a blank
  // tape when none is in the deck), or stops the deck when it records.
  // Refused (unsupported, with a message to the user) without a machine or
  // when the tape holds blocks of a kind this machine does not save.
  Status ToggleRecording();
  // The file types that can hold the whole tape: only those every block can
  // take (one program for a .o, .80, .p or .81 file); empty, with a warning,
  // when a block cannot be saved or the blocks need different files.
  std::vector<FileType> GetSaveFormats() const;
  // Rebuilds the image's bytes in the type from the blocks, into the tape's
  // source (flagged changed). unsupported for a type outside
  // GetSaveFormats, bad_size for a block too long for its length field;
  // the source is left as it was then. `modified` stays until a save writes.
  Status RebuildImage(FileType type);
  // Writes the tape back to its own file.
  Status SaveTape();
  // Writes the tape to a new file, which becomes the tape's file; on failure
  // the tape keeps its old file.
  Status SaveTapeAs(const std::filesystem::path& path);
  // Writes one Spectrum or Jupiter Ace block as a one-block TAP file.
  Status SaveBlockAs(const std::filesystem::path& path, uint64_t blockIndex) const;

  // ---- State read by the machines, the flash loader and listings ---------------

  const std::vector<CassetteBlock>& GetBlocks() const { return blocks.Blocks(); }
  TapeBlockList& GetBlockList() { return blocks; }
  bool HasBlockInPlay() const { return !IsIdleTapePhase(phase); }
  FlashLoader& GetFlashLoader();
  // The pulse source of the block in play (or last played); none before the
  // first block or after a change of tape.
  BlockPulseSource* GetPulseSource() { return m_source ? &*m_source : nullptr; }
  const BlockPulseSource* GetPulseSource() const { return m_source ? &*m_source : nullptr; }
  // Progress through the current block in percent.
  uint32_t GetBlockProgress() const { return m_source ? m_source->GetProgress() : 0; }
  // The byte cursor of the current block.
  uint64_t GetBytePosition() const { return m_source ? m_source->GetBytePosition() : 0; }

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
  TapePhase phase = TapePhase::Stopped;  // the deck's state, or the phase of the block in play
  // The EAR level is the interface's `level` (true is high).
  // Whether the pulse that just ended closes with an edge (a Toggle pulse
  // after it inverts the level); false when playing starts.
  bool edgeDue = false;
  int32_t lateness = 0;        // how late the latest edge came
  uint64_t lastEdgeTime = 0;   // absolute T-state of the latest edge
  uint32_t lastInterval = 0;   // the interval scheduled for the pulse playing
  std::optional<uint32_t> lastProgress;

  // quietRead (the interface's): the reads of the edge reader the flash
  // loader has confirmed, armed by the loader at such a read while the block
  // plays unpaused (and, with flash loading on, not at the ROM's edge loop,
  // where the loader may take the block). Every read the loader sees clears
  // it first, and so do a pause, a stop, a change of tape and the start of
  // every block: the loader looks again once per block. ReadEar answers such
  // a read with the level alone.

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
  // Starts the next pulse of the block in play and schedules its edge;
  // false when the block has no pulse left.
  bool StartPulse();
  void ScheduleEdge(uint64_t tstates);
  // The move to another block, the end of the previous one closing with an
  // edge or not.
  bool PlayFrom(uint64_t index, bool edge);
  void NotifyProgress();
  void WarnOutOfBytes(uint64_t position, uint64_t length);
  // Appends a captured save and tells the owner.
  bool AppendRecorded(CassetteBlockType kind, uint64_t length, std::any payload);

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
  // The pulses and bytes of the current block.
  std::optional<BlockPulseSource> m_source;
  std::unique_ptr<FlashLoader> m_flashLoader;
};

// The next tape id from the process-wide counter (1 for the first tape).
uint32_t NextTapeId();
