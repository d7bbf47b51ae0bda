// The "Memory" tool window: its tabs, menus, timer and notifications.

#include "memory/memory_win.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textdlg.h>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/debugger_goto_dlg.h"
#include "host_lock.h"
#include "memory/memory_dump_logic.h"
#include "memory/memory_dump_view.h"
#include "memory/memory_page.h"
#include "tool_windows.h"
#include "win_capture.h"

// The timer starts and the observer registers here, but events are delivered by the event loop, so
// no handler runs before the constructor is done. The pages must exist before AddObserver, because
// later idle passes walk them.
DebuggerMemory::DebuggerMemory(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : DebuggerMemForm(parent, kFrameId, wxGetTranslation("Memory"), wxDefaultPosition, wxSize(500, 300)),
      m_host(host),
      m_onClose(std::move(onClose)) {
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::DebuggerMemory);
  CreatePages();
  m_timer = std::make_unique<wxTimer>(this, kTimerId);
  m_timer->Start(1000);

  Bind(wxEVT_IDLE, &DebuggerMemory::OnIdle, this);
  Bind(wxEVT_TIMER, &DebuggerMemory::OnTimer, this, kTimerId);
  Bind(wxEVT_CLOSE_WINDOW, &DebuggerMemory::OnClose, this);
  Bind(wxEVT_MENU_OPEN, &DebuggerMemory::OnMenuOpen, this);
  Bind(wxEVT_MENU, &DebuggerMemory::OnCloseItem, this, wxID_CLOSE);
  // One binding covers the whole id range from kFindId to kWriteId; OnFind turns the id into an
  // offset that tells the commands apart.
  Bind(wxEVT_MENU, &DebuggerMemory::OnFind, this, kFindId, kWriteId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnPoke, this, kPokeId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnEditTabName, this, kEditTabNameId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnGoToAddress, this, kGoToAddressId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnGoToSymbol, this, kGoToSymbolId);
  // Ids inside this range all reach OnOption, which skips the ones it does not know.
  // kUpdateWhileRunningId has a binding of its own further down.
  Bind(wxEVT_MENU, &DebuggerMemory::OnOption, this, kFullAddressId, kExpireChangesId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnClearChanges, this, kClearChangesId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnOption, this, kUpdateWhileRunningId);
  Bind(wxEVT_MENU, &DebuggerMemory::OnRefresh, this, wxID_REFRESH);

  // From here on Notify can be called, so m_observing must be set for LeaveObservers to undo the
  // registration.
  m_host->AddObserver(this);
  m_observing = true;
}

// Also runs when the window is destroyed without a close event, so it repeats the stop and the
// deregistration. In that case m_onClose is dropped without being called.
DebuggerMemory::~DebuggerMemory() {
  m_timer->Stop();
  LeaveObservers();
  m_timer.reset();
  m_onClose = nullptr;
  m_capture.reset();
}

// Called from both OnClose and the destructor; the flag makes the second call do nothing, so the
// observer is removed once.
void DebuggerMemory::LeaveObservers() {
  if (!m_observing) return;
  m_observing = false;
  m_host->RemoveObserver(this);
}

// The stack pointer is read once, in a single host job, and handed to all the tabs, so they start
// from the same value; without a machine it is 0. The notebook is the parent of the pages and
// deletes them.
void DebuggerMemory::CreatePages() {
  const uint16_t sp = OnHost(*m_host, [](MachineHost& host) -> uint16_t {
    Machine* machine = host.GetMachine();
    return machine != nullptr ? machine->GetZ80().SP : 0;
  });
  for (int tab = 1; tab <= kTabCount; ++tab) {
    auto* page = new DebuggerMemoryPage(m_notebook, *m_host, tab, sp);
    // Tab numbers start at 1 and notebook positions at 0, so tab 3 goes to position 2. Only tab 1
    // is selected on insertion.
    m_notebook->InsertPage(static_cast<size_t>(tab - 1), page, GetTabTitle(tab), tab == 1);
  }
}

