#pragma once

// The modal dialogs of a wxWidgets program on GTK, innermost last, and the
// end of the innermost as Cancel would end it: what a program asked to end
// (SIGTERM, SIGINT, SIGHUP) does with the dialogs it shows, one at a time.
//
// One at a time, the innermost first: ending a dialog quits the innermost
// modal loop running, whichever dialog that loop is for. A dialog ended
// while one over it runs its loop would quit that one's loop instead and
// stay open itself, and the code that showed it would never go on. The
// innermost is known from every ShowModal (the toolkit's own folder and file
// choosers and message boxes among them, which are not among wx's top-level
// windows, and a message box that GTK runs itself, which wx does not see as
// modal).
//
// A dialog is the innermost from its ShowModal until that returns, ended or
// not: a dialog ended whose loop has yet to return (the toolkit runs what
// else is due first) still stands before the one under it. A program makes
// its watch before any dialog shows, so that the hooks of later watches (a
// test's answers) come first and any that keeps a dialog from showing does
// so before this one has seen it.
//
// Built only into the programs that use wxWidgets (the windowed program and
// the saver's settings dialogs); GUI thread only.

#include <vector>

#include <wx/modalhook.h>
#include <wx/weakref.h>

class wxDialog;

class ModalDialogs : public wxModalDialogHook {
 public:
  // Watches every modal dialog shown from now on while it lives.
  ModalDialogs();
  ~ModalDialogs() override;
  ModalDialogs(const ModalDialogs&) = delete;
  ModalDialogs& operator=(const ModalDialogs&) = delete;

  // The innermost modal dialog shown; null when none is.
  wxDialog* Innermost() const;
  // Ends the innermost modal dialog as Cancel (or its window's close) would,
  // unless it has been ended already: whether there was one. The code that
  // showed it goes on once its loop has returned; the dialog under it, if
  // any, is then the innermost. Called again until it answers false.
  bool EndInnermost();

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  // Weak: a dialog destroyed without its ShowModal returning through here
  // (another hook kept it from showing) leaves by itself.
  std::vector<wxWeakRef<wxDialog>> m_open;
};
