/*
 * Fills choices, converts texts and paths, saves images, and sizes columns and frames for the
 * windows. The conversions are mostly told to have failed by an empty result from a text that was
 * not empty, and several then try another encoding. The joystick map is shared by the whole
 * process: BuildJoystickIndexMap fills it and JoystickIndex reads it, so until the first build
 * every number gives 0.
 */
#include "widgets.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include "core/database/config.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/text_utils.h"
#include "gui_texts.h"

void GetFixedWidthFont(wxFont& font) {
  font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_DEFAULT).FaceName("Consolas"));
  // GTK accepts any face name and quietly draws a proportional face instead.
  if (font.IsOk() && font.GetFaceName() == "Consolas" && font.IsFixedWidth()) return;
  font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
}

void SetupLogLevelChoice(wxChoice* choice, int32_t level) {
  for (int i = 0; i < 5; ++i) {
    choice->Insert(wxGetTranslation(wxString::FromUTF8(LogLevelName(i))),
                   static_cast<unsigned int>(i));
  }
  // A level outside 0 to 4 leaves the selection as it was.
  if (level >= 0 && level < 5) choice->SetSelection(level);
}

wxString FormatSnippetName(const SnippetTable& table, int slot) {
  wxString text;
  // A slot outside the table still gets its number, with no name after it.
  text << "#" << (slot + 1) << " ";
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSnippetCount) {
    text << Utf8ToWxString(table.slots[static_cast<std::size_t>(slot)].name);
  }
  return text;
}

void FillSnippetChoice(wxChoice* choice, int64_t selected) {
  const SnippetTable& table = Config::Get().snippets;
  choice->Insert(wxGetTranslation("None"), 0);
  for (int slot = 0; slot < static_cast<int>(kSnippetCount); ++slot) {
    choice->Insert(FormatSnippetName(table, slot), static_cast<unsigned int>(slot + 1));
  }
  // "None" is item 0, so a snippet's number, counted from 1, is also its item's index; 0, 11 or -3
  // selects "None".
  choice->SetSelection(selected >= 1 && selected <= 10 ? static_cast<int>(selected) : 0);
}

bool GetBreakpointHighlight(const Breakpoint& breakpoint, BreakpointHighlight& highlight) {
  // Returning false leaves `highlight` untouched, so a caller must look at the result before using
  // the pointers.
  if (breakpoint.hidden) return false;
  // Made on first use and kept for the life of the process.
  static const wxColour cyan(0, 255, 255);
  static const wxColour yellow(255, 255, 0);
  static const wxColour green(0, 255, 0);
  static const wxColour red(255, 0, 0);
  switch (breakpoint.type) {
    // The highlight holds bare pointers, so what they point at must outlive the call: the static
    // colours above and the toolkit's stock pens and brushes.
    case MachineBreakpoints::bp_memory_read:
      highlight = {&cyan, wxCYAN_PEN, wxCYAN_BRUSH};
      return true;
    case MachineBreakpoints::bp_memory_write:
      highlight = {&yellow, wxYELLOW_PEN, wxYELLOW_BRUSH};
      return true;
    // The types are bit flags compared as a whole value, so reading and writing together need a
    // case of their own.
    case MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write:
      highlight = {&green, wxGREEN_PEN, wxGREEN_BRUSH};
      return true;
    case MachineBreakpoints::bp_opcode_read:
      highlight = {&red, wxRED_PEN, wxRED_BRUSH};
      return true;
    default:
      return false;
  }
}

void ShowSizerContents(wxSizer* sizer, bool show) {
  if (sizer == nullptr) return;
  sizer->ShowItems(show);
  for (wxSizerItem* item : sizer->GetChildren()) {
    if (wxSizer* nested = item->GetSizer()) {
      ShowSizerContents(nested, show);
    } else if (wxWindow* window = item->GetWindow()) {
      window->Show(show);
    }
  }
}

wxString YesNoText(bool value) { return value ? wxGetTranslation("Yes") : wxGetTranslation("No"); }

wxString Utf8ToWxString(const std::string& bytes) {
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  // Empty text from bytes that were not empty means they are not valid UTF-8. Empty input returns
  // here too, without trying the fallbacks.
  if (!text.empty() || bytes.empty()) return text;
  text = wxString(bytes.data(), *wxConvCurrent, bytes.size());
  if (!text.empty()) return text;
  // A UTF-8 locale cannot take the bytes either: every byte stays visible.
  const std::string shown = utils::DisplayUTF8(bytes);
  return wxString::FromUTF8(shown.data(), shown.size());
}

wxString PathDisplayText(const std::filesystem::path& path) { return Utf8ToWxString(path.native()); }

