// Stand-in for the Z80-file makers until the Z80 reader and writer are part
// of the program: no reader or writer for the type. The Z80 format's own
// source file defines the real pair; this file goes when it arrives.

#include "core/snapshot/snapshot_factory_formats.h"

__attribute__((weak)) std::unique_ptr<SnapshotReader> CreateZ80Reader(
    MachineHost*, std::shared_ptr<DataSource>) {
  return nullptr;
}

__attribute__((weak)) std::unique_ptr<SnapshotWriter> CreateZ80Writer(MachineHost*) {
  return nullptr;
}
