/*
 * Shows the Z80 registers, flags and interrupt state, marks in red what differs from the previous
 * snapshot, and writes edits back to the machine. Notifications from the host only set atomic
 * flags; the idle handler turns them into a fresh read and a redraw. m_current holds the last
 * values read and m_previous the base for the red marks, and Reload decides whether the old values
 * become the new base. Edits run as host jobs and update m_current alone, so a changed register
 * turns red.
 */
#include "debugger/debugger_reg_win.h"

#include <optional>

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <boost/algorithm/string/trim.hpp>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "win_capture.h"
#include "widgets.h"

namespace {

constexpr uint32_t kRunningWarningId = 9;
const wxColour kBlack(0, 0, 0);
const wxColour kChangedRed(255, 0, 0);
const wxColour kGrey(192, 192, 192);

// Setting a control to what it shows already still costs the toolkit a
// redraw: these change only what differs.
void SetText(wxTextCtrl* field, const wxString& text) {
  // ChangeValue sends no text event, unlike SetValue, so a redraw is not mistaken for typing.
  if (field->GetValue() != text) field->ChangeValue(text);
}
void SetLabelText(wxWindow* window, const wxString& text) {
  if (window->GetLabel() != text) window->SetLabel(text);
}
void SetTicked(wxCheckBox* box, bool on) {
  if (box->GetValue() != on) box->SetValue(on);
}

constexpr uint8_t Id(Z80RegisterId id) { return static_cast<uint8_t>(id); }

// Field ids 1002 to 1015 to register ids.
constexpr uint8_t kFieldRegister[14] = {
    Id(Z80RegisterId::pc), Id(Z80RegisterId::af),     Id(Z80RegisterId::bc),
    Id(Z80RegisterId::de), Id(Z80RegisterId::hl),     Id(Z80RegisterId::ix),
    Id(Z80RegisterId::i),  Id(Z80RegisterId::sp),     Id(Z80RegisterId::af_alt),
    Id(Z80RegisterId::bc_alt), Id(Z80RegisterId::de_alt), Id(Z80RegisterId::hl_alt),
    Id(Z80RegisterId::iy), Id(Z80RegisterId::r),
};

}  // namespace

namespace debugger_regs {

std::string FormatRegister(uint8_t id, uint16_t value, bool hex) {
  const bool byte = id == Id(Z80RegisterId::i) || id == Id(Z80RegisterId::r);
  if (!hex) return std::to_string(byte ? (value & 0xFF) : value);
  return byte ? utils::HexByte(static_cast<uint8_t>(value)) : utils::HexWord(value);
}

uint16_t EntryValue(uint8_t id, int64_t result) {
  auto value = static_cast<uint16_t>(static_cast<uint64_t>(result) & 0xFFFF);
  if ((id == Id(Z80RegisterId::i) || id == Id(Z80RegisterId::r)) && value > 255) value = 255;
  return value;
}

}  // namespace debugger_regs

DebuggerRegWin::DebuggerRegWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : DebuggerRegs(parent, wxID_ANY, _("Z80 Registers")),
      m_onClose(std::move(onClose)),
      m_host(host) {
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::DebuggerRegWin);
  // The first read must come before DisplayAll, and it also fills the comparison base, so the
  // window opens without red marks.
  ReadCurrent();
  DisplayAll();

  Bind(wxEVT_IDLE, &DebuggerRegWin::OnIdle, this);
  Bind(wxEVT_MENU_OPEN, &DebuggerRegWin::OnMenuOpen, this);
  // One handler serves the whole id range from PC to R, and derives the register from the distance
  // to the first id.
  Bind(wxEVT_TEXT_ENTER, &DebuggerRegWin::OnRegisterEntered, this, kPcId, kRId);
  Bind(wxEVT_MENU, &DebuggerRegWin::OnToggleHex, this, kHexItemId);
  Bind(wxEVT_MENU, &DebuggerRegWin::OnRefresh, this, wxID_REFRESH);
  Bind(wxEVT_MENU, &DebuggerRegWin::OnCloseItem, this, wxID_CLOSE);
  Bind(wxEVT_CHECKBOX, &DebuggerRegWin::OnFlagToggled, this, kSignCheckId, kCarryCheckId);
  Bind(wxEVT_CHECKBOX, &DebuggerRegWin::OnIff1Toggled, this, kIff1CheckId);
  Bind(wxEVT_CLOSE_WINDOW, &DebuggerRegWin::OnClose, this);

  // Registered last, so no notification can reach a window whose controls and values are not
  // ready.
  m_host->AddObserver(this);
  m_observing = true;
}

