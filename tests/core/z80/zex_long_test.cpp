// The instruction exercisers run to the end on the processor: zexdoc checks
// every instruction group's documented flags, zexall all flags. Each group
// prints "OK" or "ERROR" with the CRCs it expected and found.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cpm_machine.h"
#include "test_support.h"

namespace {

// Far more than either exerciser needs; a run that gets here has lost its way.
constexpr uint64_t kTStateLimit = 200'000'000'000ull;

struct GroupResults {
  std::vector<std::string> ok;
  std::vector<std::string> failed;  // lines saying ERROR, or group lines without OK
};

GroupResults ReadGroups(const std::string& output) {
  GroupResults r;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    bool group = line.find("....") != std::string::npos;
    bool ok = line.size() >= 2 && line.compare(line.size() - 2, 2, "OK") == 0;
    if (line.find("ERROR") != std::string::npos || (group && !ok)) {
      r.failed.push_back(line);
    } else if (ok) {
      r.ok.push_back(line);
    }
  }
  return r;
}

void RunExerciser(const char* file) {
  std::vector<uint8_t> program;
  auto path = velvtest::SharedPath(std::string("testdata/z80/") + file);
  ASSERT_TRUE(velvtest::ReadCpmProgram(path, program)) << "cannot read " << path;
  auto cpu = std::make_unique<velvtest::CpmZ80>();
  ASSERT_TRUE(cpu->Load(program));
  bool ended = cpu->Run(kTStateLimit);
  const std::string& out = cpu->output;
  SCOPED_TRACE("captured output:\n" + out);
  ASSERT_TRUE(ended) << file << " did not end within " << kTStateLimit << " T-states; PC "
                     << cpu->PC;
  GroupResults groups = ReadGroups(out);
  for (const auto& f : groups.failed) ADD_FAILURE() << file << ": " << f;
  // Both exercisers have well over sixty groups.
  EXPECT_GE(groups.ok.size(), 60u);
  EXPECT_NE(out.find("Tests complete"), std::string::npos);
  std::printf("%s: %zu groups OK in %llu T-states\n", file, groups.ok.size(),
              static_cast<unsigned long long>(cpu->total_tstates));
}

TEST(ZexLongTest, Zexdoc) { RunExerciser("zexdoc.com"); }

TEST(ZexLongTest, Zexall) { RunExerciser("zexall.com"); }

}  // namespace
