/*
 * Shows the saver's settings in wxWidgets dialogs and carries the user's changes back. A dialog's
 * constructor builds its controls and fills them from the live state, and its OK handler runs
 * Accept, which copies the controls back before the dialog ends; Cancel skips Accept. The two
 * inner dialogs run modally over the settings dialog: script selection writes the entries'
 * selected flags and saves them at its own OK, while the display form edits a screen record that
 * the outer Accept later passes on. Hot keys travel as one integer, made by HotKeyValue and turned
 * into text by HotKeyText.
 */
#include "settings_dialogs.h"

#include <sqlite3.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/build_info.h"
#include "core/database/config.h"
#include "core/scripting/lua_state.h"
#include "core/z80/z80.h"
#include "script_manager.h"
#include "velvane.h"

namespace saver_dialog {

namespace {

// The modifier bits lie above the low byte, which holds the key code, so a hot key fits one
// integer: Ctrl + Shift + F5 is 0x200 | 0x100 | 0x74 = 0x374.
constexpr int32_t kModShift = 0x100;
constexpr int32_t kModControl = 0x200;
constexpr int32_t kModAlt = 0x400;

// Text that is not valid UTF-8 comes out empty, and c_str() ends the text at its first zero byte.
// Callers that use the result as a key must expect an empty string.
wxString Utf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }
// A folder's name in a label that is read back: through the toolkit's
// file-name conversion, which keeps bytes that are not UTF-8 both ways.
wxString FolderText(const std::string& bytes) { return wxString(bytes.c_str(), *wxConvFileName); }
// The reverse of FolderText. A failed file-name conversion leaves the buffer without data, and the
// UTF-8 form is taken instead, so a null pointer never reaches the string constructor.
std::string FolderBytes(const wxString& text) {
  const wxCharBuffer bytes = text.fn_str();
  return bytes.data() ? std::string(bytes.data(), bytes.length()) : ToUtf8(text);
}

// Controls are placed in dialog units, as the dialogs were designed.
class UnitPlacer {
 public:
  // Keeps a bare pointer, so the window must outlive the placer; here it is a local of the
  // constructor of the dialog it measures.
  explicit UnitPlacer(wxWindow* window) : m_window(window) {}
  // Dialog units follow the window's font: a quarter of the average character width across and an
  // eighth of the character height down. With characters 8 by 16 pixels, a 50 by 14 button becomes
  // 100 by 28 pixels.
  wxPoint At(int x, int y) const { return m_window->ConvertDialogToPixels(wxPoint(x, y)); }
  wxSize Size(int w, int h) const { return m_window->ConvertDialogToPixels(wxSize(w, h)); }

 private:
  wxWindow* m_window;
};

// A fixed label at its designed place, widened where the desktop's font
// needs more room for the text than the design gave: a right-aligned label
// grows to the left, keeping its right edge by the control it names; a
// label of two lines or more wraps at its width.
wxStaticText* Label(wxWindow* parent, const wxString& text, const UnitPlacer& u, int x, int y, int w, int h,
                    long style = 0) {
  // From here on positions and sizes are pixels, while x, y, w and h stay in dialog units. The
  // label is created first because its best size can be asked only of a real control.
  wxPoint at = u.At(x, y);
  wxSize size = u.Size(w, h);
  auto* label = new wxStaticText(parent, wxID_ANY, text, at, size, style);
  // One text line is 8 dialog units high, so 16 or more means a label of at least two lines. Its
  // width stays as designed and just the height may grow after wrapping.
  if (h >= 16) {
    label->Wrap(size.x);
    size.y = std::max(size.y, label->GetBestSize().y);
  } else {
    // Growing a right-aligned label moves its left edge by the same amount. At x 66 and 44 pixels
    // wide but needing 60, it moves to x 50, and the right edge stays at 110.
    const int needed = label->GetBestSize().x;
    if (needed > size.x) {
      if (style & wxALIGN_RIGHT) at.x -= needed - size.x;
      size.x = needed;
    }
  }
  // Applies the corrected rectangle in one go; the label was created with the designed one, before
  // its text could be measured.
  label->SetSize(wxRect(at, size));
  return label;
}

// Any logo of the right size: the four stripes on black with the name.
wxBitmap MakeLogo(const wxSize& size) {
  wxBitmap bitmap(size.x, size.y);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  const wxColour stripes[] = {wxColour(229, 0, 0), wxColour(229, 229, 0), wxColour(0, 229, 0),
                              wxColour(0, 229, 229)};
  // Stripe width, an eighth of the height but at least 2 pixels, so that a tiny logo still shows
  // them: a height of 76 gives 9.
  const int band = std::max(2, size.y / 8);
  for (int i = 0; i < 4; ++i) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(stripes[i]));
    // The first stripe starts five bands from the right edge and the others follow one band apart.
    // With width 190 and band 9, the four start at 145, 154, 163 and 172, before the shift made
    // while drawing.
    const int x = size.x - 4 * band - band + i * band;
    // A parallelogram whose top edge lies a full logo height to the right of its bottom edge,
    // giving a 45 degree slant. The drawing offset then pulls it back by half the height.
    wxPoint shape[] = {{x, size.y}, {x + band, size.y}, {x + band + size.y, 0}, {x + size.y, 0}};
    dc.DrawPolygon(4, shape, -size.y / 2, 0);
  }
  dc.SetTextForeground(*wxWHITE);
  wxFont font = dc.GetFont();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  font.SetPointSize(std::max(8, size.y / 4));
  dc.SetFont(font);
  dc.DrawText("Velvane 2", 4, (size.y - dc.GetCharHeight()) / 2);
  // The bitmap must be let go by the drawing context before it is handed on; wxWidgets does not
  // allow a bitmap to be used elsewhere while it is selected.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// Ends a dialog with the code: its modal loop when it runs one.