DebuggerRegWin::~DebuggerRegWin() {
  // A window destroyed without a close event must not stay on the list.
  LeaveObservers();
  m_capture.reset();
}

// Called from both OnClose and the destructor; the flag makes the second call do nothing.
void DebuggerRegWin::LeaveObservers() {
  if (!m_observing) return;
  m_observing = false;
  m_host->RemoveObserver(this);
}

// Touches no control, only flags, so it does not depend on the thread it is called from. Several
// events before the next idle moment lead to one reload.
void DebuggerRegWin::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::ExecutionStateChanged:
    case ObserverEvent::MachineStateChanged:
      m_reloadPending.store(true);
      break;
    case ObserverEvent::DebuggerDisplayOptionChanged:
      m_redisplayPending.store(true);
      break;
    default:
      break;
  }
}

wxTextCtrl* DebuggerRegWin::FieldOf(uint8_t id) const {
  // The order must match kFieldRegister entry by entry, since the index found there picks the
  // field here. Registers without a text field give null, which ShowRegister skips.
  wxTextCtrl* const fields[14] = {m_pcText,    m_afText,    m_bcText,    m_deText,   m_hlText,
                                  m_ixText,    m_iText,     m_spText,    m_afAltText, m_bcAltText,
                                  m_deAltText, m_hlAltText, m_iyText,    m_rText};
  for (int i = 0; i < 14; ++i) {
    if (kFieldRegister[i] == id) return fields[i];
  }
  return nullptr;
}

wxStaticText* DebuggerRegWin::FlagLabel(int k) const {
  // Ordered from bit 7 down to bit 0 of F, so label k belongs to bit 7 - k; ShowFlags keeps its
  // check boxes in the same order.
  wxStaticText* const labels[8] = {m_signLabel,   m_zeroLabel,   m_bit5Label,     m_halfCarryLabel,
                                   m_bit3Label,   m_parityLabel, m_subtractLabel, m_carryLabel};
  return k >= 0 && k < 8 ? labels[k] : nullptr;
}

void DebuggerRegWin::ReadCurrent() {
  m_current = OnHost(*m_host, [](MachineHost& host) {
    Z80Registers registers;
    host.Debugger().GetRegisters(registers);
    return registers;
  });
  // Only the very first read gets here; later the base moves in Reload alone.
  if (!m_previousValid) {
    m_previous = m_current;
    m_previousValid = true;
  }
}

// With `roll` the values shown so far become the base, so red means changed since the last reload.
// Without it the base stays, and a mere redisplay keeps the red marks.
void DebuggerRegWin::Reload(bool roll) {
  if (roll && m_previousValid) m_previous = m_current;
  ReadCurrent();
  DisplayAll();
}

void DebuggerRegWin::DisplayAll() {
  wxWindowUpdateLocker freeze(this);
  // Cleared before the fields are drawn, so the repaint at the end answers to colour changes of
  // this pass only.
  m_redrawPending = false;
  for (uint8_t id = 0; id <= Id(Z80RegisterId::r); ++id) ShowRegister(FieldOf(id), id);
  ShowFlags(true);
  ShowInterruptState();
  const bool hex = Config::Get().DebuggerResolveInHex;
  const auto& v = m_current.values;
  SetLabelText(m_imValue, std::to_string(v[Id(Z80RegisterId::im)]));
  const auto word = [hex](uint16_t value) {
    return hex ? utils::HexWord(value) : std::to_string(value);
  };
  SetLabelText(m_wzValue, word(v[Id(Z80RegisterId::wz)]));
  SetLabelText(m_intVectorValue, word(v[Id(Z80RegisterId::intvec)]));
  SetLabelText(m_affectedFlagsValue,
               v[Id(Z80RegisterId::affectedflags)] != 0 ? _("Yes") : _("No"));
  SetTicked(m_haltedCheck, v[Id(Z80RegisterId::halted)] != 0);
  SetTicked(m_postEiCheck, v[Id(Z80RegisterId::postei)] != 0);
  SetTicked(m_waitCheck, v[Id(Z80RegisterId::wait)] != 0);
  RepaintIfColoured();
}

void DebuggerRegWin::RepaintIfColoured() {
  // Changing a colour does not repaint the control by itself. The show methods note such changes
  // and one refresh of the whole window covers them all.
  if (!m_redrawPending) return;
  m_redrawPending = false;
  Refresh(true);
}

