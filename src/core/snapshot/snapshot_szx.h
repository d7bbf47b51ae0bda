#pragma once

// SnapshotSZX: the reader of SZX files, the Spectrum family's native
// snapshots. Parse checks the file header, creates the machine the header
// names and walks the blocks one by one; each block is checked against the
// block table and handed to its handler, which writes its state into the
// machine. Blocks are read in place in the source's loaded bytes.
//
// Blocks of add-ons this program does not have yet are skipped with a log
// line, as unknown blocks are.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/szx_blocks.h"

class SnapshotSZX : public SnapshotReader {
 public:
  SnapshotSZX(MachineContext& context, std::shared_ptr<DataSource> source);

  Status Parse() override;

  // Checks and dispatches the one block at the read position and moves the
  // read position past it, whatever its handler answered.
  Status ParseBlocks();
  // Bytes of the file from the read position on.
  uint64_t RemainingBytes() const;
  // True when the current block's body holds n bytes of variable-length
  // data after its fixed fields; otherwise reports the shortage and sets
  // status to malformed.
  bool CheckBlockSize(uint64_t n, Status& status);

  // major * 256 + minor of the file being read.
  uint16_t GetVersion() const { return m_version; }

  static constexpr const char* kSZXTag = "[SZXR] ";

 private:
  void ReadCreatorBlock(const uint8_t* block);
  void ReadRegistersBlock(const uint8_t* block);
  void ReadSPCRBlock(const uint8_t* block);
  void ReadRAMPBlock(const uint8_t* block, Status& status);
  void ReadROMBlock(const uint8_t* block, Status& status);
  void ReadAYBlock(const uint8_t* block);

  // A load message and a log line behind the tag.
  void Message(int32_t severity, const std::string& text) const;
  // A log line only.
  static void LogOnly(int32_t severity, const std::string& text);
  static bool BlockLinesWanted();

  std::set<uint8_t> m_unitsSeen;
  std::string m_blockId;
  uint64_t m_blockSize = 0;
  uint64_t m_dataOffset = 0;
  uint64_t m_trailingLength = 0;
  int64_t m_readPosition = 0;
  uint16_t m_version = 0;
  std::vector<uint8_t> m_scratch;  // inflated pages and images
};
