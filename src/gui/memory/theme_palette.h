#pragma once

// The eight colours of the dumps that follow the system's light or dark
// appearance, chosen once at start-up:
//   0 default text, 1 background, 2 hex dump offsets and dump addresses,
//   3 bytes with a symbol, 4 bytes while the machine runs, 5 changed
//   bytes, 6 and 7 for other windows.

#include <array>

#include <wx/colour.h>

using ThemeColours = std::array<wxColour, 8>;

// The palette; every entry is invalid until it is filled.
extern ThemeColours ThemePalette;

// The palette of an appearance: dark takes the system's window-text and
// window colours and named colours of the colour database (a name it does
// not know gives light grey); light takes fixed colours.
ThemeColours MakeThemePalette(bool dark, const wxColour& windowText, const wxColour& window);
// Fills ThemePalette from the toolkit's appearance now. The application
// calls it once before its first window; the palette is not refilled when
// the appearance changes later.
void SetThemePalette();
// The palette, filled first when nothing has filled it yet.
const ThemeColours& GetThemePalette();