void Finish(wxDialog* dialog, int code) {
  // EndModal may be called only while the modal loop runs. A dialog shown without one gets the
  // same return code and is hidden, not destroyed, so its owner can still read the code.
  if (dialog->IsModal()) {
    dialog->EndModal(code);
  } else {
    dialog->SetReturnCode(code);
    dialog->Hide();
  }
}

}  // namespace

// ---- The hot-key control --------------------------------------------------

int32_t HotKeyValue(int key, bool shift, bool control, bool alt) {
  // Turns a toolkit key code into a Windows virtual-key code plus modifier bits. The result 0
  // means that the key cannot be a hot key, and is also the stored value for no hot key. F5 with
  // Ctrl gives 0x70 + 4 = 0x74, then 0x274.
  int32_t vk = 0;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    vk = key;
  } else if (key >= 'a' && key <= 'z') {
    // Small letters must be folded to capitals, since their character codes are other keys in this
    // numbering: 'a' is 0x61, the code of keypad 1, and 'p' is 0x70, the code of F1.
    vk = key - 'a' + 'A';
  } else if (key >= WXK_F1 && key <= WXK_F24) {
    vk = 0x70 + (key - WXK_F1);
  } else if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) {
    vk = 0x60 + (key - WXK_NUMPAD0);
  } else {
    switch (key) {
      case WXK_SPACE: vk = 0x20; break;
      case WXK_RETURN: vk = 0x0D; break;
      case WXK_TAB: vk = 0x09; break;
      case WXK_ESCAPE: vk = 0x1B; break;
      case WXK_PAUSE: vk = 0x13; break;
      case WXK_PAGEUP: vk = 0x21; break;
      case WXK_PAGEDOWN: vk = 0x22; break;
      case WXK_END: vk = 0x23; break;
      case WXK_HOME: vk = 0x24; break;
      case WXK_LEFT: vk = 0x25; break;
      case WXK_UP: vk = 0x26; break;
      case WXK_RIGHT: vk = 0x27; break;
      case WXK_DOWN: vk = 0x28; break;
      case WXK_INSERT: vk = 0x2D; break;
      case WXK_DELETE: vk = 0x2E; break;
      // Returns at once, so that held modifiers cannot turn an unsupported key into a non-zero
      // value.
      default: return 0;
    }
  }
  return vk | (shift ? kModShift : 0) | (control ? kModControl : 0) | (alt ? kModAlt : 0);
}

