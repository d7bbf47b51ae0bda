// Reading a cartridge without the emulated Spectrum: the volume name, the
// catalogue, one file's bytes in record order, the BASIC export and the
// integrity check.

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "core/basic/character_table.h"
#include "core/machine/machine_settings.h"
#include "core/foundations/velvy_log.h"
#include "core/storage/microdrive.h"

using namespace mdr;

namespace {

// Severities in use here are 0 for information, 1 and 2 for faults, and 3 for a full check that
// ends with no issues.
void LogCart(int32_t severity, const std::string& text) { VelvyLog::Get().Log(severity, "[MDRV] " + text); }

// Severity 2 for a count that reports a fault, 0 otherwise.
int32_t CountSeverity(uint64_t count) { return count > 0 ? 2 : 0; }

}  // namespace

// The map is walked in ascending key order, so the list comes out sorted, and a number found in
// two sectors is shown once.
void LogRecordNumbers(const std::map<uint8_t, size_t>& records) {
  std::string text;
  for (const auto& [recnum, index] : records) {
    (void)index;
    if (!text.empty()) text += ',';
    text += std::to_string(recnum);
  }
  LogCart(0, "recnums for this file: " + text);
}

// The first sector in image order that yields a name decides. CheckVolumeNames is what reports a
// cartridge whose sectors disagree.
std::string Microdrive::GetVolumeName() const {
  std::string name;
  for (const MDRSector& sector : m_sectors) {
    if (sector.GetVolumeName(name)) return name;
  }
  return "<NO-VOL-NAME>";
}

// Gives one entry per distinct raw name. A file's records may lie anywhere in the image, so an
// entry starts from whichever record is met first and is filled again once record 0 turns up.
void Microdrive::Catalogue(std::vector<MicrodriveFileEntry>& out) const {
  out.clear();
  for (const MDRSector& sector : m_sectors) {
    if (!sector.IsValidRecord() || sector.HeaderChecksum() != sector.hdchk()) continue;
    const MicrodriveName name = sector.recname();
    auto found = std::find_if(out.begin(), out.end(),
                              [&](const MicrodriveFileEntry& e) { return e.raw_filename == name; });
    if (found == out.end()) {
      MicrodriveFileEntry entry;
      sector.GetFileEntry(entry);
      entry.num_sectors = 1;
      out.push_back(std::move(entry));
      // push_back may move the vector's storage, so the iterator is taken afresh before the record
      // 0 step below uses it.
      found = out.end() - 1;
    } else {
      ++found->num_sectors;
    }
    // Record 0 replaces the provisional entry completely, and only the sector count is carried
    // across. With records met in the order 2, 0, 1 the count goes 1, 2, 3, while the details come
    // from the second sector. A file without record 0 keeps the provisional entry.
    if (sector.recnum() == 0) {
      const uint16_t count = found->num_sectors;
      *found = MicrodriveFileEntry{};
      sector.GetFileEntry(*found);
      found->num_sectors = count;
    }
  }
  // Sorting uses the raw name bytes, not the converted text. Raw names are unique here, so the
  // result does not depend on where the sectors lie.
  std::sort(out.begin(), out.end(), [](const MicrodriveFileEntry& a, const MicrodriveFileEntry& b) {
    return a.raw_filename < b.raw_filename;
  });
}

// Rewrites the selected flag of each sector, which drops an earlier selection. The result is true
// as soon as one sector matches, even if record 0 is absent; m_selectedFile then stays at its
// default values.
bool Microdrive::SelectFile(const MicrodriveName& name) {
  m_selectedFile = MicrodriveFileEntry{};
  bool any = false;
  for (MDRSector& sector : m_sectors) {
    sector.selected = sector.BelongsToFile(name);
    if (!sector.selected) continue;
    any = true;
    if (sector.recnum() == 0) {
      m_selectedFile = MicrodriveFileEntry{};
      sector.GetFileEntry(m_selectedFile);
    }
  }
  return any;
}

