#include "core/snapshot/formats/sna_codec.h"

#include <algorithm>
#include <cstring>

#include "core/foundations/formatting.h"

namespace sna {

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// The byte of a 48K image at a RAM address; null below 0x4000 or where the
// image has no page.
uint8_t* RAMByte(SnapshotImage& image, uint16_t address) {
  const auto page = SnapshotImage::SmallModelPage(image.model, address);
  if (!page || image.FindPage(*page) == nullptr) return nullptr;
  return image.ram[*page].data() + (address & 0x3FFF);
}

// The program counter was pushed before the save: pop it, leaving zeros
// where it stood. A stack reaching into ROM is left for the machine, which
// knows the ROM's bytes.
void PopProgramCounter(SnapshotImage& image) {
  SnapshotRegisters& r = image.registers;
  uint8_t* low = RAMByte(image, r.sp);
  uint8_t* high = RAMByte(image, static_cast<uint16_t>(r.sp + 1));
  if (low == nullptr || high == nullptr) {
    image.pcOnStack = true;
    return;
  }
  r.pc = static_cast<uint16_t>(*low | (*high << 8));
  *low = 0;
  *high = 0;
  r.sp = static_cast<uint16_t>(r.sp + 2);
}

void Read128KPages(const uint8_t* data, std::size_t length, SnapshotImage& image,
                   SnapshotDecodeListener& listener) {
  image.registers.pc = Word(data + kPCOffset);
  const uint8_t port7FFD = data[k7FFDOffset];
  const uint8_t paged = port7FFD & 7;

  std::vector<std::pair<uint8_t, std::size_t>> banks = {
      {5, kHeaderSize}, {2, kHeaderSize + kBankSize}, {paged, kHeaderSize + 2 * kBankSize}};
  std::size_t offset = kExtraBanksOffset;
  std::string missing;
  for (uint8_t bank = 0; bank < 8; ++bank) {
    if (bank == 5 || bank == 2 || bank == paged) continue;
    if (offset + kBankSize <= length && missing.empty()) {
      banks.emplace_back(bank, offset);
      offset += kBankSize;
    } else {
      missing += (missing.empty() ? "" : ", ") + std::to_string(bank);
    }
  }
  for (const auto& [bank, at] : banks) {
    std::memcpy(image.Page(bank).data(), data + at, kBankSize);
  }
  // A short file with bank 5 or 2 paged in lacks one bank; say so rather
  // than leave the machine's own bytes there unnoticed.
  if (!missing.empty()) {
    listener.Report(kReaderTag, 1,
                    "The .sna file does not hold RAM bank " + missing +
                        "; its contents are left as the new machine had them",
                    true);
  }
  image.port7FFD = port7FFD;
}

}  // namespace

void DecodeRegisters(const uint8_t* header, SnapshotImage& image) {
  SnapshotRegisters& r = image.registers;
  r.i = header[0];
  r.hl2 = Word(header + 1);
  r.de2 = Word(header + 3);
  r.bc2 = Word(header + 5);
  r.af2 = Word(header + 7);
  r.hl = Word(header + 9);
  r.de = Word(header + 11);
  r.bc = Word(header + 13);
  r.iy = Word(header + 15);
  r.ix = Word(header + 17);
  r.iff1 = r.iff2 = (header[19] & 0x04) != 0;
  r.r = header[20];
  r.af = Word(header + 21);
  r.sp = Word(header + 23);
  r.interruptMode = header[25];
  image.portFE = header[26] & 7;
  image.borderOnly = true;
}

void EncodeRegisters(const SnapshotImage& image, uint8_t* header, int32_t spAdjustment) {
  const SnapshotRegisters& r = image.registers;
  header[0] = r.i;
  PutWord(header + 1, r.hl2);
  PutWord(header + 3, r.de2);
  PutWord(header + 5, r.bc2);
  PutWord(header + 7, r.af2);
  PutWord(header + 9, r.hl);
  PutWord(header + 11, r.de);
  PutWord(header + 13, r.bc);
  PutWord(header + 15, r.iy);
  PutWord(header + 17, r.ix);
  header[19] = r.iff2 ? 4 : 0;
  header[20] = r.r;
  PutWord(header + 21, r.af);
  PutWord(header + 23, static_cast<uint16_t>(r.sp + spAdjustment));
  header[25] = r.interruptMode;
  header[26] = static_cast<uint8_t>(image.portFE.value_or(0) & 7);
}

