#pragma once

// Helpers shared by the BASIC tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/basic/basic_listing.h"

namespace basictest {

using Bytes = std::vector<uint8_t>;

// The three listing settings a caller's settings hold.
struct ListingFields {
  bool gen_show_hidden_numbers;
  bool gen_show_hidden_numbers_only_when_different;
  bool gen_show_basic_lines_containing_code;
};

// The listing options of settings with these values; `show`, when given,
// is the caller's own choice of hidden numbers.
inline BASICListingOptions Listing(bool hidden, bool onlyWhenDifferent, bool hideCode = true,
                                   std::optional<bool> show = std::nullopt) {
  return BASICListingOptions(ListingFields{hidden, onlyWhenDifferent, hideCode}, show);
}

// One Spectrum or ZX81 program line: number, length, content, end byte.
inline Bytes Line(uint16_t number, const Bytes& content, uint8_t end = 13) {
  Bytes b{static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number & 0xFF)};
  const size_t len = content.size() + 1;
  b.push_back(static_cast<uint8_t>(len & 0xFF));
  b.push_back(static_cast<uint8_t>(len >> 8));
  b.insert(b.end(), content.begin(), content.end());
  b.push_back(end);
  return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace basictest
