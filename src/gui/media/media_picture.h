#pragma once

// The emulated screen of a tool window's private host as a toolkit bitmap.

#include <wx/bitmap.h>

struct PixelImage;

// A 24-bit bitmap of the picture; an invalid bitmap for an empty one.
wxBitmap PictureToBitmap(const PixelImage* image);
