#include "core/snapshot/formats/snapshot_writer_z80.h"

#include <algorithm>
#include <cstring>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/models/spectrum/speccy.h"
#include "core/snapshot/formats/z80_format.h"
#include "core/snapshot/snapshot_factory_formats.h"
#include "core/z80/z80.h"

namespace {

using H = Z80SnapshotHeader;
using z80format::kPageSize;

void PutWord(std::vector<uint8_t>& block, std::size_t offset, uint16_t value) {
  block[offset] = static_cast<uint8_t>(value);
  block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool Attached(const Machine& machine, PeripheralId id) {
  return machine.IsPeripheralAttached(static_cast<int32_t>(id));
}

bool CustomROM(const Machine& machine, std::size_t index) {
  const auto& roms = machine.GetROMImages();
  return index < roms.size() && roms[index].custom && roms[index].bytes.size() >= kPageSize;
}

}  // namespace

SnapshotWriterZ80::SnapshotWriterZ80(MachineContext& context)
    : SnapshotWriter(context, FileType::z80) {}

Status SnapshotWriterZ80::Write() {
  // Only the Spectrum models accept .z80 files; anything else has nothing
  // this format could hold.
  auto* speccy = dynamic_cast<Speccy*>(GetMachine());
  if (speccy == nullptr) {
    VelvyLog::Get().Log(2, "[Z80W] The machine cannot be saved as a Z80 snapshot");
    return Status::unsupported;
  }
  m_compress = Config::Get().CompressZ80Snapshot;
  const velvz80::Z80& z80 = speccy->GetZ80();
  const auto model = static_cast<Model>(speccy->GetModel());

  Block& h = AddBlock(H::kMinimumV2Length);
  h[H::kA] = z80.A();
  h[H::kF] = z80.F();
  PutWord(h, H::kBC, z80.BC.W);
  PutWord(h, H::kHL, z80.HL.W);
  // PC stays 0 here: that is what marks versions 2 and 3.
  PutWord(h, H::kSP, z80.SP);
  h[H::kI] = z80.I;
  h[H::kR] = static_cast<uint8_t>((z80.R & 0x7F) | z80.R7);
  h[H::kFlags] = static_cast<uint8_t>(((speccy->GetLastPortFEWrite() & 7) << 1) | (z80.R7 >> 7));
  PutWord(h, H::kDE, z80.DE.W);
  PutWord(h, H::kBC_, z80.BC_.W);
  PutWord(h, H::kDE_, z80.DE_.W);
  PutWord(h, H::kHL_, z80.HL_.W);
  h[H::kA_] = z80.AF_.Hi();
  h[H::kF_] = z80.AF_.Lo();
  PutWord(h, H::kIY, z80.IY.W);
  PutWord(h, H::kIX, z80.IX.W);
  h[H::kIFF1] = z80.IFF1 ? 1 : 0;
  h[H::kIFF2] = z80.IFF2 ? 1 : 0;
  h[H::kFlags2] = static_cast<uint8_t>((z80.InterruptMode & 3) | (speccy->IsIssue2() ? 0x04 : 0) |
                                       0x10 |
                                       (Attached(*speccy, PeripheralId::kempston_joystick) ? 0x40 : 0));

  const bool has1FFD = speccy->Has1FFDPort();
  PutWord(h, H::kExtraLength, has1FFD ? H::kV3LengthWith1FFD : H::kV3Length);
  if (has1FFD) {
    const uint8_t last1FFD = speccy->GetLast1FFD();
    AppendBytes(&last1FFD, 1);
  }
  PutWord(h, H::kPC2, z80.PC);

  const bool if1 = Attached(*speccy, PeripheralId::zx_if1);
  uint8_t hardware = 0;
  bool modifier = false;
  bool paging = true;
  switch (model) {
    case Model::spectrum_16k: hardware = if1 ? 1 : 0; modifier = true; paging = false; break;
    case Model::spectrum_48k: hardware = if1 ? 1 : 0; paging = false; break;
    case Model::spectrum_128k: hardware = if1 ? 5 : 4; break;
    case Model::spectrum_plus2: hardware = 12; break;
    case Model::spectrum_plus2A: hardware = 7; modifier = true; break;
    case Model::spectrum_plus3: hardware = 7; break;
    default: break;
  }
  h[H::kHardware] = hardware;
  h[H::kLast7FFD] = paging ? speccy->GetLast7FFD() : 0;
  if (if1) {
    const Peripheral* p = speccy->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if1));
    h[H::kIF1Paged] = p != nullptr && p->IsPagedIn() ? 0xFF : 0;
  }
  uint8_t flags3 = 0x03;
  if (Attached(*speccy, PeripheralId::fuller_box)) {
    flags3 = 0x47;
  } else if (Attached(*speccy, PeripheralId::didaktic_melodik)) {
    flags3 = 0x07;
  }
  if (Attached(*speccy, PeripheralId::currah_uspeech)) flags3 |= 0x08;
  if (modifier) flags3 |= H::kFlags3ModelModifier;
  h[H::kFlags3] = flags3;
  // No sound chip of this system exposes its registers yet: the AY bytes
  // (38 to 54) stay 0.

  uint16_t low = 0;
  uint8_t high = 0;
  z80format::EncodeTStates(speccy->GetTStates(), speccy->GetFrameLength(), low, high);
  PutWord(h, H::kTStatesLow, low);
  h[H::kTStatesHigh] = high;
  h[H::kROMAt0000] = speccy->GetSlotROMPage(0x0000 >> 10) != ROMType::any ? 0xFF : 0;
  h[H::kROMAt2000] = speccy->GetSlotROMPage(0x2000 >> 10) != ROMType::any ? 0xFF : 0;

  std::vector<uint8_t> scratch(z80format::kEncodeScratchSize);
  WriteBanks(*speccy, scratch);
  return Status::ok;
}

