/*
 * Reads the system clipboard as a byte vector for commands that feed text to the machine. The
 * reader opens the clipboard, rejects non-text and overlong contents with a message box, and
 * passes what is left to the narrowing conversion.
 */
#include "clipboard_text.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/msgdlg.h>

#include "message_boxes.h"

namespace {

// Compared with wxString::length(), so it limits the characters before narrowing, not the bytes
// returned.
constexpr std::size_t kMaxClipboardText = 33554432;

// Returns false so that a caller can report and leave in one statement.
bool Fail(const char* text, const std::string& caption, wxWindow* parent) {
  ShowMessageBox(text, caption, wxOK | wxICON_ERROR, parent);
  return false;
}

}  // namespace

std::vector<uint8_t> NarrowClipboardText(const wxString& text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.length());
  for (wxUniChar c : text) {
    const auto value = static_cast<uint32_t>(c.GetValue());
    if (value == 0) break;
    bytes.push_back(value > 127 ? static_cast<uint8_t>('_') : static_cast<uint8_t>(value));
  }
  return bytes;
}

bool GetClipboardText(const std::string& caption, std::vector<uint8_t>& text, wxWindow* parent) {
  if (!wxTheClipboard->Open()) return Fail("Unable to open the clipboard.", caption, parent);
  // Declared only after Open has succeeded, so Close is never called for a clipboard that was not
  // opened.
  struct Closer {
    ~Closer() { wxTheClipboard->Close(); }
  } closer;
  if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && !wxTheClipboard->IsSupported(wxDF_TEXT)) {
    return Fail("The clipboard's contents are not text.", caption, parent);
  }
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) {
    return Fail("Unable to retrieve the clipboard's text.", caption, parent);
  }
  const wxString value = data.GetText();
  if (value.length() > kMaxClipboardText) {
    return Fail("The clipboard's text is too long!", caption, parent);
  }
  // Assigned only after every check has passed, which keeps the caller's vector unchanged on
  // failure.
  text = NarrowClipboardText(value);
  return true;
}
