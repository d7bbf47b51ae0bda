#pragma once

// DrawMachineBitmap: puts one finished picture of the emulated screen into
// a window's device context, scaled and centred in an area, with the
// renderer the DisplayRenderer setting chooses.

#include <cstdint>

class wxBitmap;
class wxDC;
class wxRect;

// Renderer 0 blits through the device context; 1 and 2 draw through a
// graphics context (fast and best interpolation, the bitmap replacing what
// is beneath it); any other value draws nothing. The picture is centred
// horizontally from client x 0 and vertically in the area, whose top edge
// is added when offset is set. An invalid bitmap or a zero scale draws
// nothing.
void DrawMachineBitmap(wxDC& dc, const wxBitmap& bitmap, float scale, const wxRect& area,
                       bool offset, int32_t renderer);
