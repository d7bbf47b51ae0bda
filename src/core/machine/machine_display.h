#pragma once

// The display picture record every machine keeps for its current frame: the
// line geometry of the model, the border colour changes of the frame timed in
// T-states, a line-ordered copy of the screen as the raster showed it, and
// the FLASH phase. The machine fills it; the media recorders read it through
// the renderers (defined with the media code in core/machine/display_render.cpp).

#include <cstddef>
#include <cstdint>
#include <vector>

struct BorderChange {
  uint32_t tstate = 0;  // within the frame
  uint8_t colour = 0;   // 0-7
};

class MachineDisplay {
 public:
  static constexpr std::size_t kRowBytes = 64;  // 32 bitmap bytes, 32 attributes
  static constexpr std::size_t kScreenCopyBytes = 192 * kRowBytes;

  virtual ~MachineDisplay() = default;

  // Line geometry, set by the machine from its timings.
  int32_t tstatesPerLine = 0;
  int32_t firstRenderedLine = 0;  // scan line on which the bordered picture begins
  uint32_t topBorderLines = 0;
  uint32_t bottomBorderLines = 0;
  uint32_t widthWithoutBorder = 256;
  uint32_t widthWithBorder = 256;
  uint32_t heightWithoutBorder = 192;
  uint32_t heightWithBorder = 192;
  uint32_t leftBorderWidth = 0;  // a multiple of 8

  // The border colour changes of the frame, in time order.
  std::vector<BorderChange> borderChanges;
  // Working state of the border renderer: the next change to apply, the
  // T-state it has reached and the colour it paints with.
  uint64_t renderIndex = 0;
  uint32_t renderTState = 0;
  uint8_t renderColour = 0;
  // Kept for the machine: the one colour of a frame without changes (0xFF
  // when none), and whether the border differs from the previous frame.
  uint8_t uniformBorderColour = 0xFF;
  bool borderChanged = false;

  // 192 rows of 64 bytes: the row's 32 bitmap bytes (bit 7 the leftmost
  // pixel) followed by the attribute of each of its 32 cells.
  std::vector<uint8_t> screenCopy = std::vector<uint8_t>(kScreenCopyBytes, 0);
  int32_t canvasWidth = 256;
  int32_t canvasHeight = 192;
  // Set: cells whose attribute has bit 7 show ink and paper exchanged.
  bool flashPhase = false;
  bool hasBorder = false;

  // The 256 x 192 picture as one palette index (0-15) per pixel, row by row.
  void RenderScreenToIndexed(std::vector<uint8_t>& pixels) const;
  // The whole picture with its border, the border colour changes replayed at
  // their T-states. Moves the renderer's working state.
  void RenderScreenWithBorderToIndexed(std::vector<uint8_t>& pixels);
  // Counts the pixels of each colour (0-7, bright and flash ignored), logs
  // the counts and answers the colour covering most of the picture (the
  // lowest on a tie); 0 without logging when the picture is malformed.
  uint8_t LogCanvasColourStatistics() const;
};
