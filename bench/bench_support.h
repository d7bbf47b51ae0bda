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

// A private HOME, XDG_CONFIG_HOME and VELVANE_BASE (its "Roms" the shared
// ROMs) under a new temporary folder, removed again at the end.
class PrivateFolders {
 public:
  explicit PrivateFolders(const char* name) {
    std::string templ = std::string("/tmp/") + name + ".XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) return;
    m_root = templ;
    std::error_code ec;
    std::filesystem::create_directories(m_root / "home", ec);
    std::filesystem::create_directories(m_root / "config", ec);
    MakeRomBase(Base());
    setenv("HOME", (m_root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("VELVANE_BASE", Base().c_str(), 1);
  }
  ~PrivateFolders() {
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;
  bool Ok() const { return !m_root.empty(); }
  std::filesystem::path Base() const { return m_root / "base"; }

 private:
  std::filesystem::path m_root;
};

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
