#include "media/snippet_editor_win.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "gui_settings.h"
#include "host_lock.h"
#include "media/code_editor.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

constexpr int kToolTimerId = 16385;
constexpr int kToolIntervalMs = 2000;
constexpr int kLastSlot = static_cast<int>(kSnippetCount) - 1;

}  // namespace

uint32_t SnippetErrorLine(const std::string& message) {
  const std::size_t first = message.find(':');
  if (first == std::string::npos) return 0;
  const std::size_t second = message.find(':', first + 1);
  if (second == std::string::npos || second == first + 1) return 0;
  const std::string digits = message.substr(first + 1, second - first - 1);
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  if (digits.size() > 10) return 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
  return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

std::function<bool()> SnippetEditorWin::s_isControlDown = [] { return wxGetKeyState(WXK_CONTROL); };

wxBEGIN_EVENT_TABLE(SnippetEditorWin, SnippetEditorForm)
  EVT_IDLE(SnippetEditorWin::OnIdle)
  EVT_TIMER(kToolTimerId, SnippetEditorWin::OnTimer)
  EVT_MENU_OPEN(SnippetEditorWin::OnMenuOpen)
  EVT_CHOICE(snippet_form_id::kSnippetChoice, SnippetEditorWin::OnChoice)
  EVT_MENU(snippet_form_id::kSaveAll, SnippetEditorWin::OnSaveAll)
  EVT_MENU(snippet_form_id::kRun, SnippetEditorWin::OnRun)
  EVT_MENU(snippet_form_id::kRunAtStartup, SnippetEditorWin::OnRunAtStartup)
  EVT_MENU(snippet_form_id::kRename, SnippetEditorWin::OnRename)
  EVT_MENU(wxID_CUT, SnippetEditorWin::OnCut)
  EVT_MENU(wxID_COPY, SnippetEditorWin::OnCopy)
  EVT_MENU(wxID_PASTE, SnippetEditorWin::OnPaste)
  EVT_MENU(wxID_UNDO, SnippetEditorWin::OnUndo)
  EVT_MENU(wxID_REDO, SnippetEditorWin::OnRedo)
  EVT_MENU(snippet_form_id::kResetSnippets, SnippetEditorWin::OnResetSnippets)
  EVT_MENU(wxID_CLOSE, SnippetEditorWin::OnCloseCommand)
  EVT_CLOSE(SnippetEditorWin::OnClose)
wxEND_EVENT_TABLE()

SnippetEditorWin::SnippetEditorWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : SnippetEditorForm(parent, wxID_ANY, wxGetTranslation("Snippet Editor"), wxDefaultPosition,
                        wxSize(633, 300)),
      m_host(host),
      m_onClose(std::move(onClose)),
      m_snippets(&Config::Get().snippets),
      m_toolTimer(this, kToolTimerId) {
  // GTK sets each tool's label under its picture with wide padding: at the
  // layout's width the snippet selector would fall into the tool bar's
  // overflow menu, out of reach. The frame starts wide enough for the whole
  // bar (a saved placement still wins).
  const int barWidth = m_toolBar->GetBestSize().x + 16;
  const int screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this);
  if (barWidth > GetSize().x) SetSize(std::min(barWidth, screenWidth > 0 ? screenWidth : barWidth), GetSize().y);
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::SnippetEditorWin);
  const int widths[] = {-1, -2};  // relative: a third and two thirds
  m_statusBar->SetStatusWidths(2, widths);
  PopulateChoice();
  m_toolTimer.Start(kToolIntervalMs, wxTIMER_CONTINUOUS);
  if (m_host != nullptr) {
    m_host->AddObserver(this);
    m_observing = true;
  }
}

SnippetEditorWin::~SnippetEditorWin() {
  m_toolTimer.Stop();
  // A window destroyed without its close sequence still stops listening.
  if (m_observing && m_host != nullptr) m_host->RemoveObserver(this);
}

void SnippetEditorWin::Notify(int code, int) {
  if (code == ToCode(ObserverEvent::OptionsChanged)) m_autorunCheckPending.store(true);
}

bool SnippetEditorWin::IsStartupSnippet(int slot) const {
  return slot >= 0 && Config::Get().AutorunSnippetNum == static_cast<uint64_t>(slot) + 1;
}

void SnippetEditorWin::SetStartupTool(bool on) { m_toolBar->ToggleTool(snippet_form_id::kRunAtStartup, on); }

void SnippetEditorWin::PopulateChoice() {
  m_snippetChoice->Clear();
  for (int slot = 0; slot <= kLastSlot; ++slot) m_snippetChoice->Append(FormatSnippetName(*m_snippets, slot));
  const int last = static_cast<int>(std::min<uint64_t>(Config::Get().LastSnippetViewed, kLastSlot));
  m_snippetChoice->SetSelection(last);
  ShowSnippet(last);
}