void DebuggerRegWin::ShowRegister(wxTextCtrl* field, uint8_t id) {
  if (field == nullptr) return;
  const uint16_t value = m_current.values[id];
  SetText(field, wxString::FromUTF8(
                     debugger_regs::FormatRegister(id, value, Config::Get().DebuggerResolveInHex)));
  const bool byte = id == Id(Z80RegisterId::i) || id == Id(Z80RegisterId::r);
  const uint16_t before = m_previous.values[id];
  const bool changed = byte ? (value & 0xFF) != (before & 0xFF) : value != before;
  // SetForegroundColour returns true only when the colour really changes, so an unchanged field
  // asks for no repaint.
  if (field->SetForegroundColour(changed ? kChangedRed : kBlack)) m_redrawPending = true;
}

void DebuggerRegWin::ShowFlags(bool setCheckBoxes) {
  wxCheckBox* const checks[8] = {m_signCheck,   m_zeroCheck,   m_bit5Check,     m_halfCarryCheck,
                                 m_bit3Check,   m_parityCheck, m_subtractCheck, m_carryCheck};
  // F is the low byte of AF. With AF at 0x0041, bits 6 and 0 are set, which ticks Zero (k = 1) and
  // Carry (k = 7).
  const uint8_t f = static_cast<uint8_t>(m_current.values[Id(Z80RegisterId::af)]);
  const uint8_t fBefore = static_cast<uint8_t>(m_previous.values[Id(Z80RegisterId::af)]);
  for (int k = 0; k < 8; ++k) {
    const int bit = 7 - k;
    // Skipped after a click on a flag, where the box already shows the user's choice.
    if (setCheckBoxes) SetTicked(checks[k], ((f >> bit) & 1) != 0);
    // The XOR leaves a 1 where the two flag bytes differ: from 0x40 to 0x41 only bit 0 remains, so
    // only the Carry label turns red.
    const bool changed = ((f ^ fBefore) >> bit & 1) != 0;
    if (FlagLabel(k)->SetForegroundColour(changed ? kChangedRed : kBlack)) m_redrawPending = true;
  }
}

void DebuggerRegWin::ShowInterruptState() {
  const uint16_t iff1 = m_current.values[Id(Z80RegisterId::iff1)];
  SetTicked(m_iff1Check, iff1 != 0);
  SetLabelText(m_iff1Check, iff1 != 0 ? _("1 (EI)") : _("0 (DI)"));
  SetLabelText(m_iff2Value, std::to_string(m_current.values[Id(Z80RegisterId::iff2)]));
  const bool changed = iff1 != m_previous.values[Id(Z80RegisterId::iff1)];
  // Repaints its own label at once instead of setting m_redrawPending, so it does not cause a
  // refresh of the whole window.
  if (m_iff1Label->SetForegroundColour(changed ? kChangedRed : kBlack)) m_iff1Label->Refresh();
}

bool DebuggerRegWin::WarnIfRunning() {
  // The state is read as a job that has ended before the message box opens, so the box does not
  // hold up the host.
  if (OnHost(m_host, [](MachineHost& host) { return host.GetExecutionState() == ExecutionState::Paused; })) {
    return false;
  }
  // The machine runs on while the box is up: what the change meets then is
  // what the warning says.
  ShowSuppressibleMessage(this, kRunningWarningId,
                          _("Changes may be overwritten while the machine is running.").utf8_string(),
                          wxID_OK, wxOK | wxICON_WARNING);
  // The machine may have moved on while the box was open, so the values shown are read again at
  // the next idle moment.
  m_reloadPending.store(true);
  return true;
}

void DebuggerRegWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // exchange reads and clears in one step, before the reload. A notification that arrives during
  // the reload sets the flag again and is served next time.
  if (m_reloadPending.exchange(false)) Reload(true);
  if (m_redisplayPending.exchange(false)) {
    // While paused the base stays, so switching between decimal and hexadecimal keeps the red
    // marks; while running the values roll on as in a normal reload.
    Reload(m_host->GetStatus().executionState != ExecutionState::Paused);
  }
}

void DebuggerRegWin::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  if (event.GetMenu() != m_menuView) return;
  if (wxMenuItem* item = m_menuView->FindItem(kHexItemId)) {
    // The setting can be changed elsewhere, for instance in the Go To dialog, so the tick is
    // brought up to date each time the menu opens.
    item->Check(Config::Get().DebuggerResolveInHex);
  }
}

