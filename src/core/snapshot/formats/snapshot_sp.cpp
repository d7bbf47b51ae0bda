/*
 * Reads and writes SP snapshots, which hold a fixed header and one uncompressed memory block.
 * Decoding checks the block's range against the address space and the file size, picks the model
 * from where the block ends, and copies the block through a flat 48K buffer into pages. Encoding
 * writes the header and then the whole RAM of the model, page by page. The program counter has its
 * own header field, so neither direction touches the stack.
 */
#include "core/snapshot/formats/snapshot_sp.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/snapshot/snapshot_codec.h"

namespace sp {

namespace {

// Words in the file are little-endian: the bytes 00 40 read as 0x4000.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void Fail(SnapshotDecodeListener& listener, const std::string& text) {
  listener.Report(kReaderTag, 2, text, true);
}

// The RAM pages of the 16K and 48K from 0x4000, in address order.
constexpr uint8_t kPages[3] = {5, 2, 0};

}  // namespace

// Refusals come before the model is offered to the listener, and registers and memory are filled
// in only once it accepts.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener) {
  image = SnapshotImage{};
  if (length < kHeaderSize) {
    Fail(listener, "The size of the .sp file is less than the expected " +
                       std::to_string(kHeaderSize) + " bytes minimum");
    return Status::bad_size;
  }
  if (bytes[0] != 'S' || bytes[1] != 'P') {
    Fail(listener, "The .sp file signature is not valid");
    return Status::malformed;
  }
  const uint32_t blockLength = Word(bytes + 2);
  const uint32_t start = Word(bytes + 4);
  // Both values are 32 bits wide, so the sum cannot wrap. A block of 0xC000 bytes at 0x4000 ends
  // at exactly 0x10000 and is accepted; one byte more is refused.
  if (start < kRAMStart || start + blockLength > 0x10000) {
    Fail(listener, "Invalid memory start/length values. Start = " + std::to_string(start) +
                       ", length = " + std::to_string(blockLength));
    return Status::malformed;
  }
  // The memory block is never read past the end of the file: a file that
  // stops short of its block is refused before any machine is built.
  if (length - kHeaderSize < blockLength) {
    Fail(listener, "The .sp file holds " + std::to_string(length - kHeaderSize) +
                       " bytes of memory where its header gives " +
                       std::to_string(blockLength));
    return Status::bad_size;
  }

  // A block of 0x4000 bytes at 0x4000 ends at 0x8000 and gives a 16K; a single byte beyond that
  // makes it a 48K.
  image.model = start + blockLength > 0x8000 ? Model::spectrum_48k : Model::spectrum_16k;
  if (!listener.OnModel(image.model)) return Status::unsupported_hardware;

  SnapshotRegisters& r = image.registers;
  r.bc = Word(bytes + 6);
  r.de = Word(bytes + 8);
  r.hl = Word(bytes + 10);
  r.af = Word(bytes + 12);
  r.ix = Word(bytes + 14);
  r.iy = Word(bytes + 16);
  r.bc2 = Word(bytes + 18);
  r.de2 = Word(bytes + 20);
  r.hl2 = Word(bytes + 22);
  r.af2 = Word(bytes + 24);
  r.r = bytes[26];
  r.i = bytes[27];
  r.sp = Word(bytes + 28);
  r.pc = Word(bytes + 30);
  const uint8_t status = bytes[36];
  r.iff1 = (status & 0x01) != 0;
  r.iff2 = (status & 0x04) != 0;
  // Bit 3 selects mode 0 and wins over bit 1, which selects mode 2; with neither set the mode is
  // 1. A status of 0x07 therefore means mode 2 with both interrupt flip-flops on.
  r.interruptMode = (status & 0x08) != 0 ? 0 : (status & 0x02) != 0 ? 2 : 1;
  // The file has no halt state: the machine takes a HALT at PC for a halted
  // processor, as for the other formats without one.
  image.portFE = bytes[34] & 7;
  // Only the three border bits come from the file, so the image is marked as not carrying a full
  // port value.
  image.borderOnly = true;

  // The buffer spans all of 0x4000 to 0xFFFF whatever the model, so each range accepted above
  // fits. RAM outside the block reads as zero.
  std::vector<uint8_t> ram(3 * SnapshotImage::kPageSize, 0);
  std::memcpy(ram.data() + (start - kRAMStart), bytes + kHeaderSize, blockLength);
  const int pages = image.model == Model::spectrum_16k ? 1 : 3;
  for (int k = 0; k < pages; ++k) {
    std::memcpy(image.Page(kPages[k]).data(), ram.data() + k * SnapshotImage::kPageSize,
                SnapshotImage::kPageSize);
  }
  return Status::ok;
}

