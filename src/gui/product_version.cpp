#include "build_commit.h"

#include "core/foundations/formatting.h"

std::string ProductVersionText() {
  return ProductNameText + " " + ReleaseVersionText + " [" + BuildCommit() + "]";
}
