/*
 * Answers port reads for the emulated joysticks and the Kempston mouse. Each joystick's Read tests
 * the address first and returns false, with the value untouched, when the port is not its own.
 * Otherwise it fetches the direction word for its kind at that moment and turns it into the
 * interface's own bits, mostly through Encode and a constant table. The Mikro-Gen analogue stick
 * also takes writes, which pick the axis that later reads report. The mouse bypasses the direction
 * word and reads its position and buttons from the controller context.
 */
#include "core/peripherals/joysticks.h"

#include "core/machine/keyboard_state.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/peripherals/joystick_inputs.h"
#include "core/peripherals/peripheral_makers.h"

namespace {

constexpr uint8_t Low(uint16_t address) { return static_cast<uint8_t>(address & 0xFF); }

// Sets (active-high) or clears (active-low) one bit of the value per held
// direction; the bits are given for left, right, up, down, fire.
struct Encoding {
  // The value with nothing held; 0xFF also makes Encode work active-low, and anything else
  // active-high.
  uint8_t idle;
  uint8_t left, right, up, down, fire;
};

uint8_t Encode(uint16_t word, const Encoding& e) {
  const bool activeLow = e.idle == 0xFF;
  // Opposite directions do not cancel: left and right held together set both bits.
  uint8_t bits = 0;
  if (word & joystick::kLeft) bits |= e.left;
  if (word & joystick::kRight) bits |= e.right;
  if (word & joystick::kUp) bits |= e.up;
  if (word & joystick::kDown) bits |= e.down;
  if (word & joystick::kFire) bits |= e.fire;
  // Right and fire on the Kempston give 0x00 | 0x11 = 0x11; on the Zebra they clear 0x18 from
  // 0xFF, giving 0xE7.
  return activeLow ? static_cast<uint8_t>(e.idle & ~bits) : static_cast<uint8_t>(e.idle | bits);
}

// Right sits in bit 0 here but in bit 1 of the direction word, so the word cannot be passed
// through as it is.
constexpr Encoding kKempston{0x00, 0x02, 0x01, 0x08, 0x04, 0x10};
constexpr Encoding kBoldfield{0x00, 0x08, 0x04, 0x01, 0x02, 0x20};
constexpr Encoding kMikroGenDigital{0xFF, 0x08, 0x04, 0x01, 0x02, 0x10};
constexpr Encoding kZebra{0xFF, 0x04, 0x08, 0x01, 0x02, 0x10};

}  // namespace

// ---- Common -----------------------------------------------------------------------

JoystickInterface::JoystickInterface(Machine& machine, PeripheralId id, EmulatedJoystick kind)
    : Peripheral(&machine, id), m_machine(machine), m_kind(kind) {}

uint16_t JoystickInterface::Directions() const { return joystick::CombineInputs(m_machine, m_kind); }

// ---- Kempston ---------------------------------------------------------------------

KempstonJoystick::KempstonJoystick(Machine& machine, PeripheralId id)
    : JoystickInterface(machine, id,
                        id == PeripheralId::kempston_55_joystick ? EmulatedJoystick::kempston_55
                                                                 : EmulatedJoystick::kempston) {}

bool KempstonJoystick::Read(uint16_t address, uint8_t& value) {
  // Bits 7, 6 and 3 must be 0: port 0x37 answers, while 0x1F has bit 3 set and does not.
  uint16_t mask = 0xC8;
  if (m_id == PeripheralId::kempston_joystick) {
    // The setting is looked up on each read, so a change counts from the next one. Port 0x1F
    // passes both masks; 0x5F passes 0x20 but fails 0xE0 on bit 6.
    mask = m_machine.GetSettings().GenuineKempstonJoystickInterface ? 0xE0 : 0x20;
  }
  if ((address & mask) != 0) return false;
  value = Encode(Directions(), kKempston);
  return true;
}

void KempstonJoystick::DumpState(std::vector<std::string>& lines) {
  // The setting has no effect on the other id's decoding, so that one adds no line.
  if (m_id != PeripheralId::kempston_joystick) return;
  lines.push_back(std::string("  Genuine Issue 4: ") +
                  (m_machine.GetSettings().GenuineKempstonJoystickInterface ? "true" : "false"));
}

// ---- Boldfield --------------------------------------------------------------------

BoldfieldJoystick::BoldfieldJoystick(Machine& machine)
    : JoystickInterface(machine, PeripheralId::boldfield_joystick, EmulatedJoystick::boldfield) {}

bool BoldfieldJoystick::Read(uint16_t address, uint8_t& value) {
  // Bit 0 alone is decoded, so every odd port answers.
  if ((address & 0x01) == 0) return false;
  value = Encode(Directions(), kBoldfield);
  return true;
}

// ---- Mikro-Gen --------------------------------------------------------------------

MikroGenAnalogueJoystick::MikroGenAnalogueJoystick(Machine& machine)
    : JoystickInterface(machine, PeripheralId::mikrogen_analogue_joystick,
                        EmulatedJoystick::mikrogen_analogue) {}

