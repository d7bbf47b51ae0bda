/*
 * Turns the bytes of an SZX file into a SnapshotImage and back. Decode runs a Decoder, which
 * checks the file header, settles the model, then walks the blocks one by one, letting each
 * handler fill its part of the image, and finally checks that the needed RAM pages arrived.
 * Storage and add-on blocks go to their own readers, and blocks nobody claims are kept raw. Encode
 * appends blocks in a fixed order and puts the raw ones back before or after the memory blocks, as
 * they were found. The first status other than ok ends the block walk.
 */
#include "core/snapshot/formats/szx_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/foundations/compression.h"
#include "core/snapshot/formats/szx_addon_blocks.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "core/snapshot/formats/szx_storage_blocks.h"

namespace szxcodec {

namespace {

// Writes a byte without a leading zero: 0x52 gives "52" but 0 gives "0", so the bytes 'A', 'Y', 0,
// 0 come out as "415900" in the log message.
std::string Hex(uint8_t byte) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  if (byte >= 16) text.push_back(digits[byte >> 4]);
  text.push_back(digits[byte & 15]);
  return text;
}

// Holds the state of one decode: the read position, the sizes of the current block and what
// earlier blocks have shown. The input bytes are borrowed and must stay alive until Run returns.
class Decoder {
 public:
  Decoder(const uint8_t* data, std::size_t length, SnapshotImage& image,
          SnapshotDecodeListener& listener)
      : m_data(data), m_length(length), m_image(image), m_listener(listener),
        m_addOns(image, listener) {}

  Status Run() {
    // The image is assigned in place, so the reference m_addOns took in the constructor stays
    // valid. Whatever the caller had in it is gone even if the decode fails at once.
    m_image = SnapshotImage{};
    if (m_length < kSZXHeaderSize) {
      Message(2, "The .szx file is only " + std::to_string(m_length) + " bytes long");
      return Status::malformed;
    }
    if (!HasSZXMagic(m_data, m_length)) {
      Message(2, "Missing header of 'ZXST'");
      return Status::malformed;
    }
    const SZXFileHeader header = DecodeSZXHeader(m_data);
    m_version = header.Version();
    Message(0, "SZX version " + std::to_string(header.major) + "." +
                   std::to_string(header.minor) + ". Machine id " +
                   std::to_string(header.machineId));

    const std::optional<Model> model =
        SZXMachineIdToModel(header.machineId, m_listener.SubstitutePentagon());
    if (!model) return Status::unsupported_hardware;
    // Id 7 gets this far only when the listener allowed the substitution; otherwise the mapping
    // gave no model and the decode has already ended.
    if (header.machineId == 7) {
      Message(0, "Substituting a Spectrum 128 for a Pentagon 128K");
      m_listener.WarnUser(
          "Using a Spectrum 128 in place of a Pentagon 128K. The file may not run as expected.");
    }
    m_image.model = *model;
    m_image.hasRegisters = false;
    // The model must be in the image before any block is read, because ReadRAMPage checks page
    // numbers against it. The listener can still turn the model down here.
    if (!m_listener.OnModel(*model)) return Status::error_creating_machine;
    m_image.lateTimings = (header.flags & 1) != 0;

    m_position = kSZXHeaderSize;
    Status status = Status::ok;
    while (Remaining() >= kSZXBlockHeaderSize && status == Status::ok) {
      status = NextBlock();
      // The sizes describe one block only. Clearing them keeps a block with an unknown id, for
      // which NextBlock sets no data offset, from inheriting that of the block before.
      m_blockSize = m_dataOffset = m_trailingLength = 0;
    }
    // One to seven bytes left after the last block cannot hold a block header; they bring a
    // warning but do not fail the decode. When NextBlock refuses a block before dispatching it,
    // the position has not moved, so that block is counted here too.
    if (const std::size_t rest = Remaining(); rest > 0) {
      Message(1, "Unexpected bytes remaining after parsing all SZX blocks: " + std::to_string(rest));
    }
    // The RAM check runs only on a clean walk, so a status from a failing block is returned as it
    // is and not hidden by a missing page.
    if (status == Status::ok) status = CheckAllRAM();
    return status;
  }

