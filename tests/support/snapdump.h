#pragma once

// Reading snapshots back with libspectrum's snapdump (run as a separate
// process: its readers can crash on some files).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/foundations/data_source.h"
#include "test_support.h"

namespace velvtest {

// The SHA-1 of a block of memory, in the form snapdump shows a page's.
inline std::string PageSha1(const uint8_t* bytes, std::size_t n) {
  DataSource source;
  source.SetNameAndData("page", bytes, n);
  return source.GetSHA1();
}

// snapdump's "NAME: value" lines; RAM pages as "ram_page_N" -> SHA-1.
inline std::map<std::string, std::string> SnapDump(const std::filesystem::path& file) {
  std::string out;
  EXPECT_EQ(RunCommand("snapdump '" + file.string() + "' 2>&1", &out), 0) << out;
  std::map<std::string, std::string> fields;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (name.rfind("ram_page_", 0) == 0) {
      const auto sha = value.find("sha1: ");
      if (sha != std::string::npos) fields[name.substr(0, name.find(' '))] = value.substr(sha + 6, 40);
      continue;
    }
    value.erase(0, value.find_first_not_of(' '));
    fields[name] = value;
  }
  return fields;
}

// A number as snapdump prints it: "0x" and upper-case hex digits.
inline std::string SnapDumpHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace velvtest