// An empty saved name selects the numbered default, for example "Memory 3" for tab 3 in English.
// SetTabName depends on this to restore the default title.
wxString DebuggerMemory::GetTabTitle(int tab) {
  const MemoryTabSettings& settings = GetMemoryTabSettings(tab);
  if (!settings.tab_name.empty()) return wxString::FromUTF8(settings.tab_name);
  return wxString::Format("%s %d", wxGetTranslation("Memory"), tab);
}

DebuggerMemoryPage* DebuggerMemory::GetTab(int tab) const {
  // The lower bound is tested first, so 0 and negative numbers never reach the unsigned
  // conversion. With four pages, 0 and 5 both give null.
  if (tab < 1 || static_cast<size_t>(tab) > m_notebook->GetPageCount()) return nullptr;
  return dynamic_cast<DebuggerMemoryPage*>(m_notebook->GetPage(static_cast<size_t>(tab - 1)));
}

DebuggerMemoryPage* DebuggerMemory::GetSelectedTab() const {
  return dynamic_cast<DebuggerMemoryPage*>(m_notebook->GetCurrentPage());
}

// The tab is selected first, because everything after that works on the selected page. The name
// goes to that page's own number and not to the argument: with tab 0 and the second tab selected,
// tab 2 is renamed.
void DebuggerMemory::ShowAddress(int tab, const std::string& expression, bool follow, const std::string& name) {
  if (tab >= 1 && tab <= kTabCount && m_notebook->GetSelection() != tab - 1) {
    m_notebook->SetSelection(static_cast<size_t>(tab - 1));
  }
  DebuggerMemoryPage* page = GetSelectedTab();
  if (page == nullptr) return;
  page->GoToAddress(expression, follow);
  if (!name.empty()) SetTabName(page->GetTabNumber(), name);
}

void DebuggerMemory::SetTabName(int tab, const std::string& name) {
  MemoryTabSettings& settings = GetMemoryTabSettings(tab);
  // The settings are marked modified only when the name really differs; the title below is set
  // again in either case.
  if (settings.tab_name != name) {
    settings.tab_name = name;
    settings.modified = 1;
  }
  if (GetTab(tab) != nullptr) m_notebook->SetPageText(static_cast<size_t>(tab - 1), GetTabTitle(tab));
}

// Only raises flags and leaves all window work to OnIdle. Several notifications of one kind before
// the next idle pass therefore collapse into a single refresh. Unlisted events are ignored.
void DebuggerMemory::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::ExecutionStateChanged: m_executionRefresh.exchange(true); break;
    case ObserverEvent::DebuggerDisplayOptionChanged:
    case ObserverEvent::OptionsChanged:
    case ObserverEvent::MemoryEdited: m_repaint.exchange(true); break;
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::MachineStateChanged: m_fullRefresh.exchange(true); break;
    default: break;
  }
}

void DebuggerMemory::Repaint() { Refresh(true); }

// Each flag is cleared before its work starts, so a notification that arrives during the work
// raises it again and is served by a later pass. A full refresh covers every tab, not just the
// visible one, so a tab selected later is up to date.
void DebuggerMemory::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // Each tab reads what it shows of the machine in its own jobs.
  if (m_fullRefresh.exchange(false)) {
    for (int tab = 1; tab <= kTabCount; ++tab) {
      if (DebuggerMemoryPage* page = GetTab(tab)) page->RefreshFromMachine(true, true);
    }
    Repaint();
  }
  // The execution state is read now and not taken from the notification, so after several quick
  // changes the tabs get the current one.
  if (m_executionRefresh.exchange(false)) {
    const bool paused =
        OnHost(m_host, [](MachineHost& host) { return host.GetExecutionState() == ExecutionState::Paused; });
    for (int tab = 1; tab <= kTabCount; ++tab) {
      if (DebuggerMemoryPage* page = GetTab(tab)) page->RefreshFromMachine(paused, false);
    }
    Repaint();
  }
  if (m_repaint.exchange(false)) Repaint();
}

void DebuggerMemory::OnTimer(wxTimerEvent&) { Tick(); }

