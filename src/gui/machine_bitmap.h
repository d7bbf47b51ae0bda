#pragma once

// MachineBitmap: a machine's display record turned into 24-bit pixels.
//
// The picture is a plain pixel buffer (red, green, blue per pixel, rows
// packed), not a toolkit bitmap: the emulation thread converts frames into
// it, and only the GUI thread makes a toolkit bitmap of it to draw. Two
// conversions: the 256-pixel screen area alone, and the whole frame with
// its border, the border colour changes replayed by T-state.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/machine/machine_display.h"

// A 24-bit picture: 3 bytes a pixel in the order red, green, blue.
struct PixelImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* Pixel(uint32_t x, uint32_t y) const { return &rgb[(y * width + x) * 3]; }
};

class MachineBitmap {
 public:
  // Entry = phase * 512 + pixel bit * 256 + attribute; {blue, green, red, 0}.
  static const std::array<uint8_t, 4096>& ColourTable();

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