// Gathers and checks the file's records first and joins their payloads last, so out.data stays
// empty unless the result is ok. Only the raw name of the key is used. An ok result can still come
// with issues above zero, for instance after a bad data checksum. out.header is written only when
// record 0 is found.
Status Microdrive::ReadFile(const MicrodriveFileEntry& key, MicrodriveFileData& out, bool checking) const {
  out.issues = 0;
  out.data.clear();
  const std::string name = ZXFileNameToText(key.raw_filename);
  // Maps a record number to its sector index. The ordered map lets the loops below run in record
  // order whatever the sector order is.
  std::map<uint8_t, size_t> records;
  uint64_t totalLength = 0;
  uint64_t badChecksums = 0;
  bool haveRecordZero = false;

  for (size_t i = 0; i < m_sectors.size(); ++i) {
    const MDRSector& sector = m_sectors[i];
    if (!sector.BelongsToFile(key.raw_filename)) continue;
    const uint8_t recnum = sector.recnum();
    // A repeated number is an issue, and its length is left out of the total, which holds one
    // length per record number.
    if (auto seen = records.find(recnum); seen != records.end()) {
      ++out.issues;
      LogCart(1, fmt::format("Duplicate recnum of {} in sector #{} (formatted #{}), previously seen in "
                             "sector #{} (formatted #{})",
                             recnum, i, sector.hdnum(), seen->second, m_sectors[seen->second].hdnum()));
    } else {
      totalLength += sector.reclen();
    }
    // For a repeated number the later sector takes the place of the earlier one, so its payload is
    // the one copied out.
    records[recnum] = i;
    if (recnum == 0) {
      out.header = MicrodriveFileEntry{};
      sector.GetFileEntry(out.header);
      haveRecordZero = true;
    }
    // A failed checksum is counted but does not stop the read; the sector's bytes are still used.
    if (!sector.IsDataChecksumValid()) {
      ++out.issues;
      ++badChecksums;
      LogCart(2, fmt::format("Sector entry #{} (formatted #{}, recnum {}) checksum expected: ${:02X}, got ${:02X}",
                             i, sector.hdnum(), recnum, sector.dchk(), sector.DataChecksum()));
    }
  }

  if (records.empty()) {
    LogCart(1, "Unable to find any sector records belonging to file '" + name + "'");
    return Status::not_found;
  }
  if (checking && badChecksums == 0) {
    LogCart(0, fmt::format("All {} sector data checksums match the data", records.size()));
  }
  // The file length comes from record 0, so neither the size checks nor the copy can go on without
  // it.
  if (!haveRecordZero) {
    ++out.issues;
    LogCart(1, "Unable to find recnum #0 for the file '" + name + "'");
    if (checking) LogRecordNumbers(records);
    return Status::malformed;
  }

  // After a mismatch the expected number restarts from the one found, so one hole counts once.
  // Records 0, 1, 3, 4 give a single gap: 2 is expected at 3, then 4 is expected and met. The wrap
  // from 255 to 0 does no harm, as no key can follow 255.
  uint8_t expected = 0;
  uint32_t position = 0;
  uint64_t gaps = 0;
  for (const auto& [recnum, index] : records) {
    (void)index;
    if (recnum != expected) {
      LogCart(2, fmt::format("recnum #{} was expected to be {} next in the sequence, but is actually {}",
                             position, expected, recnum));
      ++gaps;
    }
    expected = static_cast<uint8_t>(recnum + 1);
    ++position;
  }
  // However many gaps there are, they add one issue together.
  if (gaps > 0) {
    ++out.issues;
    if (checking) LogRecordNumbers(records);
    LogCart(1, fmt::format("{} issues were found with the recnum values, which may cause issues when the "
                           "Interface 1 reads the file",
                           gaps));
  } else if (checking) {
    LogCart(0, fmt::format("All {} recnums are present and in sequence", records.size()));
  }

  // The file header is stored at the start of record 0's payload, so the record lengths must add
  // up to the file length plus that header. A mismatch is an issue but does not end the read.
  const uint64_t length = out.header.length;
  if (totalLength == length + kFileHeaderBytes) {
    LogCart(0, fmt::format("File size of {} bytes matches that from the matching sector data payloads", length));
  } else {
    LogCart(2, fmt::format("File size of {} is different from the matching sector data payloads (total "
                           "including 9 byte header: {})",
                           length, totalLength));
    ++out.issues;
  }

  // Rounds up to whole records. With a 9 byte header and the Microdrive's 512 data bytes per
  // record, a length of 503 fills one record exactly, and 504 needs two.
  const uint64_t expectedSectors = (length + kFileHeaderBytes + kDataBytes - 1) / kDataBytes;
  if (records.size() != expectedSectors) {
    ++out.issues;
    LogCart(1, fmt::format("Expected to find {} sectors belonging to file '{}', but only seen {}", expectedSectors,
                           out.header.filename, records.size()));
    return Status::incomplete;
  }

  // Counts down header and file bytes together, so the last record is cut at the file's end. For a
  // length of 1000 it starts at 1009: the first record gives 512 less the 9 header bytes, 503, and
  // the second gives the other 497.
  uint64_t remaining = length + kFileHeaderBytes;
  bool first = true;
  for (const auto& [recnum, index] : records) {
    (void)recnum;
    const uint64_t n = std::min<uint64_t>(remaining, kDataBytes);
    const uint8_t* data = m_sectors[index].data();
    const uint64_t from = first ? kFileHeaderBytes : 0;
    // An empty file has n equal to from in its only record, so nothing is copied.
    if (n > from) out.data.insert(out.data.end(), data + from, data + n);
    remaining -= n;
    first = false;
  }
  return Status::ok;
}

