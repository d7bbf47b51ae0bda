// The deck's recording of ROM saves and its writing of the tape back to a
// file: the file types a tape can take, the rebuild of the image from the
// blocks, and the saves of the whole tape or of one block.

#include <algorithm>
#include <cctype>
#include <string>

#include "core/basic/zx_machine_texts.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/tape/block_description.h"
#include "core/tape/tape_deck.h"

namespace {

using B = CassetteBlock;

// A TAP-family block's stored bytes go behind a 16-bit length.
constexpr std::size_t kMaxStoredBytes = 0xFFFF;

// Memory is reached in pages of 1024 bytes: 0x4009 is offset 9 of page 16. An address without a
// readable page gives 0xFF.
uint8_t PeekSaveByte(const Machine& m, uint16_t address) {
  const uint8_t* page = m.GetReadPage(address >> 10);
  return page ? page[address & 0x3FF] : 0xFF;
}

// Addresses wrap at 64K: 4 bytes from 0xFFFE come from 0xFFFE, 0xFFFF, 0x0000 and 0x0001.
std::vector<uint8_t> ReadMemory(const Machine& m, uint32_t start, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = PeekSaveByte(m, static_cast<uint16_t>(start + i));
  return bytes;
}

// The kind of block a machine's ROM saves.
CassetteBlockType RecordedKind(Model model) {
  switch (model) {
    case Model::zx80: return CassetteBlockType::zx80;
    case Model::zx81: return CassetteBlockType::zx81;
    case Model::ace: return CassetteBlockType::jupiter_ace;
    default: return CassetteBlockType::zx_spectrum;
  }
}

// Points into the block, so it is valid only while the block stays in place. It is null for the
// other kinds; callers check the kind before they dereference it.
const B::Bytes* StoredBytes(const CassetteBlock& block) {
  switch (block.type) {
    case CassetteBlockType::zx_spectrum: return &block.Payload<B::TAPBlock>().data;
    case CassetteBlockType::jupiter_ace: return &block.Payload<B::JupiterTAPBlock>().data;
    case CassetteBlockType::zx80: return &block.Payload<B::ZX80Block>().data;
    case CassetteBlockType::zx81: return &block.Payload<B::ZX81Block>().data;
    default: return nullptr;
  }
}

// Low byte first: 19 is stored as 13 00 in hexadecimal. Higher bits are dropped, so callers check
// against kMaxStoredBytes first.
void Put16(std::vector<uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Warn(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(TapeDeck::kTag) + text);
}

}  // namespace

// ---- Recording -------------------------------------------------------------------

Status TapeDeck::ToggleRecording() {
  if (m_phase == TapePhase::Recording) {
    Stop();
    return Status::ok;
  }
  Machine* machine = GetMachine();
  if (!machine) return Status::no_machine;
  const CassetteBlockType kind = RecordedKind(MachineModel());
  if (m_tapePresent) {
    // One block of another kind is enough to refuse, and this happens before any state has
    // changed.
    for (const CassetteBlock& block : m_blocks.Blocks()) {
      if (block.type != kind) {
        Message("This tape holds blocks that this machine cannot add to. Use a blank tape to "
                "record on.",
                MessageStyle::warning);
        return Status::unsupported;
      }
    }
  } else {
    CreateBlankTape();
  }
  LogTransport("Tape is recording");
  RemovePendingEdge();
  // Whatever was playing is dropped before the phase changes, so no pulse source refers to the
  // list while saves add blocks to it.
  m_source.reset();
  m_paused = false;
  ClearQuietRead();
  m_phase = TapePhase::Recording;
  NotifyStatus(false);
  return Status::ok;
}

// The shared end of the four Record methods. If the block cannot be added, the current block and
// m_modified stay as they were. Setting m_modified is what makes SaveTape rebuild the image from
// the blocks.
bool TapeDeck::AppendRecorded(CassetteBlockType kind, uint64_t length, std::any payload) {
  if (m_blocks.AddBlock(kind, 0, length, std::move(payload)) != Status::ok) return false;
  // The block in play (none while recording) no longer points into the list.
  m_source.reset();
  m_currentBlock = m_blocks.Size() - 1;
  m_modified = true;
  Notify(ObserverEvent::TapeInserted, static_cast<int32_t>(m_tapeId));
  return true;
}

bool TapeDeck::RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length, bool isData) {
  // An empty block is a block too: the data of an empty program is its flag
  // and checksum alone.
  if (m_phase != TapePhase::Recording) return false;
  // The stored form is flag, data, checksum, so a 17-byte header takes 19 bytes.
  B::TAPBlock block;
  block.data.reserve(length + 2u);
  block.data.push_back(isData ? 0xFF : 0x00);
  const std::vector<uint8_t> saved = ReadMemory(machine, start, length);
  block.data.insert(block.data.end(), saved.begin(), saved.end());
  uint8_t checksum = 0;
  // The flag is included: FF, 01, 02 give FC, and the XOR over the whole stored block is then 0.
  for (uint8_t b : block.data) checksum ^= b;
  block.data.push_back(checksum);
  // Read before the call, because the block is moved from in its argument list.
  const uint64_t stored = block.data.size();
  return AppendRecorded(CassetteBlockType::zx_spectrum, stored, std::move(block));
}

