// The View and Tools menus: tool windows, spooling, listings and the
// media recordings.

#include "main_win.h"

#include <cctype>
#include <chrono>
#include <memory>
#include <thread>

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include "clipboard.h"
#include "core/basic/basic_listing.h"
#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/machine/machine.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

constexpr const char kGuiTag[] = "[GUI ] ";
constexpr int32_t kLogVerbose = 3;

// The listing commands below send their output through here a line at a time, so a listing ends up
// in the log and is read in the messages window.
void LogGui(const std::string& text) { VelvyLog::Get().Log(0, std::string(kGuiTag) + text); }

// A window that opens by itself (a tape's browser, the debugger at a
// breakpoint) goes on top of the others, without taking the keys from the
// picture: a window manager may stack a new window it does not give the
// focus below the focused one, as it may focus the main window after it.
void RaiseWithoutFocus(wxTopLevelWindow* window) {
#ifdef __WXGTK__
  // gtk_widget_get_window() gives null until the widget is realized, and then the plain Raise()
  // below is used. gdk_window_raise() changes the stacking order and does not ask for the focus.
  if (GdkWindow* shown = gtk_widget_get_window(window->GetHandle())) {
    gdk_window_raise(shown);
    return;
  }
#endif
  window->Raise();
}

// One kind of recording: the pair of menu commands that start and finish it, and the texts for
// both. `title` heads the file dialog as well as the message of a failed start.
struct RecordingCommand {
  int start;
  int stop;
  const char* title;
  const char* filter;
  // Both failure texts end in an empty line because the text of the status is appended to them.
  const char* failure;
  const char* stopTitle;
  const char* stopFailure;
};

// StartRecording and StopRecording take their texts from here but choose the recorder by comparing
// ids, with GIF as the remaining case. A new row therefore also needs its own branch in both, and
// its ids in OnToolCommand, or it would be handled as a GIF.
constexpr RecordingCommand kRecordings[] = {
    {1071, 1072, "Record Audio", "WAV Audio Files (*.wav)|*.wav", "Unable to start recording audio\n\n",
     "Stop Recording Audio", "Unable to finish recording audio\n\n"},
    {1073, 1074, "Record AV", "mp4 Files (*.mp4)|*.mp4", "Unable to start recording AV\n\n",
     "Stop Recording AV", "Unable to finish recording AV\n\n"},
    {1075, 1076, "Record Animated GIF", "GIF Image Files (*.gif)|*.gif",
     "Unable to start recording GIF\n\n", "Stop Recording Animated GIF",
     "Unable to finish recording GIF\n\n"},
};

// Matches the start or the stop id, so 1073 and 1074 both give the AV row. The pointer leads into
// the constant table and stays valid; an id of no recording gives null.
const RecordingCommand* FindRecording(int id) {
  for (const RecordingCommand& entry : kRecordings) {
    if (entry.start == id || entry.stop == id) return &entry;
  }
  return nullptr;
}

// A filter as GTK needs it: its patterns are taken literally and match
// case, so "*.*" becomes "*" (names without a dot are listed too) and each
// "*.ext" is joined by "*.EXT".
std::string HostFilter(const std::string& filter) {
  // Example: "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" becomes "Text Files
  // (*.txt)|*.txt;*.TXT|All Files (*.*)|*".
  std::string result;
  std::size_t start = 0;
  // `start` may equal the size: after a closing '|' one more, empty part is handled, and substr()
  // accepts that position. The loop ends at the part that has no '|' after it.
  for (int part = 0; start <= filter.size(); ++part) {
    const std::size_t bar = filter.find('|', start);
    const std::string text = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!result.empty()) result += '|';
    // Descriptions and patterns alternate, descriptions at the even parts. They are copied
    // unchanged, so a "(*.txt)" inside a description is not doubled.
    if (part % 2 == 0) {
      result += text;
    } else {
      std::string patterns;
      std::size_t from = 0;
      // Splits a list of patterns: "*.tap;*.tzx" gives "*.tap;*.TAP;*.tzx;*.TZX".
      while (from <= text.size()) {
        const std::size_t semicolon = text.find(';', from);
        std::string pattern = text.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
        // Done before the upper-case copy is made, so that "*" equals its copy and is added once.
        if (pattern == "*.*") pattern = "*";
        std::string upper = pattern;
        // toupper() is undefined for negative values, which a plain char can hold for bytes above
        // 127; hence the cast.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!patterns.empty()) patterns += ';';
        patterns += pattern;
        // A pattern without lower-case letters equals its copy and is not repeated.
        if (upper != pattern) patterns += ";" + upper;
        if (semicolon == std::string::npos) break;
        from = semicolon + 1;
      }
      result += patterns;
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return result;
}

}  // namespace

