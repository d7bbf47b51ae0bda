#include "core/foundations/status.h"

std::string StatusToString(Status status) {
  // Compared as unsigned, so a negative value is out of range as well.
  const uint32_t value = static_cast<uint32_t>(status);
  if (value < static_cast<uint32_t>(kStatusCount)) return std::string(kStatuses[value].text);
  return "Status out of range (" + std::to_string(value) + ")";
}

std::string StatusToDialogText(Status status) {
  const uint32_t value = static_cast<uint32_t>(status);
  if (value < static_cast<uint32_t>(kStatusCount)) return std::string(kStatuses[value].dialogText);
  return "Unknown";
}
