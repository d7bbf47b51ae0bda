// SCR and MLT screen files: the form told by the size, the picture shown on
// a running Spectrum (or a new 48K), the border on show, and the files
// written from a Spectrum and from a Jupiter Ace.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/machine/machine_display.h"
#include "core/models/spectrum/speccy.h"
#include "core/snapshot/formats/snapshot_scr.h"
#include "core/z80/z80.h"
#include "extra_formats_host.h"

namespace {

using extratest::Bytes;
using extratest::Host;

Bytes Random(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// The 6912 bytes of the displayed screen.
Bytes Screen(Machine& m) {
  const uint8_t* s = m.GetDisplayedScreenMemory();
  return Bytes(s, s + scr::kSCRSize);
}

TEST(ScreenFiles, WrongSizeIsRefusedAndTheMachineUntouched) {
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_48k), nullptr);
  const Bytes before = Screen(*host.machine);
  for (std::size_t size : {std::size_t{0}, std::size_t{6911}, std::size_t{6913}, std::size_t{12287},
                           std::size_t{12289}}) {
    host.log.Clear();
    EXPECT_EQ(host.Load(FileType::scr, Bytes(size, 0xAA), "t.scr"), Status::bad_size);
    const auto lines = host.log.Tagged("[SCRR] ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[SCRR] The snapshot is " + std::to_string(size) +
                            " bytes in size. Expected 6912 or 12288");
  }
  EXPECT_EQ(host.instantiations, 1);
  EXPECT_EQ(Screen(*host.machine), before);
}

TEST(ScreenFiles, ScrOnARunningSpectrumChangesOnlyThePicture) {
  for (Model model : {Model::spectrum_48k, Model::spectrum_128k}) {
    SCOPED_TRACE(static_cast<int>(model));
    Host host;
    ASSERT_NE(host.InstantiateMachine(model), nullptr);
    Machine& m = *host.machine;
    if (model == Model::spectrum_128k) dynamic_cast<Speccy&>(m).Write7FFD(0x0B);  // screen 7, page 3
    m.GetZ80().PC = 0x8123;
    m.GetZ80().HL.W = 0xBEEF;
    m.WriteByte(0xC000, 0x5A);
    const uint8_t page5 = m.ReadByte(0x4000);
    const Bytes file = Random(scr::kSCRSize, 5);
    // A .mlt of 6912 bytes is an SCR.
    ASSERT_EQ(host.Load(FileType::mlt, file, "t.mlt"), Status::ok);
    EXPECT_EQ(host.reader->GetFileType(), FileType::scr);
    EXPECT_FALSE(host.reader->ReplacesMachineState());
    EXPECT_EQ(host.instantiations, 1);
    ASSERT_EQ(host.machine.get(), &m);
    EXPECT_EQ(Screen(m), file);
    if (model == Model::spectrum_128k) {
      EXPECT_EQ(dynamic_cast<Speccy&>(m).GetRAMPagePointer(7)[0], file[0]);
      EXPECT_EQ(m.ReadByte(0x4000), page5);  // page 5, not shown, unchanged
    }
    EXPECT_EQ(m.GetZ80().PC, 0x8123);
    EXPECT_EQ(m.GetZ80().HL.W, 0xBEEF);
    EXPECT_EQ(m.ReadByte(0xC000), 0x5A);
    EXPECT_EQ(host.reader->GetPauseAfterLoad(), std::optional<bool>(true));
    EXPECT_TRUE(host.reader->GetSkipRedraw());
    // The canvas shows the file: line 1 at bitmap offset 256, the
    // attributes of its character row.
    const std::vector<uint8_t>& canvas = m.GetDisplay().screenCopy;
    EXPECT_EQ(0, std::memcmp(canvas.data() + 64, file.data() + 256, 32));
    EXPECT_EQ(0, std::memcmp(canvas.data() + 64 + 32, file.data() + 6144, 32));
    EXPECT_TRUE(host.log.Contains("[CANV] "));
  }
}