// The modifiers come out in a fixed order, whatever order they were pressed in: 0x374 reads "Ctrl
// + Shift + F5". Bits other than the low byte and the three modifiers are ignored.
std::string HotKeyText(int32_t value) {
  if (value == 0) return "None";
  std::string text;
  if (value & kModControl) text += "Ctrl + ";
  if (value & kModShift) text += "Shift + ";
  if (value & kModAlt) text += "Alt + ";
  const int32_t vk = value & 0xFF;
  char name[16];
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    std::snprintf(name, sizeof name, "%c", static_cast<char>(vk));
  } else if (vk >= 0x70 && vk <= 0x87) {
    // F1 is 0x70, so subtracting 0x6F gives the number printed on the key: 0x74 becomes F5.
    std::snprintf(name, sizeof name, "F%d", vk - 0x6F);
  } else if (vk >= 0x60 && vk <= 0x69) {
    std::snprintf(name, sizeof name, "Num %d", vk - 0x60);
  } else {
    static const std::pair<int32_t, const char*> kNames[] = {
        {0x20, "Space"}, {0x0D, "Enter"},     {0x09, "Tab"},  {0x1B, "Esc"},    {0x13, "Pause"},
        {0x21, "Page Up"}, {0x22, "Page Down"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"},
        {0x26, "Up"},    {0x27, "Right"},     {0x28, "Down"}, {0x2D, "Insert"}, {0x2E, "Delete"}};
    // The hexadecimal form is written first and replaced when the table knows the code, so a
    // stored value with an unlisted key still gets a readable text.
    std::snprintf(name, sizeof name, "Key 0x%02X", static_cast<unsigned>(vk));
    for (const auto& [code, label] : kNames) {
      if (code == vk) std::snprintf(name, sizeof name, "%s", label);
    }
  }
  return text + name;
}

HotKeyCtrl::HotKeyCtrl(wxWindow* parent, int id, const wxPoint& at, const wxSize& size)
    : wxTextCtrl(parent, id, wxEmptyString, at, size, wxTE_READONLY | wxWANTS_CHARS) {
  // Keys are taken on the way down, before the text control can act on them, and those handled
  // here are not skipped. The wants-chars style lets Tab and Enter reach the control instead of
  // steering the dialog.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // A modifier pressed alone is no hot key yet; the current value stays until a main key arrives
    // with it.
    if (key == WXK_SHIFT || key == WXK_CONTROL || key == WXK_ALT || key == WXK_RAW_CONTROL) return;
    // Plain Tab stays with keyboard navigation, so it cannot be chosen here. With a modifier it
    // can: Shift + Tab becomes 0x109.
    if (key == WXK_TAB && !event.HasAnyModifiers()) {
      event.Skip();  // moves the focus on
      return;
    }
    HandleKey(key, event.ShiftDown(), event.ControlDown(), event.AltDown());
  });
  // An empty handler that does not skip swallows the typed characters; the text shown comes from
  // SetHotKey alone.
  Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
}

// Backspace clears the hot key, with or without modifiers. A key that HotKeyValue does not know
// leaves the previous choice in place instead of clearing it.
void HotKeyCtrl::HandleKey(int key, bool shift, bool control, bool alt) {
  if (key == WXK_BACK) {
    SetHotKey(0);
    return;
  }
  const int32_t value = HotKeyValue(key, shift, control, alt);
  if (value != 0) SetHotKey(value);
}

// Value and text are set together so that they cannot drift apart. ChangeValue, unlike SetValue,
// sends no text event.
void HotKeyCtrl::SetHotKey(int32_t value) {
  m_value = value;
  ChangeValue(Utf8(HotKeyText(value)));
}

// The date and time are those of compiling this source, so a rebuild that leaves its object
// untouched keeps the older stamp. The Lua and Z80 core names come from their headers, whereas the
// SQLite version is asked of the library at run time.
std::string AboutText() {
  char date[64];
  std::snprintf(date, sizeof date, "Built %s %s", __DATE__, __TIME__);
  return "Velvane " + velv::VersionText() + " [" + velv::BuildId() + "] (64-bit)\n" + date +
         "\nWritten by the Harrowmere Software team\nUsing " + std::string(LUA_RELEASE) +
         ", SQLite " + sqlite3_libversion() + " and " + velvz80::Z80::kCoreName + "\n";
}

// ---- The script selection dialog --------------------------------------------