// Recasts the result of ExportBASICText as the general listing type. The export is a local object,
// so its strings can be moved out.
BasicProgramListing Microdrive::ListBASICPrograms(std::optional<bool> option) const {
  MicrodriveBASICExport exported;
  ExportBASICText(exported, option);
  BasicProgramListing listing;
  listing.openingLine = std::move(exported.startLine);
  listing.closingLine = std::move(exported.endLine);
  listing.tapeName = std::move(exported.imagePath);
  for (MicrodriveBASICFile& file : exported.files) {
    BasicProgramBlock& block = listing.entries.emplace_back();
    block.name = std::move(file.filename);
    // The size is passed explicitly so that zero bytes in the raw name are kept.
    block.rawName.assign(reinterpret_cast<const char*>(file.raw_filename.data()), file.raw_filename.size());
    block.programTitle = std::move(file.programHeading);
    for (BASICLine& line : file.programLines) block.programLines.emplace_back(line.lineNumber, std::move(line.text));
    block.variablesTitle = std::move(file.variablesHeading);
    for (BASICVariable& variable : file.variableLines) {
      block.variableLines.emplace_back(std::move(variable.name), std::move(variable.value));
    }
  }
  return listing;
}

// Files that cannot be read in full, or that yield no lines, are left out of the export without a
// status to the caller.
void Microdrive::ExportBASICText(MicrodriveBASICExport& out, std::optional<bool> option) const {
  const std::string volume = GetVolumeName();
  out.startLine = fmt::format("--- START OF MICRODRIVE CART '{}' IN UNIT {} ---", volume, m_unit);
  out.endLine = fmt::format("--- END OF MICRODRIVE CART '{}' IN UNIT {} ---", volume, m_unit);
  out.imagePath = m_source ? m_source->GetDisplayPath() : std::string();
  out.files.clear();

  const CharacterTable& table = *GetSpectrumCharacterTable();
  std::vector<MicrodriveFileEntry> catalogue;
  Catalogue(catalogue);
  for (const MicrodriveFileEntry& entry : catalogue) {
    // Types 0, 1 and 2 are programs, number arrays and character arrays; a higher type has no
    // BASIC to list.
    if (entry.type > 2) continue;
    MicrodriveFileData file;
    if (ReadFile(entry, file, false) != Status::ok) continue;
    MicrodriveBASICFile record;
    record.filename = entry.filename;
    record.raw_filename = entry.raw_filename;
    if (entry.type == 1 || entry.type == 2) {
      record.variablesHeading = fmt::format("--- {} ARRAY FILE '{}' ---", entry.type == 1 ? "NUMBER" : "CHARACTER",
                                            entry.filename);
      // Rebuilds the form an array has in the variables area, which is what ListBASICVariables
      // reads: name byte, 16-bit length with the low byte first, then the contents. For 300 bytes
      // of data the length bytes are 0x2C and 0x01.
      std::vector<uint8_t> area;
      area.push_back(entry.array_name.value_or(0));
      area.push_back(static_cast<uint8_t>(file.data.size() & 0xFF));
      area.push_back(static_cast<uint8_t>((file.data.size() >> 8) & 0xFF));
      area.insert(area.end(), file.data.begin(), file.data.end());
      ListBASICVariables(memview(area.data(), area.size()), record.variableLines, table, Model::spectrum_48k);
    } else {
      record.programHeading = fmt::format("--- PROGRAM FILE '{}'", entry.filename);
      if (entry.autorun_line) record.programHeading += fmt::format(" AUTOSTART LINE {}", *entry.autorun_line);
      record.programHeading += " ---";
      // The length comes from the cartridge, so it is checked against the bytes read; otherwise
      // the subtraction for the variables below could wrap. With 500 bytes and a program length of
      // 420, the last 80 bytes are variables.
      if (file.header.program_length && *file.header.program_length <= file.data.size()) {
        const size_t programLength = *file.header.program_length;
        ListSpectrumBASICProgram(memview(file.data.data(), programLength), record.programLines,
                                 BASICListingOptions(Settings(), option));
        if (programLength < file.data.size()) {
          record.variablesHeading = fmt::format("--- VARIABLES IN FILE '{}' ---", entry.filename);
          ListBASICVariables(memview(file.data.data() + programLength, file.data.size() - programLength),
                             record.variableLines, table, Model::spectrum_48k);
        }
      }
    }
    if (!record.programLines.empty() || !record.variableLines.empty()) out.files.push_back(std::move(record));
  }
}

// ---- Checking ---------------------------------------------------------------------

