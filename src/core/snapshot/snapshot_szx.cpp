/*
 * Loads an SZX file straight into a newly created machine. Decode is not overridden, so a bad
 * header, a bad block or a missing RAM page comes to light only in Parse, and a failure after
 * CreateMachine leaves a machine holding whatever the earlier blocks wrote. ParseBlocks sets the
 * id, body size, data offset and trailing length of the current block, and the handlers and
 * CheckBlockSize work from those members, so they mean something only while a block is being
 * handled. The RAM and ROM handlers can fail the load through their status argument; the others
 * cannot.
 */
#include "core/snapshot/snapshot_szx.h"

#include <algorithm>
#include <cstring>

#include "core/database/config.h"
#include "core/foundations/compression.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/models/spectrum/speccy.h"
#include "core/snapshot/snapshot_factory_formats.h"
#include "core/z80/z80.h"

namespace {

// No leading zero is written: 0x5A gives "5a" but 0x05 gives "5". The bytes 0x41 0x59 0x00 0x00
// joined by the caller therefore read "415900", six digits and not eight.
std::string Hex(uint8_t byte) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  if (byte >= 16) text.push_back(digits[byte >> 4]);
  text.push_back(digits[byte & 15]);
  return text;
}

}  // namespace

SnapshotSZX::SnapshotSZX(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::szx, std::move(source)) {}

void SnapshotSZX::Message(int32_t severity, const std::string& text) const {
  Report(kSZXTag, severity, text);
}

void SnapshotSZX::LogOnly(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kSZXTag) + text);
}

bool SnapshotSZX::BlockLinesWanted() { return Config::Get().SnapshotProcessingLogLevel >= 1; }

// The position is signed and the result is not, so a position at or past the end must answer 0; a
// plain subtraction would wrap to a huge count there.
uint64_t SnapshotSZX::RemainingBytes() const {
  const auto size = static_cast<int64_t>(GetData().size());
  return m_readPosition >= size ? 0 : static_cast<uint64_t>(size - m_readPosition);
}

// The body size counts from the end of the block header, and the data starts m_dataOffset bytes
// into the body. With an offset of 3 and n of 16384 the body must hold at least 16387 bytes; a
// longer one passes too. On success status is left as it was.
bool SnapshotSZX::CheckBlockSize(uint64_t n, Status& status) {
  if (m_blockSize >= m_dataOffset + n) return true;
  Message(2, "Insufficient data in block " + m_blockId + ". Expected " +
                 std::to_string(m_dataOffset + n) + " bytes, but is only " +
                 std::to_string(m_blockSize));
  status = Status::malformed;
  return false;
}

// ---- The container --------------------------------------------------------------

