/*
 * Turns tzxlist's text output into ListedBlock records and measures a block's own pulses, so that
 * tests can hold the reader against an independent listing. ListedSeconds takes its figure through
 * Field, and PlayingSeconds gives the matching one from the block.
 */
#include "tape_test_support.h"

#include <cstdio>
#include <sstream>

#include "core/tape/tape_pulses.h"
#include "test_support.h"

namespace tapetest {

namespace {
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const auto e = s.find_last_not_of(' ');
  return s.substr(a, e - a + 1);
}
}  // namespace

std::string ListedBlock::Field(const std::string& key) const {
  for (const auto& line : lines) {
    const std::string t = Trim(line);
    // rfind from position 0 is a prefix test. A missing key and an empty value both end as "".
    if (t.rfind(key + ": ", 0) == 0) return t.substr(key.size() + 2);
  }
  return "";
}

std::vector<ListedBlock> TzxList(const std::string& path) {
  std::string out;
  velvtest::RunCommand("tzxlist '" + path + "' 2>&1", &out);
  std::vector<ListedBlock> blocks;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--= Block #", 0) == 0) {
      blocks.emplace_back();
      continue;
    }
    // Lines ahead of the first block heading belong to no block and are dropped.
    if (blocks.empty()) continue;
    unsigned type = 0;
    if (std::sscanf(line.c_str(), "  Block type 0x%x", &type) == 1) {
      blocks.back().type = type;
    } else if (!line.empty() && line.rfind("Total tape duration", 0) != 0) {
      blocks.back().lines.push_back(line);
    }
  }
  return blocks;
}

std::string WriteTemp(const Bytes& bytes, const std::string& name) {
  const auto path = velvtest::MakeTempDir("tape") / name;
  velvtest::WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  return path.string();
}

double PlayingSeconds(const CassetteBlock& block) {
  BlockPulseSource source(block, 3500000);
  uint64_t total = 0;
  while (auto pulse = source.Next()) total += pulse->tstates;
  return static_cast<double>(total) / 3500000.0;
}

double ListedSeconds(const ListedBlock& block) {
  // Stays -1 when no number can be read, which no real running time comes near.
  double seconds = -1;
  std::sscanf(block.Field("Block duration").c_str(), "%lf", &seconds);
  return seconds;
}

}  // namespace tapetest