bool TapeDeck::RecordJupiterSave(Machine& machine, uint16_t start, uint16_t length,
                                 bool dataBlock) {
  // An empty data block still holds its checksum.
  if (m_phase != TapePhase::Recording) return false;
  B::JupiterTAPBlock block;
  block.data = ReadMemory(machine, start, length);
  uint8_t checksum = 0;
  for (uint8_t b : block.data) checksum ^= b;
  block.data.push_back(checksum);
  // The bytes have no flag to tell header from data, so the kind is kept beside them;
  // BlockPulseSource picks the pilot length by it.
  block.isDataBlock = dataBlock ? 1 : 0;
  const uint64_t stored = block.data.size();
  return AppendRecorded(CassetteBlockType::jupiter_ace, stored, std::move(block));
}

bool TapeDeck::RecordZX80Save(Machine& machine, uint16_t length) {
  // Unlike the two saves above, an empty program is refused here and for the ZX81.
  if (m_phase != TapePhase::Recording || length == 0) return false;
  return AppendRecorded(CassetteBlockType::zx80, length,
                        B::ZX80Block{ReadMemory(machine, 0x4000, length)});
}

bool TapeDeck::RecordZX81Save(Machine& machine, uint16_t length, const std::string& name) {
  if (m_phase != TapePhase::Recording || length == 0) return false;
  // The copy starts at 0x4009, so the nine bytes from 0x4000 on are not part of the block. The
  // name is kept apart from the bytes and gets into a file only as .p81.
  return AppendRecorded(CassetteBlockType::zx81, length,
                        B::ZX81Block{ReadMemory(machine, 0x4009, length), name});
}

// ---- Saving ----------------------------------------------------------------------

std::vector<FileType> TapeDeck::GetSaveFormats() const {
  // Blocks are counted by the family of file that can hold them, and one block outside the three
  // families rules out the whole tape. An empty result means that the tape cannot be saved.
  std::size_t tapBlocks = 0;
  std::size_t zx80Blocks = 0;
  std::size_t zx81Blocks = 0;
  const auto& list = m_blocks.Blocks();
  for (std::size_t i = 0; i < list.size(); ++i) {
    switch (list[i].type) {
      case CassetteBlockType::zx_spectrum:
      case CassetteBlockType::jupiter_ace: ++tapBlocks; break;
      case CassetteBlockType::zx80: ++zx80Blocks; break;
      case CassetteBlockType::zx81: ++zx81Blocks; break;
      default: {
        CassetteBlock described = list[i];
        Warn(1, "Save not supported for block #" + std::to_string(i) + ": " +
                    TapeBlockDescription(described));
        return {};
      }
    }
  }
  // Each comparison adds 0 or 1, so two ZX80 blocks and one Spectrum block count as 2 families.
  const std::size_t families = (tapBlocks != 0) + (zx80Blocks != 0) + (zx81Blocks != 0);
  // A blank tape has nothing to save, which needs no warning.
  if (families == 0) return {};
  if (families > 1) {
    Warn(1, "Save not supported: the tape mixes Spectrum or Jupiter ACE, ZX80 and ZX81 blocks, "
            "which no one file type holds");
    return {};
  }
  // Any number of blocks fits, as each one goes behind its own length.
  if (tapBlocks != 0) return {FileType::tap};
  // A ZX80 or ZX81 program file holds one program; a .p81 file names each
  // of its programs and so holds several.
  if (zx80Blocks == 1) return {FileType::e80, FileType::o};
  if (zx80Blocks > 1) {
    Warn(1, "Save not supported: a ZX80 file holds one program and the tape holds " +
                std::to_string(zx80Blocks));
    return {};
  }
  if (zx81Blocks == 1) return {FileType::e81, FileType::p, FileType::p81};
  return {FileType::p81};
}