ScriptSelectionDialog::ScriptSelectionDialog(wxWindow* parent, CVelvane& app)
    : wxDialog(parent, wxID_ANY, "Script Selection"), m_app(app) {
  // Dialog units depend on the dialog's font, so the placer is made first and used for the client
  // area as well as for the controls.
  const UnitPlacer u(this);
  SetClientSize(u.Size(342, 249));
  Label(this, "Scripts Available", u, 14, 14, 53, 8);
  Label(this, "Scripts Selected", u, 216, 14, 52, 8);
  m_available = new wxListBox(this, kIdAvailable, u.At(11, 28), u.Size(116, 100), 0, nullptr,
                              wxLB_EXTENDED);
  new wxButton(this, kIdAdd, "Add >>", u.At(146, 54), u.Size(50, 14));
  new wxButton(this, kIdRemove, "<< Remove", u.At(145, 83), u.Size(50, 14));
  m_selected = new wxListBox(this, kIdSelected, u.At(213, 28), u.Size(116, 100), 0, nullptr,
                             wxLB_EXTENDED);
  m_detailsBox = new wxStaticBox(this, kIdDetailsBox, "Script Details", u.At(7, 135), u.Size(328, 83));
  Label(this, "Name:", u, 33, 149, 22, 8, wxALIGN_RIGHT);
  Label(this, "Description:", u, 17, 165, 38, 8, wxALIGN_RIGHT);
  Label(this, "E-mail:", u, 33, 202, 22, 8, wxALIGN_RIGHT);
  Label(this, "Web:", u, 179, 202, 23, 8, wxALIGN_RIGHT);
  m_summary = new wxStaticText(this, kIdSummary, "", u.At(62, 149), u.Size(262, 8),
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  m_description = new wxStaticText(this, kIdDescription, "", u.At(62, 165), u.Size(262, 29),
                                   wxST_NO_AUTORESIZE);
  m_email = new wxStaticText(this, kIdEmail, "", u.At(62, 202), u.Size(114, 8),
                             wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  m_web = new wxStaticText(this, kIdWeb, "", u.At(211, 202), u.Size(112, 8),
                           wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
  auto* ok = new wxButton(this, wxID_OK, "OK", u.At(106, 226), u.Size(50, 14));
  ok->SetDefault();
  new wxButton(this, wxID_CANCEL, "Cancel", u.At(184, 226), u.Size(50, 14));

  // The file name is the link between a list item and its entry: the lists hold no index, and both
  // ShowScriptDetails and Accept look entries up by this text.
  for (const ScriptEntry& entry : m_app.GetScriptManager().Entries()) {
    (entry.selected ? m_selected : m_available)->Append(Utf8(entry.fileName));
  }
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveChosen(true); }, kIdAdd);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveChosen(false); }, kIdRemove);
  Bind(wxEVT_LISTBOX, &ScriptSelectionDialog::OnListSelection, this, kIdAvailable);
  Bind(wxEVT_LISTBOX, &ScriptSelectionDialog::OnListSelection, this, kIdSelected);
  // This handler does not skip the event, so it takes the place of the toolkit's own OK handling.
  // Cancel has no handler here and ends the dialog the standard way, leaving the entries' flags as
  // they were.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Accept();
    Finish(this, wxID_OK);
  }, wxID_OK);
}

// Moves items between the lists only; the entries' flags change in Accept.
void ScriptSelectionDialog::MoveChosen(bool add) {
  wxListBox* from = add ? m_available : m_selected;
  wxListBox* to = add ? m_selected : m_available;
  wxArrayInt chosenItems;
  from->GetSelections(chosenItems);
  std::vector<unsigned> chosen;
  for (std::size_t i = 0; i < chosenItems.GetCount(); ++i) {
    chosen.push_back(static_cast<unsigned>(chosenItems[i]));
  }
  // Sorting makes the backward walk right whatever order the toolkit reports. With items 1 and 3
  // of A, B, C, D chosen, D is moved first and then B, so they arrive in the other list in reverse
  // order.
  std::sort(chosen.begin(), chosen.end());
  // From the last to the first, so that the indexes still hold.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    to->Append(from->GetString(*it));
    from->Delete(*it);
  }
}

void ScriptSelectionDialog::OnListSelection(wxCommandEvent& event) {
  auto* list = event.GetId() == kIdAvailable ? m_available : m_selected;
  // The caret: the item the change was about.
  ShowScriptDetails(list, event.GetSelection());
}

