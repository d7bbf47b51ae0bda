#include "gui_texts.h"

#include <iterator>

namespace {
#include "gui_texts.inc"

template <std::size_t N>
std::string Lookup(const char* const (&table)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : "Unknown";
}
}  // namespace

std::string FileClassName(FileClass fileClass) {
  return Lookup(kFileClassNames, static_cast<int>(fileClass));
}

std::string FileTypeDescription(FileType type) {
  return Lookup(kFileTypeDescriptions, static_cast<int>(type));
}

std::string GuiStatusText(Status status) { return Lookup(kStatusTexts, static_cast<int>(status)); }

std::string LogLevelName(int level) {
  constexpr const char* kNames[] = {"None", "Minimal", "Normal", "Verbose", "Diagnostic"};
  return Lookup(kNames, level);
}
