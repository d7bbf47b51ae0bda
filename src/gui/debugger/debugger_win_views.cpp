// The debugger window's views around the disassembly: the stack list, the
// breakpoint list, the ROM and RAM page selectors and the status bar. Each
// runs on the GUI thread with the machine lock held by its caller.

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/rom_cache.h"
#include "core/snapshot/snapshot_reader.h"
#include "debugger/debugger_log.h"
#include "debugger/debugger_win.h"
#include "memory/memory_dump_logic.h"

namespace {

std::string RomName(uint8_t rom) {
  const ROMTableRow* row = GetROMTableRow(static_cast<ROMType>(rom));
  return row != nullptr ? row->displayName : std::to_string(rom);
}

uint8_t CurrentRom(const Machine& machine) { return static_cast<uint8_t>(machine.Memory().GetLastROMPageMapped()); }

uint8_t PagedRam(const Machine& machine) {
  uint8_t page = 0;
  if (!machine.GetPagedRAMPage(page)) page = 0;
  return page;
}

// Freezes a control for the life of the scope.
class Frozen {
 public:
  explicit Frozen(wxWindow* window) : m_window(window) { m_window->Freeze(); }
  ~Frozen() { m_window->Thaw(); }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  wxWindow* m_window;
};

}  // namespace

// ---- Stack --------------------------------------------------------------------------------

void DebuggerWin::UpdateStackView(DebuggerLock& lock) {
  DebuggerLogLine("DebuggerWin::UpdateStackView()");
  if (lock.GetMachine() == nullptr || m_host->GetExecutionState() != ExecutionState::Paused) {
    // The rows shown before stay, greyed.
    m_stackList->Enable(false);
    return;
  }
  Frozen frozen(m_stackList);
  m_stackList->Enable(true);
  m_stackList->DeleteAllItems();
  for (int row = 0; row < 8; ++row) {
    std::string text;
    bool atSp = false;
    const PageDescriptor word = FormatStackEntry(lock, row, text, atSp);
    wxListItem item;
    item.SetId(row);
    item.SetText(wxString::FromUTF8(text));
    const long index = m_stackList->InsertItem(item);
    m_stackList->SetItemPtrData(index, static_cast<wxUIntPtr>(memory_dump::PackLocation(word)));
    if (atSp) m_stackList->SetItemTextColour(index, wxColour(0, 0, 255));
  }
}

PageDescriptor DebuggerWin::FormatStackEntry(DebuggerLock& lock, int row, std::string& text, bool& atSp) {
  Machine* machine = lock.GetMachine();
  const uint16_t sp = machine != nullptr ? machine->GetZ80().SP : 0;
  const auto slot = static_cast<uint16_t>(sp - 8 + 2 * row);
  atSp = slot == sp;
  uint16_t word = 0xFFFF;
  PageDescriptor where{word, RAMPage::any, ROMType::any};
  if (machine != nullptr) {
    word = static_cast<uint16_t>(machine->ReadByte(slot) |
                                 (machine->ReadByte(static_cast<uint16_t>(slot + 1)) << 8));
    where = MappedLocation(*machine, word);
  }
  text = FormatAddress(slot) + " -> " + FormatAddress(word);
  // A symbol of the slot the location names, matched exactly.
  const bool ram = where.ramPage != RAMPage::any;
  const bool rom = !ram && static_cast<uint8_t>(where.rom) <= 20;
  std::string name;
  if ((ram || rom) && lock.Host().Debugger().GetSymbols().FindSymbolExact(where, name)) text += " (" + name + ")";
  return where;
}

// ---- Breakpoints --------------------------------------------------------------------------

void DebuggerWin::UpdateBreakpointsView(DebuggerLock& lock) {
  DebuggerLogLine("DebuggerWin::UpdateBreakpointsView()");
  Frozen frozen(m_breakpointList);
  const int first = m_breakpointList->GetCount() > 0 ? m_breakpointList->GetTopItem() : -1;
  m_breakpointList->Clear();
  m_breakpointIds.clear();
  if (const Machine* machine = lock.GetMachine()) {
    wxArrayString texts;
    std::vector<bool> enabled;
    for (const Breakpoint& breakpoint : machine->Breakpoints().GetBreakpoints()) {
      if (breakpoint.hidden) continue;
      texts.Add(wxString::FromUTF8(machine->Breakpoints().FormatBreakpoint(breakpoint, true)));
      enabled.push_back(breakpoint.enabled);
      m_breakpointIds.push_back(breakpoint.id);
    }
    if (!texts.empty()) {
      m_breakpointList->Append(texts);
      for (unsigned int i = 0; i < m_breakpointIds.size(); ++i) {
        if (enabled[i]) m_breakpointList->Check(i, true);
        m_breakpointList->SetClientData(i, reinterpret_cast<void*>(static_cast<uintptr_t>(m_breakpointIds[i])));
      }
    }
  }
  if (!m_breakpointIds.empty()) {
    if (first >= 0 && first < static_cast<int>(m_breakpointIds.size())) m_breakpointList->SetFirstItem(first);
  } else {
    m_breakpointList->Append(wxGetTranslation("Double-click to add a breakpoint"));
  }
}

// ---- Page selectors -----------------------------------------------------------------------

