/*
 * Turns a file type into a snapshot reader, a writer or a yes/no on saving, through one table of
 * codec pointers expanded from the file-type list. The three public functions share the same
 * lookup, so a type without the needed codec function yields null or false and nothing is logged.
 */
#include "core/snapshot/snapshot_factory.h"

#include <iterator>

#include "core/snapshot/snapshot_codec.h"

constinit const SnapshotCodec kSnapshotCodecNone{};

namespace {

// Indexed by FileType value: each type's codec as its line in the file-type
// list names it.
constexpr const SnapshotCodec* kCodecs[] = {
#define VELV_FILE_TYPE(value, id, extension, scriptName, fileClass, description, snapshotCodec, \
                       tapeReader)                                                           \
  &kSnapshotCodec##snapshotCodec,
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
};
// CodecOf indexes by enum value, so the table needs exactly one entry per counted file type.
static_assert(std::size(kCodecs) == static_cast<std::size_t>(kFileTypeCount));

const SnapshotCodec& CodecOf(FileType type) {
  const uint32_t value = static_cast<uint32_t>(type);
  // A value past the table gets the empty codec, whose null functions callers already handle.
  return value < std::size(kCodecs) ? *kCodecs[value] : kSnapshotCodecNone;
}

}  // namespace

namespace SnapshotReaderFactory {

std::unique_ptr<SnapshotReader> Create(MachineContext& context, FileType type,
                                       std::shared_ptr<DataSource> source) {
  const SnapshotCodec& codec = CodecOf(type);
  return codec.read ? codec.read(context, std::move(source)) : nullptr;
}

}  // namespace SnapshotReaderFactory

namespace SnapshotWriterFactory {

std::unique_ptr<SnapshotWriter> Create(MachineContext& context, FileType type) {
  const SnapshotCodec& codec = CodecOf(type);
  return codec.write ? codec.write(context, type) : nullptr;
}

bool Saves(FileType type, Model model) {
  const uint32_t bit = static_cast<uint32_t>(model);
  const SnapshotCodec& codec = CodecOf(type);
  // The range test must precede the shift, since shifting a 32-bit value by 32 or more is
  // undefined.
  return codec.write != nullptr && bit < 32 && (codec.savedModels & (1u << bit)) != 0;
}

}  // namespace SnapshotWriterFactory
