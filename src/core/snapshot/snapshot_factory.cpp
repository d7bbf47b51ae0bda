#include "core/snapshot/snapshot_factory.h"

#include "core/snapshot/formats/snapshot_sna.h"
#include "core/snapshot/snapshot_factory_formats.h"

// Formats not listed here have no reader or writer yet and answer null.
// The SZX and Z80 makers are defined by their formats' own source files
// (CreateSZXReader, CreateSZXWriter, CreateZ80Reader, CreateZ80Writer; see
// snapshot_factory_formats.h).

namespace SnapshotReaderFactory {

std::unique_ptr<SnapshotReader> Create(MachineHost* host, FileType type,
                                       std::shared_ptr<DataSource> source) {
  switch (type) {
    case FileType::sna:
      return std::make_unique<SnapshotSNA>(host, std::move(source));
    case FileType::z80:
      return CreateZ80Reader(host, std::move(source));
    case FileType::szx:
      return CreateSZXReader(host, std::move(source));
    default:
      return nullptr;
  }
}

}  // namespace SnapshotReaderFactory

namespace SnapshotWriterFactory {

std::unique_ptr<SnapshotWriter> Create(MachineHost* host, FileType type) {
  switch (type) {
    case FileType::sna:
      return std::make_unique<SnapshotWriterSNA>(host);
    case FileType::z80:
      return CreateZ80Writer(host);
    case FileType::szx:
      return CreateSZXWriter(host);
    default:
      return nullptr;
  }
}

}  // namespace SnapshotWriterFactory
