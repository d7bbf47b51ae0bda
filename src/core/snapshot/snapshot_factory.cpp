#include "core/snapshot/snapshot_factory.h"

#include "core/snapshot/formats/snapshot_ace.h"
#include "core/snapshot/formats/snapshot_rom.h"
#include "core/snapshot/formats/snapshot_scr.h"
#include "core/snapshot/formats/snapshot_slt.h"
#include "core/snapshot/formats/snapshot_sna.h"
#include "core/snapshot/formats/snapshot_snx.h"
#include "core/snapshot/formats/snapshot_sp.h"
#include "core/snapshot/formats/snapshot_z81.h"
#include "core/snapshot/formats/snapshot_zxs.h"
#include "core/snapshot/snapshot_factory_formats.h"

// Types that are not snapshots answer null. The SZX and Z80 makers are
// defined by their formats' own source files (CreateSZXReader,
// CreateSZXWriter, CreateZ80Reader, CreateZ80Writer; see
// snapshot_factory_formats.h).

namespace SnapshotReaderFactory {

std::unique_ptr<SnapshotReader> Create(MachineContext& context, FileType type,
                                       std::shared_ptr<DataSource> source) {
  switch (type) {
    case FileType::sna:
      return std::make_unique<SnapshotSNA>(context, std::move(source));
    case FileType::z80:
      return CreateZ80Reader(context, std::move(source));
    case FileType::snx:
      return std::make_unique<SnapshotSNX>(context, std::move(source));
    case FileType::slt:
      return SnapshotSLT::Create(context, std::move(source));
    case FileType::szx:
      return CreateSZXReader(context, std::move(source));
    case FileType::rzx:
      return CreateRZXReader(context, std::move(source));
    case FileType::scr:
    case FileType::mlt:
      return SnapshotSCR::Create(context, std::move(source));
    case FileType::rom:
      return std::make_unique<SnapshotROMFile>(context, std::move(source));
    case FileType::sp:
      return std::make_unique<SnapshotSP>(context, std::move(source));
    case FileType::ace:
      return std::make_unique<SnapshotACE>(context, std::move(source));
    case FileType::zxs:
      return std::make_unique<SnapshotZXS>(context, std::move(source));
    case FileType::z81:
      return std::make_unique<SnapshotZ81>(context, std::move(source));
    default:
      return nullptr;
  }
}

}  // namespace SnapshotReaderFactory

namespace SnapshotWriterFactory {

std::unique_ptr<SnapshotWriter> Create(MachineContext& context, FileType type) {
  switch (type) {
    case FileType::sna:
      return std::make_unique<SnapshotWriterSNA>(context);
    case FileType::snx:
      return std::make_unique<SnapshotWriterSNX>(context);
    case FileType::z80:
      return CreateZ80Writer(context);
    case FileType::szx:
      return CreateSZXWriter(context);
    case FileType::scr:
    case FileType::mlt:
      return std::make_unique<SnapshotWriterSCR>(context, type);
    case FileType::sp:
      return std::make_unique<SnapshotWriterSP>(context);
    case FileType::ace:
      return std::make_unique<SnapshotWriterACE>(context);
    case FileType::z81:
      return std::make_unique<SnapshotWriterZ81>(context);
    default:
      return nullptr;
  }
}

}  // namespace SnapshotWriterFactory
