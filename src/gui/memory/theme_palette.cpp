#include "memory/theme_palette.h"

#include <wx/gdicmn.h>
#include <wx/settings.h>

ThemeColours ThemePalette;

namespace {

const wxColour kPaletteGrey(192, 192, 192);

wxColour Named(const char* name) {
  const wxColour colour = wxTheColourDatabase ? wxTheColourDatabase->Find(name) : wxNullColour;
  return colour.IsOk() ? colour : kPaletteGrey;
}

}  // namespace

ThemeColours MakeThemePalette(bool dark, const wxColour& windowText, const wxColour& window) {
  if (dark) {
    return {windowText,         window, Named("SKY BLUE"), Named("STEEL BLUE"), Named("DIM GREY"),
            Named("RED"),       windowText, wxColour(0, 255, 255)};
  }
  const wxColour blue(0, 0, 255);
  return {wxColour(0, 0, 0), wxColour(255, 255, 255), blue, blue, kPaletteGrey, wxColour(255, 0, 0),
          windowText,        blue};
}

void SetThemePalette() {
  ThemePalette = MakeThemePalette(wxSystemSettings::GetAppearance().IsDark(),
                                  wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT),
                                  wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

const ThemeColours& GetThemePalette() {
  if (!ThemePalette[0].IsOk()) SetThemePalette();
  return ThemePalette;
}
