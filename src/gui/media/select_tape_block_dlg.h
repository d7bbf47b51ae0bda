#pragma once

// SelectTapeBlockDialog: the modeless "Select Tape Block" dialog the main
// window shows when the tape deck halts at a TZX select block. It lists the
// block's entries, the first selected; OK or a double click moves the deck
// to the chosen entry's block, and every way out destroys the dialog.

#include <functional>

#include "layouts/select_tape_block_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;

class SelectTapeBlockDialog : public SelectTapeBlockForm {
 public:
  SelectTapeBlockDialog(wxWindow* parent, HostHandle host, std::function<void(wxWindow*)> onClose);
  ~SelectTapeBlockDialog() override;

  // Tells the creator before the dialog goes, however it is destroyed.
  bool Destroy() override;
  void OnChoose(wxCommandEvent& event);

  wxListBox* EntryList() const { return m_listBoxBlocks; }

 private:
  void NotifyClosed();

  HostHandle m_host;
  std::function<void(wxWindow*)> m_onClose;
};

// Installs the dialog as the program's tape block selection.
void RegisterSelectTapeBlock();
