#include "product_version.h"

#include "core/build_info.h"
#include "core/foundations/formatting.h"

std::string ProductVersionText() {
  return ProductNameText + " " + ReleaseVersionText + " " + velv::BuildTag();
}