Status SnapshotSZX::Parse() {
  m_unitsSeen.clear();
  m_blockSize = m_dataOffset = m_trailingLength = 0;

  const std::vector<uint8_t>& data = GetData();
  // The length is tested first because DecodeSZXHeader gets a bare pointer and cannot check it.
  if (data.size() < kSZXHeaderSize) {
    Message(2, "The .szx file is only " + std::to_string(data.size()) + " bytes long");
    return Status::malformed;
  }
  if (!HasSZXMagic(data.data(), data.size())) {
    Message(2, "Missing header of 'ZXST'");
    return Status::malformed;
  }
  const SZXFileHeader header = DecodeSZXHeader(data.data());
  m_version = header.Version();
  Message(0, "SZX version " + std::to_string(header.major) + "." + std::to_string(header.minor) +
                 ". Machine id " + std::to_string(header.machineId));

  const bool substitute = Config::Get().SubstitutePentagon128K;
  const std::optional<Model> model = SZXMachineIdToModel(header.machineId, substitute);
  if (!model) return Status::unsupported_hardware;
  if (header.machineId == 7) {
    Message(0, "Substituting a Spectrum 128 for a Pentagon 128K");
    m_context.AddMessageForUser(
        "Using a Spectrum 128 in place of a Pentagon 128K. The file may not run as expected.",
        MessageStyle::warning, 0);
  }
  // Up to here a refused file has not touched the host's machine. The new machine must exist
  // before the block loop, since the handlers write into it directly.
  if (!CreateMachine(*model)) return Status::error_creating_machine;

  // Bit 0 of the header flags selects late timings. The setup call comes after the flag so that it
  // works with the file's choice.
  if (Speccy* speccy = GetSpeccy(); speccy != nullptr && speccy->SupportsLateTimings()) {
    speccy->SetLateTimings((header.flags & 1) != 0);
    speccy->SetupTimingsAndContention();
  }

  m_readPosition = kSZXHeaderSize;
  Status status = Status::ok;
  // A block refused before its handler runs does not move the read position, so the status test is
  // what ends the loop then. Fewer bytes than a block header end it too, but bring only the
  // warning below and no failure.
  while (RemainingBytes() >= kSZXBlockHeaderSize && status == Status::ok) {
    status = ParseBlocks();
    // An unknown block sets only its body size, so without this reset it would carry the data
    // offset and trailing length of the block before it.
    m_blockSize = m_dataOffset = m_trailingLength = 0;
  }
  if (const uint64_t rest = RemainingBytes(); rest > 0) {
    Message(1, "Unexpected bytes remaining after parsing all SZX blocks: " + std::to_string(rest));
  }
  return status;
}

Status SnapshotSZX::ParseBlocks() {
  if (RemainingBytes() <= kSZXBlockHeaderSize) {
    Message(2, "Not enough bytes remaining to complete a ZXSTBLOCK");
    return Status::malformed;
  }
  const uint8_t* block = GetData().data() + m_readPosition;
  // Fills m_blockId as well as checking it; the messages further down name the block by it.
  if (!SZXIdText(block, m_blockId)) {
    Message(2, "Encountered a block header with invalid characters");
    return Status::malformed;
  }
  // Held in 64 bits so that adding the header size below cannot wrap, whatever the file stores.
  const uint64_t n = SZXRead32(block + 4);
  if (n > SZXBlockTable::kMaxBodySize) {
    Message(2, "Block " + m_blockId + " is larger than " +
                   std::to_string(SZXBlockTable::kMaxBodySize) + " bytes: " + std::to_string(n));
    return Status::malformed;
  }
  if (kSZXBlockHeaderSize + n > RemainingBytes()) {
    Message(2, "Block " + m_blockId + " is reporting itself larger than the remaining file length");
    return Status::malformed;
  }
  m_blockSize = n;
  const SZXBlockId index = SZXBlockTable::Find(block);
  if (index != SZXBlockId::unknown) {
    m_dataOffset = SZXBlockTable::DataOffset(index);
    // A body shorter than its fixed fields gives 0 here and does not wrap, as the minimum size is
    // tested only further down. A body of 10 with an offset of 3 leaves 7.
    m_trailingLength = n >= m_dataOffset ? n - m_dataOffset : 0;
  }
  if (BlockLinesWanted()) {
    LogOnly(0, "Processing block " + m_blockId + " (" + std::to_string(n) + " bytes)");
  }
  // The handlers read their fixed fields at set offsets without looking at the length, so they
  // rely on this test having run before the switch.
  if (index != SZXBlockId::unknown && n < SZXBlockTable::MinimumBodySize(index)) {
    LogOnly(2, "The " + m_blockId + " block size is reported as " + std::to_string(n) +
                   ", but expected a minimum of " +
                   std::to_string(SZXBlockTable::MinimumBodySize(index)));
    return Status::malformed;
  }

  // Stays ok for an id without a handler, so the load goes on with the next block.
  Status status = Status::ok;
  switch (index) {
    case SZXBlockId::crtr: ReadCreatorBlock(block); break;
    case SZXBlockId::z80r: ReadRegistersBlock(block); break;
    case SZXBlockId::spcr: ReadSPCRBlock(block); break;
    case SZXBlockId::ramp: ReadRAMPBlock(block, status); break;
    case SZXBlockId::rom: ReadROMBlock(block, status); break;
    case SZXBlockId::ay: ReadAYBlock(block); break;
    default: {
      // Unknown ids, and the blocks of add-ons and media this program has
      // no device for yet.
      std::string hex;
      for (int i = 0; i < 4; ++i) hex += Hex(block[i]);
      LogOnly(0, "Skipping unhandled block type of 0x" + hex + " (" + m_blockId + ")");
      break;
    }
  }
  // Also reached when a handler failed, so the unread bytes Parse then reports start after this
  // block.
  m_readPosition += static_cast<int64_t>(kSZXBlockHeaderSize + n);
  return status;
}

