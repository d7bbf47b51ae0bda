// The console program on the 128K and +2: a tape loaded through the start-up
// menu's tape loader, and the machine's state at the end of the run.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::AddWord;
using velvcontest::AddBlock;

namespace {

using Bytes = std::vector<unsigned char>;

// A number as the ROM stores it after its digits: 14, then the small
// integer form.
void AddNumber(Bytes& line, const std::string& digits, uint16_t value) {
  line.insert(line.end(), digits.begin(), digits.end());
  line.insert(line.end(), {0x0E, 0, 0});
  AddWord(line, value);
  line.push_back(0);
}

// 10 OUT port,value: OUT port,value ... - auto-started from line 10.
Bytes OutsTape(const std::vector<std::pair<uint16_t, uint8_t>>& outs) {
  Bytes line;
  for (const auto& [port, value] : outs) {
    if (!line.empty()) line.push_back(':');
    line.push_back(0xDF);
    AddNumber(line, std::to_string(port), port);
    line.push_back(',');
    AddNumber(line, std::to_string(value), value);
  }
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

Bytes OutTape(uint8_t value) { return OutsTape({{32765, value}}); }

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

// The built-in AY takes the program's OUTs to 65533 and 49149 and the state
// shows it after the 128K's own lines; a Fuller Box attached by name sits
// beside it. (Loading a tape makes the machine afresh with the peripherals
// stored for the model, so the board is attached on a run of its own.)
TEST(VelvconMachine128, BuiltInAYAndAFullerBox) {
  auto dir = velvtest::MakeTempDir("m128");
  velvtest::WriteFileBytes(dir / "ay.tap", OutsTape({{65533, 8}, {49149, 13}, {65533, 7},
                                                     {49149, 0x38}}));
  auto run = RunVelvcon({"--machine", "128k", "--playtape", "--timeout", "60", "--state", "ay.tap"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "The tape has stopped playing at block 2.")) << run.output;
  const auto own = run.output.find("Port $7FFD disabled: false");
  const auto chip = run.output.find("[USER] ZX Spectrum 128 AY Sound Chip");
  ASSERT_NE(own, std::string::npos) << run.output;
  ASSERT_NE(chip, std::string::npos) << run.output;
  EXPECT_LT(own, chip);
  EXPECT_NE(run.output.find("R07:$38", chip), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("R08:$0D", chip), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Mixer: 00111000", chip), std::string::npos) << run.output;

  run = RunVelvcon({"--machine", "128k", "--peripheral", "fuller_box", "--state"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] ZX Spectrum 128 AY Sound Chip")) << run.output;
  const auto box = run.output.find("[USER] Fuller Box");
  ASSERT_NE(box, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  Clock speed: 1638190 hz", box), std::string::npos) << run.output;
}

}  // namespace
