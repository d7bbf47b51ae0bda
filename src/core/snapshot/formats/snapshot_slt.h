#pragma once

// SnapshotSLT: a .z80 snapshot followed by a table of numbered levels and
// their run-length encoded data. The running program asks for a level with
// the instruction ED FB (level in A, address in HL) and the level is copied
// into memory there.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/snapshot/snapshot_reader.h"

struct SLTLevel {
  std::vector<uint8_t> data;     // the decoded level, at most 65536 bytes
  uint32_t encodedLength = 0;    // its encoded length in the file
  uint16_t level = 0;
};

class SnapshotSLT : public SnapshotReader {
 public:
  static std::unique_ptr<SnapshotReader> Create(MachineContext& context,
                                                std::shared_ptr<DataSource> source);

  SnapshotSLT(MachineContext& context, std::shared_ptr<DataSource> source);

  Status Decode() override;
  // Copies the first level of that number to the address (wrapping at
  // 65536) through the write page table; not_found when there is none.
  Status LoadLevel(uint16_t address, uint8_t level) override;

  const std::vector<SLTLevel>& GetLevels() const { return m_levels; }

 private:
  static constexpr const char* kSLTTag = "[SLTR] ";
  // Logged only (not among the load messages).
  void Log(int32_t severity, const std::string& text) const;

  std::vector<SLTLevel> m_levels;
};