// Gives code outside this file the conversion that the file dialog below applies.
std::string MainWin::ToolFileFilter(const std::string& filter) { return HostFilter(filter); }

// The commands that need a file ask through this replaceable function. It returns the path, or an
// empty string when the dialog is cancelled, and the callers take an empty string as "do nothing".
// The filter arrives in its plain form and is converted in here, so callers must not convert it
// first.
std::function<std::string(wxWindow*, const std::string&, const std::string&, long)>
    MainWin::s_chooseToolFile = [](wxWindow* parent, const std::string& title,
                                   const std::string& filter, long style) {
      wxFileDialog dialog(parent, wxString::FromUTF8(title), wxEmptyString, wxEmptyString,
                          wxString::FromUTF8(HostFilter(filter)), style);
      if (dialog.ShowModal() != wxID_OK) return std::string();
      return WxStringToPath(dialog.GetPath()).native();
    };

// ---- Commands ---------------------------------------------------------------------

bool MainWin::IsToolCommandBuilt(int id) {
  // WindowOfCommand() answers MainWin for a command that belongs to no tool window. A window or
  // dialog command counts as built when its maker or runner is found.
  const ToolWindowId window = tool_windows::WindowOfCommand(id);
  if (window != ToolWindowId::MainWin) return tool_windows::FindMaker(window) != nullptr;
  if (tool_windows::IsDialogCommand(id)) return tool_windows::FindDialog(id) != nullptr;
  // These ids mirror the cases of the switch in OnToolCommand; the two must change together.
  return id == 1026 || (id >= 1064 && id <= 1077);
}

// Tries the tool windows first, then the dialogs, then the fixed commands. True means that the id
// was a tool command, even if its window could not be opened or its action had nothing to do;
// false leaves the id to the caller.
bool MainWin::OnToolCommand(int id) {
  const ToolWindowId window = tool_windows::WindowOfCommand(id);
  if (window != ToolWindowId::MainWin) {
    if (window == ToolWindowId::DebuggerMemory) {
      // The memory is shown standing still.
      OnHost(m_host, [](MachineHost& host) {
        // The machine is paused before the window is made. Nothing here resumes it afterwards.
        if (host.GetExecutionState() != ExecutionState::Paused) host.SetPaused(true);
      });
    }
    OpenToolWindow(window);
    return true;
  }
  if (const ToolDialogRunner* dialog = tool_windows::FindDialog(id)) {
    RunToolDialog(id, *dialog);
    return true;
  }
  switch (id) {
    case mainwin_id::kTZXBlockSelection: OnMakeTZXBlockSelection(); return true;
    case 1026: RaiseAllWindows(); return true;
    case 1064: ViewBASICProgram(); return true;
    case 1065: ViewUserVariables(); return true;
    case 1066: ViewMachineState(); return true;
    case 1067: SpoolClipboard(); return true;
    case 1068: SpoolFile(); return true;
    case 1069: StopSpooling(); return true;
    case 1070: AssembleClipboard(); return true;
    // The id is passed on because StartRecording picks the recorder by it; the stop commands work
    // the same way.
    case 1071:
    case 1073:
    case 1075: StartRecording(id); return true;
    case 1072:
    case 1074:
    case 1076: StopRecording(id); return true;
    case 1077: StopScript(); return true;
    default: return false;
  }
}

