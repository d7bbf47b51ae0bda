/*
 * Renders gathered BASIC blocks as text and stored names as fixed-width fields, leaving the blocks
 * unchanged.
 */
#include "core/machine/basic_program_listing.h"

std::string BasicProgramBlock::RawNameField() const {
  std::string field = rawName.substr(0, kRawNameLength);
  // A two-byte name gains eight zeros here; a ten-byte name stays as it is.
  field.resize(kRawNameLength, '\0');
  return field;
}

std::string BasicProgramListing::ToText(bool programs, bool variables) const {
  std::string text = openingLine + "\n";
  for (const BasicProgramBlock& block : entries) {
    if (programs && !block.programLines.empty()) {
      if (!block.programTitle.empty()) text += block.programTitle + "\n";
      for (const auto& line : block.programLines) text += line.second + "\n";
    }
    // Without variable lines the heading is dropped too.
    if (variables && !block.variableLines.empty()) {
      if (!block.variablesTitle.empty()) text += block.variablesTitle + "\n";
      for (const auto& [name, value] : block.variableLines) text += name + "=" + value + "\n";
    }
  }
  return text + closingLine + "\n";
}
