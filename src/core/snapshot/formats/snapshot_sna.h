#pragma once

// SNA snapshots of the 48K and 128K Spectrum: a 27-byte register header and
// the RAM, and for the 128K a short extension with the program counter, the
// paging port and the remaining banks. There is no signature: the file's
// length alone tells the kind. The 48K file has no PC field; the program
// counter sits on the stack.

#include <cstdint>
#include <vector>

#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

class Speccy;

namespace sna {
inline constexpr uint32_t kHeaderSize = 27;
inline constexpr uint32_t kBankSize = 16384;
inline constexpr uint32_t kFile48K = 49179;
inline constexpr uint32_t kFile128KShort = 131103;  // paged bank other than 5 and 2
inline constexpr uint32_t kFile128KLong = 147487;   // paged bank 5 or 2
inline constexpr uint32_t kPCOffset = 49179;
inline constexpr uint32_t k7FFDOffset = 49181;
inline constexpr uint32_t kExtraBanksOffset = 49183;
}  // namespace sna

class SnapshotSNA : public SnapshotReader {
 public:
  SnapshotSNA(MachineContext& context, std::shared_ptr<DataSource> source)
      : SnapshotReader(context, FileType::sna, std::move(source)) {}

  Status Parse() override;

  // Sets registers, interrupt flags and mode, and the border of the host's
  // Spectrum from a 27-byte register header (the SNX reader shares it).
  void ReadRegisters(const uint8_t* header);

 protected:
  static constexpr const char* kSNATag = "[SNAR] ";

  void Read128KPages();
};

class SnapshotWriterSNA : public SnapshotWriter {
 public:
  explicit SnapshotWriterSNA(MachineContext& context) : SnapshotWriter(context, FileType::sna) {}

  Status Write() override;

  // Fills a 27-byte register header from the host's Spectrum; SP is stored
  // plus the adjustment, modulo 65536 (the SNX writer shares it).
  void WriteRegisters(uint8_t* header, int32_t spAdjustment) const;
  void WriteHeader(int32_t spAdjustment);
  // One block per bank, in list order; a bank the machine lacks is skipped.
  void WriteBanks(const std::vector<uint8_t>& banks);
};
