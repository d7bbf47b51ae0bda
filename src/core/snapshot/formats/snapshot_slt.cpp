#include "core/snapshot/formats/snapshot_slt.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/formats/snapshot_z80.h"
#include "core/snapshot/snapshot_codec.h"

namespace {

constexpr std::size_t kMaxLevelSize = 65536;
// What a real file holds at most: a table entry for every level number, and
// levels that decode to no more than ED FB can ask for, one level of 64 KB
// for each of the 256 values of A.
constexpr std::size_t kMaxTableEntries = 65536;
constexpr uint64_t kMaxDecodedTotal = uint64_t{256} * kMaxLevelSize;
constexpr uint8_t kSLTSignature[6] = {0, 0, 0, 'S', 'L', 'T'};

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

std::unique_ptr<SnapshotReader> SnapshotSLT::Create(MachineContext& context,
                                                    std::shared_ptr<DataSource> source) {
  return std::make_unique<SnapshotSLT>(context, std::move(source));
}

SnapshotSLT::SnapshotSLT(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::slt, std::move(source)) {
  m_formatTag = kSLTTag;
}

void SnapshotSLT::Log(int32_t severity, const std::string& text) const {
  VelvyLog::Get().Log(severity, std::string(kSLTTag) + text);
}

Status SnapshotSLT::Decode() {
  m_levels.clear();
  std::size_t dataEnd = 0;
  {
    // The snapshot is applied (Parse) once the whole file has been read.
    SnapshotZ80 z80(m_context, m_source);
    const Status status = z80.Decode();
    if (status != Status::ok) {
      Report(kSLTTag, 2, "SLT could not decode the initial Z80 snapshot section");
      return status;
    }
    dataEnd = z80.GetDataEndOffset();
    SetDecodedImage(z80.TakeDecodedImage());
  }
  const std::vector<uint8_t>& file = GetData();
  const std::size_t size = file.size();
  // The signature and at least one byte after it.
  if (dataEnd > size || size - dataEnd < 7) {
    Report(kSLTTag, 2, "Insufficient length for the SLT signature");
    return Status::incomplete;
  }
  if (!std::equal(kSLTSignature, kSLTSignature + 6, file.begin() + static_cast<std::ptrdiff_t>(dataEnd))) {
    Report(kSLTTag, 2, "Missing SLT signature");
    return Status::malformed;
  }

  // The table: each entry is read only when at least one byte follows it.
  // It is walked twice: once to find its end (where the data begin), once to
  // step through the data, which lie in table order, entries of other types
  // among the levels.
  const std::size_t tableStart = dataEnd + 6;
  std::size_t p = tableStart;
  std::size_t entries = 0;
  // Level numbers already defined, with the index of their definition.
  std::vector<int32_t> firstIndex(65536, -1);
  uint64_t duplicates = 0;
  std::string firstDuplicate;
  std::map<uint16_t, uint64_t> ignoredTypes;
  while (size - p > 8) {
    const uint16_t type = Word(&file[p]);
    const uint16_t level = Word(&file[p + 2]);
    const uint32_t length = Dword(&file[p + 4]);
    p += 8;
    if (type == 0) break;
    if (++entries > kMaxTableEntries) {
      Report(kSLTTag, 2, "The SLT table holds more than " + std::to_string(kMaxTableEntries) +
                             " entries, more than a real file holds");
      m_levels.clear();
      return Status::malformed;
    }
    if (type != 1) {
      ++ignoredTypes[type];
      continue;
    }
    const std::size_t index = m_levels.size();
    int32_t& first = firstIndex[level];
    if (first < 0) {
      first = static_cast<int32_t>(index);
      Log(0, "Adding SLT level " + std::to_string(level) + ", encoded size " +
                 std::to_string(length) + " bytes");
    } else if (duplicates++ == 0) {
      firstDuplicate = "level " + std::to_string(level) + " at index " + std::to_string(index) +
                       ", first defined at index " + std::to_string(first);
    }
    SLTLevel record;
    record.level = level;
    record.encodedLength = length;
    m_levels.push_back(std::move(record));
  }
  const std::size_t tableEnd = p;
  for (const auto& [type, count] : ignoredTypes) {
    Report(kSLTTag, 0, "Ignoring SLT data type " + utils::HexWord(type) +
                           (count > 1 ? " (" + std::to_string(count) + " entries)" : std::string()));
  }
  if (duplicates != 0) {
    Log(1, std::to_string(duplicates) + " duplicate SLT level " +
               (duplicates == 1 ? "definition is" : "definitions are") +
               " present; only the first definition of each level is used (the first duplicate: " +
               firstDuplicate + ")");
  }

  Status result = Status::ok;
  std::size_t next = 0;
  uint64_t decodedTotal = 0;
  // Each level is decoded here and kept at the size it decodes to: a table
  // of many small levels then takes memory in proportion to the file.
  std::vector<uint8_t> scratch(kMaxLevelSize);
  for (std::size_t entry = tableStart; entry < tableEnd; entry += 8) {
    const uint16_t type = Word(&file[entry]);
    if (type == 0) break;
    if (type != 1) {
      // Data of an entry this reader does not use: skipped when the file
      // holds them, otherwise the walk ends at the file's end.
      p += std::min<std::size_t>(Dword(&file[entry + 4]), size - p);
      continue;
    }
    SLTLevel& record = m_levels[next++];
    if (record.encodedLength > size - p) {
      Report(kSLTTag, 2, "Level " + std::to_string(record.level) + " - encoded length " +
                             std::to_string(record.encodedLength) +
                             " bytes - would go off the end of the file");
      return Status::malformed;
    }
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const Status status = SnapshotZ80::DecompressBlock(file.data() + p, record.encodedLength,
                                                       scratch.data(), kMaxLevelSize,
                                                       consumed, produced);
    if (status != Status::ok) {
      Log(2, "Unable to decompress SLT level " + std::to_string(record.level) + ": " +
                 StatusToString(status));
      result = status;
      break;
    }
    decodedTotal += produced;
    if (decodedTotal > kMaxDecodedTotal) {
      Report(kSLTTag, 2, "The SLT levels decode to more than " +
                             std::to_string(kMaxDecodedTotal / 1048576) +
                             " MB, more than the 256 levels of 64 KB a program can ask for");
      m_levels.clear();
      return Status::malformed;
    }
    record.data.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(produced));
    p += record.encodedLength;
  }
  Report(kSLTTag, 0, std::to_string(m_levels.size()) + " SLT levels loaded and decoded");
  return result;
}

Status SnapshotSLT::LoadLevel(uint16_t address, uint8_t level) {
  Log(0, "SLT level " + std::to_string(level) + " is being requested");
  Machine* machine = GetMachine();
  for (const SLTLevel& record : m_levels) {
    if (record.level != level) continue;
    if (machine == nullptr) break;
    for (std::size_t i = 0; i < record.data.size(); ++i) {
      machine->WriteByte(static_cast<uint16_t>(address + i), record.data[i]);
    }
    Log(0, "SLT level applied to address " + utils::HexWord(address) + ", " +
               std::to_string(record.data.size()) + " bytes");
    return Status::ok;
  }
  Log(1, "SLT level not found");
  return Status::not_found;
}

constinit const SnapshotCodec kSnapshotCodecSLT{SnapshotSLT::Create, nullptr, 0};
