#pragma once

// A BASIC listing document: what a tape's programs, or the program in a
// machine's memory, look like as text. The tape listings of the models fill
// it per tape block; the machine fills one entry from its memory.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TapeListing {
 public:
  struct Entry {
    std::string name;      // the program's name, when it has one
    std::string fileName;  // the file or block it came from
    std::vector<std::pair<uint32_t, std::string>> programLines;  // (line number, text)
    std::vector<uint8_t> variables;  // the bytes of the variables area
  };

  std::string header;
  std::string footer;
  std::vector<Entry> entries;
};