// ---- Machine blocks ---------------------------------------------------------------

void SnapshotSZX::ReadCreatorBlock(const uint8_t* block) {
  const SZXCreator creator = DecodeSZXCreator(block, m_blockSize);
  SetCreator(creator.name);
  Message(0, "Created by " + creator.name + " (" + std::to_string(creator.major) + "." +
                 std::to_string(creator.minor) + ")");
  Message(0, std::to_string(creator.custom.size()) + " bytes of custom creator data are present");
  SetCustomData(creator.custom);
  InterpretAndDisplayCustomData(creator.custom);
}

void SnapshotSZX::ReadRegistersBlock(const uint8_t* block) {
  Machine* machine = GetMachine();
  if (machine == nullptr) return;
  const SZXRegisters r = DecodeSZXRegisters(block);
  velvz80::Z80& z = machine->GetZ80();
  z.AF.W = r.af;
  z.BC.W = r.bc;
  z.DE.W = r.de;
  z.HL.W = r.hl;
  z.IX.W = r.ix;
  z.IY.W = r.iy;
  z.PC = r.pc;
  z.SP = r.sp;
  z.AF_.W = r.af2;
  z.BC_.W = r.bc2;
  z.DE_.W = r.de2;
  z.HL_.W = r.hl2;
  if (r.iff1 > 1) Message(1, "IFF1 contains an invalid value of " + std::to_string(r.iff1));
  // A nonzero value counts as enabled: 255 draws the warning and is stored as 1.
  z.IFF1 = r.iff1 != 0 ? 1 : 0;
  if (r.iff2 > 1) Message(1, "IFF2 contains an invalid value of " + std::to_string(r.iff2));
  z.IFF2 = r.iff2 != 0 ? 1 : 0;
  z.I = r.i;
  z.R = r.r;
  // The Z80 counts only the low seven bits of R as it fetches, so bit 7 is kept apart: 0x9A gives
  // 0x80 here.
  z.R7 = r.r & 0x80;
  SetInterruptMode(r.im);
  // Used from version 1.4 (0x0104) on; a stored 0 leaves WZ as the new machine has it.
  if (m_version >= 0x0104 && r.memptr != 0) z.WZ = r.memptr;
  z.PostEI = (r.flags & kSZXZ80FlagPostEI) != 0;
  z.Halted = (r.flags & kSZXZ80FlagHalted) != 0;
  z.LastInstructionSetFlags = (r.flags & kSZXZ80FlagSetFlags) != 0;
  machine->SetTStates(r.tstates);
}

void SnapshotSZX::ReadSPCRBlock(const uint8_t* block) {
  // Without a Spectrum the block is passed over and the load does not fail.
  Speccy* speccy = GetSpeccy();
  if (speccy == nullptr) return;
  const SZXSpectrumPorts ports = DecodeSZXPorts(block);
  speccy->SetPortFELatch(ports.FELatch());
  speccy->Write7FFD(ports.last7FFD);
  speccy->Write1FFD(ports.last1FFD);
}

