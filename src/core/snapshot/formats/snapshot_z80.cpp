#include "core/snapshot/formats/snapshot_z80.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/models/spectrum/speccy.h"
#include "core/snapshot/snapshot_factory_formats.h"
#include "core/z80/z80.h"

namespace {

using z80format::kPageSize;
using z80format::kV1DumpSize;
using H = Z80SnapshotHeader;

}  // namespace

SnapshotZ80::SnapshotZ80(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::z80, std::move(source)) {}

void SnapshotZ80::Message(int32_t severity, const std::string& text, bool listed) const {
  if (listed) {
    Report(kZ80Tag, severity, text);
  } else {
    VelvyLog::Get().Log(severity, std::string(kZ80Tag) + text);
  }
}

bool SnapshotZ80::Verbose() { return Config::Get().SnapshotProcessingLogLevel >= 1; }

Status SnapshotZ80::Parse() {
  const std::vector<uint8_t>& data = GetData();
  if (data.size() < H::kCommonLength) {
    Message(2, fmt::format("Invalid file size for a Z80 snapshot: {} bytes", data.size()), true);
    return Status::bad_size;
  }
  m_dataEnd = 0;
  const H header{data.data()};
  const Status status = header.IsVersion1() ? ParseV1() : ParseV2V3();
  if (status == Status::ok) RestoreHalt();
  return status;
}

void SnapshotZ80::RestoreHalt() {
  // The format has no halted flag. A processor halted at a HALT keeps its PC
  // on the HALT itself, so a PC at a HALT opcode is taken as halted: an
  // interrupt then returns past the HALT, as it would have in the machine
  // that was saved. (Executing the HALT afresh takes the same time, so
  // nothing else changes.)
  Speccy* speccy = GetSpeccy();
  if (speccy == nullptr) return;
  velvz80::Z80& z80 = GetZ80();
  if (speccy->ReadByte(z80.PC) == 0x76) z80.Halted = true;
}

void SnapshotZ80::ReadCommonHeader() {
  const H h{GetData().data()};
  velvz80::Z80& z80 = GetZ80();
  z80.AF.W = static_cast<uint16_t>((h.Byte(H::kA) << 8) | h.Byte(H::kF));
  z80.BC.W = h.Word(H::kBC);
  z80.HL.W = h.Word(H::kHL);
  z80.PC = h.Word(H::kPC);
  z80.SP = h.Word(H::kSP);
  z80.I = h.Byte(H::kI);
  z80.DE.W = h.Word(H::kDE);
  z80.BC_.W = h.Word(H::kBC_);
  z80.DE_.W = h.Word(H::kDE_);
  z80.HL_.W = h.Word(H::kHL_);
  z80.AF_.W = static_cast<uint16_t>((h.Byte(H::kA_) << 8) | h.Byte(H::kF_));
  z80.IY.W = h.Word(H::kIY);
  z80.IX.W = h.Word(H::kIX);

  const uint8_t flags = h.GetFlags();
  const auto r7 = static_cast<uint8_t>((flags & H::kFlagR7) << 7);
  z80.R = static_cast<uint8_t>((h.Byte(H::kR) & 0x7F) | r7);
  z80.R7 = r7;

  z80.IFF1 = h.Byte(H::kIFF1) != 0 ? 1 : 0;
  z80.IFF2 = h.Byte(H::kIFF2) != 0 ? 1 : 0;
  const uint8_t flags2 = h.Byte(H::kFlags2);
  SetInterruptMode(flags2 & 3);

  if (Speccy* speccy = GetSpeccy()) speccy->SetIssue2((flags2 & 0x04) != 0);

  const int joystick = flags2 >> 6;
  Message(0, fmt::format("Joystick type: {}", joystick), true);
  if (joystick == 1) SelectJoystick(EmulatedJoystick::kempston, 1);
}

