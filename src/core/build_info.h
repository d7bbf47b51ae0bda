#pragma once

#include <string>

namespace velv {

// The release version text ("2.0.7") and the build identifier: ten
// lower-case hexadecimal digits of the source revision, without the square
// brackets the release constant carries.
std::string VersionText();
std::string BuildId();

}  // namespace velv
