#pragma once

#include <string>

namespace velv {

// The release version text ("2.0.7") and the build identifier: the commit
// of the checkout the programs were built from, ten lower-case hexadecimal
// digits with "+" after them when the checkout had changes not committed,
// "unknown" when they were not built from a git checkout.
std::string VersionText();
std::string BuildId();
// The identifier in square brackets, as banners and the creator records of
// saved files give it: "[" + BuildId() + "]".
std::string BuildTag();

// The identifier as the build writes it (build_commit.cmake).
const char* BuildCommitText();

}  // namespace velv