Status SnapshotZ80::ParseV1() {
  const std::vector<uint8_t>& data = GetData();
  Message(0, "This is a Z80 version 1 snapshot", true);
  if (!CreateMachine(Model::spectrum_48k)) return Status::out_of_memory;
  Speccy* speccy = GetSpeccy();
  if (speccy == nullptr) return Status::out_of_memory;
  ReadCommonHeader();

  const H h{data.data()};
  const uint8_t flags = h.GetFlags();
  std::size_t dumpLength = data.size() - H::kCommonLength;
  if (dumpLength > kV1DumpSize) {
    Message(1,
            fmt::format("Truncating the memory dump to {} bytes, as it's reporting {} bytes",
                        kV1DumpSize, dumpLength),
            true);
    dumpLength = kV1DumpSize;
  }

  std::size_t used = 0;
  if (flags & H::kFlagCompressed) {
    if (Verbose()) Message(0, "The memory dump is compressed", true);
    std::vector<uint8_t> ram(kV1DumpSize, 0);
    std::size_t produced = 0;
    const Status decoded = z80format::Decode(data.data() + H::kCommonLength, dumpLength,
                                             ram.data(), ram.size(), used, produced);
    if (decoded != Status::ok || produced < kV1DumpSize) {
      Message(1, "There was a problem decompressing the V1 RAM", false);
    }
    speccy->LoadRAMImage(memview(ram.data(), ram.size()));
  } else {
    if (Verbose()) Message(0, "The memory dump is uncompressed", true);
    if (dumpLength != kV1DumpSize) {
      Message(2,
              fmt::format("The memory dump is an invalid size: {} (expected {})", dumpLength,
                          kV1DumpSize),
              true);
      return Status::malformed;
    }
    speccy->LoadRAMImage(memview(data.data() + H::kCommonLength, kV1DumpSize));
    used = kV1DumpSize;
  }
  speccy->SetBorderColour(static_cast<uint8_t>((flags >> 1) & 7));
  // The Z80 data ends where the dump's bytes were used up, however long the
  // file is: what follows (an SLT file's level table) is not the dump's.
  m_dataEnd = H::kCommonLength + used;
  return Status::ok;
}

void SnapshotZ80::DecideModel(const Z80SnapshotHeader& header, bool version3,
                              bool& attachInterface1) {
  const uint8_t hardware = header.Byte(H::kHardware);
  const bool modifier = (header.Byte(H::kFlags3) & H::kFlags3ModelModifier) != 0;
  bool substituted = false;
  m_model = z80format::DecideModel(hardware, version3, modifier,
                                   Config::Get().SubstitutePentagon128K, attachInterface1,
                                   substituted);
  if (substituted) {
    Message(0, "Substituting a Spectrum 128 for a Pentagon 128K", true);
    m_context.AddMessageForUser(
        "Using a Spectrum 128 in place of a Pentagon 128K. The file may not run as expected.",
        MessageStyle::warning, 0);
  }
}

Status SnapshotZ80::ParseV2V3() {
  const std::vector<uint8_t>& data = GetData();
  if (data.size() < H::kMinimumV2Length) {
    Message(2, fmt::format("Bad file size for a Z80 v2 snapshot: {} bytes", data.size()), true);
    return Status::bad_size;
  }
  const H h{data.data()};
  const uint16_t extra = h.Word(H::kExtraLength);
  const bool version3 = extra == H::kV3Length || extra == H::kV3LengthWith1FFD;
  const int version = version3 ? 3 : 2;
  const uint8_t hardware = h.Byte(H::kHardware);
  const uint8_t flags3 = h.Byte(H::kFlags3);
  const int modifier = flags3 & H::kFlags3ModelModifier;
  Message(0, fmt::format("Z80 version {} snapshot. Additional bytes: {}", version, extra), true);
  Message(0,
          fmt::format("Z80 version {} snapshot. Hardware: {}, model modifier: {}", version,
                      hardware, modifier),
          false);

  bool attachInterface1 = false;
  DecideModel(h, version3, attachInterface1);
  if (m_model == Model::none) {
    Message(2, fmt::format("Unsupported hardware type {}. Model modifier: {}", hardware, modifier),
            true);
    return Status::unsupported_hardware;
  }
  if (!CreateMachine(m_model)) return Status::error_creating_machine;
  Speccy* speccy = GetSpeccy();
  if (speccy == nullptr) return Status::error_creating_machine;
  ReadCommonHeader();

  if (attachInterface1) {
    AttachPeripheral(PeripheralId::zx_if1, 8);
    if (h.Byte(H::kIF1Paged) != 0) {
      if (Peripheral* if1 = speccy->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if1))) {
        if1->SetPagedIn(true);
      }
    }
  }
  if (flags3 & H::kFlags3MicroSpeech) AttachPeripheral(PeripheralId::currah_uspeech, 0);
  if (flags3 & H::kFlags3AY) {
    AttachPeripheral((flags3 & H::kFlags3FullerAY) ? PeripheralId::fuller_box
                                                   : PeripheralId::didaktic_melodik,
                     0);
  }
  GetZ80().PC = h.Word(H::kPC2);

  const std::size_t first = 32 + static_cast<std::size_t>(extra);
  if (data.size() < first) {
    Message(2, "The file's body exceeds its length", true);
    return Status::malformed;
  }
  const Status unpacked = UnpackBanks(first);
  if (unpacked != Status::ok) return unpacked;

  speccy->SetBorderColour(static_cast<uint8_t>((h.GetFlags() >> 1) & 7));
  speccy->Write7FFD(h.Byte(H::kLast7FFD));
  if (extra == H::kV3LengthWith1FFD) speccy->Write1FFD(h.Byte(H::kLast1FFD));
  if (version3) {
    speccy->SetTStates(z80format::DecodeTStates(h.Word(H::kTStatesLow), h.Byte(H::kTStatesHigh),
                                                speccy->GetFrameLength()));
  }
  // The Spectrum's built-in AY arrives with the 128K family; the AY of a
  // Fuller Box or Melodik attached above is not restored from the file.
  return Status::ok;
}

