#include "core/peripherals/sound_boards.h"

#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "core/peripherals/joystick_inputs.h"
#include "core/peripherals/peripheral_makers.h"

namespace {

constexpr uint16_t PortLowByte(uint16_t address) { return static_cast<uint16_t>(address & 0xFF); }

}  // namespace

// ---- AYBoard ----------------------------------------------------------------------

AYBoard::AYBoard(Machine& machine, PeripheralId id, uint32_t clock)
    : ChipBoard(machine, id, std::make_unique<AY8912>(machine, AY8912::kOutputRate, clock)) {
  AddChipToAudio();
}

bool AYBoard::WriteSelectOrData(uint16_t decoded, uint16_t selectAt, uint16_t dataAt,
                                uint8_t value) {
  return WriteSelectOrData(decoded, selectAt, dataAt, value, m_machine.GetTStates());
}

// ---- Fuller Box -------------------------------------------------------------------

FullerBox::FullerBox(Machine& machine)
    : AYBoard(machine, PeripheralId::fuller_box, ay_clock::kFullerBox) {}

bool FullerBox::Read(uint16_t address, uint8_t& value) {
  if (address == 0x003F) {
    value = ReadData();
    return true;
  }
  if (address == 0x007F) {
    value = ReadJoystick();
    return true;
  }
  return false;
}

bool FullerBox::Write(uint16_t address, uint8_t value) {
  return WriteSelectOrData(PortLowByte(address), 0x3F, 0x5F, value);
}

uint8_t FullerBox::ReadJoystick() const {
  const uint16_t word = joystick::CombineInputs(m_machine, EmulatedJoystick::fuller);
  uint8_t value = 0xFF;
  if (word & joystick::kUp) value &= static_cast<uint8_t>(~0x01);
  if (word & joystick::kDown) value &= static_cast<uint8_t>(~0x02);
  if (word & joystick::kLeft) value &= static_cast<uint8_t>(~0x04);
  if (word & joystick::kRight) value &= static_cast<uint8_t>(~0x08);
  if (word & joystick::kFire) value &= static_cast<uint8_t>(~0x80);
  return value;
}

// ---- QuickSilva QS SoundBoard -----------------------------------------------------

QSSoundBoard::QSSoundBoard(Machine& machine)
    : AYBoard(machine, PeripheralId::qsboard, ay_clock::kQSSoundBoard) {}

bool QSSoundBoard::Read(uint16_t address, uint8_t& value) {
  return ReadDataIf(address == 0x7FFE, value);
}

bool QSSoundBoard::Write(uint16_t address, uint8_t value) {
  return WriteSelectOrData(address, 0x7FFF, 0x7FFE, value);
}

// ---- EME Soundbox -----------------------------------------------------------------

EMESoundBox::EMESoundBox(Machine& machine)
    : AYBoard(machine, PeripheralId::eme_soundbox, ay_clock::kEMESoundBox) {}

bool EMESoundBox::Read(uint16_t address, uint8_t& value) {
  return ReadDataIf(PortLowByte(address) == 0xFF, value);
}

bool EMESoundBox::Write(uint16_t address, uint8_t value) {
  return WriteSelectOrData(PortLowByte(address), 0xFD, 0xFF, value);
}

// ---- The 128K decoding ----------------------------------------------------------

bool Spectrum128DecodedAY::Read(uint16_t address, uint8_t& value) {
  return ReadDataIf((address & 0xC002) == 0xC000, value);
}

bool Spectrum128DecodedAY::Write(uint16_t address, uint8_t value) {
  return WriteAt(address, value, m_machine.GetTStates());
}

DidaktikMelodik::DidaktikMelodik(Machine& machine)
    : Spectrum128DecodedAY(machine, PeripheralId::didaktic_melodik, ay_clock::kSpectrum128) {}

ZX128AY::ZX128AY(Machine& machine)
    : Spectrum128DecodedAY(machine, PeripheralId::zx_128_ay, ay_clock::kSpectrum128) {}

// ---- DK'Tronics 3 Channel Sound Synthesiser ---------------------------------------

DK3ChannelSound::DK3ChannelSound(Machine& machine)
    : AYBoard(machine, PeripheralId::dk_3channel_sound, ay_clock::kSpectrum128) {}

bool DK3ChannelSound::Write(uint16_t address, uint8_t value) {
  return WriteSelectOrData(PortLowByte(address), 0x3F, 0x5F, value);
}

// ---- Lex Van AY-3-8910 ------------------------------------------------------------

LexVanAY::LexVanAY(Machine& machine)
    : AYBoard(machine, PeripheralId::lex_van_ay, ay_clock::kLexVan) {}

bool LexVanAY::Read(uint16_t address, uint8_t& value) {
  return ReadDataIf((address & 0x22) == 0, value);
}

bool LexVanAY::Write(uint16_t address, uint8_t value) {
  return WriteSelectOrData(address & 0x22, 0x00, 0x02, value);
}

// ---- BI-PAK ZON X-81 --------------------------------------------------------------

ZONX81::ZONX81(Machine& machine) : AYBoard(machine, PeripheralId::zon_x81, ay_clock::kZONX81) {}

bool ZONX81::Write(uint16_t address, uint8_t value) {
  return WriteSelectOrData(PortLowByte(address) & 0x8F, 0x8F, 0x0F, value);
}

// ---- Cheetah SpecDrum -------------------------------------------------------------

CheetahSpecDrum::CheetahSpecDrum(Machine& machine)
    : Peripheral(&machine, PeripheralId::cheetah_specdrum), m_machine(machine) {
  m_device.SetFrameLength(machine.GetFrameLength());
  machine.AddAudioDevice(&m_device);
}

CheetahSpecDrum::~CheetahSpecDrum() { m_machine.RemoveAudioDevice(&m_device); }

bool CheetahSpecDrum::Write(uint16_t address, uint8_t value) {
  if (address & 0x20) return false;
  m_lastValue = value;
  m_device.SetSample(m_machine.GetTStates(), value);
  return true;
}

void CheetahSpecDrum::Reset() {
  m_device.SetLevel(m_machine.GetTStates(), false);
  m_lastValue = 0;
}

bool CheetahSpecDrum::SaveSnapshotBlock(std::vector<uint8_t>& block) const {
  block = {m_lastValue};
  return true;
}

void CheetahSpecDrum::DumpState(std::vector<std::string>& lines) {
  lines.push_back("  Last value written to DAC: " + utils::HexByte(m_lastValue));
}

// ---- Makers for the peripheral table (peripheral_list.inc) -----------------------

std::unique_ptr<Peripheral> MakeFullerBox(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<FullerBox>(machine);
}

std::unique_ptr<Peripheral> MakeQSSoundBoard(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<QSSoundBoard>(machine);
}

std::unique_ptr<Peripheral> MakeEMESoundBox(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<EMESoundBox>(machine);
}

std::unique_ptr<Peripheral> MakeDidaktikMelodik(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<DidaktikMelodik>(machine);
}

std::unique_ptr<Peripheral> MakeCheetahSpecDrum(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<CheetahSpecDrum>(machine);
}

std::unique_ptr<Peripheral> MakeDK3ChannelSound(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<DK3ChannelSound>(machine);
}

std::unique_ptr<Peripheral> MakeZX128AY(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<ZX128AY>(machine);
}

std::unique_ptr<Peripheral> MakeLexVanAY(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<LexVanAY>(machine);
}

std::unique_ptr<Peripheral> MakeZONX81(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<ZONX81>(machine);
}
