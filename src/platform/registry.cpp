#include "platform/registry.h"

#include <fstream>
#include <string_view>

#include "platform/user_folders.h"

namespace platform {

namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  auto b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path RegistryFilePath(const std::string& key) {
  std::filesystem::path rel;
  std::string_view rest(key);
  bool first = true;
  while (!rest.empty()) {
    auto sep = rest.find_first_of("\\/");
    std::string_view part = Trim(rest.substr(0, sep));
    rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
    if (part.empty() || part == "." || part == "..") continue;
    if (first && EqualsNoCase(part, "Software")) {
      first = false;
      continue;
    }
    first = false;
    rel /= std::string(part);
  }
  if (rel.empty()) return {};
  auto config = UserConfigFolder();
  if (config.empty()) return {};
  return config / rel / "registry.ini";
}

std::optional<std::string> ReadRegistryValue(const std::string& key, const std::string& name) {
  auto file = RegistryFilePath(key);
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  const std::string_view wanted = Trim(name);
  while (std::getline(in, line)) {
    std::string_view l = Trim(line);
    if (l.empty() || l.front() == '#' || l.front() == ';') continue;
    auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    if (EqualsNoCase(Trim(l.substr(0, eq)), wanted)) return std::string(Trim(l.substr(eq + 1)));
  }
  return std::nullopt;
}

}  // namespace platform
