#pragma once

// Options: the modal options dialog of the windowed program ("Velvane
// Options"). Twenty-one pages, one shown at a time, chosen from the list on
// the left; each page loads from the settings when the dialog opens. OK
// stores every page, applies the controller profiles edited in the dialog,
// re-applies the peripherals of the running machine, writes the settings,
// tells the host's observers and offers a restart or a machine reset with
// the reasons. Cancel, Escape and the close box store nothing.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <wx/treebase.h>

#include "layouts/options_form.h"
#include "host_access.h"

class HostLock;
struct MachineSettings;
class MachineHost;
class MainWin;
class OptionsPage;
class ProfileManager;
class wxTreeEvent;

class Options : public OptionsForm {
 public:
  // page: 0 to 20, or 22 for the page shown last.
  Options(wxWindow* parent, unsigned page, HostHandle host);
  ~Options() override;

  bool LoadPages();

  // The machine lock of the host while a main window's emulation thread
  // runs it (none for a host without one).
  std::unique_ptr<HostLock> LockHost() const;
  // The main window that owns the host; null when there is none.
  MainWin* MainWindow() const;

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

 private:
  void OnPageChanging(wxTreeEvent& event);
  void OnPageChanged(wxTreeEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  // Ends the modal loop, or hides a dialog shown without one.
  void Finish(int result);
  // Step 3 of OK: copies the working profiles back when they differ.
  void ApplyProfiles();
  // The host's part of OK, on its thread: the settings value, the running
  // machine's peripherals, the observers.
  void ApplyToHost(HostAccess& access, const MachineSettings& settings);
  void ResetMachine();

  std::vector<std::pair<std::size_t, bool>> m_shownLog;
  int m_result = 0;

  wxDECLARE_EVENT_TABLE();
};

// Installs the runners of "Options..." (the page shown last) and "Set
// Speed" (the General page).
void RegisterOptionsDialog();