Status SnapshotZ80::UnpackBanks(std::size_t first) {
  const std::vector<uint8_t>& data = GetData();
  std::size_t end = first;
  const Status status = z80format::UnpackBlocks(
      data.data(), data.size(), first, m_model, Verbose(),
      [this](int32_t severity, const std::string& text, bool listed) {
        Message(severity, text, listed);
      },
      [this](uint8_t page, const uint8_t* bytes) { return ApplyPage(page, bytes); }, end);
  if (status == Status::ok) m_dataEnd = end;
  return status;
}

Status SnapshotZ80::ApplyPage(uint8_t page, const uint8_t* bytes) {
  Speccy* speccy = GetSpeccy();
  if (speccy == nullptr) return Status::unexpected;
  const bool big = z80format::Is128KFamily(m_model);
  const memview image(bytes, kPageSize);
  switch (page) {
    case 0:
      speccy->SetROMImages(image, big ? 1 : 0);
      return Status::ok;
    case 2:
      speccy->SetROMImages(image, 0);
      return Status::ok;
    case 1:
      if (Peripheral* if1 = speccy->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if1))) {
        if1->LoadCustomROM(std::vector<uint8_t>(bytes, bytes + kPageSize));
      }
      return Status::ok;
    case 11:
      AttachPeripheral(PeripheralId::multiface, big ? 1 : 0);
      if (Peripheral* mf = speccy->GetPeripheral(static_cast<int32_t>(PeripheralId::multiface))) {
        mf->LoadCustomROM(std::vector<uint8_t>(bytes, bytes + kPageSize));
      }
      return Status::ok;
    default:
      break;
  }
  const uint8_t bank = z80format::NativeBank(m_model, page);
  if (bank == 255) return Status::ok;
  // The 16K and 48K hold their three banks at 0x4000, 0x8000 and 0xC000,
  // which the machine knows by the 128K's page numbers 5, 2 and 0.
  static constexpr uint8_t kSmallModelPages[3] = {5, 2, 0};
  const uint8_t ramPage = big ? bank : (bank < 3 ? kSmallModelPages[bank] : uint8_t{255});
  // A bank the machine does not have (the pages above the 128K's eight)
  // is dropped.
  if (uint8_t* target = ramPage != 255 ? speccy->GetRAMPagePointer(ramPage) : nullptr) {
    std::memcpy(target, bytes, kPageSize);
  }
  return Status::ok;
}

std::unique_ptr<SnapshotReader> CreateZ80Reader(MachineContext& context,
                                                std::shared_ptr<DataSource> source) {
  return std::make_unique<SnapshotZ80>(context, std::move(source));
}
