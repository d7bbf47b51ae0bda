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
    const uint8_t* src = image->Pixel(0, y);
    for (uint32_t x = 0; x < image->width; ++x, ++p, src += 3) {
      p.Red() = src[0];
      p.Green() = src[1];
      p.Blue() = src[2];
    }
    row.OffsetY(data, 1);
  }
  return picture;
}