// The body holds a flags word, a page number and then the page itself, which is why the data
// starts at block + 11.
void SnapshotSZX::ReadRAMPBlock(const uint8_t* block, Status& status) {
  const uint16_t flags = SZXRead16(block + 8);
  const uint8_t number = block[10];
  if (BlockLinesWanted()) Message(0, "Processing RAM page " + std::to_string(number));
  Speccy* speccy = GetSpeccy();
  uint8_t* page = speccy != nullptr ? speccy->GetRAMPagePointer(number) : nullptr;
  // A page the created model does not have ends the load, as its contents would have nowhere to
  // go.
  if (page == nullptr) {
    Message(2, "Unsupported RAM page of " + std::to_string(number));
    status = Status::unsupported_hardware;
    return;
  }
  // Bit 0 of the flags marks a compressed page. A raw one is copied only when the body holds it
  // whole, and bytes beyond the page size are ignored.
  if ((flags & 1) == 0) {
    if (CheckBlockSize(kSZXPageSize, status)) std::memcpy(page, block + 11, kSZXPageSize);
    return;
  }
  // The stream must end and give exactly one page: a cut or over-long stream
  // would otherwise leave the rest of the page as the previous machine had it.
  const Status inflated = InflateSZXPage(block + 11, m_trailingLength, page, m_scratch);
  if (inflated != Status::ok) {
    Message(2, "Unable to inflate RAM page #" + std::to_string(number));
    status = inflated;
  }
}

void SnapshotSZX::ReadROMBlock(const uint8_t* block, Status& status) {
  const uint16_t flags = SZXRead16(block + 8);
  const uint32_t size = SZXRead32(block + 10);
  // Only whole pages are taken: with 16384-byte pages 32768 passes, while 20000 leaves 3616 over.
  // The refusal is a warning, so the machine keeps its ROMs and the load continues.
  if (size == 0 || size % kSZXPageSize != 0) {
    Message(1, "Unsupported custom ROM size of " + std::to_string(size) + " bytes");
    return;
  }
  std::vector<uint8_t> image;
  if ((flags & 1) != 0) {
    Message(0, "A compressed custom ROM of " + std::to_string(size) + " bytes is present");
    // The image may not expand past the size it declares (nor past the
    // largest block), so a small stream cannot claim unbounded memory.
    const size_t limit = std::min<uint64_t>(size, SZXBlockTable::kMaxBodySize);
    if (utils::ZlibInflate(block + 14, m_trailingLength, image, limit) != Status::ok) {
      Message(2, "Unable to expand the embedded custom ROM image");
      status = Status::malformed;
      return;
    }
  } else {
    Message(0, "An un-compressed custom ROM of " + std::to_string(size) + " bytes is present");
    if (CheckBlockSize(size, status)) image.assign(block + 14, block + 14 + size);
  }
  Machine* machine = GetMachine();
  // A refused ROM does not change status either. The bytes belong to a local vector, so the
  // pointer is valid only until this method returns.
  if (machine == nullptr || !machine->SetROMImages(memview(image.data(), image.size()))) {
    Message(1, "Unable to set custom ROM!");
  }
}

void SnapshotSZX::ReadAYBlock(const uint8_t* block) {
  const SZXAYRegisters ay = DecodeSZXAY(block);
  // The chips themselves take the registers once the sound devices exist:
  // until then the add-on is attached (or reported missing) and its
  // registers stay unused.
  if ((ay.flags & kSZXAYFullerBox) != 0) AttachPeripheral(PeripheralId::fuller_box, 0);
  // Flags of 0, or flags with the 128 bit, go on to the Melodik. A block with only the Fuller bit
  // stops here, and one with both bits can attach both add-ons.
  if (ay.flags != 0 && (ay.flags & kSZXAY128) == 0) return;
  Machine* machine = GetMachine();
  if (machine != nullptr &&
      machine->IsPeripheralSupported(static_cast<int32_t>(PeripheralId::didaktic_melodik))) {
    AttachPeripheral(PeripheralId::didaktic_melodik, 0);
  }
}

// ---- Maker for the reader factory ---------------------------------------------------

std::unique_ptr<SnapshotReader> CreateSZXReader(MachineContext& context,
                                                std::shared_ptr<DataSource> source) {
  return std::make_unique<SnapshotSZX>(context, std::move(source));
}
