/*
 * Converts between Z80 snapshot files and a SnapshotImage. Decoding resets the image, chooses the
 * version 1 or version 2/3 path from the header, and asks the listener to accept the model before
 * registers and memory are filled in. Version 2/3 memory arrives page by page through a callback
 * and is checked for completeness once the blocks end. Encoding writes a version 3 header first
 * and then appends page blocks to the same vector, so the header's size must be final before the
 * first block. The page numbering of the two directions must stay in step.
 */
#include "core/snapshot/formats/z80_codec.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <fmt/format.h>

#include "core/machine/peripheral.h"
#include "core/snapshot/formats/z80_format.h"

namespace z80codec {

namespace {

using H = Z80SnapshotHeader;
using z80format::kPageSize;
using z80format::kV1DumpSize;

// Stores the low byte first, so 0x1234 becomes 34 12. The vector must already reach offset + 1;
// nothing is grown here.
void PutWord(std::vector<uint8_t>& block, std::size_t offset, uint16_t value) {
  block[offset] = static_cast<uint8_t>(value);
  block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Decodes one file into the caller's image and result. It holds only a pointer and references, so
// the file's bytes, the image, the listener and the result must outlive it.
class Decoder {
 public:
  Decoder(const uint8_t* data, std::size_t length, SnapshotImage& image,
          SnapshotDecodeListener& listener, DecodeResult& result)
      : m_data(data), m_length(length), m_image(image), m_listener(listener), m_result(result) {}

  Status Run() {
    // Both outputs are cleared before the first check, so a failed decode leaves nothing of an
    // earlier snapshot, though it may leave part of this one.
    m_image = SnapshotImage{};
    m_result = DecodeResult{};
    // The length is tested before the header is read, since even the choice of version depends on
    // header bytes.
    if (m_length < H::kCommonLength) {
      Message(2, fmt::format("Invalid file size for a Z80 snapshot: {} bytes", m_length), true);
      return Status::bad_size;
    }
    const H header{m_data};
    return header.IsVersion1() ? DecodeV1() : DecodeV2V3();
  }

 private:
  void Message(int32_t severity, const std::string& text, bool listed) {
    m_listener.Report(kReaderTag, severity, text, listed);
  }

  // Reads the fields shared by all versions. In a version 2 or 3 file the PC read here is 0, and
  // DecodeV2V3 must overwrite it afterwards.
  void ReadCommonHeader() {
    const H h{m_data};
    SnapshotRegisters& r = m_image.registers;
    // A and F are separate bytes, joined with A on top: A = 0x12 and F = 0x34 give 0x1234.
    r.af = static_cast<uint16_t>((h.Byte(H::kA) << 8) | h.Byte(H::kF));
    r.bc = h.Word(H::kBC);
    r.hl = h.Word(H::kHL);
    r.pc = h.Word(H::kPC);
    r.sp = h.Word(H::kSP);
    r.i = h.Byte(H::kI);
    r.de = h.Word(H::kDE);
    r.bc2 = h.Word(H::kBC_);
    r.de2 = h.Word(H::kDE_);
    r.hl2 = h.Word(H::kHL_);
    r.af2 = static_cast<uint16_t>((h.Byte(H::kA_) << 8) | h.Byte(H::kF_));
    r.iy = h.Word(H::kIY);
    r.ix = h.Word(H::kIX);
    const uint8_t flags = h.GetFlags();
    // Bit 7 of R is kept apart, in bit 0 of the flags. A stored 0x25 with that bit set gives 0xA5.
    r.r = static_cast<uint8_t>((h.Byte(H::kR) & 0x7F) | ((flags & H::kFlagR7) << 7));
    r.iff1 = h.Byte(H::kIFF1) != 0;
    r.iff2 = h.Byte(H::kIFF2) != 0;
    const uint8_t flags2 = h.Byte(H::kFlags2);
    r.interruptMode = flags2 & 3;
    // The format has no halted flag: the machine looks for a HALT at PC.
    r.halted.reset();
    m_image.issue2 = (flags2 & 0x04) != 0;
    // The border is in bits 1 to 3 of the flags: 0x0E gives 7. The file has nothing for the port's
    // other bits, hence borderOnly.
    m_image.portFE = static_cast<uint8_t>((flags >> 1) & 7);
    m_image.borderOnly = true;

    // The type is the top two bits, 0 to 3. Only type 1 turns into a joystick entry; the others
    // are just reported.
    const int joystick = flags2 >> 6;
    Message(0, fmt::format("Joystick type: {}", joystick), true);
    if (joystick == 1) m_image.joysticks.push_back({EmulatedJoystick::kempston, 1});
  }

  Status DecodeV1() {
    Message(0, "This is a Z80 version 1 snapshot", true);
    m_image.model = Model::spectrum_48k;
    // Asked before registers and memory are read, so a refusal leaves an image with nothing but
    // its model set.
    if (!m_listener.OnModel(m_image.model)) return Status::out_of_memory;
    ReadCommonHeader();

    const H h{m_data};
    // Cannot wrap, because Run has already refused files shorter than the common header.
    std::size_t dumpLength = m_length - H::kCommonLength;
    // The cut matters for an uncompressed dump: a file with 100 bytes too many still passes the
    // exact size test below, while one that is too short fails it. The compressed path works from
    // the file's full length instead.
    if (dumpLength > kV1DumpSize) {
      Message(1,
              fmt::format("Truncating the memory dump to {} bytes, as it's reporting {} bytes",
                          kV1DumpSize, dumpLength),
              true);
      dumpLength = kV1DumpSize;
    }

    std::vector<uint8_t> ram(kV1DumpSize, 0);
    std::size_t used = 0;
    if (h.GetFlags() & H::kFlagCompressed) {
      if (m_listener.Verbose()) Message(0, "The memory dump is compressed", true);
      std::size_t produced = 0;
      // Decoding stops once 48 KB are out, so it may read to the end of the
      // file: a dump whose code runs a little past 48 KB is still whole.
      const Status decoded =
          z80format::Decode(m_data + H::kCommonLength, m_length - H::kCommonLength, ram.data(),
                            ram.size(), used, produced);
      if (decoded != Status::ok || produced < kV1DumpSize) {
        // A dump that does not fill the 48 KB would leave the rest of the
        // memory as zeros and run on as if nothing were wrong.
        Message(2, "There was a problem decompressing the V1 RAM", true);
        return Status::malformed;
      }
    } else {
      if (m_listener.Verbose()) Message(0, "The memory dump is uncompressed", true);
      if (dumpLength != kV1DumpSize) {
        Message(2,
                fmt::format("The memory dump is an invalid size: {} (expected {})", dumpLength,
                            kV1DumpSize),
                true);
        return Status::malformed;
      }
      std::memcpy(ram.data(), m_data + H::kCommonLength, kV1DumpSize);
      used = kV1DumpSize;
    }
    // The dump is memory from 0x4000 upwards in three 16 KB slices: the slice at offset 16384 is
    // what sits at 0x8000, which is page 2.
    static constexpr uint8_t kPages[3] = {5, 2, 0};
    for (std::size_t k = 0; k < 3; ++k) {
      std::memcpy(m_image.Page(kPages[k]).data(), ram.data() + k * kPageSize, kPageSize);
    }
    // The Z80 data ends where the dump's bytes were used up, however long
    // the file is: what follows (an SLT file's level table) is not the dump's.
    m_result.dataEnd = H::kCommonLength + used;
    return Status::ok;
  }

  // Handles files with an extended header. The order matters: the model decides what page numbers
  // mean, and add-ons must be in the image before the page that carries their ROM.
  Status DecodeV2V3() {
    if (m_length < H::kMinimumV2Length) {
      Message(2, fmt::format("Bad file size for a Z80 v2 snapshot: {} bytes", m_length), true);
      return Status::bad_size;
    }
    const H h{m_data};
    const uint16_t extra = h.Word(H::kExtraLength);
    // Any other extra length is treated as version 2, which changes how the hardware number is
    // read and whether T-states are taken from the header.
    const bool version3 = extra == H::kV3Length || extra == H::kV3LengthWith1FFD;
    const int version = version3 ? 3 : 2;
    const uint8_t hardware = h.Byte(H::kHardware);
    const uint8_t flags3 = h.Byte(H::kFlags3);
    // The modifier picks between two models that share a hardware number: Encode writes 7 for a +3
    // and 7 with the modifier for a +2A.
    const int modifier = flags3 & H::kFlags3ModelModifier;
    Message(0, fmt::format("Z80 version {} snapshot. Additional bytes: {}", version, extra), true);
    Message(0,
            fmt::format("Z80 version {} snapshot. Hardware: {}, model modifier: {}", version,
                        hardware, modifier),
            false);

    bool attachInterface1 = false;
    bool substituted = false;
    const Model model =
        z80format::DecideModel(hardware, version3, modifier != 0, m_listener.SubstitutePentagon(),
                               attachInterface1, substituted);
    if (substituted) {
      Message(0, "Substituting a Spectrum 128 for a Pentagon 128K", true);
      m_listener.WarnUser(
          "Using a Spectrum 128 in place of a Pentagon 128K. The file may not run as expected.");
    }
    // Recorded before the checks below, so the caller can see the decision even when the decode
    // then fails.
    m_result.decidedModel = model;
    if (model == Model::none) {
      Message(2, fmt::format("Unsupported hardware type {}. Model modifier: {}", hardware, modifier),
              true);
      return Status::unsupported_hardware;
    }
    m_image.model = model;
    if (!m_listener.OnModel(model)) return Status::error_creating_machine;
    ReadCommonHeader();

    if (attachInterface1) {
      // Must come before the blocks are unpacked: TakePage keeps the ROM in page 1 only if it
      // finds this entry.
      SnapshotPeripheral& if1 = m_image.AddPeripheral(PeripheralNumber(PeripheralId::zx_if1), 8);
      if (h.Byte(H::kIF1Paged) != 0) if1.pagedIn = true;
    }
    if (flags3 & H::kFlags3MicroSpeech) m_image.AddPeripheral(PeripheralNumber(PeripheralId::currah_uspeech));
    // The Fuller bit counts only together with the AY bit: Encode's 0x47 selects a Fuller Box and
    // 0x07 a Melodik.
    if (flags3 & H::kFlags3AY) {
      m_image.AddPeripheral((flags3 & H::kFlags3FullerAY) ? PeripheralNumber(PeripheralId::fuller_box)
                                                          : PeripheralNumber(PeripheralId::didaktic_melodik));
    }
    // Replaces the 0 that ReadCommonHeader took from the version 1 PC field.
    m_image.registers.pc = h.Word(H::kPC2);

    // The 32 bytes are the 30-byte common header and the 2-byte length word, so an extra length of
    // 55 puts the first block at 87.
    const std::size_t first = 32 + static_cast<std::size_t>(extra);
    // Also guards the later read of kLast1FFD, which lies just past the minimum length tested
    // above.
    if (m_length < first) {
      Message(2, "The file's body exceeds its length", true);
      return Status::malformed;
    }
    std::size_t end = first;
    const Status unpacked = z80format::UnpackBlocks(
        m_data, m_length, first, model, m_listener.Verbose(),
        [this](int32_t severity, const std::string& text, bool listed) {
          Message(severity, text, listed);
        },
        [this](uint8_t page, const uint8_t* bytes) { return TakePage(page, bytes); }, end,
        z80format::ShortBlocks::refuse);
    if (unpacked != Status::ok) return unpacked;
    // Has to wait until the blocks are finished, since a page is known to be missing only when no
    // more can arrive.
    if (const Status whole = CheckAllRAM(); whole != Status::ok) return whole;
    m_result.dataEnd = end;

    m_image.port7FFD = h.Byte(H::kLast7FFD);
    // Only the longer header has this byte; otherwise the port stays unset, and a value of 0 can
    // be told from no value.
    if (extra == H::kV3LengthWith1FFD) m_image.port1FFD = h.Byte(H::kLast1FFD);
    // Version 2 headers end before these fields, so at the same offsets there would be page data.
    // The T-states then stay unset.
    if (version3) {
      m_image.registers.tstates = z80format::DecodeTStates(
          h.Word(H::kTStatesLow), h.Byte(H::kTStatesHigh), FrameLength(model));
      m_image.romInLowSlots = {h.Byte(H::kROMAt0000) != 0, h.Byte(H::kROMAt2000) != 0};
    }
    // The registers are those of the 128K family's built-in AY; the AY of a
    // Fuller Box or Melodik is not restored from the file.
    if (SnapshotImage::Is128KFamily(model)) {
      SnapshotAY& ay = m_image.ay.emplace();
      ay.selected = h.Byte(H::kLastFFFD);
      std::copy_n(m_data + H::kAYRegisters, ay.registers.size(), ay.registers.begin());
    }
    return Status::ok;
  }

  // The page number a RAM page of the image is stored under in a file of
  // the model.
  static uint8_t FilePage(Model model, uint8_t ramPage) {
    // Serves only the error text, so that the user sees the file's number: on a 128K, RAM page 0
    // is stored as 3 and page 7 as 10. The small models' cases must mirror the mapping in
    // TakePage.
    if (SnapshotImage::Is128KFamily(model)) return static_cast<uint8_t>(ramPage + 3);
    switch (ramPage) {
      case 5: return 8;
      case 2: return 4;
      default: return 5;
    }
  }

  // Every RAM page of the model must have come from the file: a missing one
  // would run as zeros.
  Status CheckAllRAM() {
    // Gives a file without any RAM its own message instead of naming the first missing page.
    if (m_image.ram.empty()) {
      Message(2, "The snapshot holds no RAM pages", true);
      return Status::malformed;
    }
    // The 16K's file holds only the page at 0x4000.
    const bool only4000 = m_image.model == Model::spectrum_16k;
    for (uint8_t page = 0; page < 8; ++page) {
      if (!SnapshotImage::ModelHasPage(m_image.model, page) || (only4000 && page != 5)) continue;
      // Relies on TakePage asking the image for a page only when its bytes have arrived.
      if (m_image.FindPage(page) == nullptr) {
        Message(2, fmt::format("RAM page #{} is missing", FilePage(m_image.model, page)), true);
        return Status::malformed;
      }
    }
    return Status::ok;
  }

  // One decoded page: a ROM image, an add-on's ROM or a RAM bank.
  Status TakePage(uint8_t page, const uint8_t* bytes) {
    // A second block of a page would silently replace the first.
    if (!m_pagesSeen.insert(page).second) {
      Message(2, fmt::format("Page #{} is stored more than once", page), true);
      return Status::malformed;
    }
    // The same page number means different things by model: page 0 is ROM 1 on the 128K family but
    // the only ROM on a 16K or 48K. Encode writes them the same way.
    const bool big = SnapshotImage::Is128KFamily(m_image.model);
    std::vector<uint8_t> copy(bytes, bytes + kPageSize);
    switch (page) {
      case 0:
        m_image.roms.push_back({big ? 1u : 0u, std::move(copy)});
        return Status::ok;
      case 2:
        m_image.roms.push_back({0, std::move(copy)});
        return Status::ok;
      case 1:
        // Without an Interface 1 in the image the ROM is dropped and the decode goes on.
        if (SnapshotPeripheral* if1 = m_image.FindPeripheral(PeripheralNumber(PeripheralId::zx_if1))) {
          if1->rom = std::move(copy);
        }
        return Status::ok;
      case 11:
        // The page itself is what attaches the Multiface: no header field is consulted for it.
        m_image.AddPeripheral(PeripheralNumber(PeripheralId::multiface), big ? 1 : 0).rom = std::move(copy);
        return Status::ok;
      default:
        break;
    }
    const uint8_t bank = z80format::NativeBank(m_image.model, page);
    // 255 means the page is no RAM bank of this model. It is skipped, not treated as an error.
    if (bank == 255) return Status::ok;
    // The 16K and 48K hold their three banks at 0x4000, 0x8000 and 0xC000,
    // which the machine knows by the 128K's page numbers 5, 2 and 0.
    static constexpr uint8_t kSmallModelPages[3] = {5, 2, 0};
    // On a 48K, file page 8 is bank 0 and becomes RAM page 5. A small model's bank above 2 becomes
    // 255, so that it cannot index past the table.
    const uint8_t ramPage = big ? bank : (bank < 3 ? kSmallModelPages[bank] : uint8_t{255});
    // A bank the machine does not have (the pages above the 128K's eight)
    // is dropped.
    if (SnapshotImage::ModelHasPage(m_image.model, ramPage)) {
      std::memcpy(m_image.Page(ramPage).data(), bytes, kPageSize);
    }
    return Status::ok;
  }

  const uint8_t* m_data;
  std::size_t m_length;
  SnapshotImage& m_image;
  SnapshotDecodeListener& m_listener;
  DecodeResult& m_result;
  // Holds the number of each page received, including those that are then dropped, so a repeat of
  // a dropped page also fails. Run does not clear it: use one Decoder per file.
  std::set<uint8_t> m_pagesSeen;
};

// The 16 KB ROM image of the given index, from the image's ROM list (a
// later entry wins); null when none covers it. ROMs that came with a
// snapshot are never written back: a page 0 or 2 block copied from one
// file into the next would pass a ROM along that no user chose.
const uint8_t* ROMImage(const SnapshotImage& image, uint32_t index) {
  // The result points into the image's own ROM bytes, so it lasts only while that list is
  // unchanged. The loop runs to the end on purpose, which is how a later entry wins.
  const uint8_t* found = nullptr;
  for (const SnapshotROM& rom : image.roms) {
    if (rom.fromSnapshot) continue;
    // One entry may hold several images: 32 KB with first = 0 covers indexes 0 and 1. A tail
    // shorter than 16 KB is not counted.
    const std::size_t count = rom.bytes.size() / kPageSize;
    // The first comparison keeps the unsigned subtraction from wrapping when the index lies below
    // the entry.
    if (index >= rom.first && index - rom.first < count) {
      found = rom.bytes.data() + (index - rom.first) * kPageSize;
    }
  }
  return found;
}

// Appends page blocks to a vector that already holds the finished header. It keeps a reference, so
// the vector must outlive it.
class Encoder {
 public:
  Encoder(bool compress, std::vector<uint8_t>& bytes) : m_compress(compress), m_bytes(bytes) {}

  // Writes one block: a length word, the page number and the data. Null is skipped, so callers can
  // pass on a failed lookup directly; any other pointer must have 16 KB behind it.
  void Bank(uint8_t page, const uint8_t* bytes) {
    if (bytes == nullptr) return;
    const std::size_t at = m_bytes.size();
    // Makes room for the 3-byte block header now and fills in the length later, once the
    // compressed size is known. Positions are kept as indexes because the inserts may move the
    // buffer.
    m_bytes.resize(at + 3, 0);
    m_bytes[at + 2] = page;
    if (m_compress) {
      const std::size_t n =
          z80format::Encode(bytes, kPageSize, m_scratch.data(), m_scratch.size());
      // A result no smaller than the page gains nothing, so the page is then stored raw below. The
      // upper bound also makes n fit the 16-bit length.
      if (n >= 1 && n < kPageSize) {
        PutWord(m_bytes, at, static_cast<uint16_t>(n));
        m_bytes.insert(m_bytes.end(), m_scratch.begin(), m_scratch.begin() + static_cast<long>(n));
        return;
      }
    }
    PutWord(m_bytes, at, z80format::kStoredLength);
    m_bytes.insert(m_bytes.end(), bytes, bytes + kPageSize);
  }

 private:
  bool m_compress;
  std::vector<uint8_t>& m_bytes;
  // Allocated once and reused for each page written.
  std::vector<uint8_t> m_scratch = std::vector<uint8_t>(z80format::kEncodeScratchSize);
};

}  // namespace

// T-states in one frame. Decode and Encode both pass it to the T-state conversion, so a changed
// value would alter how positions in existing files are read. Encode refuses the models that give
// 0.
uint32_t FrameLength(Model model) {
  if (model == Model::spectrum_16k || model == Model::spectrum_48k) return 69888;
  if (SnapshotImage::Is128KFamily(model)) return 70908;
  return 0;
}

Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener, DecodeResult& result) {
  return Decoder(bytes, length, image, listener, result).Run();
}

Status Encode(const SnapshotImage& image, bool compress, std::vector<uint8_t>& bytes) {
  // Cleared before the model is checked, so an unsupported model leaves an empty vector and not
  // old data.
  bytes.clear();
  const Model model = image.model;
  const bool small = model == Model::spectrum_16k || model == Model::spectrum_48k;
  if (!small && !SnapshotImage::Is128KFamily(model)) return Status::unsupported;
  const SnapshotRegisters& r = image.registers;
  auto has = [&](PeripheralId id) { return image.FindPeripheral(PeripheralNumber(id)) != nullptr; };

  // Another name for the output itself: the header is built in place and the blocks follow it.
  std::vector<uint8_t>& h = bytes;
  // Fields not written below stay 0, among them the version 1 PC.
  h.assign(H::kMinimumV2Length, 0);
  h[H::kA] = static_cast<uint8_t>(r.af >> 8);
  h[H::kF] = static_cast<uint8_t>(r.af);
  PutWord(h, H::kBC, r.bc);
  PutWord(h, H::kHL, r.hl);
  // PC stays 0 here: that is what marks versions 2 and 3.
  PutWord(h, H::kSP, r.sp);
  h[H::kI] = r.i;
  h[H::kR] = r.r;
  // Bit 7 of R goes to bit 0 and the border to bits 1 to 3: border 7 with R = 0x80 gives 0x0F. The
  // compressed flag is not set, as each page block has its own length.
  h[H::kFlags] = static_cast<uint8_t>(((image.portFE.value_or(0) & 7) << 1) | (r.r >> 7));
  PutWord(h, H::kDE, r.de);
  PutWord(h, H::kBC_, r.bc2);
  PutWord(h, H::kDE_, r.de2);
  PutWord(h, H::kHL_, r.hl2);
  h[H::kA_] = static_cast<uint8_t>(r.af2 >> 8);
  h[H::kF_] = static_cast<uint8_t>(r.af2);
  PutWord(h, H::kIY, r.iy);
  PutWord(h, H::kIX, r.ix);
  h[H::kIFF1] = r.iff1 ? 1 : 0;
  h[H::kIFF2] = r.iff2 ? 1 : 0;
  // Kempston may be in the image as an interface or as a joystick entry for port 1, and either
  // sets type 1 in the top two bits.
  const bool kempston =
      has(PeripheralId::kempston_joystick) ||
      std::find(image.joysticks.begin(), image.joysticks.end(),
                SnapshotJoystick{EmulatedJoystick::kempston, 1}) != image.joysticks.end();
  h[H::kFlags2] = static_cast<uint8_t>((r.interruptMode & 3) |
                                       (image.issue2.value_or(false) ? 0x04 : 0) | 0x10 |
                                       (kempston ? 0x40 : 0));

  const bool has1FFD = image.port1FFD.has_value();
  // The declared length must agree with the byte pushed next, because a reader finds the first
  // block by adding it to 32.
  PutWord(h, H::kExtraLength, has1FFD ? H::kV3LengthWith1FFD : H::kV3Length);
  if (has1FFD) h.push_back(*image.port1FFD);
  PutWord(h, H::kPC2, r.pc);

  const SnapshotPeripheral* if1 = image.FindPeripheral(PeripheralNumber(PeripheralId::zx_if1));
  uint8_t hardware = 0;
  bool modifier = false;
  // The number alone is not enough: 0 is a 48K, or a 16K with the modifier. An Interface 1 is
  // recorded through its own number, and only for the 16K, 48K and 128K.
  switch (model) {
    case Model::spectrum_16k: hardware = if1 ? 1 : 0; modifier = true; break;
    case Model::spectrum_48k: hardware = if1 ? 1 : 0; break;
    case Model::spectrum_128k: hardware = if1 ? 5 : 4; break;
    case Model::spectrum_plus2: hardware = 12; break;
    case Model::spectrum_plus2A: hardware = 7; modifier = true; break;
    case Model::spectrum_plus3: hardware = 7; break;
    default: break;
  }
  h[H::kHardware] = hardware;
  // A small model gets 0 even if the image has a value, which Decode can leave there from a 48K
  // file.
  h[H::kLast7FFD] = small ? 0 : image.port7FFD.value_or(0);
  if (if1 != nullptr) h[H::kIF1Paged] = if1->pagedIn.value_or(false) ? 0xFF : 0;
  uint8_t flags3 = 0x03;
  // The header can name one AY add-on, so a Fuller Box wins when the image has both.
  if (has(PeripheralId::fuller_box)) {
    flags3 = 0x47;
  } else if (has(PeripheralId::didaktic_melodik)) {
    flags3 = 0x07;
  }
  if (has(PeripheralId::currah_uspeech)) flags3 |= 0x08;
  if (modifier) flags3 |= H::kFlags3ModelModifier;
  h[H::kFlags3] = flags3;
  // The built-in AY of the 128K family, else a Fuller Box's; a Melodik's
  // registers have no place in the header.
  if (image.ay && (image.ay->flags == 0 || (image.ay->flags & 0x01) != 0)) {
    h[H::kLastFFFD] = image.ay->selected;
    std::copy(image.ay->registers.begin(), image.ay->registers.end(),
              h.begin() + static_cast<long>(H::kAYRegisters));
  }

  uint16_t low = 0;
  uint8_t high = 0;
  // An image without a T-state count is written as if it stood at 0.
  z80format::EncodeTStates(r.tstates.value_or(0), FrameLength(model), low, high);
  PutWord(h, H::kTStatesLow, low);
  h[H::kTStatesHigh] = high;
  h[H::kROMAt0000] = image.romInLowSlots[0] ? 0xFF : 0;
  h[H::kROMAt2000] = image.romInLowSlots[1] ? 0xFF : 0;

  // The header's size is final from here on; only blocks are appended.
  Encoder out(compress, bytes);
  if (small) {
    // Nothing is written unless the image has a ROM that did not come from a snapshot.
    out.Bank(0, ROMImage(image, 0));
    // A 16K gets page 8 alone, which is also the only RAM page CheckAllRAM asks of it.
    if (model == Model::spectrum_48k) {
      out.Bank(4, image.FindPage(2));
      out.Bank(5, image.FindPage(0));
    }
    out.Bank(8, image.FindPage(5));
  } else {
    const uint8_t* rom0 = ROMImage(image, 0);
    const uint8_t* rom1 = ROMImage(image, 1);
    // Both ROMs or neither, since one without the other would leave the pair incomplete. The +2A
    // and +3 have four ROMs, more than these two page numbers can hold.
    if ((model == Model::spectrum_128k || model == Model::spectrum_plus2) && rom0 != nullptr &&
        rom1 != nullptr) {
      // The order is crossed: page 0 takes ROM 1 and page 2 takes ROM 0, as TakePage reads them.
      out.Bank(0, rom1);
      out.Bank(2, rom0);
    }
    for (uint8_t bank = 0; bank < 8; ++bank) {
      // Banks 0 to 7 become file pages 3 to 10. The image needs all eight, as Decode refuses a
      // file that lacks one.
      out.Bank(static_cast<uint8_t>(3 + bank), image.FindPage(bank));
    }
  }
  if (const SnapshotPeripheral* mf = image.FindPeripheral(PeripheralNumber(PeripheralId::multiface))) {
    // Bank reads a full 16 KB, so a shorter ROM is copied into a zeroed page first: 8 KB fills the
    // lower half. A longer one is cut at 16 KB.
    std::vector<uint8_t> rom(kPageSize, 0);
    std::copy_n(mf->rom.begin(), std::min(mf->rom.size(), kPageSize), rom.begin());
    out.Bank(11, rom.data());
  }
  return Status::ok;
}

}  // namespace z80codec