 private:
  // Severity 2 goes with a failed decode, 1 with something odd that the decode carries on past,
  // and 0 with plain information.
  void Message(int32_t severity, const std::string& text) {
    m_listener.Report(kReaderTag, severity, text, true);
  }
  void LogOnly(int32_t severity, const std::string& text) {
    m_listener.Report(kReaderTag, severity, text, false);
  }

  // Every RAM page the model's file must carry has to have come from a
  // RAMP block: a missing one would run as zeros. The 16K's file carries
  // only page 5; pages 2 and 0 are welcome there but not needed.
  Status CheckAllRAM() {
    if (m_image.ram.empty()) {
      Message(2, "The snapshot holds no RAM pages");
      return Status::malformed;
    }
    for (uint8_t page = 0; page < 8; ++page) {
      if (!SnapshotImage::ModelHasPage(m_image.model, page)) continue;
      if (m_image.model == Model::spectrum_16k && page != 5) continue;
      if (m_image.FindPage(page) == nullptr) {
        Message(2, "RAM page #" + std::to_string(page) + " is missing");
        return Status::malformed;
      }
    }
    return Status::ok;
  }

  // The comparison keeps the unsigned subtraction from wrapping round to a huge count.
  std::size_t Remaining() const { return m_position >= m_length ? 0 : m_length - m_position; }

  // True when the current block's body holds n bytes of variable-length
  // data after its fixed fields; otherwise reports the shortage.
  bool CheckBlockSize(uint64_t n, Status& status) {
    // For a raw RAM page m_dataOffset is 3 and n is 16384, so the body must have at least 16387
    // bytes. A longer body passes and its extra bytes are not used.
    if (m_blockSize >= m_dataOffset + n) return true;
    Message(2, "Insufficient data in block " + m_blockId + ". Expected " +
                   std::to_string(m_dataOffset + n) + " bytes, but is only " +
                   std::to_string(m_blockSize));
    status = Status::malformed;
    return false;
  }

