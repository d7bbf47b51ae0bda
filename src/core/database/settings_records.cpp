/*
 * Turns a breakpoint's condition and snippet number into one stored text and back, and holds the
 * single process-wide set of controller profiles.
 */
#include "core/database/settings_records.h"

#include <limits>

std::string BreakpointRecord::StoredCondition() const {
  // With no snippet, "a::b" is stored as "a::b::0"; splitting cuts at the last "::" and gives
  // "a::b" back.
  if (snippet == 0 && condition.find("::") == std::string::npos) return condition;
  return condition + "::" + std::to_string(snippet);
}

void BreakpointRecord::SplitSnippetSuffix(std::string& condition, uint64_t& snippet) {
  snippet = 0;
  const std::size_t pos = condition.rfind("::");
  if (pos == std::string::npos) return;
  uint64_t value = 0;
  bool digits = false;
  bool overflow = false;
  for (std::size_t i = pos + 2; i < condition.size(); ++i) {
    const char ch = condition[i];
    if (ch < '0' || ch > '9') break;
    digits = true;
    const uint64_t d = static_cast<uint64_t>(ch - '0');
    // Checked before multiplying, since unsigned arithmetic would wrap and could land on 10 or
    // less.
    if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) {
      overflow = true;
      break;
    }
    value = value * 10 + d;
  }
  if (digits && !overflow && value <= 10) snippet = value;
  condition.resize(pos);
}

StoredControllerProfiles& StoredControllerProfiles::Get() {
  static StoredControllerProfiles instance;
  return instance;
}

void StoredControllerProfiles::Reset() {
  records.clear();
  keyboard_profile = controller1_profile = controller2_profile = "Default";
}
