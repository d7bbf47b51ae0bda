#include "core/tape/cassette_tape_zx8x.h"

#include <string>

#include "core/basic/character_table.h"
#include "core/tape/tape_reader.h"

namespace {

// An image must hold more than the system variables up to E_LINE and fit
// below the top of a 32K RAM.
constexpr uint64_t kMinImageSize = 11;
constexpr uint64_t kMaxImageSize = 32767;
// The longest .p81 name, in codes.
constexpr std::size_t kMaxNameCodes = 128;

// A 16-bit number of the image; a byte beyond its end (a file that ends
// inside E_LINE) counts as 0 rather than being read from past the file.
uint16_t Word(const uint8_t* image, uint64_t size, uint64_t offset) {
  const uint32_t low = offset < size ? image[offset] : 0;
  const uint32_t high = offset + 1 < size ? image[offset + 1] : 0;
  return static_cast<uint16_t>(low | (high << 8));
}

}  // namespace

Status CassetteTape80::Parse() {
  const auto& bytes = Bytes();
  const uint64_t size = bytes.size();
  if (size < kMinImageSize) {
    Report(2, "The snapshot is smaller than expected at " + std::to_string(size) + " bytes in size.");
    return Status::bad_size;
  }
  if (size > kMaxImageSize) {
    Report(2, "The snapshot is larger than expected at " + std::to_string(size) + " bytes in size.");
    return Status::bad_size;
  }
  // E_LINE, the address after the saved area, as the program sees its size.
  const uint16_t reported = static_cast<uint16_t>(Word(bytes.data(), size, 10) - 0x4000);
  (void)deck.AddBlock(CassetteBlockType::zx80, 0, size, CassetteBlock::ZX80Block{bytes});
  Report(0, "Program size: " + std::to_string(reported) + " bytes");
  if (reported < size) {
    Report(1, "Image size (" + std::to_string(size) + ") is larger than reported program size");
  } else if (size < reported) {
    Report(1, "Image size (" + std::to_string(size) + ") is smaller than reported program size");
  }
  return Status::ok;
}

Status CassetteTape81::Parse() {
  const auto& bytes = Bytes();
  std::size_t start = 0;
  std::string name;
  if (!bytes.empty() && fileType == FileType::p81) {
    // The name runs up to the first code with bit 7 set, which is its last.
    std::size_t end = 0;
    while (end < bytes.size() && (bytes[end] & 0x80) == 0) ++end;
    if (end == bytes.size()) {
      return Malformed("The filename prefix has no end (no character with bit 7 set)");
    }
    if (end >= kMaxNameCodes) {
      return Malformed("The filename prefix is longer than 128 characters (" +
                       std::to_string(end + 1) + ")");
    }
    std::string codes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end + 1));
    codes.back() = static_cast<char>(codes.back() & 0x7F);
    name = ZXBytesToText(*GetZX81CharacterTable(), codes);
    start = end + 1;
  }
  const uint64_t size = bytes.size() - start;
  if (size < kMinImageSize) {
    Report(2, "The snapshot is smaller than expected at " + std::to_string(size) + " bytes in size.");
    return Status::bad_size;
  }
  if (size > kMaxImageSize) {
    Report(2, "The snapshot is larger than expected at " + std::to_string(size) + " bytes in size.");
    return Status::bad_size;
  }
  const uint8_t* image = bytes.data() + start;
  const int32_t reported = static_cast<int32_t>(Word(image, size, 11)) - 0x4009;
  CassetteBlock::ZX81Block block;
  block.data.assign(image, image + size);
  block.name = std::move(name);
  (void)deck.AddBlock(CassetteBlockType::zx81, 0, size, std::move(block));
  Report(0, "Reported program size: " + std::to_string(reported) + " bytes");
  return Status::ok;
}

constinit const TapeReader kTapeReaderZX80{ReadTapeAs<CassetteTape80>};
constinit const TapeReader kTapeReaderZX81{ReadTapeAs<CassetteTape81>};
