#include "media/select_tape_block_dlg.h"

#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/listbox.h>

#include "core/host/machine_host.h"
#include "core/tape/tape_deck.h"
#include "host_lock.h"
#include "tool_windows.h"
#include "widgets.h"

SelectTapeBlockDialog::SelectTapeBlockDialog(wxWindow* parent, HostHandle host,
                                             std::function<void(wxWindow*)> onClose)
    : SelectTapeBlockForm(parent, wxID_ANY, "Select Tape Block"), m_host(host), m_onClose(std::move(onClose)) {
  std::vector<std::string> texts;
  bool halted = false;
  OnHost(m_host, [&texts, &halted](MachineHost& host) {
    const TapeDeck& deck = *host.GetTapeDeck();
    if (deck.IsAwaitingSelection()) {
      texts = deck.GetSelectTexts();
      halted = true;
    }
  });
  if (halted) {
    for (const std::string& text : texts) m_listBoxBlocks->Append(Utf8ToWxString(text));
    if (!texts.empty()) m_listBoxBlocks->SetSelection(0);
  }
  m_buttonOK->Bind(wxEVT_BUTTON, &SelectTapeBlockDialog::OnChoose, this);
  m_listBoxBlocks->Bind(wxEVT_LISTBOX_DCLICK, &SelectTapeBlockDialog::OnChoose, this);
  m_buttonCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

SelectTapeBlockDialog::~SelectTapeBlockDialog() { NotifyClosed(); }

void SelectTapeBlockDialog::NotifyClosed() {
  if (m_onClose) std::exchange(m_onClose, nullptr)(this);
}

bool SelectTapeBlockDialog::Destroy() {
  NotifyClosed();
  return SelectTapeBlockForm::Destroy();
}

void SelectTapeBlockDialog::OnChoose(wxCommandEvent&) {
  const int selected = m_listBoxBlocks->GetSelection();
  OnHost(m_host, [selected](MachineHost& host) {
    TapeDeck& deck = *host.GetTapeDeck();
    if (deck.IsAwaitingSelection() && deck.GetCurrentBlock() < deck.GetBlocks().size()) {
      const CassetteBlock& block = deck.GetBlocks()[deck.GetCurrentBlock()];
      if (block.type == CassetteBlockType::tzx_select_block && selected != wxNOT_FOUND &&
          static_cast<std::size_t>(selected) < deck.GetSelectTexts().size()) {
        const auto& entries = block.Payload<CassetteBlock::TZXSelectBlock>().entries;
        if (static_cast<std::size_t>(selected) < entries.size()) {
          (void)deck.MoveToBlock(entries[static_cast<std::size_t>(selected)].targetBlock);
        }
      }
    }
  });
  Destroy();
}

void RegisterSelectTapeBlock() {
  tool_windows::RegisterTapeBlockSelector(
      [](wxWindow* parent, HostHandle host, std::function<void(wxWindow*)> onClose) -> wxWindow* {
        return new SelectTapeBlockDialog(parent, host, std::move(onClose));
      });
}
