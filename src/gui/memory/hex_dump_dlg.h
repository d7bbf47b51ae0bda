#pragma once

// HexDumpDlg: the read-only "hex dump" of a block of bytes (a disk or
// microdrive sector): sixteen bytes a row, each row its offset (in the
// accent colour), the bytes in hexadecimal and the printable ones as
// characters. The caller shows it modally and keeps the bytes alive until
// it is destroyed; it is closed by its title bar's close box.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/font.h>

#include "core/foundations/memview.h"
#include "layouts/hex_dump_form.h"

class wxStyledTextCtrl;

namespace hex_dump {

inline constexpr std::size_t kBytesPerRow = 16;
// Where the character column starts (the offset, a space and 16 byte pairs).
inline constexpr std::size_t kCharacterColumn = 53;
inline constexpr int kTextStyle = 32;
inline constexpr int kOffsetStyle = 33;

// One row without its line feed: the offset as "{:04X} ", "XX " per byte,
// the whole cut or padded with spaces to 53 characters, then one character
// per byte (32 to 126 as itself, anything else as '.').
std::string FormatRow(uint64_t offset, const uint8_t* bytes, std::size_t count);

}  // namespace hex_dump

class HexDumpDlg : public HexDumpForm {
 public:
  HexDumpDlg(wxWindow* parent, const wxString& title, memview bytes);
  ~HexDumpDlg() override;

  wxStyledTextCtrl* GetTextControl() const { return m_text; }

 private:
  void FillDump();

  memview m_bytes;
  wxFont m_font;
};

// Shows the bytes in a modal hex dump dialog under the title given.
void OpenHexDumpDialog(wxWindow* parent, const std::string& title, const std::vector<uint8_t>& bytes);
