#pragma once

// EditBreakpointDlg: the modal editor of one breakpoint of the host's
// machine. Id 0 adds a new breakpoint starting at the caller's location;
// any other id edits the machine's breakpoint with that id (one the machine
// no longer holds opens as a new one at the program counter, and OK then
// changes nothing). The result is wxID_OK after OK or Delete,
// kBreakpointGoToResult after "Go To" and wxID_CANCEL otherwise; after OK
// and Go To the caller's location holds the breakpoint's address and page.
//
// A breakpoint whose page is not in the page list keeps it, and one whose
// type bits match no list entry shows them as an extra entry and keeps
// them, unless the user picks another entry.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/page_descriptor.h"
#include "core/machine/breakpoint.h"
#include "debugger/breakpoint_edit_logic.h"
#include "layouts/edit_breakpoint_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;

// The dialog's result when the user asks to see the breakpoint's address.
inline constexpr int kBreakpointGoToResult = 16499;

class EditBreakpointDlg : public EditBreakpointForm {
 public:
  EditBreakpointDlg(wxWindow* parent, HostHandle host, uint32_t id, PageDescriptor* location,
                    bool showGoTo);
  ~EditBreakpointDlg() override;

  // The working copy (what OK last read into it).
  const Breakpoint& GetWorkingBreakpoint() const { return m_breakpoint; }
  // "Current Hit Count: n".
  wxString GetHitCountText() const;

 private:
  void AddTypeChoice(const wxString& label, uint32_t bits);
  void AddHitRuleChoice(const wxString& label, int32_t mode);
  // What the dialog starts from, read in one job: the breakpoint of the id
  // as the machine keeps it (none for a new one, or one gone), the page
  // entries for it, the PC and whether there are symbols.
  struct Reading {
    std::optional<Breakpoint> record;
    std::vector<breakpoint_edit::PageEntry> pages;
    uint16_t pc = 0;
    bool symbols = false;
  };
  Reading Read() const;
  void FillPageChoice(const std::vector<breakpoint_edit::PageEntry>& entries);
  void InitialiseNew(const PageDescriptor& location);
  void LoadExisting(const Reading& reading);
  void SelectPage();
  void SelectType(uint32_t bits);
  uint32_t SelectedTypeBits() const;
  void UpdateFieldsForType();
  void UpdateFieldsForHitRule();
  void UpdateHitCountText();
  bool StoreBreakpoint();

  void OnOK(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnGoTo(wxCommandEvent& event);
  void OnSymbol(wxCommandEvent& event);
  void OnResetHitCount(wxCommandEvent& event);
  void OnTypeChanged(wxCommandEvent& event);
  void OnHitRuleChanged(wxCommandEvent& event);

  HostHandle m_host;
  PageDescriptor* m_location;
  Breakpoint m_breakpoint;
  std::map<int, uint32_t> m_typeValues;
  std::map<int, int32_t> m_hitRuleValues;
  std::map<int, PageDescriptor> m_pageValues;
  bool m_symbolsAvailable = false;
};

// Installs the main window's "Add Breakpoint" command: a new breakpoint at
// address 0 on any page, without "Go To".
void RegisterEditBreakpointDialog();
