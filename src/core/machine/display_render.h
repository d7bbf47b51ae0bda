#pragma once

// Turning a machine's display picture record into palette indices for the
// media recorders, and the 16-colour palette those indices stand for.

#include <array>
#include <cstdint>
#include <vector>

#include "core/machine/machine_display.h"

namespace display_render {

// The 16 colours as red, green, blue triplets: 0-7 normal, 8-15 bright, each
// number with blue in bit 0, red in bit 1 and green in bit 2.
inline constexpr std::size_t kPaletteColours = 16;
extern const std::array<uint8_t, kPaletteColours * 3> kPaletteRGB;

// The palette index of one pixel: flash phase, pixel (true for ink) and the
// cell's attribute (ink bits 0-2, paper 3-5, bright 6, flash 7).
uint8_t AttributeToIndex(bool flashPhase, bool ink, uint8_t attribute);

}  // namespace display_render

// The size RenderDisplayToIndexed renders the display at: with its border
// when asked and when it has one, else without.
void DisplayPictureSize(const MachineDisplay& display, bool includeBorder, uint32_t& width,
                        uint32_t& height);

// Renders the display with its border when asked and when it has one, else
// the 256 x 192 picture; reports the size rendered. With flip the rows come
// last first.
void RenderDisplayToIndexed(MachineDisplay& display, std::vector<uint8_t>& pixels,
                            bool includeBorder, bool flip, uint32_t& width, uint32_t& height);