void SnippetEditorWin::ShowSnippet(int slot) {
  slot = std::clamp(slot, 0, kLastSlot);
  m_current = slot;
  Config::Get().LastSnippetViewed = static_cast<uint64_t>(slot);
  m_editor->SetUndoCollection(false);
  m_editor->SetText(wxString::FromUTF8(m_snippets->slots[static_cast<std::size_t>(slot)].code));
  m_editor->EmptyUndoBuffer();
  m_editor->SetUndoCollection(true);
  UpdateEditTools();
  SetStartupTool(IsStartupSnippet(slot));
}

void SnippetEditorWin::StoreEditorText(int slot) {
  if (slot < 0 || slot > kLastSlot) return;
  const std::string text = WxStringToUtf8(m_editor->GetText());
  Snippet& snippet = m_snippets->slots[static_cast<std::size_t>(slot)];
  if (text != snippet.code) {
    snippet.code = text;
    m_snippets->modified = true;
  }
}

void SnippetEditorWin::UpdateEditTools() {
  const bool selection = m_editor->GetSelectionStart() < m_editor->GetSelectionEnd();
  m_toolBar->EnableTool(wxID_CUT, selection && m_editor->IsEditable());
  m_toolBar->EnableTool(wxID_COPY, selection);
  m_toolBar->EnableTool(wxID_PASTE, m_editor->CanPaste());
  m_toolBar->EnableTool(wxID_UNDO, m_editor->CanUndo());
  m_toolBar->EnableTool(wxID_REDO, m_editor->CanRedo());
}

bool SnippetEditorWin::CheckSnippetSyntax(const std::string& text, uint32_t& line) {
  line = 0;
  LuaState state(true);
  lua_State* L = state.GetMainState();
  if (L == nullptr) return true;
  const int status = luaL_loadbufferx(L, text.data(), text.size(), "(snippet)", "t");
  if (status == LUA_OK) {
    lua_pop(L, 1);
    return true;
  }
  const char* message = lua_tostring(L, -1);
  const std::string reason = message != nullptr ? message : "";
  lua_pop(L, 1);
  line = SnippetErrorLine(reason);
  ShowMessageBox(wxGetTranslation("There's a problem with the snippet:\n").utf8_string() + reason,
                 GetTitle().utf8_string(), wxOK | wxICON_ERROR, this);
  return false;
}

bool SnippetEditorWin::SaveAll(bool check) { return SaveAllResult(check) == SaveOutcome::kSaved; }