bool MikroGenAnalogueJoystick::Read(uint16_t address, uint8_t& value) {
  // The full 16-bit address must match, unlike the low-byte tests of the digital sticks.
  if (address != kAddress) return false;
  // Axis 0 is vertical and 1 horizontal; a higher selection reads as centred, without the fire bit
  // even while fire is held.
  if (m_axis > 1) {
    value = 0x48;
    return true;
  }
  const uint16_t word = Directions();
  // Vertical: up is the low end; horizontal: left is.
  const uint16_t lowEnd = m_axis == 0 ? joystick::kUp : joystick::kLeft;
  const uint16_t highEnd = m_axis == 0 ? joystick::kDown : joystick::kRight;
  uint8_t result = (word & joystick::kFire) ? 0x80 : 0x00;
  // The low end wins when both ends are held. Up with fire on axis 0 reads 0x80 | 0x0A = 0x8A.
  if (word & lowEnd) {
    result |= 0x0A;
  } else if (word & highEnd) {
    result |= 0x75;
  } else {
    result |= 0x48;
  }
  value = result;
  return true;
}

bool MikroGenAnalogueJoystick::Write(uint16_t address, uint8_t value) {
  if (address != kAddress) return false;
  // Stored unchecked, since Read copes with values above 1.
  m_axis = value;
  return true;
}

MikroGenDigitalJoystick::MikroGenDigitalJoystick(Machine& machine)
    : JoystickInterface(machine, PeripheralId::mikrogen_digital_joystick,
                        EmulatedJoystick::mikrogen_digital) {}

bool MikroGenDigitalJoystick::Read(uint16_t address, uint8_t& value) {
  if (Low(address) != 0xDF) return false;
  value = Encode(Directions(), kMikroGenDigital);
  return true;
}

// ---- Zebra ------------------------------------------------------------------------

ZebraJoystick::ZebraJoystick(Machine& machine)
    : JoystickInterface(machine, PeripheralId::zebra_joystick, EmulatedJoystick::zebra) {}

bool ZebraJoystick::Read(uint16_t address, uint8_t& value) {
  if (Low(address) != 0x1D) return false;
  value = Encode(Directions(), kZebra);
  return true;
}

// ---- Kempston mouse ---------------------------------------------------------------

KempstonMouse::KempstonMouse(Machine& machine, ControllerContext& inputs)
    : Peripheral(&machine, PeripheralId::kempston_mouse), m_inputs(inputs) {}

bool KempstonMouse::Read(uint16_t address, uint8_t& value) {
  const MouseState* mouse = m_inputs.GetMouseState();
  // Bits 8 and 9 set with bits 10 and 5 clear select x, as in 0xFBDF. With no mouse state the port
  // still answers, with 0.
  if ((address & 0x0720) == 0x0300) {
    value = mouse ? static_cast<uint8_t>(mouse->x.load(std::memory_order_relaxed)) : 0;
    return true;
  }
  if ((address & 0x0720) == 0x0700) {
    // Negated in 32 bits unsigned, so the lowest position wraps as any other.
    const uint32_t y = mouse ? static_cast<uint32_t>(mouse->y.load(std::memory_order_relaxed)) : 0;
    // A y of 5 reads as 0xFB.
    value = static_cast<uint8_t>(0u - y);
    return true;
  }
  // Bit 10 is not tested here, so 0xFADF and 0xFEDF both reach the buttons.
  if ((address & 0x0320) == 0x0200) {
    // Buttons are active-low: left alone reads 0xFD, both read 0xFC, and no mouse state reads
    // 0xFF.
    uint8_t buttons = 0xFF;
    if (mouse && mouse->left.load(std::memory_order_relaxed)) buttons &= static_cast<uint8_t>(~0x02);
    if (mouse && mouse->right.load(std::memory_order_relaxed)) buttons &= static_cast<uint8_t>(~0x01);
    value = buttons;
    return true;
  }
  return false;
}

// ---- Makers for the peripheral table (peripheral_list.inc) -----------------------

// One class serves both Kempston ids.
std::unique_ptr<Peripheral> MakeKempstonJoystick(Machine& machine, std::optional<int32_t>) {
  // The id decides both the port mask and which emulated joystick's directions are read; the
  // option is ignored.
  return std::make_unique<KempstonJoystick>(machine, PeripheralId::kempston_joystick);
}

std::unique_ptr<Peripheral> MakeKempston55Joystick(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<KempstonJoystick>(machine, PeripheralId::kempston_55_joystick);
}

std::unique_ptr<Peripheral> MakeKempstonMouse(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<KempstonMouse>(machine, machine.GetContext());
}

std::unique_ptr<Peripheral> MakeBoldfieldJoystick(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<BoldfieldJoystick>(machine);
}

std::unique_ptr<Peripheral> MakeMikroGenAnalogueJoystick(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<MikroGenAnalogueJoystick>(machine);
}

std::unique_ptr<Peripheral> MakeMikroGenDigitalJoystick(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<MikroGenDigitalJoystick>(machine);
}

std::unique_ptr<Peripheral> MakeZebraJoystick(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<ZebraJoystick>(machine);
}
