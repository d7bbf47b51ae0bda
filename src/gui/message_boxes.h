#pragma once

// Message boxes shared by the windows, and the ones that can be switched
// off with "Don't show this message again" (remembered in the settings'
// messages-shown set).

#include <cstdint>
#include <string>

#include "core/foundations/status.h"

class ModalDialogs;
class wxWindow;

// The window's title when it is a frame, else "Velvane".
std::string GetMessageCaption(wxWindow* window);
// A plain modal box; the button chosen. A question (wxYES_NO) closed with
// Escape or by its window answers wxID_CANCEL when it offers Cancel, else
// wxID_NO: never Yes.
int ShowMessageBox(const std::string& text, const std::string& caption, long style,
                   wxWindow* parent);
// An information box shown once per database.
void ShowInfoMessage(wxWindow* parent, uint32_t id, const std::string& text,
                     const std::string& caption = std::string());
// The button chosen, or `defaultResult` when the message is suppressed.
// Escape answers as in ShowMessageBox. The box is suppressed from then on
// only when "Don't show this message again" is ticked beside the answer
// `defaultResult` stands for.
int ShowSuppressibleMessage(wxWindow* parent, uint32_t id, const std::string& text,
                            int defaultResult, long style);
// True for Yes, or when suppressed.
bool AskSuppressibleYesNo(wxWindow* parent, uint32_t id, const std::string& text);
// Answers the innermost modal dialog open Cancel (as if its window had been
// closed), so that the code that showed it goes on; whether any was open.
// Called again until it answers false, it ends them all, one at a time: the
// program's close on SIGTERM waits for none. Dialogs shown before the watch
// of ModalDialogWatch began are all answered at once.
bool EndModalDialogs();
// The program's watch of its modal dialogs, made at its first call: the
// program makes it before it shows any.
ModalDialogs& ModalDialogWatch();
// The error box of a failed operation on a file: the status's first line,
// the path, a blank line and the status text.
void ShowStatusError(Status status, const std::string& path, wxWindow* parent);
