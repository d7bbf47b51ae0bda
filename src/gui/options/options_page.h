#pragma once

// OptionsPage: the base of every page of the options dialog. A page loads
// its controls from the settings once, when the dialog opens, and stores
// them back only when the user presses OK; a stored change that needs the
// running machine rebuilt sets a bit of the dialog's reset reasons.

#include <string>

#include <wx/panel.h>

#include "host_access.h"

class Options;
class wxChoice;

// A text of the dialog and its pages in the user's language, as UTF-8 (for
// the message boxes and the logic that builds texts from parts).
std::string OptionsText(const char* text);

class OptionsPage : public wxPanel {
 public:
  // The page's panel on the dialog's page panel: window id 1001, tab
  // traversal.
  explicit OptionsPage(wxWindow* parent, const wxSize& size = wxDefaultSize);
  ~OptionsPage() override = default;

  // Called once per page after every page exists; the result is unused.
  virtual bool LoadFromConfig() { return true; }
  // Called on OK, in page order, on the window's thread; what a page needs
  // of the running machine is in the dialog's `running`, and what it needs
  // done on the host it leaves in the dialog for OK's job.
  virtual bool SaveToConfig() { return true; }
  // Just before the page is shown; firstTime is true the first time during
  // the dialog's life.
  virtual void OnPageShown(bool firstTime) { (void)firstTime; }
  // Asked right after SaveToConfig: whether the program must restart.
  virtual bool RequiresRestart() { return false; }
  // OK (after storing) and Cancel, for every page.
  virtual void OnDialogClosing() {}

  // Fills a choice with the profiles the dialog's working profiles offer
  // for an input (0 keyboard, 1 and 2 the controllers) and selects the
  // input's profile; an input without a controller leaves it alone.
  void FillProfileChoice(wxChoice* choice, unsigned input);

  // The dialog's host; none without a dialog.
  HostHandle DialogHost() const;

  Options* optionsDialog = nullptr;  // set by the dialog right after creation
};
