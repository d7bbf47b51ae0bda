// An SZX file must carry every RAM page of its model: a file with no RAMP
// block, or one that leaves a page out, is refused rather than run with
// that memory as zeros.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/snapshot/formats/szx_blocks.h"
#include "core/snapshot/formats/szx_codec.h"
#include "szx_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using szxtest::BareHeader;
using szxtest::Join;

// A file of the machine id holding the given pages, each filled with its
// own number.
Bytes WithPages(uint8_t machineId, std::initializer_list<uint8_t> pages) {
  Bytes file = BareHeader(machineId);
  Bytes scratch;
  for (uint8_t page : pages) {
    const Bytes bytes(kSZXPageSize, page);
    const Bytes block = EncodeSZXRAMPage(page, bytes.data(), page % 2 == 0, scratch);
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

struct Listener : SnapshotDecodeListener {
  void Report(std::string_view tag, int32_t severity, const std::string& text,
              bool listed) override {
    lines.push_back(std::string(tag) + std::to_string(severity) + (listed ? " listed " : " ") +
                    text);
  }
  std::vector<std::string> lines;
};

struct Case {
  const char* name;
  Bytes file;
  std::string line;  // the failure line; empty for a file that loads
};

TEST(SZXRAMCover, AFileMissingRAMIsRefused) {
  const Bytes ports = EncodeSZXPorts({2, 0, 0, 0});
  const Bytes rom = EncodeSZXROM(Bytes(kSZXPageSize, 0xF3), false);
  const std::vector<Case> cases = {
      {"a whole 48K", WithPages(1, {5, 2, 0}), ""},
      {"a 16K holds page 5 alone", WithPages(0, {5}), ""},
      {"a 16K may hold the 48K's pages too", WithPages(0, {0, 2, 5}), ""},
      {"a whole 128K", WithPages(2, {7, 6, 5, 4, 3, 2, 1, 0}), ""},
      {"the header alone", BareHeader(1), "[SZXR] 2 listed The snapshot holds no RAM pages"},
      {"ports and a ROM but no RAM", Join({BareHeader(1), ports, rom}),
       "[SZXR] 2 listed The snapshot holds no RAM pages"},
      {"a 16K with no RAM", BareHeader(0), "[SZXR] 2 listed The snapshot holds no RAM pages"},
      {"a 48K without page 2", WithPages(1, {5, 0}), "[SZXR] 2 listed RAM page #2 is missing"},
      {"a 48K without page 0", Join({WithPages(1, {5, 2}), ports}),
       "[SZXR] 2 listed RAM page #0 is missing"},
      {"a 16K with pages 2 and 0 but not 5", WithPages(0, {2, 0}),
       "[SZXR] 2 listed RAM page #5 is missing"},
      {"a 128K without page 7", WithPages(2, {0, 1, 2, 3, 4, 5, 6}),
       "[SZXR] 2 listed RAM page #7 is missing"},
  };
  for (const Case& c : cases) {
    SnapshotImage image;
    Listener listener;
    const Status status = szxcodec::Decode(c.file.data(), c.file.size(), image, listener);
    if (c.line.empty()) {
      EXPECT_EQ(status, Status::ok) << c.name;
      continue;
    }
    EXPECT_EQ(status, Status::malformed) << c.name;
    ASSERT_FALSE(listener.lines.empty()) << c.name;
    EXPECT_EQ(listener.lines.back(), c.line) << c.name;
  }
}

TEST(SZXRAMCover, AnEarlierFailureKeepsItsOwnStatus) {
  // A page the model lacks is reported as such, not as missing RAM.
  const Bytes file = WithPages(1, {5, 7});
  SnapshotImage image;
  Listener listener;
  EXPECT_EQ(szxcodec::Decode(file.data(), file.size(), image, listener),
            Status::unsupported_hardware);
  for (const std::string& line : listener.lines) {
    EXPECT_EQ(line.find("missing"), std::string::npos) << line;
    EXPECT_EQ(line.find("holds no RAM"), std::string::npos) << line;
  }
}

}  // namespace