// One step of the shared change clock. Marks expire in every tab, but only the selected dump
// follows its expression and is redrawn, since the others are hidden.
void DebuggerMemory::Tick() {
  // fetch_add returns the value before the addition, hence the + 1: a counter at 41 becomes 42 and
  // now is 42 as well.
  const uint64_t now = MemoryChangeTick.fetch_add(1) + 1;
  const Config& config = Config::Get();
  DebuggerMemoryPage* selected = GetSelectedTab();
  for (int tab = 1; tab <= kTabCount; ++tab) {
    DebuggerMemoryPage* page = GetTab(tab);
    if (page == nullptr) continue;
    if (page == selected) page->FollowStep();
    bool expired = false;
    // The stamp test spares dumps without change marks the expiry pass.
    if (config.DebuggerAutoExpireTrackedMemory && page->GetDump()->HasChangeStamps()) {
      expired = page->GetDump()->ExpireChanges(now);
    }
    // Only the dump shows what changed; its tab's controls stay as drawn.
    if (page == selected && (expired || config.DebuggerUpdateMemoryWhileRunning)) page->GetDump()->Refresh(true);
  }
}

// Destroy deletes a top-level window later, not at once, so the timer and the notifications are
// stopped first; otherwise they could still arrive in a window that has been closed.
void DebuggerMemory::OnClose(wxCloseEvent&) {
  m_timer->Stop();
  LeaveObservers();
  if (m_onClose) {
    // The callback is moved out and the member cleared before the call, so it runs once even if
    // the call leads back here. The explicit null is needed because a moved-from function has an
    // unspecified state.
    auto onClose = std::move(m_onClose);
    m_onClose = nullptr;
    onClose();
  }
  Destroy();
}

void DebuggerMemory::OnCloseItem(wxCommandEvent&) { Close(); }

// Item states are worked out each time a menu opens, so they match the machine and the
// configuration at that moment, including options changed elsewhere.
void DebuggerMemory::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  const wxMenu* menu = event.GetMenu();
  // Without a machine there is nothing to find, poke or go to.
  const auto [machine, paused, symbols] = OnHost(*m_host, [](MachineHost& host) {
    // The execution state is asked for only when a machine exists; without one, paused is false
    // and disables whatever depends on it.
    const bool present = host.GetMachine() != nullptr;
    return std::tuple(present, present && host.GetExecutionState() == ExecutionState::Paused,
                      host.Debugger().GetSymbols().HasSymbols());
  });
  const Config& config = Config::Get();
  if (menu == m_menuEdit) {
    // Find, replace and write need a paused machine, while poke below only needs a machine to be
    // present.
    for (const int id : {kFindId, kFindReplaceId, kWriteId}) m_menuEdit->Enable(id, paused);
    m_menuEdit->Enable(kPokeId, machine);
    m_menuEdit->Enable(kEditTabNameId, true);
  } else if (menu == m_menuView) {
    m_menuView->Enable(kGoToAddressId, paused);
    m_menuView->Enable(kGoToSymbolId, paused && symbols);
    m_menuView->Check(kFullAddressId, config.DebuggerShowFullAddress);
    m_menuView->Check(kHexadecimalId, config.DebuggerResolveInHex);
    m_menuView->Check(kNativeCharsetId, config.DebuggerViewNativeCharset);
    m_menuView->Check(kTrackChangesId, config.DebuggerTrackChangedMemory);
    m_menuView->Check(kExpireChangesId, config.DebuggerAutoExpireTrackedMemory);
    m_menuView->Check(kUpdateWhileRunningId, config.DebuggerUpdateMemoryWhileRunning);
  }
}

void DebuggerMemory::OnFind(wxCommandEvent& event) {
  // The offset from kFindId tells the dump which variant to open; kFindId itself gives 0.
  if (DebuggerMemoryPage* page = GetSelectedTab()) page->GetDump()->OpenFind(event.GetId() - kFindId);
}

void DebuggerMemory::OnPoke(wxCommandEvent&) {
  if (DebuggerMemoryPage* page = GetSelectedTab()) {
    // The command is queued for the dump, whose handling starts after this menu handler has
    // returned. wxQueueEvent takes ownership of the event, so it must not be deleted here.
    wxQueueEvent(page->GetDump(), new wxCommandEvent(wxEVT_MENU, DebuggerMemoryPageDump::kIdPoke));
  }
}

