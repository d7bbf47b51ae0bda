#pragma once

// Flag tables of the Z80 core: each entry is a function of one 8-bit value.

#include <array>
#include <cstdint>

namespace velvz80::flags {

using Table = std::array<uint8_t, 256>;

constexpr uint8_t ParityOf(unsigned v) {
  unsigned bits = 0;
  for (unsigned i = 0; i < 8; ++i) bits += (v >> i) & 1;
  return (bits & 1) ? 0 : 0x04;
}
constexpr uint8_t SzOf(unsigned v) { return static_cast<uint8_t>((v & 0x80) | (v == 0 ? 0x40 : 0)); }
constexpr uint8_t Sz53Of(unsigned v) { return static_cast<uint8_t>((v & 0xA8) | (v == 0 ? 0x40 : 0)); }

template <class Fn>
constexpr Table MakeTable(Fn fn) {
  Table t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = fn(v);
  return t;
}

inline constexpr Table kParity = MakeTable([](unsigned v) { return ParityOf(v); });
inline constexpr Table kSZ = MakeTable([](unsigned v) { return SzOf(v); });
inline constexpr Table kSZ53 = MakeTable([](unsigned v) { return Sz53Of(v); });
inline constexpr Table kSZ53P =
    MakeTable([](unsigned v) { return static_cast<uint8_t>(Sz53Of(v) | ParityOf(v)); });
// v is the bit BIT tests, in its place (S, Z and P/V from it, H set).
inline constexpr Table kBit =
    MakeTable([](unsigned v) { return static_cast<uint8_t>(SzOf(v) | 0x10 | (v == 0 ? 0x04 : 0)); });
// v is the result of an 8-bit increment.
inline constexpr Table kInc = MakeTable([](unsigned v) {
  return static_cast<uint8_t>(Sz53Of(v) | ((v & 0x0F) == 0 ? 0x10 : 0) | (v == 0x80 ? 0x04 : 0));
});
// v is the result of an 8-bit decrement.
inline constexpr Table kDec = MakeTable([](unsigned v) {
  return static_cast<uint8_t>(Sz53Of(v) | 0x02 | ((v & 0x0F) == 0x0F ? 0x10 : 0) |
                              (v == 0x7F ? 0x04 : 0));
});

}  // namespace velvz80::flags