TEST(ScreenFiles, MltKeepsPerLineColoursOnTheCanvas) {
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_48k), nullptr);
  Bytes file = Random(scr::kMLTSize, 9);
  // A .scr of 12288 bytes is an MLT.
  ASSERT_EQ(host.Load(FileType::scr, file, "t.scr"), Status::ok);
  Machine& m = *host.machine;
  const Bytes screen = Screen(m);
  EXPECT_EQ(0, std::memcmp(screen.data(), file.data(), scr::kBitmapSize));
  for (uint32_t row = 0; row < 24; ++row) {
    ASSERT_EQ(0, std::memcmp(screen.data() + 6144 + 32 * row, file.data() + 6144 + 32 * (8 * row + 7), 32))
        << row;
  }
  const std::vector<uint8_t>& canvas = m.GetDisplay().screenCopy;
  for (uint32_t y = 0; y < 192; ++y) {
    ASSERT_EQ(0, std::memcmp(canvas.data() + 64 * y, file.data() + scr::LineOffset(y), 32)) << y;
    ASSERT_EQ(0, std::memcmp(canvas.data() + 64 * y + 32, file.data() + 6144 + 32 * y, 32)) << y;
  }
  // Saved as MLT, the canvas gives the file back.
  EXPECT_EQ(host.Save(FileType::mlt), file);
}

TEST(ScreenFiles, ADifferentMachineGivesWayToA48KAndTheBorderFollowsThePicture) {
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::ace), nullptr);
  // Ink 0 everywhere and no pixels set: paper 2 (red) fills the picture.
  Bytes file(scr::kSCRSize, 0);
  std::fill(file.begin() + 6144, file.end(), 0x10);
  ASSERT_EQ(host.Load(FileType::scr, file, "t.scr"), Status::ok);
  ASSERT_NE(host.machine, nullptr);
  EXPECT_EQ(host.machine->GetModel(), static_cast<int32_t>(Model::spectrum_48k));
  EXPECT_EQ(Screen(*host.machine), file);
  const auto& border = host.machine->GetDisplay().borderChanges;
  ASSERT_EQ(border.size(), 1u);
  EXPECT_EQ(border[0].colour, 2);
  // All black: a black border.
  std::fill(file.begin() + 6144, file.end(), 0x00);
  ASSERT_EQ(host.Load(FileType::scr, file, "t.scr"), Status::ok);
  ASSERT_EQ(host.machine->GetDisplay().borderChanges.size(), 1u);
  EXPECT_EQ(host.machine->GetDisplay().borderChanges[0].colour, 0);
}

TEST(ScreenFiles, Writers) {
  // A Spectrum's SCR is its screen memory byte for byte.
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_48k), nullptr);
  Machine& m = *host.machine;
  const Bytes picture = Random(scr::kSCRSize, 11);
  std::memcpy(m.GetDisplayedScreenMemory(), picture.data(), picture.size());
  EXPECT_EQ(host.Save(FileType::scr), picture);
  // Read back: the same picture.
  Host other;
  ASSERT_EQ(other.Load(FileType::scr, picture), Status::ok);
  EXPECT_EQ(Screen(*other.machine), picture);

  // A Jupiter Ace's SCR comes from its canvas, each character row taking
  // the attributes of its first pixel line; an MLT asked of it is an SCR.
  Host ace;
  ASSERT_NE(ace.InstantiateMachine(Model::ace), nullptr);
  std::vector<uint8_t>& canvas = ace.machine->GetDisplay().screenCopy;
  canvas = Random(MachineDisplay::kScreenCopyBytes, 13);
  const Bytes file = ace.Save(FileType::scr);
  ASSERT_EQ(file.size(), scr::kSCRSize);
  EXPECT_EQ(ace.Save(FileType::mlt), file);
  for (uint32_t y = 0; y < 192; ++y) {
    ASSERT_EQ(0, std::memcmp(file.data() + scr::LineOffset(y), canvas.data() + 64 * y, 32)) << y;
  }
  for (uint32_t row = 0; row < 24; ++row) {
    ASSERT_EQ(0, std::memcmp(file.data() + 6144 + 32 * row, canvas.data() + 64 * 8 * row + 32, 32))
        << row;
  }
}

}  // namespace