// Shows the first entry with the item's name. An index outside the list, an empty name or a name
// with no entry leaves the details already on show.
void ScriptSelectionDialog::ShowScriptDetails(wxListBox* list, int index) {
  if (index < 0 || static_cast<unsigned>(index) >= list->GetCount()) return;
  const std::string name = ToUtf8(list->GetString(static_cast<unsigned>(index)));
  if (name.empty()) return;
  for (const ScriptEntry& entry : m_app.GetScriptManager().Entries()) {
    if (entry.fileName != name) continue;
    // SetLabelText escapes ampersands, so one in a script's name or details is shown as it is
    // rather than taken as a keyboard shortcut mark.
    m_detailsBox->SetLabelText(Utf8("Details of " + name));
    m_summary->SetLabelText(Utf8(entry.Summary()));
    m_description->SetLabelText(Utf8(entry.details[ScriptEntry::kDescription]));
    m_email->SetLabelText(Utf8(entry.details[ScriptEntry::kEmail]));
    m_web->SetLabelText(Utf8(entry.details[ScriptEntry::kWebpage]));
    return;
  }
}

// Rebuilds the flags from the right-hand list: all are cleared first, so a script moved out of it
// loses its flag. The direction of the walk has no effect on the result.
void ScriptSelectionDialog::Accept() {
  std::vector<ScriptEntry>& entries = m_app.GetScriptManager().Entries();
  for (ScriptEntry& entry : entries) entry.selected = false;
  for (unsigned i = m_selected->GetCount(); i-- > 0;) {
    const std::string name = ToUtf8(m_selected->GetString(i));
    for (ScriptEntry& entry : entries) {
      if (entry.fileName == name) {
        // The first entry with the name takes the flag, the same one whose details
        // ShowScriptDetails shows.
        entry.selected = true;
        break;
      }
    }
  }
  // The selection is stored now, not at the OK of the settings dialog, so cancelling that one
  // later does not undo it. Without an open database it lives only in the entries.
  Trevix3& library = m_app.GetLibrary();
  if (library.GetDatabase().HasHandle()) ScriptCache::Save(library.GetDatabase(), entries);
}

// ---- The display settings dialog ----------------------------------------------

DisplaySettingsDialog::DisplaySettingsDialog(wxWindow* parent, ScreenSetting& screen)
    : wxDialog(parent, wxID_ANY, "Display Settings"), m_screen(screen) {
  const UnitPlacer u(this);
  SetClientSize(u.Size(200, 86));
  new wxStaticBox(this, wxID_ANY, "Screen 1", u.At(7, 6), u.Size(186, 54));
  Label(this, "Full-screen mode:", u, 14, 20, 64, 8);
  m_mode = new wxChoice(this, kIdMode, u.At(80, 18), u.Size(106, 14));
  m_disableHardware = new wxCheckBox(this, kIdDisableHardware, "&Disable hardware acceleration",
                                     u.At(14, 40), u.Size(172, 10));
  auto* ok = new wxButton(this, wxID_OK, "OK", u.At(44, 66), u.Size(50, 14));
  ok->SetDefault();
  new wxButton(this, wxID_CANCEL, "Cancel", u.At(106, 66), u.Size(50, 14));

  // Item 0 stands for no fixed mode, so item n of the choice belongs to m_modes[n - 1]; Accept
  // relies on this offset.
  m_mode->Append("The desktop's");
  int chosen = 0;
  // Without a display there is nothing to ask for modes, and the choice keeps its first item
  // alone.
  if (wxDisplay::GetCount() > 0) {
    const wxArrayVideoModes modes = wxDisplay(0u).GetModes();
    for (std::size_t i = 0; i < modes.GetCount(); ++i) {
      const wxVideoMode& mode = modes[i];
      // Displays report the same size several times, for different depths and refresh rates. Width
      // and height are all that is stored, so repeats are left out, as are modes without a size.
      const std::pair<uint32_t, uint32_t> size(static_cast<uint32_t>(mode.GetWidth()),
                                               static_cast<uint32_t>(mode.GetHeight()));
      if (size.first == 0 || size.second == 0 ||
          std::find(m_modes.begin(), m_modes.end(), size) != m_modes.end()) {
        continue;
      }
      m_modes.push_back(size);
      m_mode->Append(wxString::Format("%u x %u", size.first, size.second));
    }
  }
  // With modes 1920 x 1080 and 1280 x 720, a stored 1280 x 720 matches index 1 and selects item 2.
  // A size that is not offered, or 0 by 0, leaves item 0 chosen.
  for (std::size_t i = 0; i < m_modes.size(); ++i) {
    if (m_modes[i] == std::make_pair(m_screen.width, m_screen.height)) chosen = static_cast<int>(i) + 1;
  }
  m_mode->SetSelection(chosen);
  m_disableHardware->SetValue(m_screen.disableHardware);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Accept();
    Finish(this, wxID_OK);
  }, wxID_OK);
}

