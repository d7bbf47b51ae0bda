#pragma once

// Helpers shared by the BASIC tests.

#include <cstdint>
#include <string>
#include <vector>

#include "core/database/config.h"

namespace basictest {

using Bytes = std::vector<uint8_t>;

// Sets the listing settings for one test and puts the previous values back.
class ListingSettings {
 public:
  ListingSettings(bool hidden, bool onlyWhenDifferent, bool hideCode = true) {
    Config& c = Config::Get();
    saved_[0] = c.gen_show_hidden_numbers;
    saved_[1] = c.gen_show_hidden_numbers_only_when_different;
    saved_[2] = c.gen_show_basic_lines_containing_code;
    c.gen_show_hidden_numbers = hidden;
    c.gen_show_hidden_numbers_only_when_different = onlyWhenDifferent;
    c.gen_show_basic_lines_containing_code = hideCode;
  }
  ~ListingSettings() {
    Config& c = Config::Get();
    c.gen_show_hidden_numbers = saved_[0];
    c.gen_show_hidden_numbers_only_when_different = saved_[1];
    c.gen_show_basic_lines_containing_code = saved_[2];
  }
  ListingSettings(const ListingSettings&) = delete;
  ListingSettings& operator=(const ListingSettings&) = delete;

 private:
  bool saved_[3];
};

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
