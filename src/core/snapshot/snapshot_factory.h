#pragma once

// The makers of the snapshot readers and writers, by file type. Both answer
// null for a type without a reader or writer, and log nothing then. Each
// type's reader and writer are its format's codec (snapshot_codec.h), found
// through the type's line in the file-type list.

#include <memory>

#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

class MachineContext;

namespace SnapshotReaderFactory {
// The reader of the file's format, sharing the source. Screen files (scr and
// mlt) both get a reader of type scr.
std::unique_ptr<SnapshotReader> Create(MachineContext& context, FileType type,
                                       std::shared_ptr<DataSource> source);
}  // namespace SnapshotReaderFactory

namespace SnapshotWriterFactory {
std::unique_ptr<SnapshotWriter> Create(MachineContext& context, FileType type);
// True when the type has a writer that holds a machine of this model: the
// types a machine offers to save as (Machine::IsSnapshotTypeSupported).
bool Saves(FileType type, Model model);
}  // namespace SnapshotWriterFactory
