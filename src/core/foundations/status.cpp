#include "core/foundations/status.h"

#include <string_view>

namespace {

// One entry per Status value, indexed by value.
constexpr std::string_view kStatusTexts[kStatusCount] = {
    "Ok",
    "Not a file",
    "Bad parameter",
    "Could not open file",
    "Incomplete file",
    "Bad size",
    "Out of memory",
    "Unsupported",
    "Malformed",
    "Unsupported hardware",
    "Nested rzx",
    "Incomplete rzx",
    "Can't create machine",
    "Unsupported by snapshot",
    "Error saving file",
    "Error generating snapshot",
    "General rzx generation error",
    "Recording in progress",
    "In use",
    "No machine available",
    "Hardware not present",
    "Operation cancelled",
    "Database error",
    "Not found",
    "Not recording",
    "Device is busy",
    "Compression error",
    "Ambiguous input",
    "Object is locked",
    "Object is read-only",
    "Script error",
    "Post-assembler error",
    "Prohibited",
    "Unexpected",
    "Already exists",
    "Too big",
    "No media",
    "Not implemented",
    "Codec error",
    "No target",
    "Target unsupported",
    "Unknown target",
    "Save file error",
    "Load file error",
    "Bad path",
    "Max nested includes",
    "Max nested macros",
    "Insufficient arguments",
    "Extra arguments",
    "Unknown directive",
    "Bad instruction",
    "Forward reference failure",
    "Bad label",
    "Local label without parent",
    "Duplicate label",
    "Duplicate identifier",
    "Internal error",
    "Struct without label",
    "Duplicate struct member",
    "Address overflow",
    "Evaluator error",
    "Number out of range",
    "Nesting prohibited",
    "Decode error",
    "Multiple elses",
    "Out of context",
    "Bad struct name",
    "Duplicate struct name",
    "Invalid macro name",
    "Duplicate macro name",
    "Assert failed",
    "Unrecognised value",
    "Bad value",
    "Expected value",
    "Local label prohibited",
    "Unknown break type",
};

}  // namespace

std::string StatusToString(Status status) {
  // Compared as unsigned, so a negative value is out of range as well.
  const uint32_t value = static_cast<uint32_t>(status);
  if (value < static_cast<uint32_t>(kStatusCount)) {
    const std::string_view text = kStatusTexts[value];
    return std::string(text.data(), text.size());
  }
  return "Status out of range (" + std::to_string(value) + ")";
}
