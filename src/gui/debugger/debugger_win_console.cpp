// The debugger window's command line and inline assembler: the handler of
// the input line and its "=" button, and what the lines act on (the
// evaluator and registers in jobs on the host's thread, the disassembly
// view, the memory and watch windows of the main window).

#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/console_logic.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "tool_window_owner.h"
#include "tool_windows.h"
#include "widgets.h"

// Adapter through which the console logic reaches the window. It holds only a reference and lives
// for one command line. Whatever touches the machine goes through the window's jobs, while view
// and tool window requests stay on the GUI thread.
class DebuggerWin::Console final : public debugger_console::ConsoleTarget {
 public:
  explicit Console(DebuggerWin& window) : m_win(window) {}

  bool Evaluate(std::string_view expression, int64_t& value, std::string& error) override {
    // Capturing by reference is sound because Job returns only with the work's result, so value
    // and error outlive it. The error is fetched in the same job, before another evaluation can
    // replace the last result.
    return m_win.Job([&](MachineHost& host) {
      DebuggerEvalExpr& evaluator = host.Debugger().GetDebuggerEvaluator();
      if (evaluator.Evaluate(expression, value)) return true;
      error = utils::Evaluator::ResultToString(evaluator.LastResult());
      return false;
    });
  }

  bool AssignRegister(std::string_view name, int64_t value) override {
    return m_win.Job([&](MachineHost& host) {
      if (host.GetMachine() == nullptr) return false;
      // The cast keeps the bit pattern of a negative value: -1 is passed as 0xFFFFFFFFFFFFFFFF.
      if (!host.Debugger().GetDebuggerEvaluator().SetRegister(name, static_cast<uint64_t>(value))) return false;
      // Observers are told only after a successful assignment, so that the views showing registers
      // catch up; a refused name causes no refresh.
      host.NotifyObservers(ObserverEvent::MachineStateChanged, 0);
      return true;
    });
  }

  bool HasMachine() override { return m_win.HasMachine(); }

  bool ResolveInHex() override { return Config::Get().DebuggerResolveInHex; }

  bool CanShowMemory() override {
    return Owner() != nullptr && tool_windows::FindMemoryAddressShower() != nullptr;
  }

  bool ShowMemory(int tab, const std::string& address, bool follow, const std::string& name) override {
    ToolWindowOwner* owner = Owner();
    return owner != nullptr && owner->OpenMemory(tab, address, follow, name);
  }

  bool AssembleLine(const std::string& statement, std::string& message, bool write) override {
    return m_win.AssembleLine(statement, message, write);
  }

  bool FindMemory(const std::string& text) override { return m_win.ConsoleFindMemory(text); }

  bool GoToAddress(const std::string& text) override {
    // Parsing starts from address 0 with no particular page. When it fails, the view is not moved.
    PageDescriptor where{0, RAMPage::any, ROMType::any};
    if (!m_win.Job([&](MachineHost& host) { return host.ParseAddress(where, text); })) return false;
    m_win.ViewGoTo(where, true, false);
    return true;
  }

  bool AddWatch(const std::string& expression) override {
    ToolWindowOwner* owner = Owner();
    return owner != nullptr && owner->AddWatch(expression);
  }

  bool FormatWatch(const std::string& watch, std::string& text) override {
    return m_win.Job([&](MachineHost& host) {
      // FormatWatch also delivers the number, which is not needed here; only the text is passed
      // on.
      int64_t value = 0;
      return host.Debugger().FormatWatch(watch, value, text);
    });
  }

 private:
  ToolWindowOwner* Owner() const { return ToolWindowOwnerOf(m_win.m_mainWin); }

  DebuggerWin& m_win;
};

void DebuggerWin::OnConsoleLine(wxCommandEvent&) {
  const wxString typed = m_commandText->GetValue();
  // Characters the 8-bit set lacks fall back on UTF-8, whose bytes no
  // expression accepts either.
  const std::string line = WxStringToNarrow(typed);
  const bool ok = RunConsoleLine(line);
  if (ok) {
    m_commandText->SetForegroundColour(wxColour(0, 0, 0));
  } else if (!typed.empty()) {
    m_commandText->SetForegroundColour(wxColour(255, 0, 0));
  }
  m_commandText->Refresh();
}

bool DebuggerWin::RunConsoleLine(const std::string& line) {
  Console console(*this);
  std::string result;
  const bool ok = debugger_console::RunConsoleLine(console, line, result);
  m_resultText->SetValue(wxString(result.c_str(), wxConvLibc));
  return ok;
}

bool DebuggerWin::RunDotCommand(const std::string& line) {
  Console console(*this);
  std::string result;
  const bool ok = debugger_console::RunDotCommand(console, line, result);
  m_resultText->SetValue(wxString(result.c_str(), wxConvLibc));
  return ok;
}

bool DebuggerWin::ConsoleShowMemory(const std::string& arguments, std::string& message) {
  Console console(*this);
  return debugger_console::ConsoleShowMemory(console, arguments, message);
}

bool DebuggerWin::ConsoleFindMemory(const std::string& text) {
  // The text must be stored before the find event is queued, because the dialog opens later and
  // has to find it there. The true returned below therefore means that the search was requested,
  // not that anything was found.
  debugger_console::StoreFindText(Config::Get().memory_tabs, text);
  // The view opens the find dialog over itself, which starts at once.
  QueueDisassemblyFind(0);
  return true;
}

bool DebuggerWin::AssembleLine(const std::string& statement, std::string& message, bool write) {
  // The view's cursor is taken on the GUI thread before the job, which needs it as the address to
  // assemble at.
  const PageDescriptor cursor = GetViewCursor();
  PageDescriptor end{};
  const bool ok = Job([&](MachineHost& host) {
    // The paused state is read inside the job that assembles, so the machine cannot start running
    // between the check and the write.
    const bool paused = host.GetExecutionState() == ExecutionState::Paused;
    return debugger_console::AssembleStatement(*m_assembler, host.GetMachine(), paused, cursor, statement, write,
                                               message, end);
  });
  // After a write the view moves to the location handed back in end, without a history entry, so
  // that entering several statements does not fill the history. A statement that is only shown
  // leaves the view alone.
  if (ok && write) ViewGoTo(end, false, false);
  return ok;
}
