#pragma once

// Small functions many windows share, so that fonts, choice lists,
// highlight colours and text conversions look and behave the same
// everywhere.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>
#include <wx/string.h>

class wxChoice;
class wxFrame;
class wxImage;
class wxListCtrl;
class wxSizer;
class wxWindow;
struct Breakpoint;
struct SnippetTable;

// The fixed-width font of dumps and listings: 10 points, "Consolas" when
// the system has that very face, else the system's fixed-pitch font.
void GetFixedWidthFont(wxFont& font);
// Puts the five log-level names at the top of an empty choice and selects
// the level's item.
void SetupLogLevelChoice(wxChoice* choice, int32_t level);
// "#" + (slot + 1) + " " + the slot's name; slot counts from 0.
wxString FormatSnippetName(const SnippetTable& table, int slot);
// "None" and the ten snippets; selects snippet n (1 to 10), else "None".
void FillSnippetChoice(wxChoice* choice, int64_t selected);

// The colour that flags a breakpoint in the disassembly and memory views.
struct BreakpointHighlight {
  const wxColour* colour = nullptr;
  const wxPen* pen = nullptr;
  const wxBrush* brush = nullptr;
};
// False when the breakpoint has no highlight (a system breakpoint, or a
// type other than memory read, write, both, or op-code read).
bool GetBreakpointHighlight(const Breakpoint& breakpoint, BreakpointHighlight& highlight);

// The widest of a list column's texts, found by measuring only the longest
// few: measuring every row of a long list would cost more than filling it.
class ColumnFit {
 public:
  // Whether a text of that many characters could be among the kept ones
  // (so that a caller can skip making a text that cannot be).
  bool Wants(std::size_t length) const { return m_longest.size() < kKept || length > m_longest.back().length(); }
  void Offer(const wxString& text);
  bool Empty() const { return m_longest.empty(); }
  // The width that shows every text offered, with the margin the toolkit's
  // own fitting leaves.
  int Width(wxWindow* window) const;

 private:
  static constexpr std::size_t kKept = 6;
  std::vector<wxString> m_longest;
};

// Fits every column of a report list to the larger of its heading and its
// texts, as the toolkit measures them (every row: a list of many rows, or a
// virtual one, measures its texts with ColumnFit and the heading with the
// list emptied).
void FitListColumns(wxListCtrl* list);

// Keeps a frame from being made smaller than its tool bar is wide and than
// `contentHeight` pixels under its bars (by a window manager, a placement
// stored by an earlier run, or the user): below that GTK has no room to lay
// its bars and fields out and complains on standard error.
void KeepRoomForContents(wxFrame* frame, int contentHeight);
// The height a list's headings and a few rows take.
constexpr int kListRoom = 160;

// Shows or hides every item of the sizer, nested sizers included; does not
// lay the sizer out again.
void ShowSizerContents(wxSizer* sizer, bool show);
// The translated "Yes" or "No".
wxString YesNoText(bool value);
// UTF-8 to text; bytes that are not UTF-8 go through the locale's 8-bit
// conversion instead, and where that fails too (a UTF-8 locale) each such
// byte shows as its Latin-1 character: nothing given is shown as nothing.
wxString Utf8ToWxString(const std::string& bytes);
// A file name to show (a label, a message, a title): as Utf8ToWxString.
wxString PathDisplayText(const std::filesystem::path& path);
// A file name for a control that gives it back (a file dialog, a text field
// read again) and the way back: through the toolkit's file-name conversion,
// which keeps bytes that are not UTF-8, so the name returns byte for byte.
// The file dialogs hand their names over in this form.
wxString PathToWxString(const std::filesystem::path& path);
std::filesystem::path WxStringToPath(const wxString& text);
// Writes the image in that format as the whole new file (written aside and
// renamed over it, as every file the programs write): on failure the earlier
// file stays as it was. False when encoding or writing failed.
bool SaveImageFile(const wxImage& image, const std::filesystem::path& path, wxBitmapType type);
// Empty when the text cannot be encoded.
std::string WxStringToUtf8(const wxString& text);
// Text in the system's 8-bit code page (the settings' narrow texts and the
// evaluator's input); UTF-8 when the code page cannot hold it.
std::string WxStringToNarrow(const wxString& text);
wxString NarrowToWxString(const std::string& bytes);

// Numbers the joysticks present: entry n holds the position of system
// joystick n among the present ones (0 for the first), 0 for absent ones.
using JoystickIndexMap = std::array<int32_t, 16>;
// Refills the map from the number of system joystick devices and a query
// of whether device n answers.
void BuildJoystickIndexMap(int32_t deviceCount, const std::function<bool(int32_t)>& present);
// The map's entry for a system joystick number (one outside 0 to 15 counts
// as 0).
int32_t JoystickIndex(int32_t systemNumber);
const JoystickIndexMap& GetJoystickIndexMap();
