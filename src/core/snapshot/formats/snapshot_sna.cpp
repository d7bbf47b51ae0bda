#include "core/snapshot/formats/snapshot_sna.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/models/spectrum/speccy.h"

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutWord(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// ---- Reader ------------------------------------------------------------------

Status SnapshotSNA::Parse() {
  const std::vector<uint8_t>& data = GetData();
  const std::size_t length = data.size();
  if (length < sna::kHeaderSize) {
    Report(kSNATag, 2,
           "The size of the .sna file is less than the expected " +
               std::to_string(sna::kHeaderSize) + " bytes minimum");
    return Status::bad_size;
  }

  Model model;
  if (length == sna::kFile48K) {
    model = Model::spectrum_48k;
  } else if (length == sna::kFile128KShort || length == sna::kFile128KLong) {
    model = Model::spectrum_128k;
  } else {
    Report(kSNATag, 2,
           "Cannot determine the .sna type (48k/128k) from its length of " +
               std::to_string(length) + " bytes");
    return Status::bad_size;
  }

  if (!CreateMachine(model) || GetSpeccy() == nullptr) return Status::unsupported_hardware;
  ReadRegisters(data.data());

  if (model == Model::spectrum_48k) {
    Speccy& speccy = *GetSpeccy();
    speccy.LoadRAMImage(memview(data.data() + sna::kHeaderSize, length - sna::kHeaderSize));
    // The program counter was pushed before the save: pop it through the
    // memory map (writes to ROM go nowhere).
    velvz80::Z80& z80 = speccy.GetZ80();
    const uint16_t sp = z80.SP;
    const uint16_t sp1 = static_cast<uint16_t>(sp + 1);
    z80.PC = static_cast<uint16_t>(speccy.ReadByte(sp) | (speccy.ReadByte(sp1) << 8));
    speccy.WriteByte(sp, 0);
    speccy.WriteByte(sp1, 0);
    z80.SP = static_cast<uint16_t>(sp + 2);
  } else {
    Read128KPages();
  }
  return Status::ok;
}

void SnapshotSNA::ReadRegisters(const uint8_t* header) {
  Speccy* speccy = GetSpeccy();
  if (speccy == nullptr) return;
  velvz80::Z80& z80 = speccy->GetZ80();
  z80.I = header[0];
  z80.HL_.W = Word(header + 1);
  z80.DE_.W = Word(header + 3);
  z80.BC_.W = Word(header + 5);
  z80.AF_.W = Word(header + 7);
  z80.HL.W = Word(header + 9);
  z80.DE.W = Word(header + 11);
  z80.BC.W = Word(header + 13);
  z80.IY.W = Word(header + 15);
  z80.IX.W = Word(header + 17);
  const uint8_t iff = (header[19] & 0x04) ? 1 : 0;
  z80.IFF1 = iff;
  z80.IFF2 = iff;
  z80.R = header[20];
  z80.R7 = static_cast<uint8_t>(header[20] & 0x80);
  z80.AF.W = Word(header + 21);
  z80.SP = Word(header + 23);
  SetInterruptMode(header[25]);
  speccy->SetBorderColour(header[26]);
}

void SnapshotSNA::Read128KPages() {
  Speccy& speccy = *GetSpeccy();
  const std::vector<uint8_t>& data = GetData();
  const std::size_t length = data.size();
  speccy.GetZ80().PC = Word(data.data() + sna::kPCOffset);
  const uint8_t port7FFD = data[sna::k7FFDOffset];
  const uint8_t paged = port7FFD & 7;

  std::vector<std::pair<uint8_t, std::size_t>> banks = {
      {5, sna::kHeaderSize},
      {2, sna::kHeaderSize + sna::kBankSize},
      {paged, sna::kHeaderSize + 2 * sna::kBankSize}};
  std::size_t offset = sna::kExtraBanksOffset;
  std::string missing;
  for (uint8_t bank = 0; bank < 8; ++bank) {
    if (bank == 5 || bank == 2 || bank == paged) continue;
    if (offset + sna::kBankSize <= length && missing.empty()) {
      banks.emplace_back(bank, offset);
      offset += sna::kBankSize;
    } else {
      missing += (missing.empty() ? "" : ", ") + std::to_string(bank);
    }
  }
  for (const auto& [bank, at] : banks) {
    if (uint8_t* page = speccy.GetRAMPagePointer(bank)) {
      std::memcpy(page, data.data() + at, sna::kBankSize);
    }
  }
  // A short file with bank 5 or 2 paged in lacks one bank; say so rather
  // than leave the machine's own bytes there unnoticed.
  if (!missing.empty()) {
    Report(kSNATag, 1,
           "The .sna file does not hold RAM bank " + missing +
               "; its contents are left as the new machine had them");
  }
  speccy.Write7FFD(port7FFD);
}

// ---- Writer ------------------------------------------------------------------

void SnapshotWriterSNA::WriteRegisters(uint8_t* header, int32_t spAdjustment) const {
  Speccy* speccy = dynamic_cast<Speccy*>(GetMachine());
  if (speccy == nullptr) return;
  const velvz80::Z80& z80 = speccy->GetZ80();
  header[0] = z80.I;
  PutWord(header + 1, z80.HL_.W);
  PutWord(header + 3, z80.DE_.W);
  PutWord(header + 5, z80.BC_.W);
  PutWord(header + 7, z80.AF_.W);
  PutWord(header + 9, z80.HL.W);
  PutWord(header + 11, z80.DE.W);
  PutWord(header + 13, z80.BC.W);
  PutWord(header + 15, z80.IY.W);
  PutWord(header + 17, z80.IX.W);
  header[19] = z80.IFF2 ? 4 : 0;
  header[20] = z80.GetR();
  PutWord(header + 21, z80.AF.W);
  PutWord(header + 23, static_cast<uint16_t>(z80.SP + spAdjustment));
  header[25] = z80.InterruptMode;
  header[26] = static_cast<uint8_t>(speccy->GetLastPortFEWrite() & 7);
}

void SnapshotWriterSNA::WriteHeader(int32_t spAdjustment) {
  WriteRegisters(AddBlock(sna::kHeaderSize).data(), spAdjustment);
}

void SnapshotWriterSNA::WriteBanks(const std::vector<uint8_t>& banks) {
  Speccy* speccy = dynamic_cast<Speccy*>(GetMachine());
  if (speccy == nullptr) return;
  for (uint8_t bank : banks) {
    if (const uint8_t* page = speccy->GetRAMPagePointer(bank)) AppendBytes(page, sna::kBankSize);
  }
}

Status SnapshotWriterSNA::Write() {
  Speccy* speccy = dynamic_cast<Speccy*>(GetMachine());
  if (speccy == nullptr) return Status::unsupported;
  // The +2A and +3 paging (port 1FFD) has no place in the format.
  if (speccy->Has1FFDPort()) return Status::unsupported;

  velvz80::Z80& z80 = speccy->GetZ80();
  const int32_t model = speccy->GetModel();
  if (model == static_cast<int32_t>(Model::spectrum_16k) ||
      model == static_cast<int32_t>(Model::spectrum_48k)) {
    // The 48K format has no PC field: push PC for the duration of the write.
    const uint16_t t0 = static_cast<uint16_t>(z80.SP - 2);
    const uint16_t t1 = static_cast<uint16_t>(t0 + 1);
    const uint8_t kept0 = speccy->ReadByte(t0);
    const uint8_t kept1 = speccy->ReadByte(t1);
    const uint8_t pcLow = static_cast<uint8_t>(z80.PC);
    const uint8_t pcHigh = static_cast<uint8_t>(z80.PC >> 8);
    speccy->WriteByte(t0, pcLow);
    speccy->WriteByte(t1, pcHigh);
    // A stack in ROM (or, on the 16K, above its RAM) would lose the push and
    // the file would resume at a wrong address.
    const bool pushed = speccy->ReadByte(t0) == pcLow && speccy->ReadByte(t1) == pcHigh;
    if (pushed) {
      WriteHeader(-2);
      WriteBanks({5, 2, 0});
    }
    speccy->WriteByte(t0, kept0);
    speccy->WriteByte(t1, kept1);
    if (!pushed) {
      m_blocks.clear();
      VelvyLog::Get().Log(2, std::string(kTag) +
                                 "A 48K .sna file cannot hold this machine: the program counter "
                                 "cannot be pushed onto the stack at " +
                                 utils::HexWord(t0) + ", which is not RAM");
      return Status::unsupported;
    }
    return Status::ok;
  }

  WriteHeader(0);
  uint8_t paged = 0;
  speccy->GetPagedRAMPage(paged);
  paged &= 7;
  WriteBanks({5, 2, paged});
  Block& extension = AddBlock(4);
  PutWord(extension.data(), z80.PC);
  extension[2] = speccy->GetLast7FFD();
  extension[3] = 0;
  std::vector<uint8_t> rest;
  for (uint8_t bank = 0; bank < 8; ++bank) {
    if (bank != 5 && bank != 2 && bank != paged) rest.push_back(bank);
  }
  WriteBanks(rest);
  return Status::ok;
}
