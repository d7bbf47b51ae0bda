#pragma once

// DebuggerRegWin: the "Z80 Registers" tool window. Shows every register,
// flag and interrupt state of the host's machine, paints red each value
// that differs from the refresh before, and writes edited registers, flag
// bits and IFF1 back (with a warning, which the user can silence, while
// the machine runs). It re-reads the registers on the idle pass after a
// notification of a new machine, a peripheral change, a change of run
// state or of the machine's state, and redisplays after a change of number
// style or "Refresh".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/devtools/z80_registers.h"
#include "core/machine/observer.h"
#include "layouts/debugger_regs_form.h"
#include "host_access.h"

class MachineHost;
class WinCapture;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxMenuEvent;
class wxStaticText;
class wxTextCtrl;

namespace debugger_regs {

// A register as its field shows it: "$" and four upper-case hex digits (two
// for I and R) or decimal.
std::string FormatRegister(uint8_t id, uint16_t value, bool hex);
// The value an accepted entry writes: the result modulo 65536, and for I
// and R at most 255.
uint16_t EntryValue(uint8_t id, int64_t result);

}  // namespace debugger_regs

class DebuggerRegWin : public DebuggerRegs, public IObserver {
 public:
  DebuggerRegWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~DebuggerRegWin() override;

  void Notify(int code, int value) override;

  // Reads the registers and shows them; roll moves the shown values into
  // the "before" set first (what the idle pass does after a notification).
  void Reload(bool roll);
  const Z80Registers& GetShown() const { return m_current; }
  // The field of a register id (0 to 13); null for any other id.
  wxTextCtrl* FieldOf(uint8_t id) const;
  // The letter above bit 7 - k of F (k = 0 to 7), and the "IFF1:" label.
  wxStaticText* FlagLabel(int k) const;
  wxStaticText* Iff1Label() const { return m_iff1Label; }

 private:
  void DisplayAll();
  void ShowRegister(wxTextCtrl* field, uint8_t id);
  void ShowFlags(bool setCheckBoxes);
  void ShowInterruptState();
  void RepaintIfColoured();
  // While the machine runs, the warning that it may overwrite a change
  // (unless the user silenced it); true then.
  bool WarnIfRunning();
  void ReadCurrent();

  void OnIdle(wxIdleEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnRegisterEntered(wxCommandEvent& event);
  void OnToggleHex(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);
  void OnCloseItem(wxCommandEvent& event);
  void OnFlagToggled(wxCommandEvent& event);
  void OnIff1Toggled(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void LeaveObservers();

  std::function<void()> m_onClose;
  std::unique_ptr<WinCapture> m_capture;
  HostHandle m_host;
  bool m_previousValid = false;
  bool m_redrawPending = false;
  std::atomic<bool> m_reloadPending{false};
  std::atomic<bool> m_redisplayPending{false};
  bool m_observing = false;
  Z80Registers m_current;
  Z80Registers m_previous;
};

// Installs the maker of the "Z80 Registers" window.
void RegisterDebuggerRegWindow();
