/*
 * Turns the picture paths of the layouts into bitmaps and builds menu items and tools with them.
 * Load asks the desktop theme first, through the table of icon names, and falls back to the
 * drawing of the same name. If neither exists, a menu item goes without a picture, but a tool gets
 * a blank one. Paths are never opened as files: just the part after the last slash counts.
 */
#include "form_pictures.h"

#include <cstring>
#include <string_view>

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "layouts/drawn_pictures.h"

namespace form_pictures {

namespace {

wxString Translated(const char* text) { return text != nullptr ? wxGetTranslation(text) : wxString(); }

// The file name part of a layout's picture path.
std::string_view PictureName(const char* path) {
  // "resources/new.png" gives "new.png", and a path without a slash is used whole. The result
  // points into the caller's text, so it must not outlive it. Null gives an empty name, which
  // matches no row of the table.
  if (path == nullptr) return {};
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? std::string_view(slash + 1) : std::string_view(path);
}

// The pictures for which the icon naming of the desktop themes has an icon
// of the same meaning. The rest (the debugger's steps, the printer's paper
// feeds, the memory and tape tools, ...) have none and are drawn.
struct ThemeIcon {
  const char* picture;
  const char* icon;
};
// Names are compared exactly, including case. Several pictures may share an icon, as play.png and
// go.png do, but a picture listed twice would use its first row.
constexpr ThemeIcon kThemeIcons[] = {
    {"open.png", "document-open"},
    {"save.png", "document-save"},
    {"new.png", "document-new"},
    {"copy.png", "edit-copy"},
    {"cut.png", "edit-cut"},
    {"paste.png", "edit-paste"},
    {"undo.png", "edit-undo"},
    {"redo.png", "edit-redo"},
    {"search.png", "edit-find"},
    {"play.png", "media-playback-start"},
    {"go.png", "media-playback-start"},
    {"pause.png", "media-playback-pause"},
    {"break.png", "media-playback-pause"},
    {"record.png", "media-record"},
    {"eject.png", "media-eject"},
    {"tape.png", "media-tape"},
    {"volume.png", "audio-volume-high"},
    {"expand.png", "view-fullscreen"},
    {"sync.png", "view-refresh"},
    {"reset.png", "system-reboot"},
    {"navback.png", "go-previous"},
    {"navforward.png", "go-next"},
    {"info.png", "dialog-information"},
    {"application.png", "preferences-system"},
    {"keyassist.png", "input-keyboard"},
    {"command.png", "utilities-terminal"},
    {"lock.png", "changes-prevent"},
    {"lucky_dip.png", "media-playlist-shuffle"},
    {"newest.png", "view-sort-descending"},
};

wxBitmap ThemeBitmap(const char* path) {
  const char* icon = ThemeIconName(path);
  if (icon == nullptr) return wxNullBitmap;
  // A theme without the icon is no fault: the drawing stands in for it.
  wxLogNull quiet;
  wxBitmap bitmap = wxArtProvider::GetBitmap(icon, wxART_TOOLBAR, wxSize(kPictureSize, kPictureSize));
  if (!bitmap.IsOk()) return wxNullBitmap;
  // The size passed to the art provider is a request, so a theme may answer with another one. Both
  // sides are forced to kPictureSize, which keeps the pictures in a bar even.
  if (bitmap.GetWidth() != kPictureSize || bitmap.GetHeight() != kPictureSize) {
    wxImage image = bitmap.ConvertToImage();
    image.Rescale(kPictureSize, kPictureSize, wxIMAGE_QUALITY_HIGH);
    bitmap = wxBitmap(image);
  }
  return bitmap;
}

}  // namespace

const char* ThemeIconName(const char* path) {
  const std::string_view name = PictureName(path);
  for (const ThemeIcon& row : kThemeIcons) {
    if (name == row.picture) return row.icon;
  }
  return nullptr;
}

wxBitmap Drawn(const char* path) {
  drawn_pictures::Picture picture;
  if (!drawn_pictures::Draw(PictureName(path), picture)) return wxNullBitmap;
  const int size = picture.size;
  // The pixels are left uncleared because the loop writes them all. InitAlpha must come before
  // GetAlpha, which gives null for an image without alpha.
  wxImage image(size, size, false);
  image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  // The drawing holds four bytes a pixel, wxImage keeps colour and alpha apart: pixel 5 moves
  // bytes 20 to 22 into rgb 15 to 17 and byte 23 into alpha 5.
  for (std::size_t i = 0; i < static_cast<std::size_t>(size) * static_cast<std::size_t>(size); ++i) {
    rgb[i * 3] = picture.rgba[i * 4];
    rgb[i * 3 + 1] = picture.rgba[i * 4 + 1];
    rgb[i * 3 + 2] = picture.rgba[i * 4 + 2];
    alpha[i] = picture.rgba[i * 4 + 3];
  }
  return wxBitmap(image);
}

wxBitmap Load(const char* path) {
  if (path == nullptr || *path == '\0') return wxNullBitmap;
  wxBitmap bitmap = ThemeBitmap(path);
  return bitmap.IsOk() ? bitmap : Drawn(path);
}

// A tool needs a valid bitmap, so an unknown or null path gets one of the usual size.
wxBitmap LoadForTool(const char* path) {
  wxBitmap picture = Load(path);
  if (!picture.IsOk()) picture = wxBitmap(kPictureSize, kPictureSize);
  return picture;
}

wxMenuItem* AddItem(wxMenu* menu, int id, const char* label, const char* accelerator, const char* help,
                    wxItemKind kind, const char* picture) {
  wxString text = wxGetTranslation(label);
  // wxWidgets reads what follows a tab in an item's text as its shortcut, so it is added after
  // translation and stays out of the lookup.
  if (accelerator != nullptr && *accelerator != '\0') text << '\t' << accelerator;
  auto* item = new wxMenuItem(menu, id, text, Translated(help), kind);
  // GTK draws a picture beside a plain item only: a check or radio item
  // shows its mark instead (its tool carries the picture).
  if (picture != nullptr && kind == wxITEM_NORMAL) {
    // The picture is set before Append, as some ports take it up just when the item joins the
    // menu.
    const wxBitmap bitmap = Load(picture);
    if (bitmap.IsOk()) item->SetBitmap(bitmap);
  }
  // From here the menu owns the item; callers must not delete the returned pointer.
  menu->Append(item);
  return item;
}

// The null bitmap leaves the disabled look to wxWidgets. Callers must still call Realize after
// their last tool.
wxToolBarToolBase* AddTool(wxToolBar* bar, int id, const char* label, const char* picture, wxItemKind kind,
                           const char* shortHelp, const char* longHelp) {
  return bar->AddTool(id, Translated(label), LoadForTool(picture), wxNullBitmap, kind, Translated(shortHelp),
                      Translated(longHelp));
}

}  // namespace form_pictures