  // Checks and dispatches the block at the read position and moves past
  // it, whatever its handler answered.
  Status NextBlock() {
    if (Remaining() <= kSZXBlockHeaderSize) {
      Message(2, "Not enough bytes remaining to complete a ZXSTBLOCK");
      return Status::malformed;
    }
    const uint8_t* block = m_data + m_position;
    if (!SZXIdText(block, m_blockId)) {
      Message(2, "Encountered a block header with invalid characters");
      return Status::malformed;
    }
    // The 32-bit field is widened to 64 bits, so adding the header size below cannot wrap for a
    // size near the 32-bit limit.
    const uint64_t n = SZXRead32(block + 4);
    if (n > SZXBlockTable::kMaxBodySize) {
      Message(2, "Block " + m_blockId + " is larger than " +
                     std::to_string(SZXBlockTable::kMaxBodySize) + " bytes: " + std::to_string(n));
      return Status::malformed;
    }
    // From here on the whole body is known to lie inside the input, which the handlers rely on
    // when they read from the block pointer.
    if (kSZXBlockHeaderSize + n > Remaining()) {
      Message(2, "Block " + m_blockId + " is reporting itself larger than the remaining file length");
      return Status::malformed;
    }
    m_blockSize = n;
    const SZXBlockId index = SZXBlockTable::Find(block);
    if (index != SZXBlockId::unknown) {
      m_dataOffset = SZXBlockTable::DataOffset(index);
      // A body shorter than its fixed fields gives 0 here instead of a wrapped value; the minimum
      // size check further down then refuses it.
      m_trailingLength = n >= m_dataOffset ? n - m_dataOffset : 0;
    }
    if (m_listener.Verbose()) {
      LogOnly(0, "Processing block " + m_blockId + " (" + std::to_string(n) + " bytes)");
    }
    // The decoders read fixed offsets without looking at the size, so this has to come before the
    // dispatch. A Z80R body, for one, must have 37 bytes because its last field ends at block
    // offset 45.
    if (index != SZXBlockId::unknown && n < SZXBlockTable::MinimumBodySize(index)) {
      LogOnly(2, "The " + m_blockId + " block size is reported as " + std::to_string(n) +
                     ", but expected a minimum of " +
                     std::to_string(SZXBlockTable::MinimumBodySize(index)));
      return Status::malformed;
    }

    Status status = Status::ok;
    switch (index) {
      case SZXBlockId::crtr: ReadCreator(block); break;
      case SZXBlockId::z80r: ReadRegisters(block); break;
      case SZXBlockId::spcr: ReadPorts(block); break;
      // The first RAM or ROM block marks the point that divides the raw blocks into those written
      // before memory and those written after it.
      case SZXBlockId::ramp: ReadRAMPage(block, status); m_memorySeen = true; break;
      case SZXBlockId::rom: ReadROM(block, status); m_memorySeen = true; break;
      case SZXBlockId::ay: ReadAY(block); break;
      case SZXBlockId::plus3:
      case SZXBlockId::dsk:
      case SZXBlockId::tape: status = ReadSZXStorageBlock(index, block, n, m_image, m_listener); break;
      default: {
        if (SZXAddOnReader::Handles(index)) {
          // The add-on reader reports for itself and keeps its own copy of the block sizes; only
          // its status comes back, and one other than ok ends the walk.
          status = m_addOns.Read(index, block, n);
          break;
        }
        // A block a peripheral of ours keeps its own state in.
        if (index == SZXBlockId::unknown) {
          if (const auto name = ReadSZXOwnPeripheralBlock(block, n, m_image)) {
            LogOnly(0, "Block " + m_blockId + " holds the state of the " + std::string(*name));
            break;
          }
        }
        // Unknown ids, and the blocks of add-ons and media this program has
        // no device for yet: kept as they are.
        std::string hex;
        for (int i = 0; i < 4; ++i) hex += Hex(block[i]);
        LogOnly(0, "Skipping unhandled block type of 0x" + hex + " (" + m_blockId + ")");
        SnapshotRawBlock& raw = m_image.rawBlocks.emplace_back();
        std::copy(block, block + 4, raw.id.begin());
        raw.body.assign(block + kSZXBlockHeaderSize, block + kSZXBlockHeaderSize + n);
        // Encode uses this flag to put the block back on the same side of the memory blocks.
        raw.beforeMemory = !m_memorySeen;
        break;
      }
    }
    // The step is the declared size, not what the handler used, so body bytes a handler ignores
    // cannot throw off the next block.
    m_position += kSZXBlockHeaderSize + n;
    return status;
  }

  void ReadCreator(const uint8_t* block) {
    const SZXCreator c = DecodeSZXCreator(block, m_blockSize);
    Message(0, "Created by " + c.name + " (" + std::to_string(c.major) + "." +
                   std::to_string(c.minor) + ")");
    Message(0, std::to_string(c.custom.size()) + " bytes of custom creator data are present");
    // A second CRTR block replaces the first one's record, and the listener is told each time.
    m_image.creator = SnapshotCreator{c.name, c.major, c.minor, c.custom};
    m_listener.OnCreator(*m_image.creator);
  }

