#pragma once

// Builds a small BASIC program in a machine's stored form, line by line from
// plain text: each line is tokenised, numbered, given the hidden five-byte
// form behind each number where the machine stores one, and appended in the
// machine's line format. For the ZX80 and ZX81 it also builds the whole loader
// program that carries and calls a piece of machine code.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"

class CharacterTable;

class BASICGenerator {
 public:
  // table: the machine's character set (not owned); model 0-5 a Spectrum, 6
  // the ZX80, 7 the ZX81 (any other model makes AddLine do nothing).
  BASICGenerator(const CharacterTable* table, Model model);
  virtual ~BASICGenerator() = default;

  // Adds one line numbered nextLineNumber. Throws std::runtime_error "Empty
  // BASIC line" for an empty text and "Number out of range" for a number the
  // machine cannot hold, "Cannot tokenise BASIC line" when the model has no
  // usable character set; program is then unchanged.
  void AddLine(const std::string& text);
  void AddZX80Line(const std::string& text);
  void AddZX81Line(const std::string& text);
  void AddSpectrumLine(const std::string& text);

  // Build the loader program into a new generator: a signature REM line, a
  // REM line holding the code (when code is not empty) and a line calling it
  // (callForm 0 PRINT, 1 RAND, other LET). Return the address of the code in
  // the machine's memory once the program is loaded.
  uint16_t BuildZX80Program(memview code, int callForm);
  uint16_t BuildZX81Program(memview code, int callForm);

  // "REM MADE BY " and the product, version and build, upper case, with
  // round brackets in place of square ones.
  static std::string SignatureText();

  const CharacterTable* characterTable;
  Model model;
  uint8_t remToken;
  uint8_t numberPrefix;
  uint8_t endOfLine;
  std::vector<uint8_t> program;
  uint16_t nextLineNumber = 10;
  uint16_t lastLineNumber = 10;

 private:
  void AppendLine(const std::vector<uint8_t>& codes, bool withLength);
  void InsertHiddenNumbers(std::vector<uint8_t>& codes, bool zx81) const;
};