// Writes straight into the record the caller passed by reference. Item 0, or no selection at all
// (-1), becomes 0 by 0, the form in which the desktop's mode is kept.
void DisplaySettingsDialog::Accept() {
  m_screen.disableHardware = m_disableHardware->GetValue();
  const int chosen = m_mode->GetSelection();
  if (chosen >= 1 && static_cast<std::size_t>(chosen) <= m_modes.size()) {
    m_screen.width = m_modes[static_cast<std::size_t>(chosen) - 1].first;
    m_screen.height = m_modes[static_cast<std::size_t>(chosen) - 1].second;
  } else {
    m_screen.width = m_screen.height = 0;
  }
}

// ---- The settings dialog ------------------------------------------------------

SettingsDialog::SettingsDialog(wxWindow* parent, CVelvane& app)
    : wxDialog(parent, wxID_ANY, "Velvane 2 Settings"), m_app(app), m_screens(app.GetScreenSettings()) {
  // One record per screen that has a display, named after it.
  const unsigned displays = std::max(1u, wxDisplay::GetCount());
  // The list only grows: records of screens that are not connected now stay. At least one record
  // exists afterwards, even with no display, which OnDisplaySettings needs when it takes the
  // first.
  if (m_screens.screens.size() < displays) m_screens.screens.resize(displays);
  // Record i belongs to display i by position, and its adapter id is overwritten with the one made
  // from that display's present name.
  for (unsigned i = 0; i < wxDisplay::GetCount() && i < m_screens.screens.size(); ++i) {
    m_screens.screens[i].adapterId = AdapterIdFromName(ToUtf8(wxDisplay(i).GetName()));
  }

  const UnitPlacer u(this);
  SetClientSize(u.Size(310, 294));
  // Frames first, so that the controls inside them lie above.
  new wxStaticBox(this, wxID_ANY, "", u.At(7, 6), u.Size(296, 50));
  new wxStaticBox(this, wxID_ANY, "Scripts", u.At(7, 59), u.Size(296, 83));
  new wxStaticBox(this, wxID_ANY, "Snapshot Archive", u.At(7, 146), u.Size(296, 74));
  new wxStaticBox(this, wxID_ANY, "Emulator", u.At(7, 222), u.Size(296, 43));

  new wxStaticBitmap(this, kIdLogo, MakeLogo(u.Size(95, 38)), u.At(12, 13), u.Size(95, 38));
  new wxStaticText(this, kIdAbout, Utf8(AboutText()), u.At(122, 15), u.Size(172, 36),
                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);

  // wxRB_GROUP opens a group that the following radio buttons join until the next such flag. The
  // creation order therefore makes two independent pairs: all or selection, and sequential or
  // random.
  m_playAll = new wxRadioButton(this, kIdPlayAll, "&All", u.At(17, 70), u.Size(124, 10), wxRB_GROUP);
  m_playSelection = new wxRadioButton(this, kIdPlaySelection, "S&election", u.At(17, 83), u.Size(124, 10));
  m_select = new wxButton(this, kIdSelect, "&Select", u.At(17, 100), u.Size(50, 14));
  m_sequential = new wxRadioButton(this, kIdPlaySequential, "Play Scripts Se&quentially", u.At(149, 70),
                                   u.Size(110, 10), wxRB_GROUP);
  m_random = new wxRadioButton(this, kIdPlayRandom, "Play Scripts In &Random Order", u.At(149, 83),
                               u.Size(140, 10));
  Label(this, "Change script after", u, 151, 102, 63, 8);
  // The validator filters what is typed. It may be a local, because the control keeps its own
  // copy.
  wxTextValidator digits(wxFILTER_DIGITS);
  m_playTime = new wxTextCtrl(this, kIdPlayTime, "", u.At(216, 100), u.Size(27, 15), 0, digits);
  Label(this, "seconds", u, 247, 103, 27, 8);
  Label(this,
        "Select a hotkey to allow games to be played when the screensaver is active "
        "(press backspace for none)",
        u, 14, 121, 216, 16);
  m_hotKey = new HotKeyCtrl(this, kIdHotKey, u.At(239, 122), u.Size(54, 14));

  m_includeDefault = new wxCheckBox(
      this, kIdIncludeDefault,
      "&Include Velvane's own snapshots in addition to your own specified below.", u.At(14, 170),
      u.Size(257, 17));
  Label(this, "If you would like Velvane to use your own snapshot folder, click Browse.", u, 14, 190, 255, 8);
  m_archiveFolder = new wxStaticText(this, kIdArchiveFolder, "", u.At(13, 202), u.Size(226, 12),
                                     wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE | wxBORDER_SUNKEN);
  new wxButton(this, kIdBrowse, "&Browse", u.At(247, 201), u.Size(50, 14));

  m_beeper = new wxCheckBox(this, kIdEmulateBeeper, "E&mulate Beeper", u.At(16, 234), u.Size(80, 10));
  m_verticalSync = new wxCheckBox(this, kIdVerticalSync, "Vertical Sync.", u.At(101, 233), u.Size(60, 10));
  m_log = new wxCheckBox(this, kIdLog, "Enable &Log", u.At(163, 233), u.Size(55, 10));
  m_ay = new wxCheckBox(this, kIdEmulateAY, "Emulate A&Y-3-8912 (128K Sound Chip)", u.At(16, 248),
                        u.Size(150, 10));
  new wxButton(this, kIdViewLog, "&View Log", u.At(222, 230), u.Size(76, 14));
  new wxButton(this, kIdDisplaySettings, "&Display Settings...", u.At(222, 247), u.Size(76, 14));
  auto* ok = new wxButton(this, wxID_OK, "OK", u.At(96, 273), u.Size(50, 14));
  ok->SetDefault();
  new wxButton(this, wxID_CANCEL, "Cancel", u.At(162, 273), u.Size(50, 14));

  // The settings as they are now.
  const Config& config = Config::Get();
  // The count is taken once for the labels; the entries' list itself is not rebuilt while the
  // dialog is open, only the flags in it change.
  const int scripts = static_cast<int>(m_app.GetScriptManager().Entries().size());
  m_playAll->SetLabel(wxString::Format("Play &all %d scripts", scripts));
  m_includeDefault->SetValue(config.IncludeDefaultArchive);
  m_beeper->SetValue(config.EmulateBeeper);
  m_ay->SetValue(config.EmulateAY);
  m_log->SetValue(config.Log);
  m_verticalSync->SetValue(config.VerticalSync);
  (config.PlaySelection != 0 ? m_playSelection : m_playAll)->SetValue(true);
  (config.PlayMode != 0 ? m_random : m_sequential)->SetValue(true);
  // Typing is held to four digits, so at most 9999 seconds can be entered.
  m_playTime->SetMaxLength(4);
  m_playTime->ChangeValue(wxString::Format("%d", config.PlayTime));
  SetArchiveFolderText(config.ArchiveFolder.string());
  // Must come after the radio buttons are set from the configuration: with no script selected it
  // switches a stored "selection" back to "all".
  UpdatePlaySelectionText(scripts, SelectedCount());
  m_hotKey->SetHotKey(config.HotKey);

  Bind(wxEVT_BUTTON, &SettingsDialog::OnSelect, this, kIdSelect);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnBrowse, this, kIdBrowse);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnViewLog, this, kIdViewLog);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnDisplaySettings, this, kIdDisplaySettings);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Accept();
    Finish(this, wxID_OK);
  }, wxID_OK);
}

