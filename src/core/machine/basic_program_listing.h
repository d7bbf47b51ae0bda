#pragma once

// A BASIC listing: the programs found on a tape (or a cartridge), or the
// program in a machine's memory, as text. The models' tape listers fill one
// block per program, array or variables file they find; the machine fills
// one block from its memory. The header and footer frame the listing when it
// is shown; the source names the tape image. All texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BasicProgramBlock {
  // Length of a file name as a tape or cartridge header stores it.
  static constexpr std::size_t kRawNameLength = 10;

  std::string name;     // display name (printable), when the file has one
  std::string rawName;  // the stored name's bytes; empty for memory
  std::string programTitle;  // heading above the program lines
  std::vector<std::pair<uint32_t, std::string>> programLines;  // (line number, text)
  std::string variablesTitle;  // heading above the variables (or the array)
  std::vector<std::pair<std::string, std::string>> variableLines;  // (name, value)
  std::vector<uint8_t> variables;  // memory: the bytes of the variables area
  // The tape block (counted from 0) of the file's header; none for memory.
  std::optional<uint64_t> blockIndex;

  // The stored name as exactly kRawNameLength bytes: cut, or padded with
  // zero bytes (a file without a stored name gives ten zeros).
  std::string RawNameField() const;
};

class BasicProgramListing {
 public:
  // Frames a tape's listing: "--- START OF TAPE (<machine>) ---" and
  // "--- END OF TAPE (<machine>) ---", and names the tape.
  void SetTitle(const std::string& machineName, const std::string& tape) {
    openingLine = "--- START OF TAPE (" + machineName + ") ---";
    closingLine = "--- END OF TAPE (" + machineName + ") ---";
    tapeName = tape;
  }

  // The listing as text, each line ended by "\n": the header; for each
  // block, when `programs` and it has lines, its program heading (when it
  // has one) and lines, and when `variables` and it has variables, its
  // variables heading (when it has one) and "name=value" lines; then the
  // footer.
  std::string ToText(bool programs, bool variables) const;

  std::string openingLine;  // header
  std::string closingLine;  // footer
  std::string tapeName;     // source: the tape image's display path
  std::vector<BasicProgramBlock> entries;
};
