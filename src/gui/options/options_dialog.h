#pragma once

// Options: the modal options dialog of the windowed program ("Velvane
// Options"). Twenty-one pages, one shown at a time, chosen from the list on
// the left; each page loads from the settings when the dialog opens. OK
// stores every page into the program's settings, then hands the host, in
// one job, the new settings as a value together with the controller
// profiles edited in the dialog and the ROM symbols to load again: the host
// takes them, the running machine's peripherals follow them and the
// observers are told. Then the settings are written and a restart or a
// machine reset is offered with the reasons. The pages never take the
// host's lock: what their reset questions need of the running machine they
// read from the host's published status. Cancel, Escape and the close box
// store nothing.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/treebase.h>

#include "core/foundations/enums.h"
#include "layouts/options_form.h"
#include "host_access.h"

struct MachineSettings;
class MachineHost;
class OptionsPage;
class ProfileManager;
class ToolWindowOwner;
class wxTreeEvent;

class Options : public OptionsForm {
 public:
  // page: 0 to 20, or 22 for the page shown last.
  Options(wxWindow* parent, unsigned page, HostHandle host);
  ~Options() override;

  bool LoadPages();

  // The window that owns the dialog's opener (the main window); null for a
  // dialog opened on its own.
  ToolWindowOwner* Owner();

  // For the pages and the tests.
  std::size_t PageCount() const { return pages.size(); }
  OptionsPage* Page(std::size_t index) const { return index < pages.size() ? pages[index].second : nullptr; }
  // The index of the page shown; -1 before the first.
  int CurrentPageIndex() const;
  // Selects a page through the list, as a click does.
  void SelectPage(std::size_t index);
  // Each OnPageShown call: {page index, firstTime}.
  const std::vector<std::pair<std::size_t, bool>>& ShownLog() const { return m_shownLog; }
  // The modal result (also when the dialog was not shown modally).
  int Result() const { return m_result; }

  // The host the settings go to; none for a dialog without one.
  HostHandle host;
  std::unique_ptr<ProfileManager> profiles;
  unsigned requestedPage = 22;
  wxTreeItemId rootItem;
  OptionsPage* currentPage = nullptr;
  std::vector<std::pair<wxTreeItemId, OptionsPage*>> pages;
  std::set<std::size_t> visitedPages;
  uint32_t resetReasons = 0;
  // What the pages ask of the host on OK besides the settings value, done
  // in the same job after the value: the ROM types whose symbol files load
  // again, and whether the debugger's symbols changed otherwise (the system
  // variables shown as symbols or not).
  std::set<uint8_t> romSymbolReloads;
  bool romSymbolsChanged = false;
  // The running machine as the pages see it: read in one query job as the
  // dialog opens (for what the pages show first) and again when OK is
  // pressed, before the pages store (for their reset questions).
  struct RunningMachine {
    Model model = Model::none;  // none without a machine (or a host)
    PeripheralSet peripherals = 0;  // bit n: peripheral id n attached
    ROMType lastRomMapped = ROMType::any;
    std::vector<ROMType> romImages;  // the ROM types it runs on
  };
  RunningMachine running;

 private:
  void OnPageChanging(wxTreeEvent& event);
  void OnPageChanged(wxTreeEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  // Ends the modal loop, or hides a dialog shown without one.
  void Finish(int result);
  // What OK hands the host (the job's work, on the host's thread): the
  // settings value, the working profiles when they differ from the
  // program's (true then), the running machine's peripherals, the ROM
  // symbols, the observers. Adds the reset reason of a peripheral change.
  bool ApplyToHost(HostAccess& access, const MachineSettings& settings);
  // The running machine of the host, on its thread.
  static RunningMachine ReadRunningMachine(HostAccess& access);
  void ResetMachine();

  std::vector<std::pair<std::size_t, bool>> m_shownLog;
  int m_result = 0;

  wxDECLARE_EVENT_TABLE();
};

// Installs the runners of "Options..." (the page shown last) and "Set
// Speed" (the General page).
void RegisterOptionsDialog();
