#include "options/options_dialog.h"

#include <algorithm>
#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "app.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_memory.h"
#include "core/machine/observer.h"
#include "core/peripherals/controller_profiles.h"
#include "host_lock.h"
#include "gui_settings.h"
#include "message_boxes.h"
#include "options/options_logic.h"
#include "options/options_page.h"
#include "options/options_pages.h"
#include "options/options_pages_display.h"
#include "options/options_pages_tools.h"
#include "tool_window_owner.h"
#include "tool_windows.h"

namespace {

struct PageEntry {
  const char* title;
  std::function<OptionsPage*(wxWindow*)> make;
};

template <typename Page>
OptionsPage* Make(wxWindow* parent) {
  return new Page(parent);
}

// The pages in list order; the index is the page number of the callers and
// of LastOptionsPage.
const std::array<PageEntry, options::kPageCount>& PageTable() {
  static const std::array<PageEntry, options::kPageCount> table{{
      {"Start-up and Shut Down", Make<OptionsPageStartup>},
      {"ZX80, ZX81, Jupiter ACE", Make<OptionsPageZX80>},
      {"ZX Spectrum", Make<OptionsPageSpectrum>},
      {"ZX Printer", Make<OptionsPageZXPrinter>},
      {"ZX Interface 1", Make<OptionsPageIF1>},
      {"Floppy Disks", Make<OptionsPageFloppyDisk>},
      {"Peripherals", Make<OptionsPagePeripherals>},
      {"Keyboard", Make<OptionsPageKeyboard>},
      {"Joysticks", Make<OptionsPageJoysticks>},
      {"Display", Make<OptionsPageDisplay>},
      {"Audio", Make<OptionsPageAudio>},
      {"Snapshots", Make<OptionsPageSnapshots>},
      {"Tapes", Make<OptionsPageTapes>},
      {"Recordings", Make<OptionsPageRecordings>},
      {"ROM Management", Make<OptionsPageROMs>},
      {"Assembler", Make<OptionsPageAssembler>},
      {"Debugger", Make<OptionsPageDebugger>},
      {"General", Make<OptionsPageGeneral>},
      {"Library", Make<OptionsPageArchives>},
      {"Advanced", Make<OptionsPageAdvanced>},
      {"Logging", Make<OptionsPageLogging>},
  }};
  return table;
}

// Whether two profile managers hold the same selections and profiles.
bool SameProfiles(const ProfileManager& a, const ProfileManager& b) {
  for (int input = 0; input < ProfileManager::kInputs; ++input) {
    const ProfileManager::Selection& x = a.GetSelection(input);
    const ProfileManager::Selection& y = b.GetSelection(input);
    if (x.profileName != y.profileName || x.controllerName != y.controllerName) return false;
  }
  const ProfileManager::ProfileMap& pa = a.GetProfiles();
  const ProfileManager::ProfileMap& pb = b.GetProfiles();
  if (pa.size() != pb.size()) return false;
  auto ia = pa.begin();
  for (auto ib = pb.begin(); ib != pb.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.size() != ib->second.size()) return false;
    auto ca = ia->second.begin();
    for (auto cb = ib->second.begin(); cb != ib->second.end(); ++ca, ++cb) {
      const ControllerProfile& p = ca->second;
      const ControllerProfile& q = cb->second;
      if (ca->first != cb->first || p.left != q.left || p.right != q.right || p.up != q.up ||
          p.down != q.down || p.buttons != q.buttons || p.profileName != q.profileName ||
          p.emulatedJoystick != q.emulatedJoystick) {
        return false;
      }
    }
  }
  return true;
}

// Copies the working profiles into the program's when they differ; true
// when they did.
bool StoreProfiles(const ProfileManager& working) {
  ProfileManager& global = ProfileManager::Get();
  if (SameProfiles(working, global)) return false;
  global.CopyFrom(working);
  global.SetChanged(true);
  return true;
}

}  // namespace

wxBEGIN_EVENT_TABLE(Options, OptionsForm)
  EVT_TREE_SEL_CHANGING(1001, Options::OnPageChanging)
  EVT_TREE_SEL_CHANGED(1001, Options::OnPageChanged)
  EVT_BUTTON(wxID_OK, Options::OnOK)
  EVT_BUTTON(wxID_CANCEL, Options::OnCancel)
wxEND_EVENT_TABLE()

