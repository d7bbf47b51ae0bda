#pragma once

// DrawMachineBitmap: puts one finished picture of the emulated screen into
// a window's device context, scaled and centred in an area, with the
// renderer the DisplayRenderer setting chooses.

#include <cstdint>

struct PixelImage;
typedef struct _cairo cairo_t;
class wxBitmap;
class wxDC;
class wxRect;
class wxSize;

// Renderer 0 blits through the device context; 1 and 2 draw through a
// graphics context (fast and best interpolation, the bitmap replacing what
// is beneath it); any other value draws nothing. The picture is centred
// horizontally from client x 0 and vertically in the area, whose top edge
// is added when offset is set. An invalid bitmap or a zero scale draws
// nothing.
void DrawMachineBitmap(wxDC& dc, const wxBitmap& bitmap, float scale, const wxRect& area,
                       bool offset, int32_t renderer);

// The main window's picture: the `view` part of a converted frame, handed
// to the toolkit as one image and scaled by it, drawn into a cairo context
// whose origin is the top left of a `client`-sized area. The picture is
// what DrawMachineBitmap shows of a bitmap of the view enlarged by the
// whole-number part of `scale` (the scale itself when it is one, else 1)
// and drawn with the rest of the scale, centred in the area (no offset).
// An empty view, a view outside the image or a scale of 0 draws nothing.
void DrawMachineImage(cairo_t* cr, const PixelImage& image, const wxRect& view, double scale,
                      const wxSize& client, int32_t renderer);
