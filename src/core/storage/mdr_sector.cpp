/*
 * Interprets the raw bytes of one cartridge sector and turns names and headers into text, without
 * changing the sector. The tests build on one another: the presence flags and the in-use bits come
 * first, then the record header's checksum and name, and only a record that passes them is matched
 * to a file or decoded as a catalogue entry. Checksums are recomputed from the current bytes at
 * every call and compared with the stored ones. Names pass through the Spectrum character table on
 * their way to text.
 */
#include "core/storage/mdr_sector.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "core/basic/character_table.h"

using namespace mdr;

namespace {

bool IsSpaceChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && IsSpaceChar(text.back())) text.pop_back();
}

std::string Hex2(uint8_t value) { return fmt::format("${:02X}", value); }

// Pads on the right to at least `width` characters.
std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

// Reducing after every byte keeps the running sum at 254 or less, so one subtraction is enough:
// 200 + 100 = 300 becomes 45. The result is never 255, and a run of 0xFF bytes gives 0 just as a
// run of zeros does.
uint8_t MicrodriveChecksum(const uint8_t* bytes, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) {
    sum += bytes[i];
    if (sum >= 255) sum -= 255;
  }
  return static_cast<uint8_t>(sum);
}

MicrodriveName MDRSector::hdname() const {
  MicrodriveName name{};
  std::copy_n(bytes.begin() + kHdName, kNameBytes, name.begin());
  return name;
}

MicrodriveName MDRSector::recname() const {
  MicrodriveName name{};
  std::copy_n(bytes.begin() + kRecName, kNameBytes, name.begin());
  return name;
}

// The stored checksum byte lies just past the summed range, so the result does not depend on it
// and can be written straight into it, as Microdrive::FormatSectors does.
uint8_t MDRSector::HeaderChecksum() const { return MicrodriveChecksum(bytes.data(), 14); }

uint8_t MDRSector::RecordHeaderChecksum() const {
  return MicrodriveChecksum(bytes.data() + kRecFlag, 14);
}

uint8_t MDRSector::DataChecksum() const { return MicrodriveChecksum(data(), kDataBytes); }

// A length of 512 is 0x0200, which puts 0x02 in the high length byte. A full record therefore
// counts as used even when bit 1 of its flag is clear, while a shorter one needs that bit.
bool MDRSector::IsInUse() const {
  // Bit 1 of the flag, or bit 9 of the length (a full 512-byte record).
  return (hdflag() & 0x01) != 0 && ((recflag() & 0x02) != 0 || (bytes[kRecLen + 1] & 0x02) != 0);
}

bool MDRSector::HasVerifiableData() const {
  return IsPresent() && IsInUse() && (recflag() & 0x04) != 0;
}

// Two leading zero bytes count as no name, but a single one is a hidden file's name and passes.
// The data checksum plays no part here.
bool MDRSector::IsValidRecord() const {
  return IsPresent() && IsInUse() && RecordHeaderChecksum() == deschk() &&
         !(bytes[kRecName] == 0 && bytes[kRecName + 1] == 0);
}

// Compares all ten raw bytes, so letter case, padding blanks and a leading 0 must match too.
bool MDRSector::BelongsToFile(const MicrodriveName& name) const {
  return IsValidRecord() && std::equal(name.begin(), name.end(), bytes.begin() + kRecName);
}

bool MDRSector::GetVolumeName(std::string& text) const {
  if (!IsPresent() || (hdflag() & 0x01) == 0 || HeaderChecksum() != hdchk()) return false;
  std::string raw(reinterpret_cast<const char*>(bytes.data() + kHdName), kNameBytes);
  TrimTrailingBlanks(raw);
  text = ZXBytesToText(*GetSpectrumCharacterTable(), raw);
  return true;
}

// The record number is not tested, so the caller has to pick record 0, whose data begins with the
// file header. num_sectors is not filled from a valid record.
bool MDRSector::GetFileEntry(MicrodriveFileEntry& entry) const {
  if (!IsValidRecord()) {
    entry = MicrodriveFileEntry{};
    return false;
  }
  entry.raw_filename = recname();
  entry.hidden = entry.raw_filename[0] == 0;
  entry.type = data()[0];
  entry.filename = ZXFileNameToText(entry.raw_filename);
  entry.length = DataWord(1);
  switch (entry.type) {
    case 0: {
      entry.program_length = DataWord(5);
      const uint16_t line = DataWord(7);
      // A line number of 0x8000 or above means that the program does not start by itself, so
      // autorun_line stays empty.
      if (line < 0x8000) entry.autorun_line = line;
      break;
    }
    case 3: entry.load_address = DataWord(3); break;
    case 1:
    // An array's name sits at offset 5, the place where a program keeps the low byte of its
    // program length, so the type must be known before this byte is read.
    case 2: entry.array_name = data()[5]; break;
    default: break;
  }
  return true;
}

std::string MDRSector::HeaderToText() const {
  return fmt::format("hdflag:{}, hdnum:{}, NU1:{}, NU2:{}, hdname:{}, hdchk:{}", Hex2(hdflag()),
                     Hex2(hdnum()), Hex2(bytes[kNU1]), Hex2(bytes[kNU2]),
                     PadRight(ZXFileNameToText(hdname()), 10), Hex2(hdchk()));
}

std::string MDRSector::RecordHeaderToText() const {
  return fmt::format("recflag:{}, recnum:{}, reclen:${:04X}, recname:{}, deschk:{}, inuse:{}",
                     Hex2(recflag()), Hex2(recnum()), reclen(),
                     PadRight(ZXFileNameToText(recname()), 10), Hex2(deschk()),
                     IsInUse() ? "true" : "false");
}

std::string ZXFileNameToText(const MicrodriveName& name) {
  std::string text(reinterpret_cast<const char*>(name.data()), name.size());
  // For a hidden name only the leading 0 is removed and the trailing blanks stay: 0, "run" and six
  // blanks give "run", the six blanks and the suffix. A name starting with two zeros takes the
  // other branch.
  if (name[0] == 0 && name[1] != 0) {
    text.erase(0, 1);
    text += " [secret filename]";
  } else {
    TrimTrailingBlanks(text);
  }
  return ZXBytesToText(*GetSpectrumCharacterTable(), text);
}

std::string MicrodriveFileNameToHex(const MicrodriveName& name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    if (i > 0) text += ' ';
    text += Hex2(name[i]);
  }
  return text;
}
