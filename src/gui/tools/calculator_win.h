#pragma once

// CalculatorWin: the "Calculator" tool window. Evaluates the typed
// expression with the host's debugger evaluator (registers, debugger
// variables, symbols) and shows the 64-bit result in decimal, hexadecimal
// and binary, or the evaluator's complaint in the status bar.
//
// The result follows the machine: the input's changes and the host's
// notifications that the machine's state may have changed only raise one
// atomic flag, and the next idle event evaluates once.

#include <atomic>
#include <functional>
#include <memory>

#include "core/foundations/page_descriptor.h"
#include "core/machine/observer.h"
#include "layouts/calculator_form.h"
#include "win_capture.h"
#include "host_access.h"

class MachineHost;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;

class CalculatorWin : public CalculatorForm, public IObserver {
 public:
  CalculatorWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~CalculatorWin() override;

  // Emulation thread, with the host's locks held: only raises the flag.
  void Notify(int code, int value) override;
  // GUI thread: evaluates the input and fills the fields.
  void Recalculate();

  bool RecalculationPending() const { return m_recalculate.load(); }

 private:
  void OnIdle(wxIdleEvent& event);
  void OnInputChanged(wxCommandEvent& event);
  void OnInsertSymbol(wxCommandEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::unique_ptr<WinCapture> m_placement;
  HostHandle m_host;
  std::function<void()> m_onClose;
  // Where the symbol selector starts; it moves there to the last choice.
  PageDescriptor m_symbolLocation{0, RAMPage::any, ROMType::any};
  bool m_lastOk = false;
  bool m_outcomeKnown = false;
  std::atomic<bool> m_recalculate{false};

  wxDECLARE_EVENT_TABLE();
};

// Installs the calculator's maker in the tool-window registry.
void RegisterCalculatorWindow();
