#pragma once

// TapeReader: how the deck makes the reader of one tape format. Each format
// defines its reader in its own source file as kTapeReader<name>, under the
// name its line in core/foundations/file_type_list.inc gives in the tape
// column; CreateCassetteTape finds it through that line alone. Types that
// are no tape name None.
//
//   constinit const TapeReader kTapeReaderTAP{ReadTapeAs<CassetteTapeTAP>};

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/tape/cassette_tape.h"
#include "core/tape/tape_block_list.h"

struct TapeReader {
  using MakeFunction = std::unique_ptr<CassetteTape> (*)(FileType type, TapeBlockList& deck,
                                                         std::shared_ptr<DataSource> source,
                                                         uint32_t clockHz);
  MakeFunction make = nullptr;  // null: the type is not read as a tape
};

// The maker of a reader class built from the deck and the source, and also
// the file type or the clock when its constructor takes one of them.
template <class Reader>
std::unique_ptr<CassetteTape> ReadTapeAs(FileType type, TapeBlockList& deck,
                                         std::shared_ptr<DataSource> source, uint32_t clockHz) {
  using Source = std::shared_ptr<DataSource>;
  if constexpr (std::is_constructible_v<Reader, TapeBlockList&, Source, FileType>) {
    return std::make_unique<Reader>(deck, std::move(source), type);
  } else if constexpr (std::is_constructible_v<Reader, TapeBlockList&, Source, uint32_t>) {
    return std::make_unique<Reader>(deck, std::move(source), clockHz);
  } else {
    return std::make_unique<Reader>(deck, std::move(source));
  }
}

// kTapeReader<name> for every name the file-type list gives, and
// kTapeReaderNone (no reader).
#define VELV_FILE_TYPE(value, id, extension, scriptName, fileClass, description, snapshotCodec, \
                       tapeReader)                                                           \
  extern const TapeReader kTapeReader##tapeReader;
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
extern const TapeReader kTapeReaderNone;
