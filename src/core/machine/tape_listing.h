#pragma once

// A BASIC listing document: what a tape's programs, or the program in a
// machine's memory, look like as text. The tape listings of the models fill
// it per tape block; the machine fills one entry from its memory. The
// opening and closing lines frame the listing when it is printed.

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
    // A tape's entry: the header's block index, the titles above its
    // program and its variables (or array), and the variables listed as
    // (name, value).
    uint64_t blockIndex = 0;
    std::string programTitle;
    std::string variablesTitle;
    std::vector<std::pair<std::string, std::string>> variableLines;
  };

  // Frames a tape's listing: "--- START OF TAPE (<machine>) ---" and
  // "--- END OF TAPE (<machine>) ---", and names the tape (UTF-8).
  void SetTitle(const std::string& machineName, const std::string& tape) {
    openingLine = "--- START OF TAPE (" + machineName + ") ---";
    closingLine = "--- END OF TAPE (" + machineName + ") ---";
    tapeName = tape;
  }

  std::string openingLine;
  std::string closingLine;
  std::string tapeName;
  std::vector<Entry> entries;
};

// The name of a tape header's file type: "Program", "Number Array",
// "Character Array", "Bytes", or "<FileType #n>" for any other value.
inline std::string TapeFileTypeName(uint8_t type) {
  switch (type) {
    case 0: return "Program";
    case 1: return "Number Array";
    case 2: return "Character Array";
    case 3: return "Bytes";
    default: return "<FileType #" + std::to_string(type) + ">";
  }
}
