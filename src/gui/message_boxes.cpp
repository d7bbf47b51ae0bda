#include "message_boxes.h"

#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>

#include "core/database/config.h"
#include "gui_texts.h"
#include "platform/desktop/modal_dialogs.h"
#include "widgets.h"

std::string GetMessageCaption(wxWindow* window) {
  if (auto* frame = dynamic_cast<wxFrame*>(window)) {
    const wxString title = frame->GetTitle();
    if (!title.empty()) return title.utf8_string();
  }
  return "Velvane";
}

int ShowMessageBox(const std::string& text, const std::string& caption, long style,
                   wxWindow* parent) {
  // A text may name a file whose name is not UTF-8: it still shows.
  wxMessageDialog dialog(parent, Utf8ToWxString(text), Utf8ToWxString(caption), style);
  const int result = dialog.ShowModal();
  // A question closed with Escape (or its window's close) is answered No
  // when it offers no Cancel: callers may then test for either answer.
  if (result == wxID_CANCEL && (style & wxYES_NO) != 0 && (style & wxCANCEL) == 0) return wxID_NO;
  return result;
}

void ShowInfoMessage(wxWindow* parent, uint32_t id, const std::string& text,
                     const std::string& caption) {
  Config& config = Config::Get();
  if (config.messages_shown.count(id) != 0) return;
  ShowMessageBox(wxGetTranslation(Utf8ToWxString(text)).utf8_string(),
                 caption.empty() ? GetMessageCaption(parent) : caption,
                 wxOK | wxICON_INFORMATION, parent);
  config.MarkMessageShown(id);
}

int ShowSuppressibleMessage(wxWindow* parent, uint32_t id, const std::string& text,
                            int defaultResult, long style) {
  Config& config = Config::Get();
  if (config.messages_shown.count(id) != 0) return defaultResult;
  wxRichMessageDialog dialog(parent, wxGetTranslation(Utf8ToWxString(text)),
                             wxString::FromUTF8(GetMessageCaption(parent)), style);
  // This box is wx's own: Escape presses its Cancel button, and without one
  // its affirmative button, which for a question is Yes. Escape answers No.
  if ((style & wxYES_NO) != 0 && (style & wxCANCEL) == 0) dialog.SetEscapeId(wxID_NO);
  dialog.ShowCheckBox(wxGetTranslation("Don't show this message again"), false);
  int result = dialog.ShowModal();
  if (result == wxID_CANCEL && (style & wxYES_NO) != 0 && (style & wxCANCEL) == 0) result = wxID_NO;
  // Only the answer a suppressed box gives is remembered: "Don't show this
  // message again" ticked beside a No must not turn into a Yes next time.
  if (dialog.IsCheckBoxChecked() && result == defaultResult) config.MarkMessageShown(id);
  return result;
}

bool AskSuppressibleYesNo(wxWindow* parent, uint32_t id, const std::string& text) {
  return ShowSuppressibleMessage(parent, id, text, wxID_YES, wxYES_NO | wxICON_QUESTION) ==
         wxID_YES;
}

ModalDialogs& ModalDialogWatch() {
  // Never destroyed: it outlives the toolkit's own list of hooks.
  static ModalDialogs* const watch = new ModalDialogs();
  return *watch;
}

bool EndModalDialogs() {
  // The innermost first, one a call (modal_dialogs.h says why): the caller
  // asks again until none is left.
  if (ModalDialogWatch().EndInnermost()) return true;
  // Those shown before the watch began, and GTK's own.
  bool any = false;
  // The dialogs wx runs itself (the file dialogs, its own boxes).
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      any = true;
    }
  }
  // The message boxes GTK runs (gtk_dialog_run), which wx does not see as
  // modal.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (GTK_IS_DIALOG(widget) && gtk_widget_get_visible(widget) &&
        gtk_window_get_modal(GTK_WINDOW(widget))) {
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
      any = true;
    }
  }
  g_list_free(windows);
  return any;
}

void ShowStatusError(Status status, const std::string& path, wxWindow* parent) {
  const std::string core = StatusToString(status);
  const std::string first = core.substr(0, core.find('\n'));
  ShowMessageBox(first + "\n\r" + path + "\n\r\n\r" + GuiStatusText(status),
                 GetMessageCaption(parent), wxOK | wxICON_ERROR, parent);
}
