#include "form_pictures.h"

#include <optional>

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace form_pictures {

namespace {

wxString Translated(const char* text) { return text != nullptr ? wxGetTranslation(text) : wxString(); }

}  // namespace

wxBitmap Load(const char* path, Failure failure) {
  if (path == nullptr || *path == '\0' || !wxFileExists(path)) return wxNullBitmap;
  std::optional<wxLogNull> quiet;
  if (failure == Failure::quiet) quiet.emplace();
  wxImage image;
  if (!image.LoadFile(path, wxBITMAP_TYPE_ANY)) return wxNullBitmap;
  return wxBitmap(image);
}

wxBitmap LoadForTool(const char* path, Failure failure) {
  wxBitmap picture = Load(path, failure);
  if (!picture.IsOk()) picture = wxBitmap(16, 16);
  return picture;
}

wxMenuItem* AddItem(wxMenu* menu, int id, const char* label, const char* accelerator, const char* help,
                    wxItemKind kind, const char* picture) {
  wxString text = wxGetTranslation(label);
  if (accelerator != nullptr && *accelerator != '\0') text << '\t' << accelerator;
  auto* item = new wxMenuItem(menu, id, text, Translated(help), kind);
  if (picture != nullptr) {
    const wxBitmap bitmap = Load(picture);
    if (bitmap.IsOk()) item->SetBitmap(bitmap);
  }
  menu->Append(item);
  return item;
}

wxToolBarToolBase* AddTool(wxToolBar* bar, int id, const char* label, const char* picture, wxItemKind kind,
                           const char* shortHelp, const char* longHelp) {
  return bar->AddTool(id, Translated(label), LoadForTool(picture), wxNullBitmap, kind, Translated(shortHelp),
                      Translated(longHelp));
}

}  // namespace form_pictures