void MainWin::UpdateToolMenuStates() {
  struct States {
    bool spooling = false, canSpoolFile = false, scriptPending = false, audio = false, av = false, gif = false;
  };
  // One job reads all the states, so they belong to the same moment. The menu is touched after the
  // job, on this side. Without a machine or a script interface the defaults stay, and the items
  // that depend on them are disabled.
  const States states = OnHost(m_host, [](MachineHost& host) {
    States out;
    if (const Machine* machine = host.GetMachine()) {
      out.spooling = machine->Spooler().IsSpoolingActive();
      out.canSpoolFile = machine->GetKeyboardAssistMode() != 0;
    }
    if (LuaInterface* lua = host.Scripting().GetLuaInterface()) {
      out.scriptPending = lua->GetState() != nullptr && lua->GetState()->IsPending();
    }
    // A recording that stopped by itself (a full disk) is still there to be
    // finished, and its failure to be shown.
    out.audio = host.Recording().GetWavRecorder() != nullptr;
    out.av = host.Recording().GetVideoRecorder() != nullptr;
    out.gif = host.Recording().GetGifRecorder() != nullptr;
    return out;
  });
  const bool spooling = states.spooling, canSpoolFile = states.canSpoolFile, scriptPending = states.scriptPending,
             audio = states.audio, av = states.av, gif = states.gif;
  const auto enable = [this](int id, bool on) {
    // The menu bar may have no item with this id, and FindItem() then gives null.
    if (wxMenuItem* item = m_menubar->FindItem(id)) item->Enable(on);
  };
  enable(1068, canSpoolFile);
  enable(1069, spooling);
  enable(1077, scriptPending);
  enable(1072, audio);
  enable(1074, av);
  enable(1076, gif);
  // Index 0 stands for the main window, which has no slot of its own to show.
  for (std::size_t i = 1; i < tool_windows::kCount; ++i) {
    const auto id = static_cast<ToolWindowId>(i);
    const int command = tool_windows::CommandOfWindow(id);
    if (command == 0 || tool_windows::FindMaker(id) == nullptr) continue;
    wxMenuItem* item = m_menubar->FindItem(command);
    // The check mark follows the window slot, not the last click, so it is also right for a window
    // closed by its own button. Check() may be called on checkable items only.
    if (item != nullptr && item->IsCheckable()) item->Check(m_toolWindows[i] != nullptr);
  }
}

void MainWin::RunToolDialog(int id, const ToolDialogRunner& dialog) {
  if (id == 1059) {
    // Keyboard assist only when the machine can take it now.
    const bool canStart = OnHost(m_host, [](MachineHost& host) {
      const Machine* machine = host.GetMachine();
      return machine != nullptr && machine->Spooler().CanStartKeyboardAssist();
    });
    // Ends without a message: the dialog simply does not appear.
    if (!canStart) return;
  }
  // Declared outside the `if` so that the pause lasts until the dialog returns. For the other ids
  // the pointer stays empty and the machine is left as it is.
  std::unique_ptr<ScopedMachinePause> pause;
  if (id == 1060) pause = std::make_unique<ScopedMachinePause>(m_host);
  dialog(this, *m_host);
}

// ---- Tool windows -----------------------------------------------------------------

bool MainWin::OpenToolWindow(ToolWindowId id) {
  // The index is the window's slot in m_toolWindows. A filled slot means that the window is open,
  // and the check marks, the masks and the lookups all rely on that. An open window is brought
  // forward instead of being made twice.
  const auto index = static_cast<std::size_t>(id);
  if (index == 0 || index >= tool_windows::kCount) return false;
  if (wxTopLevelWindow* window = m_toolWindows[index]) {
    window->Raise();
    window->SetFocus();
    return true;
  }
  const ToolWindowMaker* maker = tool_windows::FindMaker(id);
  if (maker == nullptr) return false;
  // The callback is for the window to run when it closes; it empties the slot, so the next command
  // makes a new window instead of using a dead pointer.
  wxTopLevelWindow* window = (*maker)(this, *m_host, [this, index] { m_toolWindows[index] = nullptr; });
  if (window == nullptr) return false;
  m_toolWindows[index] = window;
  // A messages window shows the lines logged before it opened first
  // (the program's history of them), whenever it opens.
  if (id == ToolWindowId::LogWindow) VelvyLog::Get().ReplayHistory(VelvyLogEmitterType::Window);
  window->Show(true);
  return true;
}

