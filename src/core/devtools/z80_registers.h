#pragma once

// The processor's registers by number, as the debugger, its expressions and
// the scripts name them: 23 ids (pc, sp, af ... wait) and the 43 names that
// reach them, halves and primed registers included, each with the mask and
// shift that picks its part of the 16-bit value.

#include <array>
#include <cstdint>
#include <string_view>

class Machine;

enum class Z80RegisterId : uint8_t {
  pc = 0, sp, af, bc, de, hl, af_alt, bc_alt, de_alt, hl_alt, ix, iy,
  i, r, im, wz, intvec, affectedflags, iff1, iff2, halted, postei, wait,
};
inline constexpr uint8_t kZ80RegisterCount = 23;

// Every register by number, in id order.
struct Z80Registers {
  std::array<uint16_t, kZ80RegisterCount> values{};
};

struct RegisterName {
  std::string_view name;
  uint8_t id;
  uint16_t mask;
  uint8_t shift;
};

// The 43 names in table order; compared exactly (lower case only).
const std::array<RegisterName, 43>& RegisterNameTable();
// The entry of a name; null when there is none.
const RegisterName* FindRegisterName(std::string_view name);

// A register of the machine's processor: 0 without a machine or for an id
// above 22. intvec is I * 256 + the data-bus byte in IM 2, 0x38 in IM 0 and
// IM 1.
uint16_t GetZ80Register(const Machine* machine, uint8_t id);
// Writes a register: intvec is read-only; im takes 0 to 2 only, iff1 and
// iff2 0 and 1 only; r sets the counter and its bit 7. Nothing without a
// machine.
void SetZ80Register(Machine* machine, uint8_t id, uint16_t value);
