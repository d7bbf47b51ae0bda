/*
 * Hands out the build's version and commit texts as strings, the tag in brackets.
 */
#include "core/build_info.h"

#include "core/foundations/formatting.h"

namespace velv {

std::string VersionText() { return ReleaseVersionText; }

std::string BuildId() { return BuildCommitText(); }

std::string BuildTag() { return "[" + BuildId() + "]"; }

}  // namespace velv
