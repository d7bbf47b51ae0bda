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

// What RenderDisplayToIndexed reads of a display, kept so that a later record
// can be told to render to the same picture without rendering it (a still
// picture costs a comparison of its bytes, not a picture's worth of pixels).
class IndexedPictureInputs {
 public:
  // Keeps what rendering the display (with its border when asked) reads.
  void Keep(const MachineDisplay& display, bool includeBorder);
  // Whether rendering the display now gives the picture kept: it reads what
  // was kept, or differs only in the FLASH phase while no attribute flashes.
  // False when nothing is kept.
  bool RendersAsKept(const MachineDisplay& display, bool includeBorder) const;
  void Forget() { m_kept = false; }

 private:
  bool SameGeometry(const MachineDisplay& display, bool border) const;

  bool m_kept = false;
  bool m_border = false;  // the border was drawn
  bool m_flashPhase = false;
  int32_t m_tstatesPerLine = 0;
  int32_t m_firstRenderedLine = 0;
  uint32_t m_topBorderLines = 0;
  uint32_t m_bottomBorderLines = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_leftBorderWidth = 0;
  uint8_t m_borderColour = 0;                // at the top left corner
  std::vector<BorderChange> m_borderChanges;  // the changes after it
  std::vector<uint8_t> m_screen;
};
