#pragma once

// What every benchmark program prints or needs: the processor it ran on and
// the shared data folder (ROMs, tapes) it reads.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef VELV_SHARED_DEFAULT
#define VELV_SHARED_DEFAULT "../shared"
#endif

namespace bench {

// $VELV_SHARED, else the folder the build was configured with.
inline std::string SharedFolder() {
  const char* env = std::getenv("VELV_SHARED");
  return env != nullptr && *env != '\0' ? env : VELV_SHARED_DEFAULT;
}

// Makes `base` a base folder whose "Roms" is the shared ROM folder, which is
// where the ROM cache looks.
inline void MakeRomBase(const std::filesystem::path& base) {
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  std::filesystem::create_directory_symlink(std::filesystem::absolute(SharedFolder()) / "roms",
                                            base / "Roms", ec);
}

// The "model name" line of /proc/cpuinfo, or "unknown".
inline std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) break;
      const std::size_t start = line.find_first_not_of(" \t", colon + 1);
      return start == std::string::npos ? std::string("unknown") : line.substr(start);
    }
  }
  return "unknown";
}

}  // namespace bench
