// The texts of the poke manager's list and the reading of typed user values.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/snapshot/poke_manager.h"
#include "tools/poke_selector_logic.h"

namespace {

// The pokes are default entries, because the list's text depends on how many there are and not on
// their contents. A test that needs values sets them afterwards.
Trainer Make(const std::string& name, std::size_t pokes, bool valid, const std::string& problem = "") {
  Trainer trainer;
  trainer.name = name;
  trainer.pokes.resize(pokes);
  trainer.valid = valid;
  trainer.problem = problem;
  return trainer;
}

TEST(PokeSelectorTexts, RowsOfTheList) {
  EXPECT_EQ(poke_selector::TrainerText(Make("Lives", 1, true)), "Lives, 1 byte. ");
  EXPECT_EQ(poke_selector::TrainerText(Make("Time", 3, true)), "Time, 3 bytes. ");
  EXPECT_EQ(poke_selector::TrainerText(Make("Bad", 0, false, "Value out of range")),
            "Bad, 0 bytes. <Value out of range>");
  EXPECT_EQ(poke_selector::AppliedText(Make("a", 1, true), true), "Yes");
  EXPECT_EQ(poke_selector::AppliedText(Make("a", 1, true), false), "No");
  // An invalid trainer reads "Invalid" even when the applied flag is true, so validity is decided
  // first.
  EXPECT_EQ(poke_selector::AppliedText(Make("a", 1, false), true), "Invalid");

  Trainer ask = Make("Ask", 3, true);
  EXPECT_EQ(poke_selector::UserValueText(ask), "");
  ask.usesUserValue = true;
  // The index counts from zero: 2 picks the third poke, so the text is 200 and not the 9 of the
  // first.
  ask.userValuePoke = 2;
  ask.pokes[0].value = 9;
  ask.pokes[2].value = 200;
  EXPECT_EQ(poke_selector::UserValueText(ask), "200");
}

TEST(PokeSelectorTexts, TypedUserValues) {
  // Leading blanks and a plus sign are accepted, reading stops at the first non-digit, and no
  // digits at all gives 0. Results outside 0 to 255 give no value. 4294967297 is 2^32 + 1, which
  // would pass as 1 if it were cut to 32 bits before the range check.
  const std::pair<const char*, std::optional<uint8_t>> cases[] = {
      {"42", 42},        {"  7", 7},          {"+255", 255},    {"255x", 255},
      {"", 0},           {"abc", 0},          {"-0", 0},        {"300", std::nullopt},
      {"-1", std::nullopt}, {"256", std::nullopt}, {"99999999999", std::nullopt},
      {"4294967297", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(poke_selector::ParseUserValue(text), expected) << text;
}

}  // namespace
