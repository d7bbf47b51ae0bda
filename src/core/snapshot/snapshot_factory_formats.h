#pragma once

// The format makers the two factories call. Each format's own source file
// defines its pair; a format not built into the program has a stand-in,
// in a file of its own beside the factory, that answers null (no reader or
// writer for that type). A format that arrives deletes its stand-in file.

#include <memory>

#include "core/foundations/data_source.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

class MachineContext;

// SZX: the Spectrum family's native format.
std::unique_ptr<SnapshotReader> CreateSZXReader(MachineContext& context,
                                                std::shared_ptr<DataSource> source);
std::unique_ptr<SnapshotWriter> CreateSZXWriter(MachineContext& context);

// Z80 files, versions 1 to 3.
std::unique_ptr<SnapshotReader> CreateZ80Reader(MachineContext& context,
                                                std::shared_ptr<DataSource> source);
std::unique_ptr<SnapshotWriter> CreateZ80Writer(MachineContext& context);

// RZX input recordings: the reader lives in the input-recording library,
// which sits above the snapshot formats.
std::unique_ptr<SnapshotReader> CreateRZXReader(MachineContext& context,
                                                std::shared_ptr<DataSource> source);
