/*
 * Turns a trainer into the texts of its list row, and a typed value back into a byte; these
 * functions keep no state.
 */
#include "tools/poke_selector_logic.h"

#include "core/snapshot/poke_manager.h"

namespace poke_selector {

std::string TrainerText(const Trainer& trainer) {
  const std::size_t count = trainer.pokes.size();
  std::string text = trainer.name + ", " + std::to_string(count) + (count == 1 ? " byte" : " bytes") + ". ";
  if (!trainer.problem.empty()) text += "<" + trainer.problem + ">";
  return text;
}

std::string AppliedText(const Trainer& trainer, bool applied) {
  if (!trainer.valid) return "Invalid";
  return applied ? "Yes" : "No";
}

std::string UserValueText(const Trainer& trainer) {
  // The index is checked against the list here because the next line uses it unchecked.
  if (!trainer.usesUserValue || trainer.userValuePoke >= trainer.pokes.size()) return std::string();
  return std::to_string(trainer.pokes[trainer.userValuePoke].value);
}

std::optional<uint8_t> ParseUserValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Testing after each digit keeps the value under 2^32 before the next multiplication, so the
    // 64-bit sum cannot wrap however many digits follow.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // "-0" passes as 0 and "-1" is refused.
  if (negative && value != 0) return std::nullopt;
  if (value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace poke_selector