// Null for a window that is not open and for an id outside the table.
wxTopLevelWindow* MainWin::GetToolWindow(ToolWindowId id) const {
  const auto index = static_cast<std::size_t>(id);
  return index < tool_windows::kCount ? m_toolWindows[index] : nullptr;
}

// Opens the window directly and not through OnToolCommand, so the machine is not paused here as it
// is by the menu command.
bool MainWin::OpenMemory(int tab, const std::string& address, bool follow, const std::string& name) {
  const MemoryAddressShower* shower = tool_windows::FindMemoryAddressShower();
  if (shower == nullptr) return false;
  wxTopLevelWindow* window = GetToolWindow(ToolWindowId::DebuggerMemory);
  if (window == nullptr) {
    if (!OpenToolWindow(ToolWindowId::DebuggerMemory)) return false;
    // OpenToolWindow reports only success, so the new window is read from its slot.
    window = GetToolWindow(ToolWindowId::DebuggerMemory);
  } else {
    window->Show(true);
  }
  (*shower)(window, tab, address, follow, name);
  return true;
}

bool MainWin::LoadFile(const std::string& path) { return m_files->LoadFile(path, true, true); }

bool MainWin::AddWatch(const std::string& expression) {
  // Checked before a window is opened, so that none appears when the expression could not be
  // handed to it.
  const WatchAdder* adder = tool_windows::FindWatchAdder();
  if (adder == nullptr) return false;
  wxTopLevelWindow* window = GetToolWindow(ToolWindowId::WatchWin);
  // Opens the window only if there is none. `window` is still null after that, which is why the
  // slot is read again for the call below.
  if (window == nullptr && !OpenToolWindow(ToolWindowId::WatchWin)) return false;
  (*adder)(GetToolWindow(ToolWindowId::WatchWin), expression);
  return true;
}

void MainWin::ReopenToolWindows() {
  // Takes all requests in one step: a bit set by another thread after this stays for the next idle
  // time. A window that fails to open below is not tried again, as its bit is already gone.
  const uint32_t mask = m_pendingOpen.exchange(0);
  if (mask == 0) return;
  bool created = false;
  for (ToolWindowId id : tool_windows::kReopenOrder) {
    const auto index = static_cast<std::size_t>(id);
    if ((mask & tool_windows::Bit(id)) == 0 || m_toolWindows[index] != nullptr) continue;
    if (!OpenToolWindow(id)) continue;
    // OpenToolWindow has just filled this slot, so the pointer is not null.
    RaiseWithoutFocus(m_toolWindows[index]);
    created = true;
  }
  // The focus goes back to the picture once, after the last new window, and stays where it was if
  // none was made.
  if (created) Display()->SetFocus();
}

void MainWin::CollectOpenToolWindows(std::vector<std::pair<ToolWindowId, wxTopLevelWindow*>>& list,
                                     bool includeMain) {
  // The list follows kCollectOrder and leaves out closed windows; the main window, if wanted,
  // comes last. RaiseAllWindows depends on this to end with the main window on top.
  for (ToolWindowId id : tool_windows::kCollectOrder) {
    if (wxTopLevelWindow* window = m_toolWindows[static_cast<std::size_t>(id)]) {
      list.emplace_back(id, window);
    }
  }
  if (includeMain) list.emplace_back(ToolWindowId::MainWin, this);
}

// True for MainWin as well, because the list is made with the main window in it.
bool MainWin::GetOpenToolWindows(ToolWindowId id) {
  std::vector<std::pair<ToolWindowId, wxTopLevelWindow*>> list;
  CollectOpenToolWindows(list, true);
  for (const auto& entry : list) {
    if (entry.first == id) return true;
  }
  return false;
}

uint32_t MainWin::OpenToolWindowMask() const {
  uint32_t mask = 0;
  for (std::size_t i = 1; i < tool_windows::kCount; ++i) {
    // Slot i sets bit i: windows in slots 2 and 5 give 4 + 32 = 36. Bit 0 is never set, and the 32
    // bits limit kCount to 32.
    if (m_toolWindows[i] != nullptr) mask |= 1u << i;
  }
  return mask;
}

