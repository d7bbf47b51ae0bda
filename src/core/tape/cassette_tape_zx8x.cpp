#include "core/tape/cassette_tape_zx8x.h"

#include <string>

#include "core/basic/character_table.h"
#include "core/basic/zx8x_program_image.h"
#include "core/foundations/formatting.h"
#include "core/tape/tape_reader.h"

namespace {

// An image must hold the system variables up to E_LINE (LayoutFault says
// more) and fit below the top of a 32K RAM.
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

std::string Address(uint16_t value) { return utils::HexWord(value); }

// Where a machine's saved memory image lies.
struct ImageLayout {
  const char* machine;
  uint16_t base;          // the address of the image's first byte
  uint16_t program;       // where the program starts (after the system variables)
  uint64_t eLineOffset;   // of E_LINE in the image
};

// What keeps the ROM's LOAD from taking the image. It reads bytes until the
// address reaches E_LINE, a system variable that comes in with the first of
// them: the file must hold E_LINE and end no sooner than E_LINE says, and
// E_LINE must lie past itself (else the ROM stops at once, with nothing of a
// program loaded). Nothing else is judged: E_LINE may lie among the other
// system variables (a 1K loader that is all system variables, its code in
// the printer buffer), and the other pointers (D_FILE, VARS, DF_CC) and the
// areas they point at are the program's own business, as 1K programs keep
// code or data in them on purpose. Empty when the ROM would load the file.
std::string LayoutFault(const ImageLayout& layout, const uint8_t* image, uint64_t size) {
  const uint64_t eLineEnd = layout.eLineOffset + 2;
  if (size < eLineEnd) {
    return "The file is too short to hold the " + std::string(layout.machine) + "'s E_LINE (" +
           std::to_string(size) + " bytes; it ends at byte " + std::to_string(eLineEnd) + ")";
  }
  const uint16_t eLine = Word(image, size, layout.eLineOffset);
  if (eLine < layout.base + eLineEnd) {
    return "E_LINE (" + Address(eLine) + ") ends the load before E_LINE itself: not a " +
           layout.machine + " program";
  }
  const uint64_t claimed = eLine - layout.base;
  if (claimed > size) {
    return "E_LINE (" + Address(eLine) + ") claims " + std::to_string(claimed) +
           " bytes, more than the " + std::to_string(size) + " the file holds";
  }
  return {};
}

// What looks odd in an image the ROM loads all the same; empty when nothing
// does.
std::string LayoutOddity(const ImageLayout& layout, const uint8_t* image, uint64_t size) {
  const uint16_t eLine = Word(image, size, layout.eLineOffset);
  if (eLine >= layout.program) return {};
  return "E_LINE (" + Address(eLine) + ") lies among the system variables, before the program at " +
         Address(layout.program) + ": the ROM loads the " + std::to_string(eLine - layout.base) +
         " bytes up to it and leaves the rest of the system variables as they are";
}

constexpr ImageLayout kZX80Layout{"ZX80", 0x4000, zx8x_image::kZX80Program, 10};
constexpr ImageLayout kZX81Layout{"ZX81", zx8x_image::kZX81Start, zx8x_image::kZX81Program, 11};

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
  const std::string fault = LayoutFault(kZX80Layout, bytes.data(), size);
  if (!fault.empty()) return Malformed(fault);
  if (const std::string odd = LayoutOddity(kZX80Layout, bytes.data(), size); !odd.empty()) Report(1, odd);
  // E_LINE, the address after the saved area, as the program sees its size.
  const uint16_t reported = static_cast<uint16_t>(Word(bytes.data(), size, 10) - 0x4000);
  (void)deck.AddBlock(CassetteBlockType::zx80, 0, size, CassetteBlock::ZX80Block{bytes});
  Report(0, "Program size: " + std::to_string(reported) + " bytes");
  if (reported < size) {
    Report(1, "Image size (" + std::to_string(size) + ") is larger than reported program size");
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
  const std::string fault = LayoutFault(kZX81Layout, image, size);
  if (!fault.empty()) return Malformed(fault);
  if (const std::string odd = LayoutOddity(kZX81Layout, image, size); !odd.empty()) Report(1, odd);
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
