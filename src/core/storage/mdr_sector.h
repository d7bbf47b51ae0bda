#pragma once

// One sector of a microdrive cartridge: the 543 bytes an .mdr image keeps for
// it (header block, record header, 512 data bytes and their checksums), plus
// three flags held in memory only. Also the catalogue entry of one file and
// the display forms of Spectrum file names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mdr {
// Byte offsets within a sector.
inline constexpr uint32_t kHdFlag = 0;
inline constexpr uint32_t kHdNum = 1;
inline constexpr uint32_t kNU1 = 2;
inline constexpr uint32_t kNU2 = 3;
inline constexpr uint32_t kHdName = 4;
inline constexpr uint32_t kHdChk = 14;
inline constexpr uint32_t kRecFlag = 15;
inline constexpr uint32_t kRecNum = 16;
inline constexpr uint32_t kRecLen = 17;
inline constexpr uint32_t kRecName = 19;
inline constexpr uint32_t kDesChk = 29;
inline constexpr uint32_t kData = 30;
inline constexpr uint32_t kDChk = 542;
inline constexpr uint32_t kSectorBytes = 543;
inline constexpr uint32_t kDataBytes = 512;
inline constexpr uint32_t kNameBytes = 10;
// The header a file's record 0 carries at the start of its data.
inline constexpr uint32_t kFileHeaderBytes = 9;
}  // namespace mdr

using MicrodriveName = std::array<uint8_t, mdr::kNameBytes>;

// One file of a cartridge's catalogue.
struct MicrodriveFileEntry {
  MicrodriveName raw_filename{};
  uint16_t length = 0;
  std::optional<uint16_t> autorun_line;
  std::optional<uint16_t> program_length;
  std::optional<uint16_t> load_address;
  std::optional<uint8_t> array_name;
  uint8_t type = 0;
  std::string filename;
  uint16_t num_sectors = 0;
  bool hidden = false;
};

struct MDRSector {
  std::array<uint8_t, mdr::kSectorBytes> bytes{};
  bool hdformatted = false;   // the header block is present
  bool recformatted = false;  // the record block is present
  bool selected = false;      // part of the file chosen by Microdrive::SelectFile

  uint8_t hdflag() const { return bytes[mdr::kHdFlag]; }
  uint8_t hdnum() const { return bytes[mdr::kHdNum]; }
  uint8_t hdchk() const { return bytes[mdr::kHdChk]; }
  uint8_t recflag() const { return bytes[mdr::kRecFlag]; }
  uint8_t recnum() const { return bytes[mdr::kRecNum]; }
  uint16_t reclen() const {
    return static_cast<uint16_t>(bytes[mdr::kRecLen] | (bytes[mdr::kRecLen + 1] << 8));
  }
  uint8_t deschk() const { return bytes[mdr::kDesChk]; }
  uint8_t dchk() const { return bytes[mdr::kDChk]; }
  const uint8_t* data() const { return bytes.data() + mdr::kData; }
  MicrodriveName hdname() const;
  MicrodriveName recname() const;
  // A 16-bit little-endian value at `offset` of the data.
  uint16_t DataWord(uint32_t offset) const {
    return static_cast<uint16_t>(data()[offset] | (data()[offset + 1] << 8));
  }

  // The Interface 1 checksums of bytes 0 to 13, 15 to 28 and 30 to 541.
  uint8_t HeaderChecksum() const;
  uint8_t RecordHeaderChecksum() const;
  uint8_t DataChecksum() const;

  // Both blocks are present.
  bool IsPresent() const { return hdformatted && recformatted; }
  // A header block whose record is marked as used.
  bool IsInUse() const;
  // Present, in use and marked as carrying data: its data checksum counts.
  bool HasVerifiableData() const;
  bool IsDataChecksumValid() const { return DataChecksum() == dchk(); }
  // Present, in use, with a good record header and a file name.
  bool IsValidRecord() const;
  bool BelongsToFile(const MicrodriveName& name) const;

  // The volume name of a present sector with a good header; false (text left
  // alone) otherwise.
  bool GetVolumeName(std::string& text) const;
  // Fills the entry from a valid record's file header; otherwise clears it.
  bool GetFileEntry(MicrodriveFileEntry& entry) const;

  std::string HeaderToText() const;
  std::string RecordHeaderToText() const;
};

// The Interface 1 checksum: the sum of the bytes modulo 255.
uint8_t MicrodriveChecksum(const uint8_t* bytes, uint32_t length);

// A ten-byte Spectrum file name as text: trailing blanks removed, or for a
// name hidden behind a leading 0 the rest with " [secret filename]";
// keywords and graphics become their text forms.
std::string ZXFileNameToText(const MicrodriveName& name);
// "$50 $52 ..." - the ten bytes in hex.
std::string MicrodriveFileNameToHex(const MicrodriveName& name);
