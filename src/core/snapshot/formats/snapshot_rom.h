#pragma once

// ROM files: the 16 KB image of a ZX Interface 2 cartridge, loaded into a new
// 48K Spectrum with the Interface 2 attached. A shorter file is padded with
// 0xFF; bytes after the first 16384 are ignored. There is no writer.
// (SnapshotROM is the replacement-ROM record of a snapshot image.)

#include <cstdint>
#include <memory>
#include <vector>

#include "core/snapshot/snapshot_reader.h"

class SnapshotROMFile : public SnapshotReader {
 public:
  static constexpr std::size_t kCartridgeSize = 16384;

  SnapshotROMFile(MachineContext& context, std::shared_ptr<DataSource> source);
  Status Parse() override;

  // The cartridge image a file's bytes give.
  static std::vector<uint8_t> CartridgeImage(const std::vector<uint8_t>& file);
};
