/*
 * Copies an emulated picture into a new 24-bit bitmap through raw pixel access.
 */
#include "media/media_picture.h"

#include <wx/rawbmp.h>

#include "machine_bitmap.h"

wxBitmap PictureToBitmap(const PixelImage* image) {
  if (image == nullptr || image->width == 0 || image->height == 0) return wxBitmap();
  wxBitmap picture(static_cast<int>(image->width), static_cast<int>(image->height), 24);
  wxNativePixelData data(picture);
  if (!data) return wxBitmap();
  wxNativePixelData::Iterator row(data);
  for (uint32_t y = 0; y < image->height; ++y) {
    wxNativePixelData::Iterator p = row;
    const uint32_t* src = &image->pixels[static_cast<std::size_t>(y) * image->width];
    for (uint32_t x = 0; x < image->width; ++x, ++p) {
      // The pixel 0x00FF8000 gives red 255, green 128 and blue 0; the top byte is dropped.
      p.Red() = static_cast<uint8_t>(src[x] >> 16);
      p.Green() = static_cast<uint8_t>(src[x] >> 8);
      p.Blue() = static_cast<uint8_t>(src[x]);
    }
    // Steps from the row's start, since p has moved along the row.
    row.OffsetY(data, 1);
  }
  return picture;
}
