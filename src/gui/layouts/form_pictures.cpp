#include "form_pictures.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

namespace form_pictures {

wxBitmap Load(const char* path) {
  if (path == nullptr || *path == '\0' || !wxFileExists(path)) return wxNullBitmap;
  wxLogNull quiet;
  wxImage image;
  if (!image.LoadFile(path, wxBITMAP_TYPE_ANY)) return wxNullBitmap;
  return wxBitmap(image);
}

wxBitmap LoadForTool(const char* path) {
  wxBitmap picture = Load(path);
  if (!picture.IsOk()) picture = wxBitmap(16, 16);
  return picture;
}

}  // namespace form_pictures
