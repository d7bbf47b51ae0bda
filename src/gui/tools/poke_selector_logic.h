#pragma once

// The texts of the "Poke Manager" list and the reading of a typed user
// value; no toolkit here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Trainer;

namespace poke_selector {

// "Lives, 2 bytes. ", with "<problem>" after it for a faulty trainer.
std::string TrainerText(const Trainer& trainer);
// "Yes" or "No" for a valid trainer, "Invalid" otherwise.
std::string AppliedText(const Trainer& trainer, bool applied);
// The value a user-value trainer writes, in decimal; empty for the others.
std::string UserValueText(const Trainer& trainer);
// A typed value: blanks, an optional sign, then the digits up to the first
// other character (none reads as 0). Taken as an unsigned 32-bit number it
// must be at most 255, so a negative number is refused, as is a number
// that does not fit in 32 bits.
std::optional<uint8_t> ParseUserValue(std::string_view text);

}  // namespace poke_selector