Options::Options(wxWindow* parent, unsigned page, HostHandle machineHost)
    : OptionsForm(parent, _("Velvane Options")),
      host(machineHost),
      profiles(std::make_unique<ProfileManager>()),
      requestedPage(page) {
  // The emulation thread keeps the key codes of the active profiles up to
  // date as it reads the keyboard: the working copy is taken on its thread.
  if (host) {
    running = OnHost(host, [this](HostAccess& access) {
      profiles->CopyFrom(ProfileManager::Get());
      return ReadRunningMachine(access);
    });
  } else {
    profiles->CopyFrom(ProfileManager::Get());
  }
  LoadPages();
  Centre(wxBOTH);
}

Options::~Options() = default;

bool Options::LoadPages() {
  rootItem = pageTree->AddRoot(wxEmptyString);
  for (const PageEntry& entry : PageTable()) {
    OptionsPage* page = entry.make(parentPanel);
    page->optionsDialog = this;
    const wxTreeItemId item = pageTree->AppendItem(rootItem, wxGetTranslation(entry.title));
    pages.emplace_back(item, page);
  }
  // The generic tree measures its items only when it paints them: the list
  // is made as wide as its longest title here.
  pageTree->InvalidateBestSize();
  wxSize best = pageTree->GetBestSize();
  for (const auto& entry : pages) {
    const int width = pageTree->GetTextExtent(pageTree->GetItemText(entry.first)).x;
    best.x = std::max(best.x, width + 2 * static_cast<int>(pageTree->GetIndent()) + 24);
  }
  pageTree->SetInitialSize(best);
  Layout();
  if (parentPanel == nullptr) return false;

  for (auto& entry : pages) entry.second->LoadFromConfig();

  wxSize common(0, 0);
  for (auto& entry : pages) {
    if (wxSizer* sizer = entry.second->GetSizer()) {
      const wxSize minimum = sizer->GetMinSize();
      common.IncTo(minimum);
    }
  }
  parentPanel->SetInitialSize(common);
  for (auto& entry : pages) {
    OptionsPage* page = entry.second;
    if (wxSizer* sizer = page->GetSizer()) {
      sizer->SetMinSize(common);
      sizer->Fit(page);
      sizer->SetSizeHints(page);
    }
  }
  GetSizer()->Fit(this);
  GetSizer()->SetSizeHints(this);
  for (auto& entry : pages) entry.second->Hide();

  Config& config = Config::Get();
  const unsigned first = options::InitialPage(requestedPage, config.LastOptionsPage);
  if (requestedPage == options::kLastPage) config.LastOptionsPage = first;
  pageTree->SelectItem(pages[first].first);
  return true;
}

int Options::CurrentPageIndex() const {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].second == currentPage) return static_cast<int>(i);
  }
  return -1;
}

void Options::SelectPage(std::size_t index) {
  if (index < pages.size()) pageTree->SelectItem(pages[index].first);
}

ToolWindowOwner* Options::Owner() { return ToolWindowOwnerOf(GetParent()); }

void Options::OnPageChanging(wxTreeEvent& event) {
  if (currentPage != nullptr && !currentPage->Validate()) {
    parentPanel->SetFocus();
    event.Veto();
    return;
  }
  event.Skip();
}

void Options::OnPageChanged(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  std::size_t index = pages.size();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].first == item && pages[i].second != currentPage) {
      index = i;
      break;
    }
  }
  if (index == pages.size()) return;
  if (currentPage != nullptr) currentPage->Hide();
  const bool firstTime = visitedPages.count(index) == 0;
  currentPage = pages[index].second;
  m_shownLog.emplace_back(index, firstTime);
  currentPage->OnPageShown(firstTime);
  currentPage->Show();
  Config::Get().LastOptionsPage = index;
  visitedPages.insert(index);
}

