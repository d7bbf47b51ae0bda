#include "platform/desktop/modal_dialogs.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/dialog.h>

namespace {

// A message box that GTK runs itself (gtk_dialog_run), shown: wx does not
// see it as modal.
GtkDialog* RunByGtk(wxDialog* dialog) {
  GtkWidget* widget = dialog->GetHandle();
  if (widget == nullptr || !GTK_IS_DIALOG(widget) || !gtk_widget_get_visible(widget)) return nullptr;
  return GTK_DIALOG(widget);
}

}  // namespace

ModalDialogs::ModalDialogs() { Register(); }

ModalDialogs::~ModalDialogs() { Unregister(); }

int ModalDialogs::Enter(wxDialog* dialog) {
  m_open.emplace_back(dialog);
  return wxID_NONE;  // shown as usual
}

void ModalDialogs::Exit(wxDialog* dialog) {
  const auto gone = [dialog](const wxWeakRef<wxDialog>& open) {
    return open.get() == nullptr || open.get() == dialog;
  };
  m_open.erase(std::remove_if(m_open.begin(), m_open.end(), gone), m_open.end());
}

wxDialog* ModalDialogs::Innermost() const {
  for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
    if (wxDialog* dialog = it->get()) return dialog;
  }
  return nullptr;
}

bool ModalDialogs::EndInnermost() {
  wxDialog* dialog = Innermost();
  if (dialog == nullptr) return false;
  if (dialog->IsModal()) {
    dialog->EndModal(wxID_CANCEL);
  } else if (GtkDialog* box = RunByGtk(dialog)) {
    gtk_dialog_response(box, GTK_RESPONSE_DELETE_EVENT);  // as its window's close
  }
  // Otherwise it has been ended and its loop has yet to return: the dialog
  // under it waits for that.
  return true;
}
