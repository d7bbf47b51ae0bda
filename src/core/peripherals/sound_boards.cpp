/*
 * Connects the sound add-ons to a machine. A maker at the end builds a board, whose constructor
 * puts its sound device among the machine's audio devices; port writes then drive that device. The
 * AY boards take their decoding from the header's templates, so little more than the chip's
 * creation is left here. The SpecDrum stamps each DAC value with the current T-state and keeps a
 * copy, which the snapshot block and the state dump read.
 */
#include "core/peripherals/sound_boards.h"

#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "core/peripherals/joystick_inputs.h"
#include "core/peripherals/peripheral_makers.h"

// ---- AYBoard ----------------------------------------------------------------------

AYBoard::AYBoard(Machine& machine, PeripheralId id, uint32_t clock)
    : ChipBoard(machine, id, std::make_unique<AY8912>(machine, AY8912::kOutputRate, clock)) {
  AddChipToAudio();
}

// ---- Fuller Box -------------------------------------------------------------------

uint8_t FullerBox::ReadJoystick() const {
  // Inputs are active low and clear their bits independently: up and fire together give 0xFF &
  // 0xFE & 0x7F = 0x7E, and nothing held leaves 0xFF.
  const uint16_t word = joystick::CombineInputs(m_machine, EmulatedJoystick::fuller);
  uint8_t value = 0xFF;
  if (word & joystick::kUp) value &= static_cast<uint8_t>(~0x01);
  if (word & joystick::kDown) value &= static_cast<uint8_t>(~0x02);
  if (word & joystick::kLeft) value &= static_cast<uint8_t>(~0x04);
  if (word & joystick::kRight) value &= static_cast<uint8_t>(~0x08);
  if (word & joystick::kFire) value &= static_cast<uint8_t>(~0x80);
  return value;
}

// ---- Cheetah SpecDrum -------------------------------------------------------------

CheetahSpecDrum::CheetahSpecDrum(Machine& machine)
    : Peripheral(&machine, PeripheralId::cheetah_specdrum), m_machine(machine) {
  m_device.SetFrameLength(machine.GetFrameLength());
  machine.AddAudioDevice(&m_device);
}

// The machine was given a pointer to a member, so it must drop it before m_device is destroyed;
// the machine therefore has to outlive this object.
CheetahSpecDrum::~CheetahSpecDrum() { m_machine.RemoveAudioDevice(&m_device); }

bool CheetahSpecDrum::Write(uint16_t address, uint8_t value) {
  // Only bit 5 is tested: port 0xDF is taken, while 0xFF is declined and leaves the DAC and the
  // copy untouched.
  if (address & 0x20) return false;
  m_lastValue = value;
  m_device.SetSample(m_machine.GetTStates(), value);
  return true;
}

void CheetahSpecDrum::Reset() {
  // Timed like a write, at the T-state of the reset.
  m_device.SetLevel(m_machine.GetTStates(), false);
  m_lastValue = 0;
}

bool CheetahSpecDrum::SaveSnapshotBlock(std::vector<uint8_t>& block) const {
  // Replaces whatever the vector held; the byte is 0 before the first write and after a reset.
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
  // The id picks the kAYBoards row at compile time, so clock and addresses need no arguments; the
  // option is ignored.
  return std::make_unique<AYBoardOf<PeripheralId::qsboard>>(machine);
}

std::unique_ptr<Peripheral> MakeEMESoundBox(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<AYBoardOf<PeripheralId::eme_soundbox>>(machine);
}

std::unique_ptr<Peripheral> MakeDidaktikMelodik(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<AYBoardOf<PeripheralId::didaktic_melodik>>(machine);
}

std::unique_ptr<Peripheral> MakeCheetahSpecDrum(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<CheetahSpecDrum>(machine);
}

std::unique_ptr<Peripheral> MakeDK3ChannelSound(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<AYBoardOf<PeripheralId::dk_3channel_sound>>(machine);
}

std::unique_ptr<Peripheral> MakeZX128AY(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<AYBoardOf<PeripheralId::zx_128_ay>>(machine);
}

std::unique_ptr<Peripheral> MakeLexVanAY(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<AYBoardOf<PeripheralId::lex_van_ay>>(machine);
}

std::unique_ptr<Peripheral> MakeZONX81(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<AYBoardOf<PeripheralId::zon_x81>>(machine);
}