void Options::OnOK(wxCommandEvent&) {
  for (auto& entry : pages) {
    if (!entry.second->Validate()) return;
  }
  // What the pages ask of the running machine, in one query job.
  running = host ? OnHost(host, &Options::ReadRunningMachine) : RunningMachine{};
  // The pages store into the program's settings here, on the window's
  // thread: the host reads none of them, only the value it is handed.
  std::vector<std::size_t> restartPages;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].second->SaveToConfig();
    if (pages[i].second->RequiresRestart()) restartPages.push_back(i);
  }
  // One job: the host takes the new settings as one value (the machine
  // reads them once) with the profiles its ports read, and the rest of its
  // part. The dialog waits for it, since the questions below need its
  // answer (a peripheral change that needs a reset).
  bool profilesChanged = false;
  if (host) {
    profilesChanged = OnHost(host, [this, settings = MachineSettings(Config::Get())](HostAccess& access) {
      return ApplyToHost(access, settings);
    });
  } else {
    profilesChanged = StoreProfiles(*profiles);
  }
  if (profilesChanged) {
    if (ToolWindowOwner* owner = Owner()) owner->RequestJoystickRemap();
  }
  for (auto& entry : pages) entry.second->OnDialogClosing();
  if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) app->UpdateLogEmitters(false);
  gui_settings::WriteAll();

  // One OK asks one question at most: a restart makes the machine afresh
  // anyway, so the reset is offered only when no restart is needed. The
  // restart itself waits until this dialog is gone (the main window closes
  // on an idle pass outside any modal dialog).
  if (!restartPages.empty()) {
    const int answer = ShowMessageBox(wxGetTranslation(options::RestartPromptText()).utf8_string(),
                                      wxGetTranslation("Configuration Requires Restart").utf8_string(),
                                      wxYES_NO | wxICON_QUESTION, this);
    if (answer == wxID_YES) {
      if (ToolWindowOwner* owner = Owner()) {
        owner->RequestRestart();
      } else if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) {
        app->RequestRestart();
      }
    }
  } else if (resetReasons != 0) {
    const int answer = ShowMessageBox(options::ResetPromptText(resetReasons, &OptionsText),
                                      GetTitle().utf8_string(), wxYES_NO | wxICON_QUESTION, this);
    if (answer == wxID_YES) ResetMachine();
  }
  Finish(wxID_OK);
}

bool Options::ApplyToHost(HostAccess& access, const MachineSettings& settings) {
  MachineHost& owned = access.Host();
  const bool profilesChanged = StoreProfiles(*profiles);
  owned.ApplySettings(settings);
  const auto found = settings.model_peripherals.find(owned.GetModel());
  const PeripheralSet set = found == settings.model_peripherals.end() ? 0 : found->second;
  const Machine* machine = owned.GetMachine();
  if (machine != nullptr && owned.IsRZXRecording()) {
    // A recording holds the machine as it was when it started: the new set
    // is kept for the next machine, as the menus refuse changes while
    // recording.
    const PeripheralSet wanted = set | machine->GetJoystickPeripheralsForControllers();
    if (machine->GetAttachedPeripheralMask() != wanted) {
      owned.AddMessageForUser("Cannot attach or remove peripherals while recording is in progress",
                              MessageStyle::warning, 0);
    }
  } else {
    if (owned.SetPeripherals(set, false, true)) resetReasons |= options::PeripheralConfig;
    if (const Machine* now = owned.GetMachine()) {
      owned.SetPeripherals(now->GetJoystickPeripheralsForControllers(), true, false);
    }
  }
  // The ROM symbols after the value: they are read from its files.
  for (uint8_t type : romSymbolReloads) owned.Debugger().ReloadRomSymbols(type);
  if (romSymbolsChanged) owned.NotifyObservers(ObserverEvent::RomSymbolsChanged, 0);
  owned.NotifyObservers(ObserverEvent::OptionsChanged, 0);
  return profilesChanged;
}

Options::RunningMachine Options::ReadRunningMachine(HostAccess& access) {
  RunningMachine now;
  if (const Machine* machine = access->GetMachine()) {
    now.model = static_cast<Model>(machine->GetModel());
    now.peripherals = machine->GetAttachedPeripheralMask();
    now.lastRomMapped = machine->Memory().GetLastROMPageMapped();
    for (const MachineROMImage& image : machine->GetROMImages()) now.romImages.push_back(image.page);
  }
  return now;
}

void Options::ResetMachine() {
  if (!host) return;
  OnHost(host, [](MachineHost& owned) {
    Machine* machine = owned.GetMachine();
    if (machine == nullptr) return;
    machine->Spooler().StopKeyboardAssist();
    const Model model = static_cast<Model>(machine->GetModel());
    // The host builds the new machine before the old one goes: when it
    // refuses (a breakpoint's snippet is running) the old machine stays, and
    // a recording is stopped and reported as on any change of machine.
    owned.CreateMachineWithPeripherals(model);
  });
}

void Options::OnCancel(wxCommandEvent&) {
  for (auto& entry : pages) entry.second->OnDialogClosing();
  Finish(wxID_CANCEL);
}

void Options::Finish(int result) {
  m_result = result;
  if (IsModal()) {
    EndModal(result);
  } else {
    SetReturnCode(result);
    Hide();
  }
}

void RegisterOptionsDialog() {
  tool_windows::RegisterDialog(1079, [](wxWindow* parent, HostHandle host) {
    Options dialog(parent, options::kLastPage, host);
    dialog.ShowModal();
  });
  tool_windows::RegisterDialog(1043, [](wxWindow* parent, HostHandle host) {
    Options dialog(parent, 17, host);
    dialog.ShowModal();
  });
}
