// Stand-in for the SZX makers until the SZX reader and writer are part of
// the program: no reader or writer for the type. The SZX format's own source
// file defines the real pair; this file goes when it arrives.

#include "core/snapshot/snapshot_factory_formats.h"

__attribute__((weak)) std::unique_ptr<SnapshotReader> CreateSZXReader(
    MachineHost*, std::shared_ptr<DataSource>) {
  return nullptr;
}

__attribute__((weak)) std::unique_ptr<SnapshotWriter> CreateSZXWriter(MachineHost*) {
  return nullptr;
}
