#pragma once

// The rule the three programs' command lines share: an option is given once.
// A second one would silently win over the first (two machines, two dump
// files), so the command line is refused instead, in the same words in all
// three programs.

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace utils {

// The refusal of an option given again, named as the user typed it
// ("option '--machine' cannot be specified more than once").
std::string RepeatedOptionText(std::string_view option);

// The options a command line has given so far, each under the one name that
// stands for all its spellings.
class GivenOptions {
 public:
  // Notes the option; false when it was given before.
  bool Note(std::string_view name);

 private:
  std::set<std::string, std::less<>> m_names;
};

}  // namespace utils
