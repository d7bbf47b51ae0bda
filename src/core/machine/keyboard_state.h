#pragma once

// The records the machines' keyboard reads and keyboard assist work on.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The keys and controllers a front end holds, as it hands them to its host
// (MachineHost::SetKeyboardState) and the machine keeps them (one record,
// Machine::GetInputState, which its keyboard port reads and the joystick
// interfaces work on): the keyboard matrix plus, per input slot (0 keyboard,
// 1 controller 1, 2 controller 2), a direction word and a button word.
struct KeyboardState {
  static constexpr std::size_t kInputSlots = 3;
  // Bits 0 to 3 of a direction word: the four directions in profile order.
  static constexpr uint16_t kFireFlag = 0x10;

  // One byte per matrix row (8 rows of 5 keys on every supported machine);
  // the bit layout within a row is the model's (Machine::PressKey).
  std::array<uint8_t, 8> matrix{};
  std::array<uint16_t, kInputSlots> directions{};
  std::array<uint32_t, kInputSlots> buttons{};  // bit n: button n held

  bool operator==(const KeyboardState&) const = default;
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
  // A numbered program line: its number and the codes it should leave in
  // the program (its hidden numbers aside), which spooling checks once the
  // line is entered. Empty codes: the line is deleted.
  std::optional<uint32_t> lineNumber;
  std::vector<uint8_t> lineCodes;
  // Why the text cannot be typed, when the model refused it.
  std::string problem;
};

// What a ROM shows of the key keyboard assist holds down, for a ROM that
// keeps such signs in its system variables (Machine::GetKeyboardScanSigns).
struct KeyboardScanSigns {
  bool keyTaken = false;  // a key has been taken since the ROM's last keyboard scan
  uint16_t scan = 0;      // moves on with every keyboard scan of the ROM
};
