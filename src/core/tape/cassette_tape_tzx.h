#pragma once

// TZX images: the header, the walk over the blocks and one reader per block
// identifier (data, control and information blocks).

#include <string>
#include <vector>

#include "core/tape/cassette_tape.h"

class CassetteTapeTZX : public CassetteTape {
 public:
  using CassetteTape::CassetteTape;
  Status Parse() override;

  static constexpr const char* kTag = "[TZXC] ";

 protected:
  const char* Tag() const override { return kTag; }

 private:
  // Each reader gets the bytes after the identifier and the count n of bytes
  // from there to the end of the file; on success it appends its block and
  // sets `length` to the bytes the block occupies after its identifier.
  using Reader = Status (CassetteTapeTZX::*)(uint64_t& length, const uint8_t* bytes, uint64_t n);

  Status ParseTZXBlock(uint8_t id, const uint8_t* bytes, uint64_t n);
  // Appends with the current block offset, for the readers' success path.
  Status Append(CassetteBlockType kind, uint64_t length, std::any payload);

  Status ParseTZXStandardSpeedData(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXTurboSpeedData(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXPureTone(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXPulseSequence(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXPureData(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXDirectRecording(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXCSWRecording(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXGeneralisedData(uint64_t& length, const uint8_t* bytes, uint64_t n);

  Status ParseTZXPauseCommand(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXGroupStart(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXJumpToBlock(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXLoopStart(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXCallSequence(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXSelectBlock(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXStopTapeIf48K(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXSetSignalLevel(uint64_t& length, const uint8_t* bytes, uint64_t n);
  // A block this reader does not know, of an identifier whose blocks start
  // with their length in four bytes: passed over with a warning.
  Status SkipTZXUnknownBlock(uint8_t id, uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXGlue(uint64_t& length, const uint8_t* bytes, uint64_t n);

  Status ParseTZXTextDescription(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXMessage(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXArchiveInfo(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXHardwareType(uint64_t& length, const uint8_t* bytes, uint64_t n);
  Status ParseTZXCustomInfo(uint64_t& length, const uint8_t* bytes, uint64_t n);

  // A block's number in the file: its index in the list plus the blocks
  // passed over before it.
  uint64_t FileBlockNumber() const { return deck.Size() + skippedBlocks.size(); }
  // Jump, call and select targets count the blocks of the file, passed-over
  // ones included; turns them into indexes of the list once all is read.
  void RenumberTargets();

  uint64_t readPosition = 0;
  uint64_t blockOffset = 0;
  // The file numbers of the blocks passed over, in ascending order.
  std::vector<uint64_t> skippedBlocks;
};

// True when the source holds at least 10 bytes that begin "ZXTape!" 0x1A.
bool IsTZXSignature(const DataSource& source);
bool IsTZXSignature(const std::vector<uint8_t>& bytes);

// The tape file extensions, built once on first use (thread-safe).
void InitTapeFileExtensions();
const std::vector<std::string>& TapeFileExtensions();
