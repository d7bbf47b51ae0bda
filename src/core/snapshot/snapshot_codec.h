#pragma once

// SnapshotCodec: what the two factories know of one snapshot format, its
// reader, its writer and the machines the writer can hold. Each format
// defines its codec in its own source file as kSnapshotCodec<name>, under
// the name its line in core/foundations/file_type_list.inc gives in the
// snapshot column; the factories find it through that line alone. Types
// with no snapshot reader name None.
//
//   constinit const SnapshotCodec kSnapshotCodecSP{
//       ReadAs<SnapshotSP>, WriteAs<SnapshotWriterSP>,
//       SavedModels({Model::spectrum_16k, Model::spectrum_48k})};

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

class MachineContext;

struct SnapshotCodec {
  using ReadFunction = std::unique_ptr<SnapshotReader> (*)(MachineContext& context,
                                                           std::shared_ptr<DataSource> source);
  // Given the type asked for, for writers that serve more than one.
  using WriteFunction = std::unique_ptr<SnapshotWriter> (*)(MachineContext& context,
                                                            FileType type);

  ReadFunction read = nullptr;    // null: the type is not read as a snapshot
  WriteFunction write = nullptr;  // null: nor written as one
  // One bit per Model value: the machines whose state the writer holds, and
  // so the ones that offer to save as this type.
  uint32_t savedModels = 0;
};

// The bit set of SnapshotCodec::savedModels.
constexpr uint32_t SavedModels(std::initializer_list<Model> models) {
  uint32_t bits = 0;
  for (const Model model : models) bits |= 1u << static_cast<uint32_t>(model);
  return bits;
}
inline constexpr uint32_t kSpectrumModels =
    SavedModels({Model::spectrum_16k, Model::spectrum_48k, Model::spectrum_128k,
                 Model::spectrum_plus2, Model::spectrum_plus2A, Model::spectrum_plus3});

// The makers of a reader or writer class built from the context (and, for
// readers, the source); a writer class may also take the type.
template <class Reader>
std::unique_ptr<SnapshotReader> ReadAs(MachineContext& context,
                                       std::shared_ptr<DataSource> source) {
  return std::make_unique<Reader>(context, std::move(source));
}
template <class Writer>
std::unique_ptr<SnapshotWriter> WriteAs(MachineContext& context, FileType type) {
  if constexpr (std::is_constructible_v<Writer, MachineContext&, FileType>) {
    return std::make_unique<Writer>(context, type);
  } else {
    return std::make_unique<Writer>(context);
  }
}

// kSnapshotCodec<name> for every name the file-type list gives, and
// kSnapshotCodecNone (no reader, no writer).
#define VELV_FILE_TYPE(value, id, extension, scriptName, fileClass, description, snapshotCodec, \
                       tapeReader)                                                           \
  extern const SnapshotCodec kSnapshotCodec##snapshotCodec;
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
extern const SnapshotCodec kSnapshotCodecNone;