wxString PathToWxString(const std::filesystem::path& path) {
  // native() gives a narrow string on POSIX systems, which is what this reference relies on.
  const std::string& bytes = path.native();
  wxString text(bytes.data(), *wxConvFileName, bytes.size());
  return text.empty() ? Utf8ToWxString(bytes) : text;
}

bool SaveImageFile(const wxImage& image, const std::filesystem::path& path, wxBitmapType type) {
  wxMemoryOutputStream encoded;
  // The image is encoded in memory first, so an encoder that fails returns before the file is
  // touched.
  if (!image.SaveFile(encoded, type)) return false;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(encoded.GetSize()));
  if (!bytes.empty()) encoded.CopyTo(bytes.data(), bytes.size());
  return utils::WriteFileBytes(path, bytes) == Status::ok;
}

std::filesystem::path WxStringToPath(const wxString& text) {
  const wxCharBuffer bytes = text.fn_str();
  // An empty buffer counts as a result only for an empty text; otherwise the conversion failed and
  // the name is passed on as UTF-8.
  if (bytes.data() != nullptr && (bytes.length() > 0 || text.empty())) {
    return std::filesystem::path(std::string(bytes.data(), bytes.length()));
  }
  return std::filesystem::path(text.utf8_string());
}

std::string WxStringToUtf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  if (buffer.data() == nullptr) return std::string();
  return std::string(buffer.data(), buffer.length());
}

std::string WxStringToNarrow(const wxString& text) {
  const wxScopedCharBuffer bytes = text.mb_str(wxConvLibc);
  // The same test as in WxStringToPath: no bytes from a text that has some means the locale cannot
  // hold it.
  if (bytes.data() != nullptr && (bytes.length() > 0 || text.empty())) {
    return std::string(bytes.data(), bytes.length());
  }
  return text.utf8_string();
}

wxString NarrowToWxString(const std::string& bytes) {
  wxString text(bytes.data(), wxConvLibc, bytes.size());
  if (text.empty() && !bytes.empty()) text = wxString::FromUTF8(bytes.data(), bytes.size());
  return text;
}

namespace {
JoystickIndexMap g_joystickIndex{};
}

void BuildJoystickIndexMap(int32_t deviceCount, const std::function<bool(int32_t)>& present) {
  // Clears what an earlier build left, so a joystick since removed goes back to 0.
  g_joystickIndex.fill(0);
  int32_t next = 0;
  for (int32_t n = 0; n < deviceCount && n < 16; ++n) {
    // With devices 0 and 2 present out of three, entry 0 gets 0, entry 1 stays 0 and entry 2 gets
    // 1. An absent device therefore reads the same as the first one present, and an empty query
    // leaves the whole map at 0.
    if (present && present(n)) g_joystickIndex[static_cast<std::size_t>(n)] = next++;
  }
}

int32_t JoystickIndex(int32_t systemNumber) {
  // A number outside the table counts as system joystick 0.
  if (systemNumber < 0 || systemNumber >= 16) systemNumber = 0;
  return g_joystickIndex[static_cast<std::size_t>(systemNumber)];
}

const JoystickIndexMap& GetJoystickIndexMap() { return g_joystickIndex; }

void ColumnFit::Offer(const wxString& text) {
  if (!Wants(text.length())) return;
  // The kept texts run from longest to shortest, which Wants relies on when it looks only at the
  // last. The new text goes before the first shorter one: 8 characters offered to lengths 9, 7, 7
  // land after the 9.
  auto at = std::find_if(m_longest.begin(), m_longest.end(),
                         [&](const wxString& kept) { return kept.length() < text.length(); });
  m_longest.insert(at, text);
  // Once a seventh text is in, the shortest drops out.
  if (m_longest.size() > kKept) m_longest.pop_back();
}

int ColumnFit::Width(wxWindow* window) const {
  int widest = 0;
  // More characters need not mean more pixels, so each kept text is measured, in the window's
  // current font.
  for (const wxString& text : m_longest) widest = std::max(widest, window->GetTextExtent(text).GetWidth());
  // With no text offered this is the margin alone, 10.
  return widest + 10;
}

void KeepRoomForContents(wxFrame* frame, int contentHeight) {
  // The narrowest a window of fields and lists is still of use in.
  constexpr int kNarrowest = 160;
  int width = kNarrowest;
  // The bar's size is read once, so its tools must be in place before this call.
  if (const wxToolBar* bar = frame->GetToolBar()) width = std::max(width, bar->GetBestSize().x);
  frame->SetMinClientSize(wxSize(width, contentHeight));
}

void FitListColumns(wxListCtrl* list) {
  // The toolkit's fitting "to the heading" takes the rows' texts too, when
  // they are wider.
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  }
}
