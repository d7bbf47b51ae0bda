#include "core/build_info.h"

#include "core/foundations/formatting.h"

namespace velv {

std::string VersionText() { return ReleaseVersionText; }

// The release constant holds the identifier in square brackets.
std::string BuildId() { return ReleaseManifestText.substr(1, ReleaseManifestText.size() - 2); }

}  // namespace velv
