/*
 * Shows the value of the typed expression and keeps it current. Edits and machine notifications
 * raise m_recalculate, the idle handler takes the flag down, and Recalculate evaluates through
 * OnHost and then fills the fields. The window observes the host from the end of its constructor
 * until its destructor. The expression is kept in Config from one window to the next.
 */
#include "tools/calculator_win.h"

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/host/machine_host.h"
#include "host_lock.h"
#include "debugger/select_symbol_dlg.h"
#include "tool_windows.h"
#include "tools/calculator_texts.h"
#include "widgets.h"

wxBEGIN_EVENT_TABLE(CalculatorWin, CalculatorForm)
  EVT_IDLE(CalculatorWin::OnIdle)
  EVT_TEXT(CalculatorForm::kInputTextId, CalculatorWin::OnInputChanged)
  EVT_TEXT_ENTER(CalculatorForm::kInputTextId, CalculatorWin::OnInputChanged)
  EVT_MENU(CalculatorForm::kInsertSymbolId, CalculatorWin::OnInsertSymbol)
  EVT_MENU(wxID_CLOSE, CalculatorWin::OnCloseCommand)
  EVT_CLOSE(CalculatorWin::OnClose)
wxEND_EVENT_TABLE()

CalculatorWin::CalculatorWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : CalculatorForm(parent, wxID_ANY, wxGetTranslation("Calculator"), wxDefaultPosition, wxSize(358, 227)),
      m_host(host),
      m_onClose(std::move(onClose)) {
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::CalculatorWin);
  SetBackgroundColour(wxColour(192, 192, 192));

  SetSizeHints(GetSize(), GetMaxSize());
  // SetValue, unlike ChangeValue, sends a text event, so the restored expression raises the flag
  // and is evaluated at the next idle time.
  m_inputText->SetValue(Utf8ToWxString(Config::Get().CalculatorInput));
  SetSizeHints(GetSize(), GetMaxSize());
  // Only wider, up to twice the width; the height stays.
  const wxSize size = GetSize();
  SetSizeHints(GetMinSize(), wxSize(size.GetWidth() * 2, size.GetHeight()));

  // Comes last because notifications can arrive from another thread as soon as the window is
  // registered.
  m_host->AddObserver(this);
}

CalculatorWin::~CalculatorWin() {
  // Must precede the members' destruction, or a late notification would write to a flag that is
  // gone.
  m_host->RemoveObserver(this);
  m_placement.reset();
}

void CalculatorWin::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::ExecutionStateChanged:
    case ObserverEvent::MachineStateChanged:
    case ObserverEvent::MemoryEdited:
      // Several events before the next idle time merge into one evaluation.
      m_recalculate.exchange(true);
      break;
    default:
      break;
  }
}

void CalculatorWin::Recalculate() {
  const std::string input = WxStringToUtf8(m_inputText->GetValue());
  const calculator::Outcome outcome = OnHost(
      *m_host, [&input](MachineHost& host) { return calculator::Evaluate(host.Debugger().GetDebuggerEvaluator(), input); });
  if (outcome.ok) {
    m_decValue->ChangeValue(outcome.decimal);
    m_hexValue->ChangeValue(outcome.hexadecimal);
    m_binValue->ChangeValue(outcome.binary);
  }
  // The fields are emptied only on the first outcome or when success turns to failure; after
  // further failures they are already empty.
  if (!m_outcomeKnown || outcome.ok != m_lastOk) {
    m_outcomeKnown = true;
    m_lastOk = outcome.ok;
    if (!outcome.ok) {
      m_decValue->ChangeValue(wxEmptyString);
      m_hexValue->ChangeValue(wxEmptyString);
      m_binValue->ChangeValue(wxEmptyString);
    }
  }
  m_statusBar->SetStatusText(Utf8ToWxString(outcome.status), 0);
}

void CalculatorWin::OnIdle(wxIdleEvent& event) {
  // The flag is lowered before evaluating, so a change that arrives meanwhile raises it again and
  // is not lost.
  if (m_recalculate.exchange(false)) Recalculate();
  event.Skip();
}

void CalculatorWin::OnInputChanged(wxCommandEvent&) { m_recalculate.exchange(true); }

void CalculatorWin::OnInsertSymbol(wxCommandEvent&) {
  std::string name;
  SelectSymbolDlg dialog(*m_host, &m_symbolLocation, &name, this);
  if (dialog.ShowModal() != wxID_OK) return;
  // Inserts at the caret; the text event this sends brings the new evaluation.
  m_inputText->WriteText(Utf8ToWxString(name));
}

void CalculatorWin::OnCloseCommand(wxCommandEvent&) { Close(false); }

void CalculatorWin::OnClose(wxCloseEvent&) {
  Config::Get().CalculatorInput = WxStringToUtf8(m_inputText->GetValue());
  if (m_onClose) m_onClose();
  // Emptied after the call, so a second close event before the deferred destruction does not
  // report again.
  m_onClose = nullptr;
  Destroy();
}

void RegisterCalculatorWindow() {
  tool_windows::RegisterMaker(ToolWindowId::CalculatorWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                // Allocated with new because the window ends itself through
                                // Destroy.
                                return new CalculatorWin(parent, host, std::move(onClose));
                              });
}