Status TapeDeck::RebuildImage(FileType type) {
  if (!m_tapePresent || !m_dataSource) return Status::not_found;
  const std::vector<FileType> formats = GetSaveFormats();
  // This also guards the loop below: an accepted type means that every block is of a kind for
  // which StoredBytes gives a pointer.
  if (std::find(formats.begin(), formats.end(), type) == formats.end()) return Status::unsupported;

  // A block without a name takes the file's stem.
  std::string stem = m_dataSource->GetPath().stem().string();
  if (stem.empty()) stem = std::filesystem::path(m_dataSource->GetDisplayPath()).stem().string();

  // Built apart from the data source, so a block that is too long leaves the old image, type and
  // flags untouched.
  std::vector<uint8_t> image;
  const auto& list = m_blocks.Blocks();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CassetteBlock& block = list[i];
    const B::Bytes& stored = *StoredBytes(block);
    switch (block.type) {
      case CassetteBlockType::zx_spectrum:
      case CassetteBlockType::jupiter_ace:
        if (stored.size() > kMaxStoredBytes) {
          Warn(2, "Block #" + std::to_string(i) + " holds " + std::to_string(stored.size()) +
                      " bytes, more than the 65535 a tape file's block can hold");
          return Status::bad_size;
        }
        Put16(image, stored.size());
        break;
      case CassetteBlockType::zx81:
        if (type == FileType::p81) {
          // The block's own name comes first, then the file's stem, then PROGRAM; each is tried
          // only when the one before gave no codes.
          std::vector<uint8_t> name = ZX81TapeNameCodes(block.Payload<B::ZX81Block>().name);
          if (name.empty()) name = ZX81TapeNameCodes(stem);
          if (name.empty()) name = ZX81TapeNameCodes("PROGRAM");
          image.insert(image.end(), name.begin(), name.end());
        }
        break;
      default: break;
    }
    // ZX80 and ZX81 bytes go in bare, with no length before them.
    image.insert(image.end(), stored.begin(), stored.end());
  }
  m_dataSource->GetData() = std::move(image);
  m_dataSource->SetModified(true);
  m_fileType = type;
  return Status::ok;
}

Status TapeDeck::SaveTape() {
  // An unmodified tape skips the rebuild and is written with the bytes it already has, so its type
  // need not be one that GetSaveFormats offers.
  if (m_modified) {
    if (m_fileType == FileType::none) return Status::not_a_file;
    const Status rebuilt = RebuildImage(m_fileType);
    if (rebuilt != Status::ok) return rebuilt;
  }
  if (!m_dataSource || m_dataSource->GetData().empty() || m_fileType == FileType::none) {
    return Status::not_a_file;
  }
  if (m_dataSource->GetKind() != DataSourceKind::File) return Status::unsupported;
  if (m_dataSource->GetPath().empty()) return Status::not_a_file;
  const Status written = utils::WriteFileBytes(m_dataSource->GetPath(), m_dataSource->GetData(),
                                               utils::ReplacementKind{"tape image"});
  if (written != Status::ok) return written;
  // Only now does the file hold what the blocks say.
  const bool changed = m_modified || m_dataSource->IsModified();
  m_dataSource->SetModified(false);
  m_modified = false;
  // Saving an unchanged tape writes the file but tells no one.
  if (changed) NotifyStatus(true);
  return Status::ok;
}

Status TapeDeck::SaveTapeAs(const std::filesystem::path& path) {
  const FileType type = FileTypeFromPath(path);
  if (type == FileType::none) return Status::unsupported;
  const std::vector<FileType> formats = GetSaveFormats();
  if (std::find(formats.begin(), formats.end(), type) == formats.end()) return Status::unsupported;
  if (!m_dataSource) return Status::not_found;

  // A failed save leaves the tape with its old file, type and bytes.
  const DataSource before = *m_dataSource;
  const FileType typeBefore = m_fileType;
  // Must come before the rebuild, which takes the name for nameless blocks from this path, and
  // before SaveTape, which writes to it.
  m_dataSource->SetPath(path);
  Status result = Status::ok;
  // Needed for a new type even when no block has changed. With m_modified set, SaveTape rebuilds
  // once more, by then with the new m_fileType.
  if (m_modified || type != m_fileType) result = RebuildImage(type);
  if (result == Status::ok) result = SaveTape();
  // m_modified needs no restoring, because SaveTape clears it only after the file has been
  // written.
  if (result != Status::ok) {
    *m_dataSource = before;
    m_fileType = typeBefore;
  }
  NotifyStatus(true);
  return result;
}

// Writes one block as a TAP file of its own: 19 stored bytes make a file of 21. The tape's own
// path, type and modified state stay as they are.
Status TapeDeck::SaveBlockAs(const std::filesystem::path& path, uint64_t blockIndex) const {
  if (!m_tapePresent || blockIndex >= m_blocks.Size()) return Status::bad_param;
  const CassetteBlock& block = m_blocks[blockIndex];
  // Only these two kinds are stored behind a length; the test also means that StoredBytes below is
  // not null.
  if (block.type != CassetteBlockType::zx_spectrum && block.type != CassetteBlockType::jupiter_ace) {
    return Status::bad_param;
  }
  const B::Bytes& stored = *StoredBytes(block);
  if (stored.size() > kMaxStoredBytes) return Status::bad_size;
  std::vector<uint8_t> bytes;
  bytes.reserve(stored.size() + 2);
  Put16(bytes, stored.size());
  bytes.insert(bytes.end(), stored.begin(), stored.end());
  return utils::WriteFileBytes(path, bytes, utils::ReplacementKind{"tape block"});
}
