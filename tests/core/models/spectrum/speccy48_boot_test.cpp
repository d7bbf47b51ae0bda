/*
 * Boots the emulated machine from real ROM images and judges the result by the text on the bottom
 * screen row and by memory read back through the machine. Each test initialises a machine, then
 * runs enough frames for the ROM's start-up to finish; the second installs and resets into a
 * custom image first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "core/models/spectrum/speccy48.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

using speccytest::RunFrames;
using speccytest::ScreenRowText;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty vector, so callers assert the size before indexing.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Speccy48Boot, Boots48RomToTheCopyrightMessage) {
  speccytest::LocateRoms();
  // A machine of its own: no host, no deck, no observers.
  NullMachineContext context;
  for (Model model : {Model::spectrum_48k, Model::spectrum_16k}) {
    Speccy48 m(static_cast<int32_t>(model), context);
    ASSERT_EQ(m.Initialise(), Status::ok);
    // The cache's ROM must be the shared 48K image.
    const auto rom = ReadFile(velvtest::SharedPath("roms/48.rom"));
    ASSERT_EQ(rom.size(), 16384u);
    ASSERT_EQ(m.ReadByte(0x0000), rom[0]);
    ASSERT_EQ(m.ReadByte(0x3D08), rom[0x3D08]);
    RunFrames(m, 120);
    const std::string bottom = ScreenRowText(m, 23);
    EXPECT_NE(bottom.find("\x7F 1982 Sinclair Research Ltd"), std::string::npos) << bottom;
    // P-RAMT: the top of RAM the ROM found by its memory test.
    const uint16_t pRamt = static_cast<uint16_t>(m.ReadByte(0x5CB4) | (m.ReadByte(0x5CB5) << 8));
    // RAM starts at 0x4000, so 16K of it ends at 0x4000 + 0x4000 - 1 = 0x7FFF.
    EXPECT_EQ(pRamt, model == Model::spectrum_48k ? 0xFFFF : 0x7FFF);
    EXPECT_EQ(m.GetZ80().InterruptMode, 1);
    // The frame counter FRAMES advances once a frame.
    const auto frames = [&] { return m.ReadByte(0x5C78) | (m.ReadByte(0x5C79) << 8); };
    // Only the difference is compared, as the absolute count depends on when the ROM first enabled
    // interrupts.
    const int before = frames();
    RunFrames(m, 10);
    EXPECT_EQ(frames() - before, 10);
  }
}

TEST(Speccy48Boot, BootsOpenSE) {
  NullMachineContext context;
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), context);
  ASSERT_EQ(m.Initialise(), Status::ok);
  const auto rom = ReadFile(velvtest::SharedPath("roms/opense.rom"));
  ASSERT_EQ(rom.size(), 16384u);
  ASSERT_TRUE(m.SetROMImages(memview(rom.data(), rom.size())));
  std::vector<uint8_t> custom;
  ASSERT_TRUE(m.GetCustomROMImages(custom));
  EXPECT_EQ(custom, rom);
  // Execution has to restart in the new image for the following frames to be its boot.
  m.Reset();
  RunFrames(m, 150);
  EXPECT_EQ(m.ReadByte(0x0000), rom[0]);
  EXPECT_NE(ScreenRowText(m, 23).find("1981 Nine Tiles Networks Ltd"), std::string::npos)
      << ScreenRowText(m, 23);
}

}  // namespace