// Both outputs are cleared first, so a refused model leaves `bytes` empty. `failure` stays empty
// too: the status alone tells why.
Status Encode(const SnapshotImage& image, std::vector<uint8_t>& bytes, std::string& failure) {
  bytes.clear();
  failure.clear();
  if (SnapshotImage::Is128KFamily(image.model)) return Status::unsupported_hardware;
  if (image.model != Model::spectrum_16k && image.model != Model::spectrum_48k) {
    return Status::unsupported;
  }
  const int pages = image.model == Model::spectrum_16k ? 1 : 3;
  // Three pages are 49152 bytes, which still fits the 16-bit length field.
  const uint16_t blockLength = static_cast<uint16_t>(pages * SnapshotImage::kPageSize);
  // Header bytes without a store below, such as 32, 33, 35 and 37, keep this zero.
  bytes.assign(kHeaderSize, 0);
  // This pointer is valid only until `bytes` grows, so all header stores must come before the loop
  // that appends the pages.
  uint8_t* h = bytes.data();
  h[0] = 'S';
  h[1] = 'P';
  PutWord(h + 2, blockLength);
  PutWord(h + 4, kRAMStart);
  const SnapshotRegisters& r = image.registers;
  PutWord(h + 6, r.bc);
  PutWord(h + 8, r.de);
  PutWord(h + 10, r.hl);
  PutWord(h + 12, r.af);
  PutWord(h + 14, r.ix);
  PutWord(h + 16, r.iy);
  PutWord(h + 18, r.bc2);
  PutWord(h + 20, r.de2);
  PutWord(h + 22, r.hl2);
  PutWord(h + 24, r.af2);
  h[26] = r.r;
  h[27] = r.i;
  PutWord(h + 28, r.sp);
  PutWord(h + 30, r.pc);
  // An image with no port value is saved with border 7.
  h[34] = static_cast<uint8_t>(image.portFE.value_or(7) & 7);
  // These are the bits Decode tests. Mode 1 sets neither mode bit, so mode 1 with interrupts on is
  // 0x05.
  uint8_t status = 0;
  if (r.iff1) status |= 0x01;
  if (r.iff2) status |= 0x04;
  if (r.interruptMode == 0) status |= 0x08;
  if (r.interruptMode == 2) status |= 0x02;
  h[36] = status;
  for (int k = 0; k < pages; ++k) {
    const uint8_t* page = image.FindPage(kPages[k]);
    if (page != nullptr) {
      bytes.insert(bytes.end(), page, page + SnapshotImage::kPageSize);
    } else {
      // A missing page is written as zeros, which keeps the data as long as the header says and
      // the later pages at their addresses.
      bytes.resize(bytes.size() + SnapshotImage::kPageSize, 0);
    }
  }
  return Status::ok;
}

}  // namespace sp

SnapshotSP::SnapshotSP(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::sp, std::move(source)) {
  m_formatTag = sp::kReaderTag;
}

Status SnapshotSP::Decode() { return DecodeImage(sp::Decode); }

Status SnapshotWriterSP::Write() {
  std::vector<uint8_t> bytes;
  const Status status = EncodeMachine(sp::Encode, bytes);
  if (status != Status::ok) return status;
  AppendBytes(bytes.data(), sp::kHeaderSize);
  // Encode always puts at least one page after the header, so this second block is not empty.
  AppendBytes(bytes.data() + sp::kHeaderSize, bytes.size() - sp::kHeaderSize);
  return Status::ok;
}

// A 48K image only.
constinit const SnapshotCodec kSnapshotCodecSP{
    ReadAs<SnapshotSP>, WriteAs<SnapshotWriterSP>,
    SavedModels({Model::spectrum_16k, Model::spectrum_48k})};
