#include "core/snapshot/formats/snapshot_slt.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/formats/snapshot_z80.h"
#include "core/snapshot/snapshot_codec.h"

namespace {

constexpr std::size_t kMaxLevelSize = 65536;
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
  // Entries of other types keep their lengths so that their data, which
  // lie among the levels' data in table order, can be stepped over.
  struct Entry {
    bool isLevel;
    uint16_t type;
    uint32_t length;
  };
  std::vector<Entry> entries;
  std::size_t p = dataEnd + 6;
  std::size_t index = 0;
  while (size - p > 8) {
    const uint16_t type = Word(&file[p]);
    const uint16_t level = Word(&file[p + 2]);
    const uint32_t length = Dword(&file[p + 4]);
    p += 8;
    if (type == 0) break;
    if (type == 1) {
      Log(0, "Adding SLT level " + std::to_string(level) + ", encoded size " +
                 std::to_string(length) + " bytes");
      for (std::size_t k = 0; k < m_levels.size(); ++k) {
        if (m_levels[k].level == level) {
          Log(1, "Duplicate SLT level " + std::to_string(level) +
                     " is present. Only the first definition at level index " +
                     std::to_string(k) + " will be used. This one at index " +
                     std::to_string(index) + " will be ignored.");
          break;
        }
      }
      SLTLevel record;
      record.level = level;
      record.encodedLength = length;
      m_levels.push_back(std::move(record));
      entries.push_back({true, type, length});
      ++index;
    } else {
      Report(kSLTTag, 0, "Ignoring SLT data type " + utils::HexWord(type));
      entries.push_back({false, type, length});
    }
  }

  Status result = Status::ok;
  std::size_t next = 0;
  // Each level is decoded here and kept at the size it decodes to: a table
  // of many small levels then takes memory in proportion to the file.
  std::vector<uint8_t> scratch(kMaxLevelSize);
  for (const Entry& entry : entries) {
    if (!entry.isLevel) {
      // Data of an entry this reader does not use: skipped when the file
      // holds them, otherwise the walk ends at the file's end.
      p += std::min<std::size_t>(entry.length, size - p);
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
