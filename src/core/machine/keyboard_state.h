#pragma once

// The records the machines' keyboard reads and keyboard assist work on.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The keyboard state the host's owner hands to the host and that the
// machine's keyboard port reads work on: the keyboard matrix plus, per input
// slot (0 keyboard, 1 controller 1, 2 controller 2), a direction word and a
// button word.
struct KeyboardState {
  static constexpr std::size_t kInputSlots = 3;
  // Bits 0 to 3 of a direction word: the four directions in profile order.
  static constexpr uint16_t kFireFlag = 0x10;

  // One byte per matrix row (8 rows of 5 keys on every supported machine);
  // the bit layout within a row is the model's (Machine::PressKey).
  std::array<uint8_t, 8> matrix{};
  std::array<uint16_t, kInputSlots> directions{};
  std::array<uint32_t, kInputSlots> buttons{};  // bit n: button n held
};

// A machine's hold on the host's keyboard state: the contents it last turned
// into matrix rows, so that the rows are rebuilt only when the state changes.
class KeyboardWatch {
 public:
  // The state to read from now on (the host's; not owned; may be null). The
  // contents last seen are kept.
  void Watch(const KeyboardState* state) { m_state = state; }
  // The next TakeChange reports a change even when the contents are the same.
  void Forget() { m_seen = false; }
  const KeyboardState* Get() const { return m_state; }

  // True when there is a state and its contents differ from those last seen
  // (or none were seen since Forget); they are then the ones seen.
  bool TakeChange() {
    if (m_state == nullptr) return false;
    if (m_seen && SameContents(*m_state, m_last)) return false;
    m_last = *m_state;
    m_seen = true;
    return true;
  }
  // The contents last seen.
  const KeyboardState& Seen() const { return m_last; }

 private:
  static bool SameContents(const KeyboardState& a, const KeyboardState& b) {
    return a.matrix == b.matrix && a.directions == b.directions && a.buttons == b.buttons;
  }

  const KeyboardState* m_state = nullptr;  // not owned
  KeyboardState m_last{};
  bool m_seen = false;
};

// The host's emulated mouse, which the Kempston mouse interface reads: the
// pointer position in emulated pixels (y grows downwards) and the two
// buttons. The front end writes it while the machine's thread reads it, so
// each field is atomic.
struct MouseState {
  std::atomic<int32_t> x{0};
  std::atomic<int32_t> y{0};
  std::atomic<bool> left{false};
  std::atomic<bool> right{false};
};

// One piece of text to be typed into the machine by keyboard assist.
struct KeyboardAssistRequest {
  std::string text;            // as the model recorded it
  std::vector<uint16_t> keys;  // key codes in the model's own coding
  bool sendEnter = false;
};