void DebuggerRegWin::OnRegisterEntered(wxCommandEvent& event) {
  const int index = event.GetId() - kPcId;
  if (index < 0 || index >= 14) return;
  const uint8_t id = kFieldRegister[index];
  wxTextCtrl* field = FieldOf(id);
  std::string text = boost::algorithm::trim_copy(WxStringToNarrow(field->GetValue()));
  // An emptied field stands for the value last read, which brings the number back instead of
  // failing.
  if (text.empty()) text = std::to_string(m_current.values[id]);

  // The text is evaluated and the register written in one job; the warning
  // that a running machine may overwrite the change follows it.
  const std::optional<uint16_t> written = OnHost(m_host, [&text, id](MachineHost& host) -> std::optional<uint16_t> {
    int64_t result = 0;
    if (!host.Debugger().GetDebuggerEvaluator().Evaluate(text, result)) return std::nullopt;
    const uint16_t value = debugger_regs::EntryValue(id, result);
    host.Debugger().SetRegister(id, value);
    // A new PC concerns other observers too, so they are told. This window is among them while it
    // observes, and reloads at the next idle moment.
    if (id == Id(Z80RegisterId::pc)) host.NotifyObservers(ObserverEvent::MachineStateChanged, 0);
    return value;
  });
  if (written) {
    // m_previous is left alone, so the field turns red when the entry differs from the base.
    m_current.values[id] = *written;
    ShowRegister(field, id);
    // Only this field can have changed and it is refreshed below, so the request for a
    // whole-window repaint is dropped.
    m_redrawPending = false;
  } else {
    // Grey marks text that could not be evaluated. It stays in the field to be corrected, and the
    // register keeps its value.
    field->SetForegroundColour(kGrey);
  }
  field->Refresh();
  if (written) WarnIfRunning();
}

void DebuggerRegWin::OnToggleHex(wxCommandEvent& event) {
  // Nothing is redrawn here; the fields follow when a display option notification sets the
  // redisplay flag.
  const bool hex = event.IsChecked();
  OnHost(*m_host, [hex](MachineHost& host) { host.Debugger().SetResolveInHex(hex); });
}

// Uses the redisplay flag rather than the reload flag, so a refresh while paused does not wipe the
// red marks.
void DebuggerRegWin::OnRefresh(wxCommandEvent&) { m_redisplayPending.store(true); }

void DebuggerRegWin::OnCloseItem(wxCommandEvent&) { Close(); }

void DebuggerRegWin::OnFlagToggled(wxCommandEvent& event) {
  // The check box ids run from Sign to Carry: the first gives bit 7, the next bit 6, the last bit
  // 0.
  const int bit = 7 - (event.GetId() - kSignCheckId);
  if (bit < 0 || bit > 7) return;
  WarnIfRunning();
  // The flag changes in AF as it is when the job runs.
  const bool on = event.IsChecked();
  OnHost(m_host, [bit, on](MachineHost& host) {
    const auto af = static_cast<uint32_t>(Z80RegisterId::af);
    uint16_t value = host.Debugger().GetRegister(af);
    // For Carry the mask is 1: ticking turns 0x1200 into 0x1201 and clearing turns it back, with A
    // and the other flags kept. Reading and writing in one job keeps the machine from changing AF
    // in between.
    const auto mask = static_cast<uint16_t>(1u << bit);
    value = static_cast<uint16_t>(on ? (value | mask) : (value & ~mask));
    host.Debugger().SetRegister(af, value);
  });
  // Reads without rolling, so the flag just changed shows in red against the old base.
  ReadCurrent();
  ShowRegister(m_afText, Id(Z80RegisterId::af));
  ShowFlags(false);
  RepaintIfColoured();
}

void DebuggerRegWin::OnIff1Toggled(wxCommandEvent& event) {
  WarnIfRunning();
  const bool on = event.IsChecked();
  OnHost(m_host, [on](MachineHost& host) {
    // Only IFF1 is written; IFF2 is shown as the read that follows finds it.
    host.Debugger().SetRegister(static_cast<uint32_t>(Z80RegisterId::iff1), on ? 1 : 0);
  });
  ReadCurrent();
  ShowInterruptState();
  RepaintIfColoured();
}

void DebuggerRegWin::OnClose(wxCloseEvent&) {
  // Leaves the host's list first, so no notification arrives while the owner's callback runs and
  // the window is on its way out.
  LeaveObservers();
  if (m_onClose) {
    // The callback is moved out and the member cleared before the call, so it runs at most once
    // even if it leads to another close.
    auto onClose = std::move(m_onClose);
    m_onClose = nullptr;
    onClose();
  }
  Destroy();
}

void RegisterDebuggerRegWindow() {
  // Stores a factory, so the window is made only when asked for. The plain `new` has no owner
  // here: OnClose ends the window's life through Destroy.
  tool_windows::RegisterMaker(
      ToolWindowId::DebuggerRegWin,
      [](wxWindow* parent, HostHandle host, std::function<void()> onClose) -> wxTopLevelWindow* {
        return new DebuggerRegWin(parent, host, std::move(onClose));
      });
}