SnippetEditorWin::SaveOutcome SnippetEditorWin::SaveAllResult(bool check) {
  StoreEditorText(m_snippetChoice->GetSelection());
  if (check && !(s_isControlDown && s_isControlDown())) {
    for (int slot = 0; slot <= kLastSlot; ++slot) {
      uint32_t line = 0;
      if (CheckSnippetSyntax(m_snippets->slots[static_cast<std::size_t>(slot)].code, line)) continue;
      m_snippetChoice->SetSelection(slot);
      StoreEditorText(m_current);
      ShowSnippet(slot);
      if (line > 0) m_editor->GotoLine(static_cast<int>(line) - 1);
      m_editor->SetFocus();
      return SaveOutcome::kSyntaxError;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(gui_settings::Lock());
  Config& config = Config::Get();
  if (config.database == nullptr || !config.database->IsOpen()) return SaveOutcome::kWriteFailed;
  ConfigSerialiser serialiser(config, &config.database->GetDatabase());
  return serialiser.Write(write_reason::kSnippets) ? SaveOutcome::kSaved : SaveOutcome::kWriteFailed;
}

// ---- Events ------------------------------------------------------------------------------

void SnippetEditorWin::OnIdle(wxIdleEvent& event) {
  if (m_autorunCheckPending.exchange(false)) SetStartupTool(IsStartupSnippet(m_current));
  event.Skip();
}

void SnippetEditorWin::OnTimer(wxTimerEvent&) { UpdateEditTools(); }

void SnippetEditorWin::OnMenuOpen(wxMenuEvent& event) {
  if (event.GetMenu() == m_fileMenu) {
    m_fileMenu->Check(snippet_form_id::kRunAtStartup, IsStartupSnippet(m_current));
  } else if (event.GetMenu() == m_editMenu) {
    const bool selection = m_editor->GetSelectionStart() < m_editor->GetSelectionEnd();
    m_editMenu->Enable(wxID_CUT, selection && m_editor->IsEditable());
    m_editMenu->Enable(wxID_COPY, selection);
    m_editMenu->Enable(wxID_PASTE, m_editor->CanPaste());
    m_editMenu->Enable(wxID_UNDO, m_editor->CanUndo());
    m_editMenu->Enable(wxID_REDO, m_editor->CanRedo());
  }
}

void SnippetEditorWin::OnChoice(wxCommandEvent&) {
  StoreEditorText(m_current);
  ShowSnippet(m_snippetChoice->GetSelection());
}

void SnippetEditorWin::OnSaveAll(wxCommandEvent&) { SaveAll(true); }

void SnippetEditorWin::OnRun(wxCommandEvent&) {
  m_statusBar->SetStatusText(wxGetTranslation("Running..."), 1);
  const int slot = m_snippetChoice->GetSelection();
  StoreEditorText(slot);
  if (m_host == nullptr || slot < 0) return;
  Status result = Status::ok;
  std::string error;
  OnHost(m_host, [slot, &result, &error](MachineHost& host) {
    result = host.Scripting().RunSnippet(static_cast<uint32_t>(slot), false);
    if (result != Status::ok) {
      LuaInterface* lua = host.Scripting().GetLuaInterface();
      if (lua != nullptr && lua->GetState() != nullptr) error = lua->GetState()->GetErrorText();
    }
  });
  m_statusBar->SetStatusText(result == Status::ok ? wxString("0 OK, 0:1") : Utf8ToWxString(error), 1);
}

void SnippetEditorWin::OnRunAtStartup(wxCommandEvent& event) {
  Config& config = Config::Get();
  config.AutorunSnippetNum = event.IsChecked() ? std::min<uint64_t>(static_cast<uint64_t>(m_current) + 1, 10) : 0;
  SetStartupTool(IsStartupSnippet(m_current));
}

void SnippetEditorWin::OnRename(wxCommandEvent&) {
  const int slot = m_snippetChoice->GetSelection();
  if (slot < 0 || slot > kLastSlot) return;
  Snippet& snippet = m_snippets->slots[static_cast<std::size_t>(slot)];
  wxTextEntryDialog dialog(this, wxGetTranslation("Enter a name for this snippet."),
                           wxGetTranslation("Rename Snippet"), wxString::FromUTF8(snippet.name));
  dialog.SetMaxLength(100);
  if (dialog.ShowModal() != wxID_OK) return;
  const std::string name = WxStringToUtf8(dialog.GetValue());
  if (name != snippet.name) {
    snippet.name = name;
    m_snippets->modified = true;
    m_snippets->menus_built.clear();
  }
  m_snippetChoice->SetString(static_cast<unsigned int>(slot), FormatSnippetName(*m_snippets, slot));
}

void SnippetEditorWin::OnCut(wxCommandEvent&) {
  m_editor->Cut();
  UpdateEditTools();
}

void SnippetEditorWin::OnCopy(wxCommandEvent&) {
  m_editor->Copy();
  UpdateEditTools();
}

void SnippetEditorWin::OnPaste(wxCommandEvent&) {
  m_editor->Paste();
  UpdateEditTools();
}

void SnippetEditorWin::OnUndo(wxCommandEvent&) {
  m_editor->Undo();
  UpdateEditTools();
}

void SnippetEditorWin::OnRedo(wxCommandEvent&) {
  m_editor->Redo();
  UpdateEditTools();
}

void SnippetEditorWin::OnResetSnippets(wxCommandEvent&) {
  const int answer =
      ShowMessageBox(wxGetTranslation("Do you wish to reset all snippets back to their factory versions?").utf8_string(),
                     wxGetTranslation("Reset Snippets").utf8_string(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
  if (answer != wxID_YES) return;
  Config::SetDefaultSnippets(*m_snippets);
  Config::Get().AutorunSnippetNum = 0;
  PopulateChoice();
}

void SnippetEditorWin::OnCloseCommand(wxCommandEvent&) { Close(false); }

void SnippetEditorWin::OnClose(wxCloseEvent& event) {
  // Only a snippet that does not compile keeps the window open; a failed
  // write of the settings does not.
  if (SaveAllResult(event.CanVeto()) == SaveOutcome::kSyntaxError && event.CanVeto()) {
    event.Veto();
    return;
  }
  if (m_observing && m_host != nullptr) m_host->RemoveObserver(this);
  m_observing = false;
  if (m_onClose) m_onClose();
  m_onClose = nullptr;
  Destroy();
}

void RegisterSnippetEditor() {
  tool_windows::RegisterMaker(ToolWindowId::SnippetEditorWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new SnippetEditorWin(parent, host, std::move(onClose));
                              });
}
