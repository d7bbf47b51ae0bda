#pragma once

// SnippetEditorWin: the editor of the ten Lua snippets kept in the
// settings. It runs the chosen one in the main window's host, picks the
// snippet run at start-up, renames snippets, resets them to the built-in
// set and saves them with the settings, refusing to save text that does not
// compile (unless Ctrl is held).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "core/machine/observer.h"
#include "layouts/snippet_editor_form.h"
#include "win_capture.h"
#include "host_access.h"

class MachineHost;
struct SnippetTable;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxMenuEvent;
class wxTimerEvent;

class SnippetEditorWin : public SnippetEditorForm, public IObserver {
 public:
  SnippetEditorWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~SnippetEditorWin() override;

  void Notify(int code, int value) override;

  void PopulateChoice();
  void ShowSnippet(int slot);
  void StoreEditorText(int slot);
  void UpdateEditTools();
  // Stores the shown text and writes the settings; with `check` (and Ctrl
  // not held) first compiles every snippet and stops at the first that
  // fails, showing it. True when the settings were written.
  bool SaveAll(bool check);
  // Compiles the text in a Lua state of its own; on failure shows the
  // problem and gives the line Lua named (0 when none).
  bool CheckSnippetSyntax(const std::string& text, uint32_t& line);

  int CurrentSlot() const { return m_current; }

  // Whether Ctrl is held down now; tests replace it.
  static std::function<bool()> s_isControlDown;

 private:
  enum class SaveOutcome { kSaved, kSyntaxError, kWriteFailed };
  SaveOutcome SaveAllResult(bool check);

  void OnIdle(wxIdleEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnChoice(wxCommandEvent& event);
  void OnSaveAll(wxCommandEvent& event);
  void OnRun(wxCommandEvent& event);
  void OnRunAtStartup(wxCommandEvent& event);
  void OnRename(wxCommandEvent& event);
  void OnCut(wxCommandEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnPaste(wxCommandEvent& event);
  void OnUndo(wxCommandEvent& event);
  void OnRedo(wxCommandEvent& event);
  void OnResetSnippets(wxCommandEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  bool IsStartupSnippet(int slot) const;
  void SetStartupTool(bool on);

  HostHandle m_host;
  std::unique_ptr<WinCapture> m_placement;
  std::function<void()> m_onClose;
  SnippetTable* m_snippets;
  wxTimer m_toolTimer;
  std::atomic<bool> m_autorunCheckPending{false};
  int32_t m_current = -1;
  bool m_observing = false;

  wxDECLARE_EVENT_TABLE();
};

// The line a Lua compile error names: the digits between its first colon
// and the next one (Lua writes the chunk name, a colon, the line number and a
// colon before the reason); 0 when there are none or they do not fit in 32
// bits.
uint32_t SnippetErrorLine(const std::string& message);

// Installs the snippet editor's maker in the tool-window registry.
void RegisterSnippetEditor();