// The tab number is taken before the modal dialog opens, so the name goes to the tab that was
// selected then. Confirming an empty text brings back the default title.
void DebuggerMemory::OnEditTabName(wxCommandEvent&) {
  DebuggerMemoryPage* page = GetSelectedTab();
  if (page == nullptr) return;
  const int tab = page->GetTabNumber();
  wxTextEntryDialog dialog(
      this, wxGetTranslation("Please enter a name for this tab.\nDelete all characters for the default name."),
      wxGetTranslation("Edit Tab Name"), wxString::FromUTF8(GetMemoryTabSettings(tab).tab_name));
  dialog.SetMaxLength(32);
  if (dialog.ShowModal() != wxID_OK) return;
  SetTabName(tab, dialog.GetValue().utf8_string());
}

void DebuggerMemory::OnGoToAddress(wxCommandEvent&) {
  DebuggerMemoryPage* page = GetSelectedTab();
  if (page == nullptr) return;
  DebuggerMemoryPageDump* dump = page->GetDump();
  // The descriptor carries the dump's present place into the dialog and the chosen one back out.
  // When the dialog is cancelled, the dump keeps its place.
  PageDescriptor where{dump->GetTopAddress(), dump->GetViewedRamPage(), dump->GetViewedRom()};
  if (!RunGotoAddressDialog(this, *m_host, where)) return;
  dump->SetViewedRamPage(where.ramPage);
  dump->SetViewedRom(where.rom);
  dump->SetTopAddress(where.address);
}

void DebuggerMemory::OnGoToSymbol(wxCommandEvent&) {
  if (DebuggerMemoryPage* page = GetSelectedTab()) page->GoToSymbol();
}

// Full address and hexadecimal are set through the host's debugger, the other options directly in
// the configuration. Only options that change how bytes are drawn repaint at once.
void DebuggerMemory::OnOption(wxCommandEvent& event) {
  Config& config = Config::Get();
  const bool on = event.IsChecked();
  switch (event.GetId()) {
    case kFullAddressId: OnHost(*m_host, [on](MachineHost& host) { host.Debugger().SetShowFullAddress(on); }); break;
    case kHexadecimalId: OnHost(*m_host, [on](MachineHost& host) { host.Debugger().SetResolveInHex(on); }); break;
    case kNativeCharsetId:
      config.DebuggerViewNativeCharset = on;
      Repaint();
      break;
    case kTrackChangesId:
      config.DebuggerTrackChangedMemory = on;
      Repaint();
      break;
    // This option and the next are read by Tick, so they take effect within about a second and
    // need no repaint.
    case kExpireChangesId: config.DebuggerAutoExpireTrackedMemory = on; break;
    case kUpdateWhileRunningId: config.DebuggerUpdateMemoryWhileRunning = on; break;
    default: event.Skip(); break;
  }
}

void DebuggerMemory::OnClearChanges(wxCommandEvent&) {
  // Tracking is cleared in every tab, not only in the selected one to which the Edit menu applies.
  for (int tab = 1; tab <= kTabCount; ++tab) {
    if (DebuggerMemoryPage* page = GetTab(tab)) page->GetDump()->ClearChangeTracking();
  }
  Repaint();
}

void DebuggerMemory::OnRefresh(wxCommandEvent&) { Repaint(); }

void RegisterMemoryWindow() {
  // The maker returns a plain pointer: the window is not owned by the caller through a smart
  // pointer but deletes itself through Destroy when closed.
  tool_windows::RegisterMaker(
      ToolWindowId::DebuggerMemory,
      [](wxWindow* parent, HostHandle host, std::function<void()> onClose) -> wxTopLevelWindow* {
        return new DebuggerMemory(parent, host, std::move(onClose));
      });
  tool_windows::RegisterMemoryAddressShower([](wxTopLevelWindow* window, int tab, const std::string& address,
                                               bool follow, const std::string& name) {
    // A null window or one of another type fails the cast, and the request is dropped.
    if (auto* memory = dynamic_cast<DebuggerMemory*>(window)) memory->ShowAddress(tab, address, follow, name);
  });
}