  void ReadRegisters(const uint8_t* block) {
    const SZXRegisters z = DecodeSZXRegisters(block);
    SnapshotRegisters& r = m_image.registers;
    m_image.hasRegisters = true;
    r.af = z.af;
    r.bc = z.bc;
    r.de = z.de;
    r.hl = z.hl;
    r.ix = z.ix;
    r.iy = z.iy;
    r.pc = z.pc;
    r.sp = z.sp;
    r.af2 = z.af2;
    r.bc2 = z.bc2;
    r.de2 = z.de2;
    r.hl2 = z.hl2;
    if (z.iff1 > 1) Message(1, "IFF1 contains an invalid value of " + std::to_string(z.iff1));
    // Any nonzero value counts as set; one above 1 only brings the warning.
    r.iff1 = z.iff1 != 0;
    if (z.iff2 > 1) Message(1, "IFF2 contains an invalid value of " + std::to_string(z.iff2));
    r.iff2 = z.iff2 != 0;
    r.i = z.i;
    r.r = z.r;
    r.interruptMode = z.im;
    r.wz.reset();
    // Version() is major * 256 + minor, so 0x0104 is version 1.4. A stored 0 counts as not known,
    // which matches Encode writing 0 when wz has no value.
    if (m_version >= 0x0104 && z.memptr != 0) r.wz = z.memptr;
    r.postEI = (z.flags & kSZXZ80FlagPostEI) != 0;
    r.halted = (z.flags & kSZXZ80FlagHalted) != 0;
    r.q = (z.flags & kSZXZ80FlagSetFlags) != 0;
    r.tstates = z.tstates;
    r.intHeld = z.intHold;
  }

  void ReadPorts(const uint8_t* block) {
    const SZXSpectrumPorts ports = DecodeSZXPorts(block);
    // The border colour wins over the low three bits of lastFE: 0x18 with border 2 gives (0x18 &
    // 0xF8) | 2 = 0x1A.
    m_image.portFE = ports.FELatch();
    m_image.borderOnly = false;
    m_image.port7FFD = ports.last7FFD;
    m_image.port1FFD = ports.last1FFD;
  }

  void ReadRAMPage(const uint8_t* block, Status& status) {
    const uint16_t flags = SZXRead16(block + 8);
    const uint8_t number = block[10];
    if (m_listener.Verbose()) Message(0, "Processing RAM page " + std::to_string(number));
    // The page number comes straight from the file, so it is checked against the model before it
    // is used to pick a page.
    if (!SnapshotImage::ModelHasPage(m_image.model, number)) {
      Message(2, "Unsupported RAM page of " + std::to_string(number));
      status = Status::unsupported_hardware;
      return;
    }
    if ((flags & 1) == 0) {
      if (CheckBlockSize(kSZXPageSize, status)) {
        std::memcpy(m_image.Page(number).data(), block + 11, kSZXPageSize);
      }
      return;
    }
    // The stream must end and give exactly one page: a cut or over-long
    // stream would otherwise leave the rest of the page as it was.
    const Status inflated =
        InflateSZXPage(block + 11, m_trailingLength, m_image.Page(number).data(), m_scratch);
    // The status is passed on as it is, so a lack of memory stays apart from a damaged stream.
    if (inflated != Status::ok) {
      Message(2, "Unable to inflate RAM page #" + std::to_string(number));
      status = inflated;
    }
  }

  void ReadROM(const uint8_t* block, Status& status) {
    const uint16_t flags = SZXRead16(block + 8);
    const uint32_t size = SZXRead32(block + 10);
    // ROM sizes go in whole 16 KB images: 16384 and 32768 pass, 0 and 8192 do not. A refused size
    // leaves the status ok, so the snapshot loads without this ROM.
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
      // The declared size can be far larger than the body, so it is checked before any byte is
      // copied.
      if (!CheckBlockSize(size, status)) return;
      image.assign(block + 14, block + 14 + size);
    }
    // The block has no image number, so its contents are entered as starting at ROM image 0.
    m_image.roms.push_back({0, std::move(image)});
  }

  void ReadAY(const uint8_t* block) {
    const SZXAYRegisters ay = DecodeSZXAY(block);
    m_image.ay = SnapshotAY{ay.flags, ay.selected, ay.registers};
  }

