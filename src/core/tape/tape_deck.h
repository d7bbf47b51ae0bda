#pragma once

// The cassette deck of a machine host: it holds the tape as a block list,
// offers the transport (insert, eject, blank tape, play, pause, resume, stop,
// move to a block) and, while it plays, turns the current block into timed
// EAR edges through the machine's "Tape Edge" event. The block's pulse source
// gives each pulse; at each edge the deck takes the next one, sets the level
// it starts with and schedules the edge that ends it. It plays into whatever
// machine its owner has: the owner chooses and makes the machine a tape
// needs before it hands the image over (ReadImage, then PlaceImage).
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

// An image read whole, ready to go into a deck: its source, its type, its
// blocks and the model the file is for (none when any machine may play it).
struct TapeImage {
  std::shared_ptr<DataSource> source;
  FileType type = FileType::none;
  TapeBlockList blocks;
  Model preferredModel = Model::none;
};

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
  void Eject() override;
  void CreateBlankTape();
  // Reads an image (its bytes first, when the source holds none yet) and
  // parses it whole into `image`; nothing of the deck changes. A damaged
  // image is refused here, so that it costs the user neither the machine
  // nor the tape in the deck.
  Status ReadImage(std::shared_ptr<DataSource> source, TapeImage& image);
  // Puts an image read by ReadImage into the deck in place of the tape there
  // (ejected first), timed for the machine present now, and leaves it
  // stopped at its first block. The owner makes the machine the tape is
  // for before it hands the image over.
  void PlaceImage(TapeImage image);
  // ReadImage, then PlaceImage into the machine present now.
  Status InsertTape(std::shared_ptr<DataSource> source) override;
  // Has the machine present load the tape: when the host's TapeAutoLoad is
  // on, it types the machine's load command after a cold reset and leaves
  // the deck paused on the first block for the ROM (the "Start Tape" event
  // starts it unless TapeAutoStopStart waits for the ROM). Nothing without
  // a machine, a tape or a load command; a machine that cannot type leaves
  // the tape stopped, with a load note.
  void StartAutoLoad();
  void Play() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  bool MoveToBlock(uint64_t index) override;
  bool NextBlock() override;
  void NotifyStatus(bool force);
  void LogNowPlaying();

  TapeDeckStatus GetStatus() const;
  // The block number shown to users: the current block + 1, 0 without a
  // tape.
  uint64_t GetDisplayBlockNumber() const { return m_tapePresent ? m_currentBlock + 1 : 0; }

  // ---- Signal ------------------------------------------------------------------

  // Makes the current block ready to play and starts its first pulse; false
  // when it plays nothing. Control blocks set jumpTarget or stop.
  bool PrepareBlock(std::optional<uint64_t>& jumpTarget, bool& stop);
  // Continues after an edge (or a resume): the next pulse, else the next block.
  void OnEdgeEvent();
  // The next byte of the current block (flash and ROM-trap loaders); out of
  // bytes it warns, stops the deck and gives 0.
  uint8_t ReadNextByte() override;

  // ---- The machine's view ---------------------------------------------------------

  bool OnEdge(uint64_t now) override;
  void OnStartTape() override;
  bool GetEarLevel() const override { return m_level; }
  bool IsIdle() const override { return !m_tapePresent || IsIdleTapePhase(m_phase) || m_paused; }
  bool HasTape() const override { return m_tapePresent; }
  bool IsRecording() const override { return m_phase == TapePhase::Recording; }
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
  // the source is left as it was then. The tape stays modified until a save
  // writes it.
  Status RebuildImage(FileType type);
  // Writes the tape back to its own file.
  Status SaveTape();
  // Writes the tape to a new file, which becomes the tape's file; on failure
  // the tape keeps its old file.
  Status SaveTapeAs(const std::filesystem::path& path);
  // Writes one Spectrum or Jupiter Ace block as a one-block TAP file.
  Status SaveBlockAs(const std::filesystem::path& path, uint64_t blockIndex) const;
  // Whether the blocks changed since the tape was read or last written (a
  // recorded save, an edit of the block list); MarkModified records an edit
  // made through GetBlockList.
  bool IsModified() const { return m_modified; }
  void MarkModified() { m_modified = true; }

  // ---- State read by the machines, the flash loader and listings ---------------

  const std::vector<CassetteBlock>& GetBlocks() const override { return m_blocks.Blocks(); }
  // The block list itself, for an owner that adds or edits blocks.
  TapeBlockList& GetBlockList() { return m_blocks; }
  const CassetteBlock* GetDescribedBlock(uint64_t index) override;
  uint64_t GetCurrentBlock() const override { return m_currentBlock; }
  bool HasBlockInPlay() const override { return !IsIdleTapePhase(m_phase); }
  // The deck's state, or the phase of the block in play.
  TapePhase GetPhase() const { return m_phase; }
  bool IsPaused() const override { return m_paused; }
  // Whether a select block waits for the user's choice, and the choices it
  // offers (as of the last select block met).
  bool IsAwaitingSelection() const { return m_phase == TapePhase::AwaitingSelection; }
  const std::vector<std::string>& GetSelectTexts() const { return m_selectTexts; }
  // Flash loading for the tape in the deck: taken from the settings when a
  // tape goes in; its owner may switch it for this tape alone.
  bool IsFlashLoadEnabled() const override { return m_flashLoadEnabled; }
  void SetFlashLoad(bool enabled) { m_flashLoadEnabled = enabled; }
  // The number this tape was given as it went in (NextTapeId); 0 without
  // a tape.
  uint32_t GetTapeId() const { return m_tapeId; }
  // The type of the tape's file; none for a blank tape.
  FileType GetFileType() const { return m_fileType; }
  std::shared_ptr<const DataSource> GetImageSource() const override { return m_dataSource; }
  // The absolute T-state of the latest edge.
  uint64_t GetLastEdgeTime() const { return m_lastEdgeTime; }
  FlashLoader& GetFlashLoader();
  // The pulse source of the block in play (or last played); none before the
  // first block or after a change of tape.
  BlockPulseSource* GetPulseSource() { return m_source ? &*m_source : nullptr; }
  const BlockPulseSource* GetPulseSource() const { return m_source ? &*m_source : nullptr; }
  // Progress through the current block in percent.
  uint32_t GetBlockProgress() const { return m_source ? m_source->GetProgress() : 0; }
  // The blocks whose signal has not played, as the deck stands: the block in
  // play, unless only its closing pause is left, and every block after it
  // that carries a signal (a pause or control block carries none). 0 once
  // the deck has run past the last block, and without a tape.
  uint64_t CountUnplayedBlocks() const;
  // The byte cursor of the current block.
  uint64_t GetBytePosition() const override { return m_source ? m_source->GetBytePosition() : 0; }

  // The flash loader's confirmed edge reader: its next reads on machine at
  // pc are held quiet (see MachineTapeDeck::HoldsReadQuiet) until a read the
  // loader sees, a pause, a stop, a change of tape or the next block.
  void HoldEdgeReadsQuiet(const Machine& machine, uint16_t pc) { HoldReadsQuiet(&machine, pc); }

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

  // Transport state.
  TapeBlockList m_blocks;  // the tape; its own currentBlock is unused
  uint64_t m_currentBlock = 0;
  std::optional<uint64_t> m_lastAnnouncedBlock;
  std::shared_ptr<DataSource> m_dataSource;
  TapeControlState m_control;  // running loop and call sequence
  std::vector<std::string> m_selectTexts;
  std::optional<TapeDeckStatus> m_lastStatus;
  uint32_t m_tapeId = 0;
  FileType m_fileType = FileType::none;
  bool m_modified = false;
  bool m_flashLoadEnabled = false;
  bool m_paused = false;
  bool m_tapePresent = false;
  // The last move ran past the last block: the whole tape has played.
  bool m_pastLastBlock = false;

  // Signal state.
  TapePhase m_phase = TapePhase::Stopped;  // the deck's state, or the phase of the block in play
  // Whether the pulse that just ended closes with an edge (a Toggle pulse
  // after it inverts the level); false when playing starts.
  bool m_edgeDue = false;
  int32_t m_lateness = 0;        // how late the latest edge came
  uint64_t m_lastEdgeTime = 0;   // absolute T-state of the latest edge
  uint32_t m_lastInterval = 0;   // the interval scheduled for the pulse playing
  std::optional<uint32_t> m_lastProgress;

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