uint64_t Microdrive::CheckCartridge() const {
  // A result of 0 therefore also stands for an empty unit.
  if (!m_cartridgePresent) {
    LogCart(0, fmt::format("No cartridge present in Microdrive unit {}. Cannot check cartridge image.", m_unit));
    return 0;
  }
  LogCart(0, fmt::format("Checking the cartridge with the volume name '{}' in Microdrive unit #{} for errors.",
                         GetVolumeName(), m_unit));
  // The four checks add to one total but weigh differently: one issue per repeated sector number,
  // at most one for volume names, at most one for all checksums and lengths, and for files
  // whatever ReadFile counted.
  uint64_t issues = 0;
  CheckSectors(issues);
  CheckVolumeNames(issues);
  CheckChecksums(issues);
  CheckFiles(issues);
  LogCart(issues == 0 ? 3 : 2,
          fmt::format("Microdrive unit #{} cartridge checked. {} issues found.", m_unit, issues));
  return issues;
}

void Microdrive::CheckSectors(uint64_t& issues) const {
  uint64_t present = 0;
  std::array<uint64_t, 256> perNumber{};
  for (const MDRSector& sector : m_sectors) {
    if (!sector.IsPresent()) continue;
    ++present;
    ++perNumber[sector.hdnum()];
  }
  LogCart(0, fmt::format("The cartridge contains {} sectors, of which {} are formatted.", m_sectors.size(), present));
  // A number adds one issue however many sectors share it: three sectors numbered 7 count once.
  for (size_t n = 0; n < perNumber.size(); ++n) {
    if (perNumber[n] <= 1) continue;
    LogCart(2, fmt::format("There are {} sector entries with the same formatted sector id of #{}", perNumber[n], n));
    ++issues;
  }
}

void Microdrive::CheckVolumeNames(uint64_t& issues) const {
  std::map<MicrodriveName, uint64_t> names;
  for (const MDRSector& sector : m_sectors) {
    if (sector.IsPresent()) ++names[sector.hdname()];
  }
  if (names.size() <= 1) return;
  LogCart(2, fmt::format("The cartridge contains {} unique volume names:", names.size()));
  ++issues;
  for (const auto& [name, count] : names) {
    LogCart(0, fmt::format("  Cartridge name: {}, stored in {} sectors", ZXFileNameToText(name), count));
  }
}

void Microdrive::CheckChecksums(uint64_t& issues) const {
  uint64_t present = 0, badHeaders = 0, badRecords = 0, overLong = 0, badData = 0;
  for (const MDRSector& sector : m_sectors) {
    if (!sector.IsPresent()) continue;
    ++present;
    if (sector.HeaderChecksum() != sector.hdchk()) ++badHeaders;
    if (sector.RecordHeaderChecksum() != sector.deschk()) ++badRecords;
    // The length is judged only for sectors in use with bit 0 of the header flag set.
    if ((sector.hdflag() & 0x01) != 0 && sector.IsInUse() && sector.reclen() > kDataBytes) ++overLong;
    if (sector.HasVerifiableData() && !sector.IsDataChecksumValid()) ++badData;
  }
  LogCart(0, fmt::format("Over the {} formatted sectors, there are:", present));
  LogCart(CountSeverity(badHeaders), fmt::format("  {} bad sector header checksums", badHeaders));
  LogCart(CountSeverity(badRecords), fmt::format("  {} bad record header checksums", badRecords));
  LogCart(CountSeverity(badData), fmt::format("  {} bad data checksums", badData));
  LogCart(CountSeverity(overLong), fmt::format("  {} data block lengths", overLong));
  // The log lines carry the separate counts; the total rises by one at most. A bad data checksum
  // can count again in CheckFiles, once for each sector of a file.
  if (badHeaders > 0 || badRecords > 0 || badData > 0 || overLong > 0) ++issues;
}

void Microdrive::CheckFiles(uint64_t& issues) const {
  LogCart(0, "Checking files on the cartridge...");
  std::vector<MicrodriveFileEntry> catalogue;
  Catalogue(catalogue);
  LogCart(0, fmt::format("Found {} files:", catalogue.size()));
  for (const MicrodriveFileEntry& entry : catalogue) {
    LogCart(0, fmt::format("{:>12} (hex {}), type {}, size {}", entry.filename,
                           MicrodriveFileNameToHex(entry.raw_filename), entry.type, entry.length));
  }
  for (const MicrodriveFileEntry& entry : catalogue) {
    LogCart(0, "Checking file '" + entry.filename + "'...");
    // A new object for each file keeps one file's header from showing up under the next, since
    // ReadFile does not reset it.
    MicrodriveFileData file;
    (void)ReadFile(entry, file, true);
    // The status can be ignored because the malformed and incomplete results have already raised
    // this count.
    issues += file.issues;
  }
}
