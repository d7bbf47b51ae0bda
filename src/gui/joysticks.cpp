/*
 * Turns polled device state into joystick events and does the arithmetic on directions, button
 * words and slot positions. A HostJoystick looks up its system id once, when built, must be
 * captured before Poll delivers anything, and keeps the last reading so that the next poll can
 * report differences.
 */
#include "joysticks.h"

namespace {

class SdlDevices : public JoystickDevices {
 public:
  std::vector<int> PresentIds() override {
    std::vector<int> ids;
    const int count = m_sdl.Count();
    // Ids stop at 15, which keeps them within the 16 entries of the translation table.
    for (int i = 0; i < count && i < 16; ++i) ids.push_back(i);
    return ids;
  }
  bool GetCaps(int systemId, JoystickCaps& caps) override {
    return m_sdl.GetCaps(systemId, caps);
  }
  bool Open(int systemId) override { return m_sdl.Open(systemId); }
  void Close(int systemId) override { m_sdl.Close(systemId); }
  bool Read(int systemId, JoystickReading& reading) override {
    return m_sdl.Read(systemId, reading);
  }
  bool TakeDeviceChanges() override { return m_sdl.TakeDeviceChanges(); }

 private:
  platform::SdlJoysticks m_sdl;
};

}  // namespace

std::unique_ptr<JoystickDevices> MakeSdlJoystickDevices() { return std::make_unique<SdlDevices>(); }

HostJoystick::HostJoystick(JoystickDevices& devices, int index) : m_devices(devices) {
  const std::vector<int> ids = devices.PresentIds();
  // The id stays fixed from here on, even if devices come or go; an index outside the list leaves
  // -1, which SetCapture refuses.
  if (index >= 0 && static_cast<std::size_t>(index) < ids.size()) m_systemId = ids[index];
}

HostJoystick::~HostJoystick() {
  // The devices object is held by reference and must outlive this one.
  if (m_captured) m_devices.Close(m_systemId);
}

bool HostJoystick::SetCapture() {
  if (m_systemId < 0) return false;
  if (!m_captured) m_captured = m_devices.Open(m_systemId);
  return m_captured;
}

void HostJoystick::Poll(std::vector<JoystickEvent>& events) {
  if (!m_captured) return;
  JoystickReading now;
  // A failed read leaves the previous reading alone, so the next good one still reports what
  // changed meanwhile.
  if (!m_devices.Read(m_systemId, now)) return;
  const JoystickReading before = m_havePrevious ? m_previous : JoystickReading{};
  m_previous = now;
  const bool first = !m_havePrevious;
  m_havePrevious = true;
  JoystickEvent event;
  event.joystickId = m_systemId;
  event.x = now.x;
  event.y = now.y;
  event.z = now.z;
  event.buttonState = static_cast<int32_t>(now.buttons);
  // One event per button that changed, as a driver reports them.
  const uint32_t changed = now.buttons ^ before.buttons;
  // With buttons going from 0b0101 to 0b0110, changed is 0b0011: bit 0 gives buttonUp, then bit 1
  // buttonDown, both carrying the full new state.
  for (uint32_t b = 0; b < 32; ++b) {
    const uint32_t bit = 1u << b;
    if ((changed & bit) == 0) continue;
    event.kind = (now.buttons & bit) ? JoystickEventKind::buttonDown : JoystickEventKind::buttonUp;
    event.buttonChange = static_cast<int32_t>(bit);
    events.push_back(event);
  }
  event.buttonChange = 0;
  // The first poll sends a move even at rest, so the receiver learns the starting position; z is
  // reported only from the second poll on.
  if (first || now.x != before.x || now.y != before.y) {
    event.kind = JoystickEventKind::move;
    events.push_back(event);
  }
  if (!first && now.z != before.z) {
    event.kind = JoystickEventKind::zMove;
    events.push_back(event);
  }
}

PhysicalJoystick::PhysicalJoystick(JoystickDevices& devices, int joystickIndex)
    : index(joystickIndex), joystick(std::make_unique<HostJoystick>(devices, joystickIndex)) {}

void PhysicalJoystick::Reset() {
  name.clear();
  productId = 0;
  present = false;
  captured = false;
  inUse = false;
}

uint16_t JoystickDirections(const PhysicalJoystick& r, int32_t x, int32_t y) {
  uint16_t word = 0;
  // 64-bit: a full 32-bit range must not overflow the span.
  const int64_t xSpan = static_cast<int64_t>(r.xMax) - r.xMin + 1;
  const int64_t xCentre = r.xMin + xSpan / 2;
  const int64_t xQuarter = xSpan / 4;
  // For a range of 0 to 65535 the span is 65536, the centre 32768 and the quarter 16384, so left
  // is x <= 16384 and right x >= 49152.
  if (x <= xCentre - xQuarter) {
    word |= 0x1;
  } else if (x >= xCentre + xQuarter) {
    word |= 0x2;
  }
  const int64_t ySpan = static_cast<int64_t>(r.yMax) - r.yMin + 1;
  const int64_t yCentre = r.yMin + ySpan / 2;
  const int64_t yQuarter = ySpan / 4;
  // Unlike x, the limits themselves are dead here: with the same range, y = 16384 gives no
  // direction and 16383 gives up.
  if (y < yCentre - yQuarter) {
    word |= 0x4;
  } else if (y > yCentre + yQuarter) {
    word |= 0x8;
  }
  return word;
}

uint32_t ApplyJoystickButtons(uint32_t word, int32_t change, int32_t state) {
  const auto changeBits = static_cast<uint32_t>(change);
  const auto stateBits = static_cast<uint32_t>(state);
  // Change 0x2 with state 0x3 sets bit 0x2, with state 0x1 clears it; change -1 sets all 32 bits
  // for any nonzero state and clears them for 0.
  if ((change == -1 && state != 0) || (changeBits & stateBits) == changeBits) return word | changeBits;
  return word & ~changeBits;
}

void FillJoystickTranslationTable(JoystickDevices& devices, std::array<int32_t, 16>& table) {
  table.fill(0);
  const std::vector<int> ids = devices.PresentIds();
  for (std::size_t position = 0; position < ids.size(); ++position) {
    // Present ids 0 and 2 give table[2] = 1; absent ids keep 0, the same value as the first
    // joystick.
    if (ids[position] >= 0 && ids[position] < 16) table[ids[position]] = static_cast<int32_t>(position);
  }
}