void DebuggerWin::SyncPageSelectors(DebuggerLock& lock, const PageDescriptor& where) {
  Machine* machine = lock.GetMachine();
  if (machine == nullptr) {
    if (m_rebuildPageSelectors) RebuildROMRAMSelectors(lock);
    return;
  }
  const uint8_t rom = CurrentRom(*machine);
  bool romChanged = false;
  if (!m_lastCurrentRom || *m_lastCurrentRom != rom) {
    m_lastCurrentRom = rom;
    romChanged = true;
  }
  const uint8_t ram = PagedRam(*machine);
  if (!m_lastPagedRam || *m_lastPagedRam != ram) {
    m_lastPagedRam = ram;
    m_rebuildPageSelectors = true;
  } else if (romChanged) {
    m_rebuildPageSelectors = true;
  }
  if (m_rebuildPageSelectors) {
    RebuildROMRAMSelectors(lock);
    return;
  }
  const auto select = [](wxChoice* choice, const std::vector<uint8_t>& ids, uint8_t id) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != id) continue;
      const int selected = choice->GetSelection();
      if (selected == wxNOT_FOUND || selected >= static_cast<int>(ids.size()) ||
          ids[static_cast<std::size_t>(selected)] != id) {
        choice->SetSelection(static_cast<int>(i));
      }
      return;
    }
  };
  select(m_romPageChoice, m_romIds, static_cast<uint8_t>(where.rom));
  select(m_ramPageChoice, m_ramPages, static_cast<uint8_t>(where.ramPage));
}

void DebuggerWin::RebuildROMRAMSelectors(DebuggerLock& lock) {
  DebuggerLogLine("DebuggerWin::RebuildROMRAMSelectors()");
  Machine* machine = lock.GetMachine();
  m_romIds.clear();
  m_ramPages.clear();
  uint8_t rom = 255;
  uint8_t ram = 255;
  if (machine != nullptr) {
    rom = CurrentRom(*machine);
    ram = PagedRam(*machine);
    machine->Memory().UpdateReferencedPages();
    m_romIds = machine->Memory().GetReferencedROMPages();
    m_ramPages = machine->Memory().GetReferencedRAMPages();
  }
  const auto fill = [](wxChoice* choice, const std::vector<uint8_t>& ids, uint8_t current,
                       const std::function<std::string(uint8_t)>& name) {
    Frozen frozen(choice);
    choice->Clear();
    choice->Enable(ids.size() > 1);
    int selection = 0;
    if (ids.empty()) {
      choice->Append(wxGetTranslation("n/a"));
    } else {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        std::string text = name(ids[i]);
        if (ids[i] == current) {
          text += "*";
          selection = static_cast<int>(i);
        }
        choice->Append(wxString::FromUTF8(text));
      }
    }
    choice->SetSelection(selection);
  };
  fill(m_romPageChoice, m_romIds, rom, [](uint8_t id) { return "ROM " + RomName(id); });
  fill(m_ramPageChoice, m_ramPages, ram, [](uint8_t id) { return "RAM Page " + std::to_string(id); });
  m_rebuildPageSelectors = false;
}

// ---- Status bar -----------------------------------------------------------------------------

void DebuggerWin::UpdateStatusBar(DebuggerLock& lock) {
  Machine* machine = lock.GetMachine();
  if (machine == nullptr) return;
  const ExecutionState state = m_host->GetExecutionState();
  const std::string stateText = ExecutionStateToString(state);
  DebuggerLogLine("DebuggerWin::UpdateStatusBar. Execution state: " + stateText);
  std::string field0 = stateText + " (" + std::to_string(machine->Breakpoints().GetBreakpoints().size()) + "bpts)";
  if (state != ExecutionState::Running) {
    if (m_host->Media().IsPlayingRecording()) {
      const SnapshotReader* reader = m_host->Media().GetSnapshotReader();
      field0 += " (R count " + std::to_string(machine->GetZ80().Countdown) + ", " +
                std::to_string(reader->GetRemainingPortReads()) + " port reads)";
    } else {
      const std::string next = machine->GetScheduler().DescribeNextEvent();
      if (!next.empty()) field0 += ". " + next;
    }
  }
  m_statusBar->SetStatusText(wxString::FromUTF8(field0), 0);
  std::string field1 = "(not available when running)";
  if (state == ExecutionState::Paused) {
    field1 = "T-States: " + std::to_string(machine->GetTStates()) + " / " +
             std::to_string(machine->GetFrameLength());
    const uint32_t elapsed = m_host->Debugger().GetLastStepDuration();
    if (elapsed != 0) field1 += " (" + std::to_string(elapsed) + " elapsed)";
  }
  m_statusBar->SetStatusText(wxString::FromUTF8(field1), 1);
}

void DebuggerWin::ShowCursorLocation(DebuggerLock& lock, const PageDescriptor& where) {
  if (lock.GetMachine() == nullptr) {
    // Nothing is shown of a machine that is not there.
    m_statusBar->SetStatusText(wxEmptyString, 2);
    SyncPageSelectors(lock, where);
    return;
  }
  std::string text = "Address ";
  text += Config::Get().DebuggerResolveInHex ? utils::HexWord(where.address) : std::to_string(where.address);
  if (where.rom != ROMType::any) {
    text += " (" + RomName(static_cast<uint8_t>(where.rom)) + ")";
  } else if (where.ramPage != RAMPage::any) {
    text += " (RAM #" + std::to_string(static_cast<int>(where.ramPage)) + ")";
  } else {
    text += " (unmapped)";
  }
  std::string name;
  if (lock.Host().Debugger().GetSymbols().FindSymbol(where, name)) text += " = " + name;
  m_statusBar->SetStatusText(wxString::FromUTF8(text), 2);
  SyncPageSelectors(lock, where);
}