void SnapshotWriterZ80::WriteBanks(const Speccy& speccy, std::vector<uint8_t>& scratch) {
  const auto model = static_cast<Model>(speccy.GetModel());
  const auto& roms = speccy.GetROMImages();
  if (model == Model::spectrum_16k || model == Model::spectrum_48k) {
    if (CustomROM(speccy, 0)) WriteBank(0, roms[0].bytes.data(), scratch);
    if (model == Model::spectrum_48k) {
      WriteBank(4, speccy.GetRAMPagePointer(2), scratch);
      WriteBank(5, speccy.GetRAMPagePointer(0), scratch);
    }
    WriteBank(8, speccy.GetRAMPagePointer(5), scratch);
  } else {
    if ((model == Model::spectrum_128k || model == Model::spectrum_plus2) &&
        (CustomROM(speccy, 0) || CustomROM(speccy, 1)) && roms.size() >= 2 &&
        roms[0].bytes.size() >= kPageSize && roms[1].bytes.size() >= kPageSize) {
      WriteBank(0, roms[1].bytes.data(), scratch);
      WriteBank(2, roms[0].bytes.data(), scratch);
    }
    for (uint8_t bank = 0; bank < 8; ++bank) {
      if (const uint8_t* bytes = speccy.GetRAMPagePointer(bank)) {
        WriteBank(static_cast<uint8_t>(3 + bank), bytes, scratch);
      }
    }
  }
  if (const Peripheral* mf = speccy.GetPeripheral(static_cast<int32_t>(PeripheralId::multiface))) {
    std::vector<uint8_t> rom(kPageSize, 0);
    const auto& bytes = mf->GetROM().bytes;
    std::copy_n(bytes.begin(), std::min(bytes.size(), kPageSize), rom.begin());
    WriteBank(11, rom.data(), scratch);
  }
}

void SnapshotWriterZ80::WriteBank(uint8_t page, const uint8_t* bytes,
                                  std::vector<uint8_t>& scratch) {
  if (bytes == nullptr) return;
  Block& header = AddBlock(3);
  header[2] = page;
  if (m_compress) {
    const std::size_t n = z80format::Encode(bytes, kPageSize, scratch.data(), scratch.size());
    if (n >= 1 && n < kPageSize) {
      PutWord(header, 0, static_cast<uint16_t>(n));
      AppendBytes(scratch.data(), n);
      return;
    }
  }
  PutWord(header, 0, z80format::kStoredLength);
  AppendBytes(bytes, kPageSize);
}

std::unique_ptr<SnapshotWriter> CreateZ80Writer(MachineContext& context) {
  return std::make_unique<SnapshotWriterZ80>(context);
}