  const uint8_t* m_data;
  std::size_t m_length;
  SnapshotImage& m_image;
  SnapshotDecodeListener& m_listener;
  std::string m_blockId;
  uint64_t m_blockSize = 0;
  uint64_t m_dataOffset = 0;
  // Bytes of the body after the fixed fields; handlers use it as the length of a compressed
  // stream.
  uint64_t m_trailingLength = 0;
  std::size_t m_position = 0;
  uint16_t m_version = 0;
  bool m_memorySeen = false;
  std::vector<uint8_t> m_scratch;  // inflated pages
  // Lives as long as the decoder, not just for one block, so the microdrive units it has seen
  // carry over from one MDRV block to the next.
  SZXAddOnReader m_addOns;
};

void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& block) {
  bytes.insert(bytes.end(), block.begin(), block.end());
}

void AppendRaw(std::vector<uint8_t>& bytes, const SnapshotRawBlock& raw) {
  // An offset is kept rather than a pointer, because resizing may move the buffer.
  const std::size_t at = bytes.size();
  bytes.resize(at + kSZXBlockHeaderSize);
  std::copy(raw.id.begin(), raw.id.end(), bytes.begin() + static_cast<long>(at));
  SZXWrite32(bytes.data() + at + 4, static_cast<uint32_t>(raw.body.size()));
  bytes.insert(bytes.end(), raw.body.begin(), raw.body.end());
}

// The ROM images laid out from image 0 on; empty when the image has none
// or they leave a gap.
std::vector<uint8_t> ContiguousROMs(const SnapshotImage& image) {
  std::vector<uint8_t> bytes;
  std::vector<bool> filled;
  for (const SnapshotROM& rom : image.roms) {
    const std::size_t count = rom.bytes.size() / kSZXPageSize;
    // Only whole 16 KB images count. Where two entries cover the same image, the later one in the
    // list overwrites the earlier.
    const std::size_t end = rom.first + count;
    if (end > filled.size()) {
      filled.resize(end, false);
      bytes.resize(end * kSZXPageSize, 0);
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::copy_n(rom.bytes.begin() + static_cast<long>(k * kSZXPageSize), kSZXPageSize,
                  bytes.begin() + static_cast<long>((rom.first + k) * kSZXPageSize));
      filled[rom.first + k] = true;
    }
  }
  // A lone entry with first = 1 and 16384 bytes gives filled = {false, true}: image 0 is missing,
  // so nothing is returned. The block cannot say where its images start, so a gap could not be
  // expressed.
  if (std::find(filled.begin(), filled.end(), false) != filled.end()) return {};
  return bytes;
}

}  // namespace

Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener) {
  return Decoder(bytes, length, image, listener).Run();
}

Status Encode(const SnapshotImage& image, bool compress, std::vector<uint8_t>& bytes) {
  return Encode(image, EncodeOptions{compress, true}, bytes);
}

