// The console program on the 128K and +2: a tape loaded through the start-up
// menu's tape loader, and the machine's state at the end of the run.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

using Bytes = std::vector<unsigned char>;

// One TAP block: its length, the bytes and their XOR checksum.
void AddBlock(Bytes& tap, const Bytes& bytes) {
  unsigned char sum = 0;
  for (unsigned char b : bytes) sum ^= b;
  const std::size_t length = bytes.size() + 1;
  tap.push_back(static_cast<unsigned char>(length));
  tap.push_back(static_cast<unsigned char>(length >> 8));
  tap.insert(tap.end(), bytes.begin(), bytes.end());
  tap.push_back(sum);
}

void AddWord(Bytes& bytes, uint16_t word) {
  bytes.push_back(static_cast<unsigned char>(word));
  bytes.push_back(static_cast<unsigned char>(word >> 8));
}

// A number as the ROM stores it after its digits: 14, then the small
// integer form.
void AddNumber(Bytes& line, const std::string& digits, uint16_t value) {
  line.insert(line.end(), digits.begin(), digits.end());
  line.insert(line.end(), {0x0E, 0, 0});
  AddWord(line, value);
  line.push_back(0);
}

// 10 OUT 32765,value - auto-started from line 10.
Bytes OutTape(uint8_t value) {
  Bytes line = {0xDF};
  AddNumber(line, "32765", 32765);
  line.push_back(',');
  AddNumber(line, std::to_string(value), value);
  line.push_back(0x0D);
  Bytes program = {0, 10};
  AddWord(program, static_cast<uint16_t>(line.size()));
  program.insert(program.end(), line.begin(), line.end());

  Bytes header = {0, 0};
  const std::string name = "paging    ";
  header.insert(header.end(), name.begin(), name.end());
  AddWord(header, static_cast<uint16_t>(program.size()));
  AddWord(header, 10);
  AddWord(header, static_cast<uint16_t>(program.size()));
  Bytes tap;
  AddBlock(tap, header);
  Bytes data = {0xFF};
  data.insert(data.end(), program.begin(), program.end());
  AddBlock(tap, data);
  return tap;
}

// Each model boots to its menu; ENTER picks the tape loader, which loads and
// runs the program; it locks the paging with ROM 1 paged in.
TEST(VelvconMachine128, TapeLoadsThroughTheMenuAndTheStateShowsThePaging) {
  for (const char* machine : {"128k", "plus2"}) {
    SCOPED_TRACE(machine);
    auto dir = velvtest::MakeTempDir("m128");
    velvtest::WriteFileBytes(dir / "paging.tap", OutTape(0x31));
    auto run = RunVelvcon({"--machine", machine, "--playtape", "--timeout", "60", "--state",
                           "paging.tap"},
                          dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 2.")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Spectrum 128 State:")) << run.output;
    EXPECT_TRUE(Contains(run.output, "RAM page at $C000: $01")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Last port $7FFD value: $31")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Port $7FFD disabled: true")) << run.output;
    const char* rom = std::string(machine) == "128k" ? "ROM paged in: 128R1"
                                                     : "ROM paged in:  +2R1";
    EXPECT_TRUE(Contains(run.output, rom)) << run.output;
  }
}

// Without a tape the machine is at the menu with the paging open.
TEST(VelvconMachine128, StateOfAFreshMachine) {
  auto dir = velvtest::MakeTempDir("m128");
  auto run = RunVelvcon({"--machine", "128k", "--state"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Creating ZX Spectrum 128")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Display RAM page: 5")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Port $7FFD disabled: false")) << run.output;
}

}  // namespace
