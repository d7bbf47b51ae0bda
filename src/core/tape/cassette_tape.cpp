/*
 * Picks the reader for a tape image by its file type and runs it to fill a block list.
 * ParseTapeImage clears the list, has CreateCassetteTape look the type up in a table built from
 * the file-type list, swaps in the TZX reader if the signature calls for it, then parses and
 * judges the result. The base class gives the readers their bytes, settings and tagged reports.
 */
#include "core/tape/cassette_tape.h"

#include <cstdio>
#include <iterator>

#include "core/tape/cassette_tape_tzx.h"
#include "core/tape/tape_reader.h"

CassetteTape::CassetteTape(TapeBlockList& deck, std::shared_ptr<DataSource> source)
    : deck(deck), source(std::move(source)) {}

CassetteTape::~CassetteTape() = default;

Model CassetteTape::GetPreferredModel() {
  return m_settings.loadModel;
}

// Without a source the reader sees an empty image, which a parser's own size check can then turn
// down.
const std::vector<uint8_t>& CassetteTape::Bytes() const {
  static const std::vector<uint8_t> kNone;
  return source ? source->GetData() : kNone;
}

void CassetteTape::Report(int32_t severity, const std::string& text, bool toNotes) const {
  deck.Report(Tag(), severity, text, toNotes);
}

Status CassetteTape::Malformed(const std::string& text) const {
  Report(2, text);
  return Status::malformed;
}

// Two is a minimum width: 7 gives " 7" and 123 stays "123". The buffer has room for the 20 digits
// of the largest 64-bit number.
std::string CassetteTape::Padded2(uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%2llu", static_cast<unsigned long long>(value));
  return buffer;
}

constinit const TapeReader kTapeReaderNone{};

namespace {

// Indexed by FileType value: each type's reader as its line in the file-type
// list names it.
constexpr const TapeReader* kTapeReaders[] = {
#define VELV_FILE_TYPE(value, id, extension, scriptName, fileClass, description, snapshotCodec, \
                       tapeReader)                                                           \
  &kTapeReader##tapeReader,
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
};
// This checks the count only. The lines of the list must also stand in the order of the FileType
// values, because a line's position is its index.
static_assert(std::size(kTapeReaders) == static_cast<std::size_t>(kFileTypeCount));

}  // namespace

std::unique_ptr<CassetteTape> CreateCassetteTape(FileType type, TapeBlockList& deck,
                                                 std::shared_ptr<DataSource> source,
                                                 uint32_t clockHz, const TapeReadSettings& settings) {
  // As an unsigned number, a value outside the table on either side fails the single range test
  // below and gets the empty reader entry.
  const uint32_t value = static_cast<uint32_t>(type);
  const TapeReader& reader =
      value < std::size(kTapeReaders) ? *kTapeReaders[value] : kTapeReaderNone;
  std::unique_ptr<CassetteTape> made =
      reader.make ? reader.make(type, deck, std::move(source), clockHz) : nullptr;
  // Settings arrive after construction, so a reader's constructor sees only the defaults. They
  // must be set before GetPreferredModel, which answers from them by default.
  if (made) made->SetSettings(settings);
  return made;
}

TapeImageParse ParseTapeImage(std::shared_ptr<DataSource> source, FileType type,
                              TapeBlockList& into, uint32_t clockHz,
                              const TapeReadSettings& settings) {
  TapeImageParse result;
  into.Clear();
  auto reader = CreateCassetteTape(type, into, source, clockHz, settings);
  if (!reader) {
    into.Report(TapeBlockList::kTag, 2,
                "Unable to load unsupported tape image: " +
                    (source ? source->GetDisplayPath() : std::string()));
    result.status = Status::unsupported;
    return result;
  }
  // Asked of the reader for the stated type; the answer is kept even if the TZX reader takes over
  // below.
  result.preferredModel = reader->GetPreferredModel();
  if (type != FileType::tzx && source && IsTZXSignature(*source)) {
    into.Report(TapeBlockList::kTag, 1,
                "This appears to be a .tzx file with an incorrect extension. It will be loaded "
                "as a .tzx file.");
    // The first reader has parsed nothing yet, so it can simply be replaced. This one is made
    // directly, not by CreateCassetteTape, and so needs the settings handed over again.
    reader = std::make_unique<CassetteTapeTZX>(into, source);
    reader->SetSettings(settings);
    result.readAsTZX = true;
  }
  into.currentBlock = 0;
  result.status = reader->Parse();
  // A reader can succeed without finding a block: a PZX image of just eight bytes with the right
  // tag passes its checks, but its loop never runs.
  if (result.status == Status::ok && into.Empty()) {
    into.Report(TapeBlockList::kTag, 2, "The tape image doesn't appear to contain any valid blocks");
    result.status = Status::malformed;
  }
  // The reader may have appended blocks before it failed; the caller must not be left with part of
  // a tape.
  if (result.status != Status::ok) {
    into.Clear();
    return result;
  }
  into.currentBlock = 0;
  // The list grew by doubling while it was read; a tape of many small
  // blocks would keep up to twice its room for good.
  into.Blocks().shrink_to_fit();
  if (into.groupStartBlock) {
    into.Report(TapeBlockList::kTag, 1, "Warning - Group block open at end of tape image");
  }
  if (into.loopStartBlock) {
    into.Report(TapeBlockList::kTag, 1, "Warning - Loop block open at end of tape image");
  }
  return result;
}