Status Encode(const SnapshotImage& image, const EncodeOptions& options,
              std::vector<uint8_t>& bytes) {
  const bool compress = options.compress;
  // Cleared before the model check, so an unsupported model leaves the output empty rather than
  // with old contents.
  bytes.clear();
  const Model model = image.model;
  const bool small = model == Model::spectrum_16k || model == Model::spectrum_48k;
  if (!small && !SnapshotImage::Is128KFamily(model)) return Status::unsupported;

  SZXFileHeader header;  // version 1.5
  header.machineId = SZXModelToMachineId(model);
  header.flags = image.lateTimings.value_or(false) ? 1 : 0;
  Append(bytes, EncodeSZXHeader(header));
  if (image.creator) {
    const SnapshotCreator& c = *image.creator;
    Append(bytes, EncodeSZXCreator(SZXCreator{c.name, c.major, c.minor, c.custom}));
  }

  const SnapshotRegisters& r = image.registers;
  SZXRegisters z;
  z.af = r.af;
  z.bc = r.bc;
  z.de = r.de;
  z.hl = r.hl;
  z.af2 = r.af2;
  z.bc2 = r.bc2;
  z.de2 = r.de2;
  z.hl2 = r.hl2;
  z.ix = r.ix;
  z.iy = r.iy;
  z.sp = r.sp;
  z.pc = r.pc;
  z.i = r.i;
  z.r = r.r;
  z.iff1 = r.iff1 ? 1 : 0;
  z.iff2 = r.iff2 ? 1 : 0;
  z.im = r.interruptMode;
  z.tstates = r.tstates.value_or(0);
  z.intHold = r.intHeld.value_or(0);
  z.flags = static_cast<uint8_t>((r.postEI ? kSZXZ80FlagPostEI : 0) |
                                 (r.halted.value_or(false) ? kSZXZ80FlagHalted : 0) |
                                 (r.q ? kSZXZ80FlagSetFlags : 0));
  z.memptr = r.wz.value_or(0);
  // An image without registers gets no Z80R block, so reading the file back leaves hasRegisters
  // false instead of giving a CPU full of zeros.
  if (image.hasRegisters) Append(bytes, EncodeSZXRegisters(z));

  SZXSpectrumPorts ports;
  const uint8_t fe = image.portFE.value_or(0);
  // The colour is stored twice, here and in lastFE, so ReadPorts rebuilds the same latch: 0x1A is
  // written as border 2 and lastFE 0x1A and reads back as 0x1A.
  ports.border = fe & 7;
  ports.last7FFD = image.port7FFD.value_or(0);
  ports.last1FFD = image.port1FFD.value_or(0);
  ports.lastFE = fe;
  Append(bytes, EncodeSZXPorts(ports));
  AppendSZXInputBlocks(image, bytes);

  // The raw blocks are written in two passes, here and after the tape. Within each pass they keep
  // the order they have in the image.
  for (const SnapshotRawBlock& raw : image.rawBlocks) {
    if (raw.beforeMemory) AppendRaw(bytes, raw);
  }
  if (const std::vector<uint8_t> roms = ContiguousROMs(image); !roms.empty()) {
    Append(bytes, EncodeSZXROM(roms, compress));
  }
  std::vector<uint8_t> scratch;
  auto page = [&](uint8_t number) {
    // A page the image does not hold gets no block. The scratch buffer is shared by the pages,
    // which works because EncodeSZXRAMPage copies out of it before returning.
    if (const uint8_t* p = image.FindPage(number)) {
      Append(bytes, EncodeSZXRAMPage(number, p, compress, scratch));
    }
  };
  if (model == Model::spectrum_16k) {
    page(5);
  } else if (model == Model::spectrum_48k) {
    // This is the order of the pages in the 48K address space: 5 at 0x4000, 2 at 0x8000 and 0 at
    // 0xC000.
    for (uint8_t number : {5, 2, 0}) page(number);
  } else {
    for (uint8_t number = 0; number < 8; ++number) page(number);
  }
  if (image.ay) {
    Append(bytes, EncodeSZXAY(SZXAYRegisters{image.ay->flags, image.ay->selected,
                                             image.ay->registers}));
  }
  const SZXAddOnOptions addOns{compress, options.printerRoll};
  // The first failure among the add-on groups is kept and the later groups are skipped, while the
  // other blocks are still appended. With a status other than ok the bytes are therefore
  // incomplete and must not be used as a file.
  Status status = AppendSZXAddOnBlocks(image, SZXAddOnGroup::interfaces, addOns, bytes);
  if (image.floppyDrives) Append(bytes, EncodeSZXPlus3(*image.floppyDrives));
  for (const SnapshotDisk& disk : image.disks) Append(bytes, EncodeSZXDisk(disk));
  if (status == Status::ok) {
    status = AppendSZXAddOnBlocks(image, SZXAddOnGroup::speech, addOns, bytes);
  }
  if (image.tape) Append(bytes, EncodeSZXTape(*image.tape, compress));
  for (const SnapshotRawBlock& raw : image.rawBlocks) {
    if (!raw.beforeMemory) AppendRaw(bytes, raw);
  }
  if (status == Status::ok) status = AppendSZXAddOnBlocks(image, SZXAddOnGroup::late, addOns, bytes);
  AppendSZXOwnPeripheralBlocks(image, bytes);
  return status;
}

}  // namespace szxcodec
