/*
 * Parse builds the machine, attaches the Interface 2, then looks that peripheral up and hands it
 * the file's bytes, fitted to the cartridge size by CartridgeImage.
 */
#include "core/snapshot/formats/snapshot_rom.h"

#include <algorithm>
#include <utility>

#include "core/machine/machine.h"
#include "core/peripherals/paging_boards.h"
#include "core/snapshot/snapshot_codec.h"

SnapshotROMFile::SnapshotROMFile(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::rom, std::move(source)) {}

std::vector<uint8_t> SnapshotROMFile::CartridgeImage(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> image(kCartridgeSize, 0xFF);
  // An empty file copies nothing and leaves 16384 bytes of 0xFF.
  std::copy_n(file.begin(), std::min(file.size(), kCartridgeSize), image.begin());
  return image;
}

Status SnapshotROMFile::Parse() {
  if (!CreateMachine(Model::spectrum_48k)) return Status::unsupported_hardware;
  AttachPeripheral(PeripheralId::zx_if2, 0);
  const std::vector<uint8_t> image = CartridgeImage(GetData());
  // The lookup is by identifier, so the interface must be attached first; the cast gives null for
  // a peripheral of another type.
  auto* slot = dynamic_cast<Interface2*>(
      GetMachine()->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if2)));
  if (slot != nullptr) slot->InsertROMCartridge(image);
  return Status::ok;
}

constinit const SnapshotCodec kSnapshotCodecROM{ReadAs<SnapshotROMFile>, nullptr, 0};
