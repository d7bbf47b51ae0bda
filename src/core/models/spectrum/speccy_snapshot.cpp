// The Spectrum's side of snapshot images: applying a decoded image to a newly
// built machine and capturing one from a running machine.

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/models/spectrum/speccy.h"
#include "core/peripherals/sound_boards.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_reader.h"

namespace {

void ApplyRegisters(velvz80::Z80& z, Machine& machine, const SnapshotRegisters& r,
                    SnapshotReader& reader) {
  z.AF.W = r.af;
  z.BC.W = r.bc;
  z.DE.W = r.de;
  z.HL.W = r.hl;
  z.AF_.W = r.af2;
  z.BC_.W = r.bc2;
  z.DE_.W = r.de2;
  z.HL_.W = r.hl2;
  z.IX.W = r.ix;
  z.IY.W = r.iy;
  z.SP = r.sp;
  z.PC = r.pc;
  z.I = r.i;
  z.R = r.r;
  z.R7 = r.r & 0x80;
  z.IFF1 = r.iff1 ? 1 : 0;
  z.IFF2 = r.iff2 ? 1 : 0;
  reader.SetInterruptMode(r.interruptMode);  // after I, which it consults
  if (r.wz) z.WZ = *r.wz;
  z.PostEI = r.postEI;
  z.LastInstructionSetFlags = r.q;
  if (r.halted) z.Halted = *r.halted;
  if (r.tstates) machine.SetTStates(*r.tstates);
}

// The sound chip of an AY add-on; null for any other device.
AY8912* AYChipOf(Peripheral* device) {
  auto* board = dynamic_cast<AYBoard*>(device);
  return board != nullptr ? &board->GetChip() : nullptr;
}

// The selected register, then registers 0 to 15 applied at once: a write
// still waiting in the chip's log cannot undo them.
void LoadAY(AY8912* chip, const SnapshotAY& ay) {
  if (chip == nullptr) return;
  chip->SelectRegister(ay.selected);
  for (uint8_t reg = 0; reg < 16; ++reg) chip->SetRegister(reg, ay.registers[reg]);
}

SnapshotAY CaptureAY(const AY8912& chip, uint8_t flags) {
  SnapshotAY ay;
  ay.flags = flags;
  ay.selected = chip.GetSelectedRegister();
  for (uint8_t reg = 0; reg < 16; ++reg) ay.registers[reg] = chip.GetRegister(reg);
  return ay;
}

}  // namespace