// Counted afresh from the entries' flags on every call, so it is right after the script dialog has
// changed them.
int SettingsDialog::SelectedCount() const {
  const auto& entries = m_app.GetScriptManager().Entries();
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [](const ScriptEntry& e) { return e.selected; }));
}

// Keeps the selection button's label and the enabled state in step with the counts: 1 reads "(1
// script)", 3 reads "(3 scripts)".
void SettingsDialog::UpdatePlaySelectionText(int scripts, int selected) {
  if (selected != 0) {
    m_playSelection->SetLabel(
        wxString::Format("Play s&election (%d script%s)", selected, selected == 1 ? "" : "s"));
  } else {
    // The choice moves to "all" before the button is disabled below, so a disabled button is never
    // left as the active one, which Accept would read.
    m_playAll->SetValue(true);
    m_playSelection->SetLabel("Play s&election");
  }
  m_playSelection->Enable(selected != 0);
  m_select->Enable(scripts != 0);
}

// After an OK in the script dialog the play choice follows the result: a non-empty selection
// becomes active even if "all" was chosen before, and an empty one returns to "all".
void SettingsDialog::AfterScriptSelection() {
  const int selected = SelectedCount();
  UpdatePlaySelectionText(static_cast<int>(m_app.GetScriptManager().Entries().size()), selected);
  (selected != 0 ? m_playSelection : m_playAll)->SetValue(true);
}