void MainWin::RaiseAllWindows() {
  std::vector<std::pair<ToolWindowId, wxTopLevelWindow*>> list;
  CollectOpenToolWindows(list, true);
  bool first = true;
  for (const auto& entry : list) {
    // Waits between two windows, not before the first: four windows take 300 ms, during which this
    // thread handles no events.
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    first = false;
    entry.second->Raise();
  }
}

void MainWin::CloseToolWindow(ToolWindowId id) {
  wxTopLevelWindow* window = GetToolWindow(id);
  if (window == nullptr) return;
  // The close event is handed to the window directly, so its handler has run when ProcessEvent()
  // returns and CloseAllToolWindows can go on to the next window.
  wxCloseEvent event(wxEVT_CLOSE_WINDOW, window->GetId());
  event.SetEventObject(window);
  // The handler is told that it cannot refuse, since the slot is emptied afterwards in any case.
  event.SetCanVeto(false);
  window->GetEventHandler()->ProcessEvent(event);
  // A window that did not run its close callback is no longer ours either.
  m_toolWindows[static_cast<std::size_t>(id)] = nullptr;
}

void MainWin::CloseAllToolWindows() {
  // The order is fixed by the table; windows that are not open are passed over.
  for (ToolWindowId id : tool_windows::kCloseOrder) CloseToolWindow(id);
}

void MainWin::CloseTapeBlockSelection() {
  if (m_tapeBlockSelection == nullptr) return;
  // Destroy() on a dialog can delete it later, at idle time. The pointer is cleared at once so
  // that nothing uses the dialog meanwhile.
  m_tapeBlockSelection->Destroy();
  m_tapeBlockSelection = nullptr;
}

void MainWin::OnMakeTZXBlockSelection() {
  m_tapeEjected.store(0);
  CloseTapeBlockSelection();
  const TapeBlockSelectorMaker* maker = tool_windows::FindTapeBlockSelector();
  // The old selector is already closed here, so without a maker the command ends with none open.
  if (maker == nullptr) return;
  m_tapeBlockSelection = (*maker)(this, *m_host, [this](wxWindow* closing) {
    // A replaced dialog closing late must not forget its successor.
    if (closing == m_tapeBlockSelection) m_tapeBlockSelection = nullptr;
  });
  if (m_tapeBlockSelection) m_tapeBlockSelection->Show(true);
}

// An open messages window is only raised; going through OpenToolWindow would give it the focus
// too.
void MainWin::ShowMessagesForListing() {
  if (wxTopLevelWindow* window = GetToolWindow(ToolWindowId::LogWindow)) {
    window->Raise();
    return;
  }
  OpenToolWindow(ToolWindowId::LogWindow);
}

// ---- Start-up, idle time and shutdown ----------------------------------------------

void MainWin::InitialiseTools() {
  const Config& config = Config::Get();
  uint32_t mask = 0;
  if (config.ReopenToolsOnStartup) mask = static_cast<uint32_t>(config.WindowsOpenAtShutdown);
  if (config.ShowLogOnStartup) mask |= tool_windows::Bit(ToolWindowId::LogWindow);
  // Example: a stored mask of 37 (bits 0, 2 and 5) becomes 36.
  mask &= ~1u;  // the main window is never part of a mask
  // Only records the wish: the windows are made by ReopenToolWindows at the next idle time.
  // fetch_or() keeps requests that were made before this.
  m_pendingOpen.fetch_or(mask);
  m_input->InitialiseJoysticks();
  UpdateToolMenuStates();
}

void MainWin::ProcessToolIdle() {
  ReopenToolWindows();
  m_input->ProcessJoystickIdle();
}

void MainWin::ShutdownTools() {
  m_tapeEjected.store(0);
  CloseTapeBlockSelection();
  // This empties the slots, so OpenToolWindowMask must be called before it by whoever needs the
  // set of open windows.
  CloseAllToolWindows();
  m_input->CloseJoysticks();
}

// ---- Spooling, assembling, listings --------------------------------------------------

void MainWin::SpoolClipboard() {
  std::string text;
  if (!GetClipboardText("Spool Clipboard", text, this)) return;
  OnHost(m_host, [&text](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) {
      (void)machine->Spooler().Spool(memview(reinterpret_cast<const uint8_t*>(text.data()), text.size()), true);
    }
  });
}

