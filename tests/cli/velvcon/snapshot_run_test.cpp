// A damaged snapshot given to the console program ends the run with a
// failure and the reader's line, instead of running zeroed memory.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/snapshot/szx_blocks.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

TEST(VelvconSnapshot, AVersion1Z80ThatExpandsShortIsRefused) {
  auto dir = velvtest::MakeTempDir("snapshot");
  // A compressed version 1 dump of three runs: 765 of its 49152 bytes.
  std::vector<unsigned char> file(30, 0);
  file[6] = 0x34;    // PC: version 1
  file[12] = 0x20;   // compressed
  for (int k = 0; k < 3; ++k) file.insert(file.end(), {0xED, 0xED, 0xFF, 0x11});
  file.insert(file.end(), {0x00, 0xED, 0xED, 0x00});
  velvtest::WriteFileBytes(dir / "short.z80", file);
  auto run = RunVelvcon({"--state", "short.z80"}, dir);
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[Z80R] There was a problem decompressing the V1 RAM"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "RAM05:")) << run.output;  // no machine state dumped
}

TEST(VelvconSnapshot, AnSZXShortOfRAMIsRefused) {
  auto dir = velvtest::MakeTempDir("snapshot");
  // A 48K file with nothing after its header, and one without RAM page 0.
  std::vector<uint8_t> none = EncodeSZXHeader({1, 5, 1, 0});
  std::vector<uint8_t> noPage0 = none;
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> page(kSZXPageSize, 0x55);
  for (uint8_t number : {5, 2}) {
    const auto block = EncodeSZXRAMPage(number, page.data(), true, scratch);
    noPage0.insert(noPage0.end(), block.begin(), block.end());
  }
  velvtest::WriteFileBytes(dir / "none.szx", none);
  velvtest::WriteFileBytes(dir / "nopage0.szx", noPage0);
  const struct {
    const char* file;
    const char* line;
  } cases[] = {{"none.szx", "[SZXR] The snapshot holds no RAM pages"},
               {"nopage0.szx", "[SZXR] RAM page #0 is missing"}};
  for (const auto& c : cases) {
    auto run = RunVelvcon({"--state", c.file}, dir);
    EXPECT_NE(run.status, 0) << c.file << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.line)) << c.file << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "RAM05:")) << c.file << "\n" << run.output;
  }
}

}  // namespace