void SettingsDialog::SetArchiveFolderText(const std::string& folder) {
  // The label is the only place where the new folder is held until Accept. SetLabelText and
  // GetLabelText must be used as a pair: a folder "R&D" is kept as "R&&D" and read back as "R&D".
  m_archiveFolder->SetLabelText(FolderText(folder));
}

void SettingsDialog::OnSelect(wxCommandEvent&) {
  ScriptSelectionDialog dialog(this, m_app);
  // On Cancel the flags have not changed, so labels and play choice need no refresh.
  if (dialog.ShowModal() == wxID_OK) AfterScriptSelection();
}

void SettingsDialog::OnBrowse(wxCommandEvent&) {
  const wxString current = m_archiveFolder->GetLabelText().Left(519);
  wxDirDialog browser(this, "Select your snapshot archive location", current,
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  // The picked folder goes to the label alone; the configuration changes at OK. Cancelling the
  // browser keeps the folder shown before.
  if (browser.ShowModal() == wxID_OK) SetArchiveFolderText(FolderBytes(browser.GetPath()));
}

void SettingsDialog::OnViewLog(wxCommandEvent&) {
  wxLaunchDefaultApplication(FolderText(m_app.LogFilePath().string()));
}

void SettingsDialog::OnDisplaySettings(wxCommandEvent&) {
  // The first screen's form only; the other screens keep what is stored.
  DisplaySettingsDialog dialog(this, m_screens.screens.front());
  // The return code is not needed: the form writes to the record itself at its OK, and the record
  // waits there for this dialog's Accept.
  dialog.ShowModal();
}

// The configuration is changed here and nowhere earlier in this dialog, so leaving by Cancel keeps
// its former values.
void SettingsDialog::Accept() {
  Config& config = Config::Get();
  config.IncludeDefaultArchive = m_includeDefault->GetValue();
  config.EmulateBeeper = m_beeper->GetValue();
  config.EmulateAY = m_ay->GetValue();
  config.Log = m_log->GetValue();
  config.VerticalSync = m_verticalSync->GetValue();
  if (m_playAll->GetValue()) config.PlaySelection = 0;
  if (m_playSelection->GetValue()) config.PlaySelection = 1;
  if (m_sequential->GetValue()) config.PlayMode = 0;
  if (m_random->GetValue()) config.PlayMode = 1;
  // Digits only can be typed; anything else reads as 0 (no script change).
  const std::string time = ToUtf8(m_playTime->GetValue().Left(599));
  // "0120" gives 120, while an empty field gives 0. The limit is applied before narrowing to 32
  // bits, and strtol returns its largest value on overflow, so a very long number ends as 99999.
  config.PlayTime = time.find_first_not_of("0123456789") == std::string::npos && !time.empty()
                        ? static_cast<int32_t>(std::min(std::strtol(time.c_str(), nullptr, 10), 99999L))
                        : 0;
  // Goes back through FolderBytes, so a folder name that is not UTF-8 keeps its original bytes.
  config.ArchiveFolder = std::filesystem::path(FolderBytes(m_archiveFolder->GetLabelText()));
  config.HotKey = m_hotKey->GetHotKey();
  // Hands over the whole set of records, including those of screens the display form does not
  // offer.
  m_app.WriteScreenSettings(m_screens);
}

}  // namespace saver_dialog
