// The placeholder snapshot the build writes into the base folder: a 48K
// stopped in RAM with "NO SNAPSHOT" on its screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_image.h"
#include "platform/folders.h"
#include "core/snapshot/formats/szx_codec.h"

namespace {

TEST(PlaceholderSnapshotTest, DecodesToAStopped48KWithItsMessage) {
  std::ifstream in(VELV_PLACEHOLDER_PATH, std::ios::binary);
  ASSERT_TRUE(in) << VELV_PLACEHOLDER_PATH;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SnapshotImage image;
  SnapshotDecodeListener listener;
  ASSERT_EQ(szxcodec::Decode(bytes.data(), bytes.size(), image, listener), Status::ok);
  EXPECT_EQ(image.model, Model::spectrum_48k);
  EXPECT_EQ(image.registers.pc, 0x8000);
  EXPECT_FALSE(image.registers.iff1);
  const uint8_t* code = image.FindPage(2);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code[0], 0xF3);  // DI
  EXPECT_EQ(code[1], 0x76);  // HALT
  const uint8_t* screen = image.FindPage(5);
  ASSERT_NE(screen, nullptr);
  // Character row 11 holds eleven letters and a space from column 10 on.
  int inked = 0;
  for (int line = 0; line < 8; ++line) {
    for (int column = 10; column < 21; ++column) inked += screen[0x0800 | (line << 8) | (3 << 5) | column] != 0;
  }
  EXPECT_GT(inked, 40);
  EXPECT_EQ(screen[0x1800 + 11 * 32 + 10], 0x38);
}

// Loaded into a host with the shared ROM, it stays stopped with its screen.
TEST(PlaceholderSnapshotTest, LoadsIntoAHostAndKeepsItsScreen) {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
  Config::Get().SetDefaults();
  MachineHost host;
  ASSERT_EQ(host.LoadFile(VELV_PLACEHOLDER_PATH, false), Status::ok);
  Machine* machine = host.GetMachine();
  ASSERT_NE(machine, nullptr);
  const uint8_t before = machine->ReadByte(0x4800 | (3 << 5) | 10 | (1 << 8));
  host.RunFrames(MachineHost::SteadyNow());
  EXPECT_EQ(machine->ReadByte(0x4800 | (3 << 5) | 10 | (1 << 8)), before);
  EXPECT_NE(before, 0);
  EXPECT_EQ(machine->ReadByte(0x8000), 0xF3);
}

}  // namespace
