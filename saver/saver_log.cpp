#include "saver_log.h"

#include <cstdio>

void SaverLogEmitterStdErr::Emit(int32_t, const std::string& time, const std::string& text) {
  std::fprintf(stderr, "%s %s\n", time.c_str(), text.c_str());
}
