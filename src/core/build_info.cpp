#include "core/build_info.h"

namespace velv {

std::string VersionText() { return VELV_VERSION; }

std::string BuildId() { return std::string(__DATE__) + " " + __TIME__; }

}  // namespace velv