void MainWin::SpoolFile() {
  // Asked before the dialog, so that no file is chosen for nothing.
  if (!OnHost(m_host, [](MachineHost& host) { return host.GetMachine() != nullptr; })) return;
  // The emulation runs on while the file is chosen.
  const std::string path = s_chooseToolFile(this, "Spool File",
                                            "Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
                                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (path.empty()) return;
  OnHost(m_host, [&path](MachineHost& host) {
    // The machine is looked up again because it may have changed or gone while the dialog was
    // open; the pointer is not kept from one job to the next.
    if (Machine* machine = host.GetMachine()) (void)machine->Spooler().SpoolFile(std::filesystem::u8path(path), true);
  });
}

void MainWin::StopSpooling() {
  OnHost(m_host, [](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) machine->Spooler().StopKeyboardAssist();
  });
}

void MainWin::AssembleClipboard() {
  std::string text;
  if (!GetClipboardText("Assemble From Clipboard", text, this)) return;
  const Config& config = Config::Get();
  const int verbose = config.VerboseInformation ? 1 : 0;
  // Level 3 and above turns the trace on; level 2 leaves it off.
  const int trace = config.AssemblerLogLevel >= kLogVerbose ? 1 : 0;
  std::string error;
  // The job uses this function's locals by reference. That holds because OnHost comes back with
  // the job's result, so the job has finished before they go out of scope.
  const Status status = OnHost(m_host, [&](MachineHost& host) {
    velvz80::AssemblyRequest request;
    const Machine* machine = host.GetMachine();
    request.target = machine ? static_cast<Model>(machine->GetModel()) : Model::none;
    auto source = std::make_shared<DataSource>();
    source->SetNameAndData(":memory:", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    request.source = source;
    // The code goes into the running machine when its model is the target.
    request.memCopyMode = MemoryCopyMode::sparse;
    request.verbose = verbose;
    request.trace = trace;
    request.summary = 1;
    const Status assembled = host.Assemble(request);
    if (assembled != Status::ok) {
      host.CreateAssembler();
      // Copied inside the job, since the assembler belongs to the host; the message box is shown
      // after the job.
      error = host.GetAssembler()->errorText;
    }
    return assembled;
  });
  if (status == Status::ok) return;
  ShowMessageBox("Error Assembling Clipboard Text\n\n" + error, "Assemble From Clipboard",
                 wxOK | wxICON_ERROR, this);
}

void MainWin::ViewBASICProgram() {
  // Comes first, so the messages window opens even if there turns out to be no machine to list.
  ShowMessagesForListing();
  std::vector<std::pair<uint32_t, std::string>> lines;
  Model model = Model::none;
  // The program part of the machine's in-memory listing.
  const std::optional<Status> status = OnHost(m_host, [&lines, &model](MachineHost& host) {
    Machine* machine = host.GetMachine();
    // An empty optional means "no machine" and ends the command silently, while an error status is
    // written to the log.
    if (machine == nullptr) return std::optional<Status>();
    // Read in the same job as the lines, so the heading names the model they came from.
    model = static_cast<Model>(machine->GetModel());
    return std::optional<Status>(machine->DumpBASICArea(lines, std::nullopt));
  });
  if (!status) return;
  if (*status != Status::ok) {
    LogGui("Unable to show BASIC program (" + StatusToString(*status) + ")");
    return;
  }
  LogGui(">>> BASIC Program Start (" + ModelToString(model) + ")");
  // Logged after the job, which has only collected the lines.
  for (const auto& line : lines) LogGui(line.second);
  LogGui("<<< BASIC Program End");
}

void MainWin::ViewUserVariables() {
  ShowMessagesForListing();
  std::vector<BASICVariable> variables;
  // Has the same three outcomes as the BASIC listing: no machine, an error, or the variables.
  const std::optional<Status> status = OnHost(m_host, [&variables](MachineHost& host) {
    Machine* machine = host.GetMachine();
    if (machine == nullptr) return std::optional<Status>();
    return std::optional<Status>(machine->ReadBASICVariables(variables));
  });
  if (!status) return;
  if (*status != Status::ok) {
    LogGui("Unable to show user variables (" + StatusToString(*status) + ")");
    return;
  }
  LogGui(">>> User Variables Start");
  for (const BASICVariable& variable : variables) LogGui(variable.name + "=" + variable.value);
  LogGui("<<< User Variables End");
}

void MainWin::ViewMachineState() {
  ShowMessagesForListing();
  std::vector<std::string> lines;
  // DumpState gives no status to check here, so a plain bool for "there was a machine" is enough.
  const bool dumped = OnHost(m_host, [&lines](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return false;
    machine->StateDump().DumpState(lines);
    return true;
  });
  if (!dumped) return;
  LogGui(">>> Start of complete machine state");
  for (const std::string& line : lines) LogGui(line);
  LogGui("<<< End of complete machine state");
}

void MainWin::StopScript() {
  OnHost(m_host, [](MachineHost& host) {
    LuaInterface* lua = host.Scripting().GetLuaInterface();
    LuaState* state = lua ? lua->GetState() : nullptr;
    // The same test enables the menu item; it is repeated because the script may have ended since
    // the menu was updated.
    if (state != nullptr && state->IsPending()) state->ReleaseThread();
  });
}

// ---- Recordings ---------------------------------------------------------------------------

void MainWin::StartRecording(int id) {
  const RecordingCommand* command = FindRecording(id);
  if (command == nullptr) return;
  // The emulation keeps running while the file is chosen.
  const std::string chosen =
      s_chooseToolFile(this, command->title, command->filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (chosen.empty()) return;
  const std::filesystem::path path = std::filesystem::u8path(chosen);
  Status status = Status::ok;
  if (id == 1073) {
    status = OnHost(m_host, [&path](MachineHost& host) {
      // The options start from the host's settings, which are read in the job, and then get the
      // chosen path.
      AVRecordingOptions options(host.GetSettings());
      options.path = path;
      return host.Recording().StartRecordingAV(options);
    });
  } else if (id == 1071) {
    status = OnHost(m_host, [&path](MachineHost& host) { return host.Recording().StartRecordingAudio(path); });
  } else {
    const Config& config = Config::Get();
    // A negative setting becomes 0. Cast directly, -1 would turn into 4294967295 frames per
    // second.
    const auto fps = static_cast<uint32_t>(config.GIFTargetFPS < 0 ? 0 : config.GIFTargetFPS);
    const bool border = config.GIFIncludeBorder;
    status = OnHost(m_host, [&path, fps, border](MachineHost& host) { return host.Recording().StartRecordingGif(path, fps, border); });
  }
  // Requested whether or not the start worked, and before the message box. The status bar then
  // reads the real state from the host instead of assuming one.
  m_status->RequestRefresh();
  if (status != Status::ok) {
    ShowMessageBox(command->failure + StatusToString(status), command->title, wxOK | wxICON_ERROR, this);
  }
}

void MainWin::StopRecording(int id) {
  const RecordingCommand* command = FindRecording(id);
  if (command == nullptr) return;
  // Each branch looks for the recorder object and not for a running recording, so one that stopped
  // by itself can still be finished. With no recorder there is nothing to do, and the result is ok
  // without a message.
  const Status status = OnHost(m_host, [id](MachineHost& host) {
    if (id == 1072) return host.Recording().GetWavRecorder() != nullptr ? host.Recording().StopRecordingAudio() : Status::ok;
    if (id == 1074) return host.Recording().GetVideoRecorder() != nullptr ? host.Recording().StopRecordingAV() : Status::ok;
    if (host.Recording().GetGifRecorder() == nullptr) return Status::ok;
    // This stop returns no status that is used, so the failure is asked for separately, and only
    // after the stop has finished the file.
    host.Recording().StopRecordingGif();
    return host.Recording().GifRecordingFailed() ? Status::error_saving_file : Status::ok;
  });
  m_status->RequestRefresh();
  // A recording whose file could not be completed is lost: say so, as a
  // start that fails does.
  if (status != Status::ok) {
    ShowMessageBox(command->stopFailure + StatusToString(status), command->stopTitle,
                   wxOK | wxICON_ERROR, this);
  }
}
