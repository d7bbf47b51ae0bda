#include "core/foundations/given_options.h"

namespace utils {

// The words of the console program's option library, which refuses a
// repeated option by itself.
std::string RepeatedOptionText(std::string_view option) {
  return "option '" + std::string(option) + "' cannot be specified more than once";
}

bool GivenOptions::Note(std::string_view name) { return m_names.emplace(name).second; }

}  // namespace utils