Status Speccy::ApplySnapshotImage(const SnapshotImage& image, SnapshotReader& reader) {
  if (image.lateTimings && SupportsLateTimings()) {
    SetLateTimings(*image.lateTimings);
    SetupTimingsAndContention();
  }

  const SnapshotRegisters& r = image.registers;
  velvz80::Z80& z = m_z80;
  if (image.hasRegisters) ApplyRegisters(z, *this, r, reader);
  m_loadedIntHeld = image.hasRegisters ? r.intHeld : std::nullopt;
  if (image.issue2) SetIssue2(*image.issue2);

  for (const SnapshotJoystick& joystick : image.joysticks) {
    // Input 0 is the keyboard, whose joystick only the SZX keyboard block
    // records; it follows its own rule.
    if (joystick.input == 0) {
      reader.SelectKeyboardJoystick(joystick.type);
    } else {
      reader.SelectJoystick(joystick.type, joystick.input);
    }
  }
  for (const SnapshotPeripheral& entry : image.peripherals) {
    reader.AttachPeripheral(static_cast<PeripheralId>(entry.id), entry.parameter);
    Peripheral* device = GetPeripheral(entry.id);
    if (device == nullptr) continue;
    if (entry.pagedIn) device->SetPagedIn(*entry.pagedIn);
    if (!entry.rom.empty()) device->LoadCustomROM(entry.rom);
    if (!entry.block.empty() && !device->LoadSnapshotBlock(entry.block)) {
      reader.Report(reader.GetFormatTag(), 1,
                    "The state of the " + device->GetName() + " could not be restored");
    }
  }
  if (image.ay) {
    // Bit 0 names a Fuller Box's chip; flags 0 or bit 1 the 128K-style chip:
    // a Didaktik Melodik on the models that take one, else the built-in AY.
    const SnapshotAY& ay = *image.ay;
    const uint8_t flags = ay.flags;
    // An add-on the machine refuses leaves its slot empty and its chip
    // unloaded; one already attached takes the registers all the same.
    if ((flags & 0x01) != 0) {
      reader.AttachPeripheral(PeripheralId::fuller_box, 0);
      LoadAY(AYChipOf(GetPeripheral(PeripheralNumber(PeripheralId::fuller_box))), ay);
    }
    if (flags == 0 || (flags & 0x02) != 0) {
      if (IsPeripheralSupported(PeripheralNumber(PeripheralId::didaktic_melodik))) {
        reader.AttachPeripheral(PeripheralId::didaktic_melodik, 0);
        LoadAY(AYChipOf(GetPeripheral(PeripheralNumber(PeripheralId::didaktic_melodik))), ay);
      } else if (m_builtInAY) {
        LoadAY(&m_builtInAY->GetChip(), ay);
      }
    }
  }

  for (const SnapshotROM& rom : image.roms) {
    if (!SetROMImages(memview(rom.bytes.data(), rom.bytes.size()), rom.first)) {
      reader.Report(reader.GetFormatTag(), 1, "Unable to set custom ROM!");
      continue;
    }
    // Remembered so that a .z80 saved later does not copy them on.
    const std::size_t count = rom.bytes.size() / SnapshotImage::kPageSize;
    for (std::size_t k = rom.first; k < m_romImages.size() && k < rom.first + count; ++k) {
      m_romImages[k].fromSnapshot = true;
    }
  }
  for (const auto& [page, bytes] : image.ram) {
    // A page the machine does not have is dropped.
    uint8_t* target = GetRAMPagePointer(page);
    if (target != nullptr && bytes.size() >= SnapshotImage::kPageSize) {
      std::memcpy(target, bytes.data(), SnapshotImage::kPageSize);
    }
  }

  if (image.portFE) {
    if (image.borderOnly) {
      // The format keeps the border alone. The EAR and MIC outputs are taken
      // as low, as the ROM and any program that last set the border leave
      // them: they decide what bit 6 of a port FE read gives, and a new
      // machine's own bits would make the loaded program read other values.
      SetBorderColour(*image.portFE);
      m_lastPortFEWrite = static_cast<uint8_t>(m_lastPortFEWrite & 0x07);
    } else {
      SetPortFELatch(*image.portFE);
    }
  }
  if (image.port7FFD) Write7FFD(*image.port7FFD);
  if (image.port1FFD) Write1FFD(*image.port1FFD);

  if (image.pcOnStack) {
    // The program counter was pushed before the save: pop it through the
    // memory map (writes to ROM go nowhere).
    const uint16_t sp = z.SP;
    const uint16_t sp1 = static_cast<uint16_t>(sp + 1);
    z.PC = static_cast<uint16_t>(ReadByte(sp) | (ReadByte(sp1) << 8));
    WriteByte(sp, 0);
    WriteByte(sp1, 0);
    z.SP = static_cast<uint16_t>(sp + 2);
  }
  if (image.hasRegisters && !r.halted) {
    // A format without a halted flag: a processor halted at a HALT keeps its
    // PC on the HALT itself, so a PC at a HALT opcode is taken as halted. An
    // interrupt then returns past the HALT, as it would have in the machine
    // that was saved (executing the HALT afresh takes the same time).
    if (ReadByte(z.PC) == 0x76) z.Halted = true;
  }
  return Status::ok;
}