Status Decode(const uint8_t* data, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener) {
  image = SnapshotImage{};
  if (length < kHeaderSize) {
    listener.Report(kReaderTag, 2,
                    "The size of the .sna file is less than the expected " +
                        std::to_string(kHeaderSize) + " bytes minimum",
                    true);
    return Status::bad_size;
  }
  if (length == kFile48K) {
    image.model = Model::spectrum_48k;
  } else if (length == kFile128KShort || length == kFile128KLong) {
    image.model = Model::spectrum_128k;
  } else {
    listener.Report(kReaderTag, 2,
                    "Cannot determine the .sna type (48k/128k) from its length of " +
                        std::to_string(length) + " bytes",
                    true);
    return Status::bad_size;
  }
  if (!listener.OnModel(image.model)) return Status::unsupported_hardware;

  DecodeRegisters(data, image);
  if (image.model == Model::spectrum_48k) {
    for (uint8_t k = 0; k < 3; ++k) {
      static constexpr uint8_t kPages[3] = {5, 2, 0};
      std::memcpy(image.Page(kPages[k]).data(), data + kHeaderSize + k * kBankSize, kBankSize);
    }
    PopProgramCounter(image);
  } else {
    Read128KPages(data, length, image, listener);
  }
  return Status::ok;
}

Status Encode(const SnapshotImage& image, std::vector<uint8_t>& bytes, std::string& failure) {
  bytes.clear();
  failure.clear();
  // The +2A and +3 paging (port 1FFD) has no place in the format.
  if (image.port1FFD) return Status::unsupported;
  const bool small = image.model == Model::spectrum_16k || image.model == Model::spectrum_48k;
  if (!small && !SnapshotImage::Is128KFamily(image.model)) return Status::unsupported;

  auto appendBank = [&](const std::vector<uint8_t>* page) {
    if (page != nullptr) bytes.insert(bytes.end(), page->begin(), page->begin() + kBankSize);
  };
  auto pageOf = [&](const SnapshotImage& from, uint8_t bank) -> const std::vector<uint8_t>* {
    return from.FindPage(bank) != nullptr ? &from.ram.at(bank) : nullptr;
  };

  bytes.resize(kHeaderSize);
  if (small) {
    if (image.pcOnStack) {
      // Read from a file whose stack reached into ROM: the stack is as the
      // file had it.
      EncodeRegisters(image, bytes.data(), 0);
      for (uint8_t bank : {5, 2, 0}) appendBank(pageOf(image, bank));
      return Status::ok;
    }
    // The 48K format has no PC field: the program counter goes onto the
    // stack, in a copy of the RAM. A stack in ROM (or, on the 16K, above
    // its RAM) would lose the push and the file would resume at a wrong
    // address.
    SnapshotImage pushed;
    pushed.model = image.model;
    pushed.ram = image.ram;
    const uint16_t t0 = static_cast<uint16_t>(image.registers.sp - 2);
    uint8_t* low = RAMByte(pushed, t0);
    uint8_t* high = RAMByte(pushed, static_cast<uint16_t>(t0 + 1));
    if (low == nullptr || high == nullptr) {
      bytes.clear();
      failure =
          "A 48K .sna file cannot hold this machine: the program counter cannot be pushed onto "
          "the stack at " +
          utils::HexWord(t0) + ", which is not RAM";
      return Status::unsupported;
    }
    *low = static_cast<uint8_t>(image.registers.pc);
    *high = static_cast<uint8_t>(image.registers.pc >> 8);
    EncodeRegisters(image, bytes.data(), -2);
    for (uint8_t bank : {5, 2, 0}) appendBank(pageOf(pushed, bank));
    return Status::ok;
  }

  EncodeRegisters(image, bytes.data(), 0);
  const uint8_t port7FFD = image.port7FFD.value_or(0);
  const uint8_t paged = port7FFD & 7;
  for (uint8_t bank : {uint8_t{5}, uint8_t{2}, paged}) appendBank(pageOf(image, bank));
  const uint8_t extension[4] = {static_cast<uint8_t>(image.registers.pc),
                                static_cast<uint8_t>(image.registers.pc >> 8), port7FFD, 0};
  bytes.insert(bytes.end(), extension, extension + 4);
  for (uint8_t bank = 0; bank < 8; ++bank) {
    if (bank != 5 && bank != 2 && bank != paged) appendBank(pageOf(image, bank));
  }
  return Status::ok;
}

}  // namespace sna
