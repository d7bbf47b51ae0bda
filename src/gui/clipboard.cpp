/*
 * Moves text, HTML and bitmaps between the program and the one system clipboard that
 * wxTheClipboard stands for. The copy functions each build a toolkit data object and hand it to a
 * single helper, which opens the clipboard, passes the object over and closes it again. Reading
 * opens the clipboard itself, checks format and length, and only then narrows the text to 8-bit
 * characters. Failures end in a message box with the caller's caption.
 */
#include "clipboard.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/msgdlg.h>

#include "message_boxes.h"
#include "widgets.h"

namespace {

void ShowClipboardError(const std::string& text, const std::string& caption, wxWindow* parent) {
  ShowMessageBox(text, caption, wxOK | wxICON_ERROR, parent);
}

// Places one data object; reports the failure with `failure`.
void PlaceOnClipboard(wxDataObject* data, const std::string& failure, const std::string& caption,
                      wxWindow* parent) {
  if (!wxTheClipboard->Open()) {
    // SetData takes ownership of the object, but it is not reached when the clipboard cannot be
    // opened, so the object has to be freed here.
    delete data;
    ShowClipboardError("Unable to open the clipboard", caption, parent);
    return;
  }
  if (!wxTheClipboard->SetData(data)) ShowClipboardError(failure, caption, parent);
  wxTheClipboard->Close();
}

}  // namespace

std::string NarrowClipboardText(const wxString& value) {
  std::string result;
  result.reserve(value.length());
  for (wxString::const_iterator it = value.begin(); it != value.end(); ++it) {
    const uint32_t code = wxUniChar(*it).GetValue();
    // The clipboard's text ends at its first NUL, as it does on systems
    // whose clipboard holds a terminated string.
    if (code == 0) break;
    // Two characters keep the length equal to the UTF-16 count: "A", U+00E9, U+1F600 becomes
    // "A___", four characters for four code units.
    if (code > 0xFFFF) {
      result += "__";  // two UTF-16 code units
    } else {
      result += code > 127 ? '_' : static_cast<char>(code);
    }
  }
  return result;
}

bool GetClipboardText(const std::string& caption, std::string& text, wxWindow* parent) {
  if (!wxTheClipboard->Open()) {
    ShowClipboardError("Unable to open the clipboard.", caption, parent);
    return false;
  }
  // Closes the clipboard on every return below, whether the read succeeds or fails.
  struct Closer {
    ~Closer() { wxTheClipboard->Close(); }
  } closer;
  if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && !wxTheClipboard->IsSupported(wxDF_TEXT)) {
    ShowClipboardError("The clipboard's contents are not text.", caption, parent);
    return false;
  }
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) {
    ShowClipboardError("Unable to retrieve the clipboard's text.", caption, parent);
    return false;
  }
  const wxString value = data.GetText();
  // Counted in UTF-16 code units, as the clipboard of other systems holds it.
  std::size_t units = 0;
  for (wxString::const_iterator it = value.begin(); it != value.end(); ++it) {
    units += static_cast<uint32_t>(wxUniChar(*it).GetValue()) > 0xFFFF ? 2 : 1;
  }
  // Checked before the conversion and on the whole text, including what follows a NUL; a text of
  // exactly the limit is accepted.
  if (units > clipboard::kMaxTextUnits) {
    ShowClipboardError("The clipboard's text is too long!", caption, parent);
    return false;
  }
  // The first write to the caller's string, so each failure above leaves it as it was.
  text = NarrowClipboardText(value);
  return true;
}

void CopyTextToClipboard(const std::string& text, const std::string& caption, wxWindow* parent) {
  if (text.empty()) return;
  PlaceOnClipboard(new wxTextDataObject(Utf8ToWxString(text)), "Unable to copy text to the clipboard", caption,
                   parent);
}

void CopyHtmlToClipboard(const std::string& html, const std::string& text,
                         const std::string& caption, wxWindow* parent) {
  if (html.empty() && text.empty()) return;
  auto* both = new wxDataObjectComposite();
  if (!html.empty()) both->Add(new wxHTMLDataObject(wxString::FromUTF8(html)), true);
  // The second argument of Add marks the preferred format: HTML when there is any, plain text only
  // when it stands alone. The composite owns the objects added to it.
  if (!text.empty()) both->Add(new wxTextDataObject(wxString::FromUTF8(text)), html.empty());
  PlaceOnClipboard(both, "Unable to copy text to the clipboard", caption, parent);
}

std::string JoinClipboardLines(const std::vector<std::string>& lines, bool numbered) {
  const std::size_t width = std::to_string(lines.size()).size();
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (numbered) {
      const std::string number = std::to_string(i + 1);
      // The subtraction cannot go below zero, since i + 1 never exceeds the line count. With 12
      // lines the width is 2, so the third line starts " 3:" and the twelfth "12:".
      text.append(width - number.size(), ' ');
      text += number;
      text += ':';
    }
    text += lines[i];
    text += '\n';
  }
  return text;
}

void CopyLinesToClipboard(const std::vector<std::string>& lines, const std::string& caption,
                          wxWindow* parent, bool numbered) {
  // No lines give an empty text, which leaves the clipboard's present contents in place.
  CopyTextToClipboard(JoinClipboardLines(lines, numbered), caption, parent);
}

void CopyBitmapToClipboard(const wxBitmap& bitmap, const std::string& caption, wxWindow* parent) {
  PlaceOnClipboard(new wxBitmapDataObject(bitmap), "Unable to copy the bitmap to the clipboard",
                   caption, parent);
}