Status Speccy::CaptureSnapshotImage(SnapshotImage& image) const {
  image = SnapshotImage{};
  // The model built: a 128K with its paging locked still saves as a 128K.
  image.model = static_cast<Model>(Machine::GetModel());
  image.lateTimings = SupportsLateTimings() && GetLateTimings();

  const velvz80::Z80& z = m_z80;
  SnapshotRegisters& r = image.registers;
  r.af = z.AF.W;
  r.bc = z.BC.W;
  r.de = z.DE.W;
  r.hl = z.HL.W;
  r.af2 = z.AF_.W;
  r.bc2 = z.BC_.W;
  r.de2 = z.DE_.W;
  r.hl2 = z.HL_.W;
  r.ix = z.IX.W;
  r.iy = z.IY.W;
  r.sp = z.SP;
  r.pc = z.PC;
  r.i = z.I;
  r.r = z.GetR();
  r.iff1 = z.IFF1 != 0;
  r.iff2 = z.IFF2 != 0;
  r.interruptMode = z.InterruptMode;
  r.wz = z.WZ;
  r.q = z.LastInstructionSetFlags;
  r.postEI = z.PostEI;
  r.halted = z.Halted;
  // A state caught at the end of a frame, before the count has moved on,
  // is given as the same moment of the next frame (whose interrupt is then
  // due), so that no reader sees a frame longer than a frame.
  const uint32_t frameLength = GetFrameLength();
  const bool intoNextFrame = frameLength != 0 && z.TStates >= frameLength;
  const uint32_t t = intoNextFrame ? z.TStates % frameLength : z.TStates;
  r.tstates = t;
  // The T-states the interrupt request is still held.
  const uint32_t pulse = m_timings.intPulseLength;
  const bool held = intoNextFrame || z.IntLine == LineState::low;
  r.intHeld = static_cast<uint8_t>(held && t < pulse ? pulse - t : 0);
  image.issue2 = IsIssue2();

  for (uint8_t page = 0; page < 8; ++page) {
    if (const uint8_t* bytes = GetRAMPagePointer(page)) {
      image.ram[page].assign(bytes, bytes + SnapshotImage::kPageSize);
    }
  }
  std::vector<uint8_t> roms;
  if (GetCustomROMImages(roms) && !roms.empty()) {
    const bool fromSnapshot =
        std::any_of(m_romImages.begin(), m_romImages.end(),
                    [](const MachineROMImage& rom) { return rom.custom && rom.fromSnapshot; });
    image.roms.push_back({0, std::move(roms), fromSnapshot});
  }

  image.portFE = GetLastPortFEWrite();
  if (Has7FFDPort()) image.port7FFD = GetLast7FFD();
  if (Has1FFDPort()) image.port1FFD = GetLast1FFD();
  image.romInLowSlots = {Memory().GetSlotROMPage(0x0000 >> 10) != ROMType::any,
                         Memory().GetSlotROMPage(0x2000 >> 10) != ROMType::any};

  // One sound chip: the built-in AY, else a Didaktik Melodik's, else a
  // Fuller Box's.
  if (m_builtInAY) {
    image.ay = CaptureAY(m_builtInAY->GetChip(), 0);
  } else if (const AY8912* melodik =
                 AYChipOf(GetPeripheral(PeripheralNumber(PeripheralId::didaktic_melodik)))) {
    image.ay = CaptureAY(*melodik, 0x02);
  } else if (const AY8912* fuller = AYChipOf(GetPeripheral(PeripheralNumber(PeripheralId::fuller_box)))) {
    image.ay = CaptureAY(*fuller, 0x01);
  }

  for (int32_t id : GetAttachedPeripheralIds()) {
    SnapshotPeripheral& entry = image.AddPeripheral(id);
    if (const Peripheral* device = GetPeripheral(id)) {
      entry.pagedIn = device->IsPagedIn();
      entry.rom = device->GetROM().bytes;
      device->SaveSnapshotBlock(entry.block);
    }
  }
  return Status::ok;
}

void Speccy::OnSnapshotLoaded(bool withinRecording) {
  const std::optional<uint8_t> held = std::exchange(m_loadedIntHeld, std::nullopt);
  // A recording's snapshot starts a playback in which the recording alone
  // supplies the interrupts, at the ends of its frames.
  if (withinRecording) return;
  // A Spectrum raises INT at the end of the frame before, so a new machine
  // starts with the line released. A state saved within the INT pulse had it
  // asserted (unless the file says the request was no longer held); without
  // this the resumed machine would miss that interrupt.
  if (GetTStates() >= m_timings.intPulseLength || held == uint8_t{0}) return;
  SetINTLineLow();
}
