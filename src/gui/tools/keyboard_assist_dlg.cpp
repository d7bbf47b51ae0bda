/*
 * Offers the remembered lines of the machine's family, previews the chosen or typed line and sends
 * it. The machine is reached only inside OnHost jobs, while the widgets are read before and
 * written after them. UpdatePreview also decides whether the send button is enabled, and OnSend
 * closes the dialog only once the line is queued.
 */
#include "tools/keyboard_assist_dlg.h"

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "host_lock.h"
#include "tool_windows.h"
#include "tools/keyboard_assist_logic.h"
#include "widgets.h"

namespace {

// Must be one of the list's dialog commands, otherwise RegisterDialog ignores the runner.
constexpr int kKeyboardAssistCommand = 1059;
constexpr unsigned long kCommandMaxLength = 1000;

}  // namespace

wxBEGIN_EVENT_TABLE(KeyboardAssistDlg, KeyboardAssistForm)
  EVT_TEXT(KeyboardAssistForm::kCommandComboId, KeyboardAssistDlg::OnTextChanged)
  EVT_BUTTON(KeyboardAssistForm::kSendButtonId, KeyboardAssistDlg::OnSendButton)
  EVT_BUTTON(wxID_CANCEL, KeyboardAssistDlg::OnCancel)
wxEND_EVENT_TABLE()

KeyboardAssistDlg::KeyboardAssistDlg(wxWindow* parent, HostHandle host)
    : KeyboardAssistForm(parent, wxID_ANY, wxGetTranslation("Keyboard Assist"), wxDefaultPosition,
                         wxSize(384, 191)),
      m_host(host) {
  m_commandCombo->SetMaxLength(kCommandMaxLength);
  const int32_t model = OnHost(*m_host, [](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    // Without a machine the 48K family's history is offered, although UpdatePreview then works
    // with Model::none.
    return machine != nullptr ? machine->GetModel() : static_cast<int32_t>(Model::spectrum_48k);
  });
  const std::vector<std::string> lines = keyboard_assist::RecentLines(model);
  for (const std::string& line : lines) m_commandCombo->Append(Utf8ToWxString(line));
  if (!lines.empty()) {
    // The lines come newest first, so entry 0 is the last one sent.
    m_commandCombo->SetSelection(0);
    // SetSelection sends no event, so the preview has to be made here by hand.
    UpdatePreview();
  }
  // Fitted after the list is filled, which replaces the size given to the form.
  SetSize(GetBestSize());
  Centre(wxBOTH);
}

KeyboardAssistDlg::~KeyboardAssistDlg() = default;

void KeyboardAssistDlg::UpdatePreview() {
  const std::string line = WxStringToUtf8(m_commandCombo->GetValue());
  const int32_t model = OnHost(*m_host, [](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    return machine != nullptr ? machine->GetModel() : static_cast<int32_t>(Model::none);
  });
  keyboard_assist::Preview preview = keyboard_assist::MakePreview(line, model);
  // Only a refusal is translated; a sendable preview is the user's own program line and must stay
  // as it is.
  if (!preview.sendable && !preview.text.empty()) preview.text = wxGetTranslation(preview.text).utf8_string();
  m_sendAsText->ChangeValue(Utf8ToWxString(preview.text));
  m_sendButton->Enable(preview.sendable);
}

void KeyboardAssistDlg::OnSend() {
  const std::string line = WxStringToUtf8(m_commandCombo->GetValue());
  const bool followWithEnter = m_followWithEnter->GetValue();
  const bool sent = OnHost(*m_host, [&line, followWithEnter](MachineHost& host) {
    Machine* machine = host.GetMachine();
    // A missing machine counts as not sent, which leaves the dialog open with the line still in
    // it.
    return machine != nullptr && keyboard_assist::Send(*machine, line, followWithEnter) == Status::ok;
  });
  if (sent) EndModal(wxID_OK);
}

void KeyboardAssistDlg::OnTextChanged(wxCommandEvent&) { UpdatePreview(); }

void KeyboardAssistDlg::OnSendButton(wxCommandEvent&) { OnSend(); }

void KeyboardAssistDlg::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void RegisterKeyboardAssistDialog() {
  tool_windows::RegisterDialog(kKeyboardAssistCommand, [](wxWindow* parent, HostHandle host) {
    KeyboardAssistDlg dialog(parent, host);
    dialog.ShowModal();
  });
}
