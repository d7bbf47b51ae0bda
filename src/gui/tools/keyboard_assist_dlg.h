#pragma once

// KeyboardAssistDlg: the modal "Keyboard Assist" dialog. The typed line is
// previewed as the current model tokenises it, and "Send" has the machine
// type it on its own keyboard (optionally followed by ENTER). Each machine
// family keeps its own history of the lines sent.

#include "layouts/keyboard_assist_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;

class KeyboardAssistDlg : public KeyboardAssistForm {
 public:
  KeyboardAssistDlg(wxWindow* parent, HostHandle host);
  ~KeyboardAssistDlg() override;

  void UpdatePreview();
  void OnSend();

 private:
  void OnTextChanged(wxCommandEvent& event);
  void OnSendButton(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  HostHandle m_host;

  wxDECLARE_EVENT_TABLE();
};

// Installs the dialog's runner for the main menu's "Keyboard Assist".
void RegisterKeyboardAssistDialog();
