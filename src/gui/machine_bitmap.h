#pragma once

// MachineBitmap: a machine's display record turned into 24-bit pixels.
//
// The picture is a plain pixel buffer, not a toolkit bitmap: the emulation
// thread converts frames into it, and the GUI thread hands the same pixels
// to the toolkit as one image (their layout is the one the toolkit's 24-bit
// image surfaces use, so nothing is copied to draw them). Two conversions:
// the 256-pixel screen area alone, and the whole frame with its border, the
// border colour changes replayed by T-state.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/machine/machine_display.h"

// A 24-bit picture: one 32-bit word a pixel, 0x00RRGGBB in the machine's
// byte order, rows packed (`width` words apart).
struct PixelImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;

  uint32_t Pixel(uint32_t x, uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // {red, green, blue} of a pixel.
  std::array<uint8_t, 3> Rgb(uint32_t x, uint32_t y) const {
    const uint32_t p = Pixel(x, y);
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
  }
  // Bytes from one row to the next.
  int Stride() const { return static_cast<int>(width) * 4; }
};

class MachineBitmap {
 public:
  // Entry = phase * 512 + pixel bit * 256 + attribute; {blue, green, red, 0}.
  static const std::array<uint8_t, 4096>& ColourTable();
  // The same entries as pixels of a PixelImage.
  static const std::array<uint32_t, 1024>& PixelTable();

  // The screen area alone: screen width x screen lines.
  void RenderScreen(const MachineDisplay& display);
  // The whole frame with its border; the record's replay cursor, beam
  // position and colour are working storage and are left changed.
  void RenderWithBorder(MachineDisplay& display);

  // The picture; shared with whoever draws it. A conversion to another size
  // makes a new one (holders of the old one keep it).
  std::shared_ptr<PixelImage> image;
  // The border colour the picture's border was last drawn with; 255 none.
  uint8_t lastBorderColour = 255;
  // Whether the owner wants the border drawn.
  bool withBorder = true;

 private:
  // Makes sure the picture has the size; true when it was made anew.
  bool Prepare(uint32_t width, uint32_t height);
};
