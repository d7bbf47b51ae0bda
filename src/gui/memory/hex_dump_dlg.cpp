/*
 * Turns a block of bytes into rows of text and shows them in a styled text control.
 * OpenHexDumpDialog runs the dialog modally; its constructor prepares the two text styles and then
 * calls FillDump, which has FormatRow build each row and colours the row as soon as it is
 * appended. The bytes are read only during that fill.
 */
#include "memory/hex_dump_dlg.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/stc/stc.h>
#include <wx/wupdlock.h>

#include "memory/theme_palette.h"
#include "widgets.h"

namespace {

struct DumpColours {
  wxColour text;
  wxColour background;
  wxColour offset;
};

// The text, background and offset colours of the program's theme.
DumpColours DumpThemeColours() {
  const auto& palette = GetThemePalette();
  return {palette[0], palette[1], palette[2]};
}

}  // namespace

namespace hex_dump {

std::string FormatRow(uint64_t offset, const uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // A 64-bit offset takes at most 16 digits, so with the space and the terminator 18 of these
  // characters are used.
  std::array<char, 24> number{};
  std::snprintf(number.data(), number.size(), "%04llX ", static_cast<unsigned long long>(offset));
  std::string row = number.data();
  for (std::size_t i = 0; i < count; ++i) {
    row += kDigits[bytes[i] >> 4];
    row += kDigits[bytes[i] & 0x0F];
    row += ' ';
  }
  // A full row already has 5 + 16 * 3 = 53 characters; a last row of 3 bytes has 14 and gets 39
  // spaces, which keeps its characters in line with the rows above.
  row.resize(kCharacterColumn, ' ');
  for (std::size_t i = 0; i < count; ++i) {
    row += bytes[i] >= 32 && bytes[i] <= 126 ? static_cast<char>(bytes[i]) : '.';
  }
  return row;
}

}  // namespace hex_dump

HexDumpDlg::HexDumpDlg(wxWindow* parent, const wxString& title, memview bytes)
    : HexDumpForm(parent), m_bytes(bytes) {
  SetTitle(title);
  GetFixedWidthFont(m_font);
  m_font.SetPointSize(10);
  const DumpColours colours = DumpThemeColours();
  for (int style : {hex_dump::kTextStyle, hex_dump::kOffsetStyle}) {
    m_text->StyleSetFont(style, m_font);
    m_text->StyleSetSize(style, 10);
    m_text->StyleSetBackground(style, colours.background);
  }
  m_text->StyleSetForeground(hex_dump::kTextStyle, colours.text);
  m_text->StyleSetForeground(hex_dump::kOffsetStyle, colours.offset);
  m_text->SetScrollWidth(100);
  m_text->SetScrollWidthTracking(true);
  FillDump();
}

HexDumpDlg::~HexDumpDlg() = default;

void HexDumpDlg::FillDump() {
  wxWindowUpdateLocker freeze(m_text);
  // The control ignores changes while it is read-only, ClearAll included, so the lock is lifted
  // for the fill and set again at the end.
  m_text->SetReadOnly(false);
  m_text->ClearAll();
  for (uint64_t offset = 0; offset < m_bytes.size; offset += hex_dump::kBytesPerRow) {
    const auto count = static_cast<std::size_t>(std::min<uint64_t>(hex_dump::kBytesPerRow, m_bytes.size - offset));
    const std::string row = hex_dump::FormatRow(offset, m_bytes.data + offset, count) + "\n";
    const int start = m_text->GetLength();
    m_text->AppendText(wxString::FromAscii(row.c_str()));
    // Each SetStyling call goes on where the one before ended, so the two lengths together must
    // cover the row with its line feed.
    m_text->StartStyling(start);
    m_text->SetStyling(4, hex_dump::kOffsetStyle);
    m_text->SetStyling(static_cast<int>(row.size()) - 4, hex_dump::kTextStyle);
  }
  m_text->SetReadOnly(true);
}

void OpenHexDumpDialog(wxWindow* parent, const std::string& title, const std::vector<uint8_t>& bytes) {
  HexDumpDlg dialog(parent, wxString::FromUTF8(title), memview(bytes));
  dialog.ShowModal();
}
