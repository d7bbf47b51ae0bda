#pragma once

// SnapshotRZX: the reader and player of input recordings (.rzx).
//
// Loading walks the file's blocks up to the first input recording block:
// the creator block names the recording's maker, every snapshot block is
// decoded by a temporary reader of the snapshot's own format, which builds
// the owner's machine. The reader then stays the owner's current reader and
// plays the recording frame by frame: the owner's tick asks NextFrame at the
// start of every frame and runs as many opcode fetches as were recorded,
// from where the frame before ended, every port read of the Spectrum is
// answered by ReadPort, and OnFrameEnd checks that the program read every
// recorded value and supplies the frame's interrupt. When a block's frames
// run out the walk goes on by itself, so the parts of a file play one after
// the other. The recording's last frame leaves the machine as the recorder
// stood: at a frame's start with its interrupt raised but not yet taken, or
// within a frame (OnEndWithinFrame) where the recorder was stopped.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/snapshot/snapshot_reader.h"

struct RZXFrameStream;

class SnapshotRZX : public SnapshotReader {
 public:
  static constexpr const char* kReaderTag = "[RZXR] ";

  SnapshotRZX(MachineContext& context, std::shared_ptr<DataSource> source);
  ~SnapshotRZX() override;

  // ---- Loading and the block walk ---------------------------------------------

  // The size and the signature, before anything of the host changes.
  Status Decode() override;
  Status Parse() override;
  // Walks blocks from the current one: up to an opened input recording
  // block, an error or the end of the file; with singleBlock, one block.
  Status ProcessBlocks(bool singleBlock);
  // Rewinds the walk to the first block without walking (honour post-EI is
  // left alone); the reader then plays.
  void ResetWalk();

  // ---- Playback --------------------------------------------------------------------

  Status StartPlayback() override;
  void StopPlayback() override;
  bool NextFrame() override;
  int32_t GetFrameFetchCount() const override { return m_fetchCount; }
  void OnFrameEnd() override;
  bool IsPlayingLastFrame() const override { return m_playing && m_lastFrame; }
  void OnEndWithinFrame() override;
  uint8_t ReadPort(uint16_t port) override;
  int32_t GetRemainingPortReads() const override;
  int32_t GetProgressPercent() const override;
  int32_t GetPartNumber() const override { return m_snapshotCount; }

  // Reads the next frame of the open block. With advance, runs on into the
  // following blocks when the block's frames are used up; without, only
  // reports the end through blockEnded. Answers whether playback goes on.
  bool ReadNextInputFrame(bool advance, bool& blockEnded);

  // ---- What the recorder's import and the tools read ------------------------------

  uint8_t GetBlockId() const { return m_blockId; }
  uint32_t GetBlockStartTStates() const { return m_blockStartTStates; }
  const std::vector<uint8_t>& GetInValues() const { return m_inValues; }
  uint16_t GetInCount() const { return m_inCount; }
  // The snapshot of the last snapshot block (embedded bytes or the external
  // file), typed by its format.
  const std::shared_ptr<DataSource>& GetSnapshotSource() const { return m_snapshotSource; }
  bool GetHonourPostEI() const { return m_honourPostEI != 0; }
  int32_t GetFrameNumber() const { return m_frameNumber; }
  uint32_t GetRetriggeredInterrupts() const { return m_retriggeredInterrupts; }
  std::string GetDisplayPath() const;

  // The block name of an id ("Snapshot", "<Unknown RZX Block $42>").
  static std::string BlockTypeName(uint8_t id);

 private:
  const uint8_t* ReadBlockHeader();
  bool CheckBlockSize(uint64_t minimum) const;
  Status ReadCreatorBlock(const uint8_t* block);
  Status ReadSecurityInformationBlock(const uint8_t* block);
  Status LoadSnapshotBlock(const uint8_t* block);
  Status ReadExternalSnapshotDescriptor(const uint8_t* descriptor, uint32_t length);
  Status LoadExternalSnapshot(const std::string& file, const std::string& extensionSource);
  Status DecodeEmbeddedSnapshot(const std::string& extension);
  Status BeginInputRecordingBlock(const uint8_t* block);
  // Whether the input recording block just begun holds a frame's header.
  bool OpenBlockHoldsAFrame() const;
  // Reports a load note: the load messages and the log behind the tag.
  void Note(int32_t severity, const std::string& text) const;
  void LogLine(int32_t severity, const std::string& text) const;
  // The interrupt a frame ends with: the CPU takes it by its own rules.
  void SupplyFrameInterrupt();
  // Lost-sync details: the lines, the machine state.
  void ReportLostSync(const std::vector<std::string>& lines) const;
  // A frame that ended with recorded values unread: lost sync, and the
  // playback stops.
  void ReportUnreadValues();
  // Whether an input recording block with frames comes after the open one.
  bool InputFollows() const;

  std::shared_ptr<DataSource> m_snapshotSource;
  uint32_t m_blockFrames = 0;
  uint32_t m_framesRead = 0;
  uint32_t m_blockLength = 0;
  std::unique_ptr<RZXFrameStream> m_frameStream;
  uint32_t m_valuesRead = 0;
  uint16_t m_fetchCount = 0;
  uint16_t m_inCount = 0;
  uint32_t m_blockStartTStates = 0;
  uint8_t m_blockFlags = 0;
  std::vector<uint8_t> m_inValues;
  uint32_t m_blockOffset = 10;
  int32_t m_frameNumber = -1;
  int32_t m_honourPostEI = 0;
  int32_t m_snapshotCount = 0;
  // Input recording blocks begun since the walk started.
  int32_t m_inputBlocks = 0;
  bool m_stopRequested = false;
  bool m_snapshotLoaded = false;
  bool m_frameCountWarningGiven = false;
  bool m_retriggeredInterruptSeen = false;
  // The last frame played ended in step and was given its interrupt; no
  // frame has been read since.
  bool m_frameInterruptSupplied = false;
  // The last frame played ended in step as the last its block counts: its
  // interrupt goes to the machine of the frame that follows, if one does. A
  // recording's last frame leaves the machine where the recording ended,
  // with the interrupt still to come.
  bool m_frameInterruptOwed = false;
  // The frame read last is the recording's last: nothing follows it in its
  // block, and no input recording block with frames comes after.
  bool m_lastFrame = false;
  uint8_t m_blockId = 0;
  // Frames whose fetch count allowed the interrupt to come again at once,
  // counted since the current part's snapshot was loaded.
  uint32_t m_retriggeredInterrupts = 0;
};
