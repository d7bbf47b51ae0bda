#include "main_win.h"

#include <csignal>
#include <algorithm>
#include <filesystem>

#include <cairo.h>

#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/cursor.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <lua.hpp>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "core/database/config.h"
#include "core/foundations/file_types.h"
#include "core/foundations/formatting.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/rzx_serialiser.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "core/snapshot/snapshot_reader.h"
#include "about_dlg.h"
#include "app.h"
#include "gui_settings.h"
#include "machine_draw.h"
#include "machine_run_thread.h"
#include "menu_accelerators.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "platform/desktop/audio_stream.h"
#include "platform/desktop/desktop_services.h"
#include "user_messages.h"
#include "whats_new.h"
#include "platform/folders.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

constexpr const char kTag[] = "[GUI ] ";

std::atomic<int> g_closeSignal{0};

// The two Shift keys as the last raw key events left them (GTK reports one
// Shift key code for both; the X key symbols tell them apart).
std::atomic<bool> g_leftShift{false};
std::atomic<bool> g_rightShift{false};
constexpr uint32_t kKeysymShiftL = 0xFFE1;
constexpr uint32_t kKeysymShiftR = 0xFFE2;

void NoteShift(const wxKeyEvent& e, bool down) {
  if (e.GetRawKeyCode() == kKeysymShiftL) g_leftShift.store(down);
  if (e.GetRawKeyCode() == kKeysymShiftR) g_rightShift.store(down);
}

void OnCloseSignal(int signal) { g_closeSignal.store(signal); }

void Log(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, std::string(kTag) + text);
}

}  // namespace

// The picture of the machine: a focused child that takes every key (Tab,
// arrows and Enter included) and paints the last frame.
class DisplayPanel : public wxWindow {
 public:
  explicit DisplayPanel(MainWin* owner)
      : wxWindow(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE),
        m_owner(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
#ifdef __WXGTK3__
      // GTK's own context of this paint: no device context is built (that
      // looks up the theme's font and colours every time).
      if (cairo_t* cr = GTKPaintContext()) {
        if (m_ready) m_owner->PaintDisplay(cr);
        return;
      }
#endif
      wxPaintDC dc(this);
      wxGraphicsContext* gc = dc.GetGraphicsContext();
      if (m_ready && gc != nullptr && gc->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer()) {
        m_owner->PaintDisplay(static_cast<cairo_t*>(gc->GetNativeContext()));
      }
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      NoteShift(e, true);
      if (!m_ready || !m_owner->HandleKey(e.GetKeyCode(), true)) e.Skip();
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
      NoteShift(e, false);
      if (!m_ready || !m_owner->HandleKey(e.GetKeyCode(), false)) e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      if (m_ready) m_owner->ReleaseAllKeys();
      e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      if (m_ready) m_owner->OnLeftDown(e);
      e.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& e) {
      if (m_ready) m_owner->OnMouseCaptureLost(e);
    });
  }
  bool AcceptsFocus() const override { return true; }
  // Events reach the window only between the end of its construction and
  // the start of its shutdown.
  void SetReady(bool ready) { m_ready = ready; }

 private:
  MainWin* m_owner;
  bool m_ready = false;
};

namespace {

// The window's drop target: every dropped path joins the queue.
class DnDSnapshotFile : public wxFileDropTarget {
 public:
  explicit DnDSnapshotFile(MainWin* owner) : m_owner(owner) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    for (const wxString& name : names) {
      if (!m_owner->IsDropIgnored()) m_owner->QueueDroppedFile(name.utf8_string());
    }
    return true;
  }

 private:
  MainWin* m_owner;
};

}  // namespace

std::function<bool()> MainWin::s_ctrlHeld = [] { return wxGetKeyState(WXK_CONTROL); };
std::function<ShiftKeysHeld()> MainWin::s_shiftKeysHeld = [] {
  return ShiftKeysHeld{g_leftShift.load(), g_rightShift.load()};
};

void MainWin::InstallSignalHandlers() {
  std::signal(SIGTERM, OnCloseSignal);
  std::signal(SIGINT, OnCloseSignal);
}

MainWin::MainWin(wxWindow* parent, const StartupOptions& options)
    : MainForm(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(512, 300),
               wxDEFAULT_FRAME_STYLE),
      m_repaintTimer(this, mainwin_id::kRepaintTimer),
      m_infoBarTimer(this, mainwin_id::kInfoBarTimer), m_options(options) {
  Config& config = Config::Get();
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::MainWin);
  UpdateTitle();
  UpdateCopyAccelerator();
  SetBackgroundColour(wxColour(0, 0, 0, 255));
  // The picture covers the client area and paints its own background: the
  // frame erasing it first would build a device context every frame.
  SetBackgroundStyle(wxBG_STYLE_PAINT);

  m_display = new DisplayPanel(this);
  GetSizer()->Add(m_display, 1, wxEXPAND, 0);

  m_hostKeyboard = std::make_unique<KeyboardState>();
  m_host = std::make_unique<MachineHost>(m_hostKeyboard.get(), &m_mouse);
  m_host->SetHasOwner(true);  // the window offers the choice at a TZX select block
  m_host->ClearLoadMessages();

  if (LuaInterface* lua = m_host->GetLuaInterface()) {
    if (!lua->GetOutputSink()) {
      LuaState* state = lua->GetState();
      if (state && state->GetMainState()) {
        lua_register(state->GetMainState(), "print", LuaPrintFunction);
        state->RunBuffer("if velv and velv.hex then hex = velv.hex end");
        state->RunBuffer(kLuaTPrintChunk);
      }
    }
    lua->SetOutputSink([](const std::string& text) { VelvyLog::Get().Log(0, "[LUA ] " + text); });
  }
  // Symbol and listing files found beside a loaded program come with it.
  m_host->SetLoadCompanionSymbols(true);
  m_host->AddObserver(this);
  if (config.Muted != m_host->IsMuted()) m_host->SetMute(config.Muted);
  // An input recording the last run was making (or had made) comes back.
  if (Trevix3* database = config.database) {
    (void)RZXSerialiser(*database, m_host->GetRZXGenerator()).RestoreFromDatabase();
  }

  // Start-up content: the file, or the machine to start with.
  const int32_t startModel = options.machine != Model::none ? static_cast<int32_t>(options.machine)
                             : config.StartupModel != 9    ? config.StartupModel
                                                           : config.LastModel;
  bool loaded = false;
  if (!options.file.empty()) {
    const FileClass fileClass = FileTypeToClass(FileTypeFromPath(options.file));
    if (fileClass == FileClass::tape || fileClass == FileClass::script) SelectMachine(startModel);
    loaded = LoadFile(options.file.string(), true, true);
    m_playThenExit = loaded && options.playThenExit && IsRecordingPlaying();
  } else {
    loaded = RestoreAutoSaveAtStartup();
  }
  // A model whose ROM files are missing is refused (a message says which);
  // the 48K, which runs on the free ROM too, starts in its place.
  if (!loaded && !SelectMachine(startModel) && m_host->GetMachine() == nullptr) {
    SelectMachine(static_cast<int32_t>(Model::spectrum_48k));
  }
  // The symbols of the ROMs whose files the settings name (the emulation
  // thread does not run yet).
  if (config.DebuggerAutoLoadROMSymbols && m_host->GetMachine() != nullptr) {
    for (uint8_t rom = 0; rom < 20; ++rom) m_host->ReloadRomSymbols(rom);
  }
  RebuildSnippetMenu();

  // The first start of an installed or development copy thanks the user
  // (a portable copy never does).
  if (Folders::Get().GetAppMode() != AppMode::Portable && config.FirstTimeGUIRun) {
    gui_settings::Set([](Config& c) { c.FirstTimeGUIRun = false; });
    ShowFirstRunWelcome();
  }
  if (config.DisplayRenderer == 1) {
    m_host->AddMessageForUser(
        "A smoothing display renderer is currently selected.\nThis may slow down Velvane!",
        MessageStyle::warning, 0);
  }
  const int32_t levels[] = {config.AssemblerLogLevel,    config.FloppyLogLevel,
                            config.TapeLogLevel,         config.AYLogLevel,
                            config.EventLogLevel,        config.HardwareLogLevel,
                            config.DebuggerLogLevel,     config.ZXInterface1LogLevel,
                            config.GameControllerLogLevel, config.SnapshotProcessingLogLevel};
  for (int32_t level : levels) {
    if (level != 0) {
      m_host->AddMessageForUser(
          "One or more diagnostic options are enabled on the Logging options page.\nThey may "
          "slow down Velvane!",
          MessageStyle::warning, 0);
      break;
    }
  }

  if (!options.script.empty()) {
    std::string text = options.script;
    for (char& c : text) {
      if (c == '`') c = '"';
    }
    LuaInterface* lua = m_host->GetLuaInterface();
    if (lua == nullptr || !lua->RunScriptText(text)) {
      ShowMessageBox("Unable to execute script command\n\n" +
                         (lua && lua->GetState() ? lua->GetState()->GetErrorText() : std::string()),
                     "Startup Script Command", wxOK | wxICON_ERROR, this);
    }
  }

  DisableUnavailableCommands();
  InitialiseTools();
  ApplyDisplaySize();

  m_runner = std::make_unique<MachineRunThread>(*m_host);
  m_runner->SetWithBorder(config.DisplayBorder != 0);
  m_runner->Start();
  m_repaintTimer.Start(10, wxTIMER_CONTINUOUS);

  Bind(wxEVT_CLOSE_WINDOW, &MainWin::OnClose, this);
  Bind(wxEVT_ICONIZE, &MainWin::OnIconize, this);
  Bind(wxEVT_SIZE, &MainWin::OnFrameSize, this);
  Bind(wxEVT_TIMER, &MainWin::OnRepaintTimerEvent, this, mainwin_id::kRepaintTimer);
  Bind(wxEVT_TIMER, &MainWin::OnInfoBarTimer, this, mainwin_id::kInfoBarTimer);
  m_infoBar->Bind(wxEVT_BUTTON, &MainWin::OnInfoBarButton, this);
  Bind(wxEVT_IDLE, &MainWin::OnIdle, this);
  Bind(wxEVT_MENU_OPEN, &MainWin::OnMenuOpen, this);
  Bind(wxEVT_MENU_CLOSE, &MainWin::OnMenuClose, this);
  Bind(wxEVT_MENU, &MainWin::OnCommand, this);
  Bind(wxEVT_TOOL, &MainWin::OnCommand, this);
  Bind(wxEVT_MENU, &MainWin::OnExecutionStateChanged, this, mainwin_id::kExecutionStateChanged);
  Bind(wxEVT_CHAR_HOOK, &MainWin::OnCharHook, this);
  RunStartupSnippet(options);
  SetDropTarget(new DnDSnapshotFile(this));
  m_display->SetReady(true);
  m_display->SetFocus();
}

void MainWin::RunStartupSnippet(const StartupOptions& options) {
  const uint64_t n = Config::Get().AutorunSnippetNum;
  if (n == 0 || n > 10) return;
  if (!options.file.empty()) {
    Log(1, "Snippet #" + std::to_string(n) +
               " is not being run at start-up due to a file being passed on the GUI's command line");
    return;
  }
  // Runs once the event loop does, as if chosen in the Snippets menu.
  QueueEvent(new wxCommandEvent(wxEVT_MENU, kFirstSnippetId + static_cast<int>(n) - 1));
}

MainWin::~MainWin() {
  ShutdownTools();
  if (m_mouseCaptured) ReleaseMouse(true);
  m_display->SetReady(false);
  m_placement.reset();
  m_repaintTimer.Stop();
  m_infoBarTimer.Stop();
  m_runner.reset();
  m_stream.reset();
  m_soundDevice.reset();
  if (m_host) m_host->RemoveObserver(this);
  m_host.reset();
}

// ---- Machine ----------------------------------------------------------------

bool MainWin::IsRecordingPlaying() const {
  const SnapshotReader* reader = m_host->GetSnapshotReader();
  return reader != nullptr && reader->IsPlaying() && reader->GetFileType() == FileType::rzx;
}

void MainWin::Notify(int32_t code, int32_t value) {
  // On the thread that changed the state, with the host's locks held: only
  // atomic flags, bits of the pending-open mask and queued events.
  const Config& config = Config::Get();
  const auto open = [this](ToolWindowId id) {
    m_pendingOpen.fetch_or(1u << static_cast<uint32_t>(id));
  };
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MicrodriveActivity:
      if (config.ShowMicrodriveWhenAccessed) {
        open(ToolWindowId::MicrodriveControl);
        if (config.ShowMicrodriveMapToo) open(ToolWindowId::MicrodriveMap);
      }
      break;
    case ObserverEvent::MachineCreated:
      m_currentModel.store(value);
      gui_settings::Set([value](Config& c) { c.LastModel = value; });
      // The +3 is the model with a floppy controller.
      if (config.ShowFloppyWhenPresent && value == static_cast<int32_t>(Model::spectrum_plus3)) {
        open(ToolWindowId::DiskControl);
      }
      m_mouseAttached.exchange(false);
      m_machineCreated.store(1);
      break;
    case ObserverEvent::ZXPrinterOutput:
      if (config.ShowZXPrinterWhenAccessed) open(ToolWindowId::ZXPrinterWin);
      break;
    case ObserverEvent::PeripheralAttached:
      if (value == static_cast<int32_t>(PeripheralId::zx_printer)) {
        if (config.ShowZXPrinterWhenPresent) open(ToolWindowId::ZXPrinterWin);
      } else if (value == static_cast<int32_t>(PeripheralId::zx_if1)) {
        if (config.ShowMicrodriveWhenPresent) {
          open(ToolWindowId::MicrodriveControl);
          if (config.ShowMicrodriveMapToo) open(ToolWindowId::MicrodriveMap);
        }
      } else if (value == static_cast<int32_t>(PeripheralId::kempston_mouse)) {
        m_mouseAttached.exchange(true);
      }
      break;
    case ObserverEvent::PeripheralDetached:
      if (value == static_cast<int32_t>(PeripheralId::kempston_mouse)) m_mouseAttached.exchange(false);
      break;
    case ObserverEvent::ExecutionStateChanged: {
      auto* event = new wxCommandEvent(wxEVT_MENU, mainwin_id::kExecutionStateChanged);
      event->SetInt(value);
      QueueEvent(event);
      break;
    }
    case ObserverEvent::MuteChanged: m_soundState.store(1); break;
    case ObserverEvent::TapeInserted:
      if (config.TapeAutoShowBrowser) open(ToolWindowId::TapeBrowserWin);
      break;
    case ObserverEvent::TapeEjected: m_tapeEjected.store(1); break;
    case ObserverEvent::TZXSelectBlock:
      QueueEvent(new wxCommandEvent(wxEVT_MENU, mainwin_id::kTZXBlockSelection));
      break;
    case ObserverEvent::SingleStepped: open(ToolWindowId::DebuggerWin); break;
    case ObserverEvent::FloppyAccess:
      if (config.ShowFloppyWhenAccessed) open(ToolWindowId::DiskControl);
      break;
    case ObserverEvent::OptionsChanged: m_optionsChanged.store(1); break;
    case ObserverEvent::FileLoaded: m_statusPending.store(1); break;
    default: break;
  }
}

// ---- Dropped files -------------------------------------------------------------


void MainWin::QueueDroppedFile(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(m_droppedMutex);
  m_droppedFiles.push_back(path);
}

std::size_t MainWin::DroppedFilesWaiting() {
  std::lock_guard<std::mutex> lock(m_droppedMutex);
  return m_droppedFiles.size();
}

void MainWin::LoadNextDroppedFile() {
  if (m_dropIgnore) return;
  std::filesystem::path path;
  {
    std::lock_guard<std::mutex> lock(m_droppedMutex);
    if (m_droppedFiles.empty()) return;
    path = m_droppedFiles.front();
    m_droppedFiles.pop_front();
  }
  LoadFile(path.string(), true, true);
}

// ---- Help ------------------------------------------------------------------------

std::filesystem::path MainWin::WelcomeSnapshotPath() {
  return Folders::Get().GetSnapshotFolder() / "szx" / "welcome.szx";
}

void MainWin::ShowFirstRunWelcome() {
  std::error_code error;
  const std::filesystem::path demo = WelcomeSnapshotPath();
  if (std::filesystem::is_regular_file(demo, error)) QueueDroppedFile(demo);
  m_infoBarText = "Thank You For Trying Velvane!";
  m_infoBar->ShowMessage(m_infoBarText, wxICON_INFORMATION);
  const int32_t seconds = Config::Get().InformationBarMessageDuration;
  if (seconds > 0) m_infoBarTimer.StartOnce(seconds * 1000);
}

std::filesystem::path MainWin::WhatsNewPath() {
  const FoldersWin& folders = Folders::Get();
  if (folders.GetAppMode() == AppMode::Development) {
    return folders.GetBaseFolder() / "Docs" / "whatsnew.txt";
  }
  return folders.GetBaseFolder() / "whatsnew.txt";
}

void MainWin::OnWhatsNew() { ShowWhatsNew(this, WhatsNewText(WhatsNewPath())); }

void MainWin::OnAbout() {
  AboutDlg dialog(this);
  dialog.ShowModal();
}

// ---- Input --------------------------------------------------------------------

bool MainWin::HandleKey(int keyCode, bool pressed) {
  const int32_t model = m_currentModel.load();
  // Escape gives the captured pointer back and goes no further.
  if (model != 9 && keyCode == WXK_ESCAPE && m_mouseCaptured) {
    ReleaseMouse(true);
    return true;
  }
  bool handled = false;
  {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    handled = m_keys.HandleKey(m_keyboard, model, keyCode, pressed, Config::Get().ShiftKeys,
                               s_shiftKeysHeld);
    for (std::size_t r = 0; r < 8; ++r) m_latched.matrix[r] |= m_keyboard.matrix[r];
    m_latched.directions[0] |= m_keyboard.directions[0];
  }
  if (model != 9) PostKeyboard();
  return handled;
}

void MainWin::OnLeftDown(wxMouseEvent&) {
  if (!m_mouseAttached.load() || m_mouseCaptured) return;
  m_mouseCaptured = true;
  m_display->SetCursor(wxCursor(wxCURSOR_BLANK));
  if (!m_display->HasCapture()) m_display->CaptureMouse();
  // The pointer is kept on the picture (the window may be larger).
  const wxRect picture = DisplayRect().Intersect(wxRect(m_display->GetClientSize()));
  m_clipRect = wxRect(m_display->ClientToScreen(picture.GetTopLeft()), picture.GetSize());
}

void MainWin::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  // The toolkit's capture is already gone.
  if (m_mouseCaptured) ReleaseMouse(false);
}

void MainWin::ReleaseMouse(bool releaseToolkitCapture) {
  if (releaseToolkitCapture && m_display->HasCapture()) m_display->ReleaseMouse();
  m_display->SetCursor(wxNullCursor);
  m_mouseCaptured = false;
}

void MainWin::SampleMouse() {
  const wxMouseState state = wxGetMouseState();
  wxPoint screen = state.GetPosition();
  // X has no cursor clip: a captured pointer that left the picture is put
  // back on its edge.
  if (m_mouseCaptured && m_clipRect.width > 0 && m_clipRect.height > 0 &&
      !m_clipRect.Contains(screen)) {
    screen.x = std::clamp(screen.x, m_clipRect.GetLeft(), m_clipRect.GetRight());
    screen.y = std::clamp(screen.y, m_clipRect.GetTop(), m_clipRect.GetBottom());
    const wxPoint client = m_display->ScreenToClient(screen);
    m_display->WarpPointer(client.x, client.y);
  }
  // In emulated pixels from the picture's corner (the picture is centred in
  // a window larger than it).
  const wxPoint origin = DisplayRect().GetPosition();
  const wxPoint client = m_display->ScreenToClient(screen) - origin;
  const double scale = m_scale > 0 ? m_scale : 1.0;
  m_mouse.x.store(static_cast<int32_t>(client.x / scale), std::memory_order_relaxed);
  m_mouse.y.store(static_cast<int32_t>(client.y / scale), std::memory_order_relaxed);
  m_mouse.left.store(state.LeftIsDown(), std::memory_order_relaxed);
  m_mouse.right.store(state.RightIsDown(), std::memory_order_relaxed);
}

KeyboardState MainWin::GuiKeyboard() {
  std::lock_guard<std::mutex> lock(m_keyMutex);
  return m_keyboard;
}

void MainWin::PostKeyboard() {
  if (!m_host) return;
  // The machine sees the keys held now and every key pressed since the last
  // hand-over; a key already let go is released once a frame has run with
  // it held, so a quick tap is never lost between two frames.
  m_host->Post([this](MachineHost& host) {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    const KeyboardState seen = m_latched;
    KeyboardState state = m_keyboard;
    bool released = false;
    for (std::size_t r = 0; r < 8; ++r) {
      state.matrix[r] |= seen.matrix[r];
      released |= (seen.matrix[r] & ~m_keyboard.matrix[r]) != 0;
    }
    state.directions[0] |= seen.directions[0];
    released |= (seen.directions[0] & ~m_keyboard.directions[0]) != 0;
    *m_hostKeyboard = state;
    if (released) ReleaseSeenKeys(host, seen, host.GetFrameCount());
  });
  m_host->Wake();
}

void MainWin::ReleaseSeenKeys(MachineHost& host, KeyboardState seen, uint64_t frame) {
  // Waits, a tick at a time, until a frame has run with the keys held.
  host.Post([this, seen, frame](MachineHost& h) {
    if (h.GetFrameCount() == frame && h.GetMachine() != nullptr &&
        h.GetExecutionState() == ExecutionState::Running) {
      ReleaseSeenKeys(h, seen, frame);
      return;
    }
    std::lock_guard<std::mutex> inner(m_keyMutex);
    KeyboardState now = m_keyboard;
    for (std::size_t r = 0; r < 8; ++r) {
      m_latched.matrix[r] &= static_cast<uint8_t>(~seen.matrix[r]);
      now.matrix[r] |= m_latched.matrix[r];
    }
    m_latched.directions[0] &= static_cast<uint16_t>(~seen.directions[0]);
    now.directions[0] |= m_latched.directions[0];
    *m_hostKeyboard = now;
  });
}

void MainWin::ReleaseAllKeys() {
  {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    KeyTranslator::ReleaseAll(m_keyboard);
    m_latched = KeyboardState{};
    g_leftShift.store(false);
    g_rightShift.store(false);
  }
  PostKeyboard();
}

void MainWin::OnCharHook(wxKeyEvent& event) {
  // The menus' shortcuts come before the emulated keyboard (GTK would offer
  // the key to the focused picture first, which takes most keys), and F10
  // runs its command instead of opening GTK's menu bar. Keys of the tool
  // windows pass through here too: those are theirs.
  wxWindow* origin = wxDynamicCast(event.GetEventObject(), wxWindow);
  if (origin != nullptr && wxGetTopLevelParent(origin) == this &&
      RunMenuAccelerator(event.GetKeyCode(), event.GetModifiers())) {
    return;
  }
  event.Skip();
}

bool MainWin::RunMenuAccelerator(int keyCode, int modifiers) {
  wxMenu* top = nullptr;
  const wxMenuItem* found = FindAcceleratorItem(m_menubar, keyCode, modifiers, &top);
  if (found == nullptr) return false;
  const int id = found->GetId();
  // The menu's states as if it had been opened; that may rebuild items.
  if (top != nullptr) UpdateMenu(top);
  RunMenuItem(m_menubar->FindItem(id));
  return true;
}

// ---- Display and status ------------------------------------------------------------

void MainWin::OnRepaintTimerEvent(wxTimerEvent&) { OnRepaintTimer(); }

void MainWin::OnRepaintTimer() {
  if (const int signal = g_closeSignal.exchange(0); signal != 0 && !m_closing) {
    Log(0, "Closing on signal " + std::to_string(signal));
    Close(true);
    return;
  }
  if (m_mouseAttached.load()) SampleMouse();
  if (m_repaintNesting++ == 0) {
    if (m_pauseRequest) {
      // The window was minimised: a running machine waits until it is back.
      m_pauseRequest = false;
      std::unique_ptr<HostGuard> guard;
      if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
      if (m_host->GetExecutionState() != ExecutionState::Paused) {
        m_pausedByMinimise = true;
        m_host->SetPaused(true);
      }
    }
    PresentLatestFrame();
    Config& config = Config::Get();
    if (config.ShowInformationBarMessages) {
      MessageForUser message;
      if (!IsInfoBarShown() && m_host->PopMessageForUser(message)) {
        wxString text = wxString::FromUTF8(message.text);
        if (text.empty()) text = wxString(message.text.c_str(), wxConvLibc);
        const int icon = message.style == MessageStyle::warning ? wxICON_WARNING
                         : message.style == MessageStyle::error ? wxICON_ERROR
                                                                : wxICON_INFORMATION;
        m_infoBarText = text;
        m_infoBar->ShowMessage(text, icon);
        const uint32_t seconds = message.seconds != 0 ? message.seconds
                                 : static_cast<uint32_t>(std::max(0, config.InformationBarMessageDuration));
        if (seconds != 0) m_infoBarTimer.StartOnce(static_cast<int>(seconds * 1000));
        LogUM(message);
      }
    } else {
      MessageForUser message;
      while (m_host->PopMessageForUser(message)) LogUM(message);
    }
  }
  --m_repaintNesting;
}

void MainWin::PresentLatestFrame() {
  if (!m_runner) return;
  const int64_t start = MachineHost::SteadyNow();
  // Frames that would have drawn the picture on the screen again are shown
  // already: they count as displayed.
  const uint64_t unchanged = m_runner->Pool().UnchangedFrames();
  const uint64_t shownAsTheyAre = unchanged - m_unchangedSeen;
  m_unchangedSeen = unchanged;
  std::shared_ptr<PooledFrame> frame = m_runner->Pool().TakeLatest();
  if (!frame) {
    if (shownAsTheyAre == 0) return;
    // Drawn otherwise since (uncovered, resized), the picture is drawn once
    // more as a frame draws it: where the display sits in what the toolkit
    // paints decides, at a fractional scale, which rows and columns of
    // pixels are doubled.
    if (m_paintedOtherwise) PaintFrame();
    CountDisplayedFrames(start, shownAsTheyAre);
    return;
  }
  // The window keeps the frame it shows until it takes the next one (the
  // emulation thread fills the other buffer meanwhile): its pixels go to
  // the toolkit as they are, scaled as they are drawn.
  if (m_shown) m_runner->Pool().Release(*m_shown);
  m_shown = std::move(frame);
  UpdateShownView();
  m_lastPaintedPublish = m_runner->GetLastPublishTime();
  PaintFrame();
  m_lastPaintTime = MachineHost::SteadyNow();
  m_renderTimes[m_renderTimeNext] = static_cast<float>(m_lastPaintTime - start) / 1e9f;
  m_renderTimeNext = (m_renderTimeNext + 1) % m_renderTimes.size();
  if (m_renderTimeCount < m_renderTimes.size()) ++m_renderTimeCount;
  if (m_latencies.size() >= 4096) m_latencies.erase(m_latencies.begin(), m_latencies.begin() + 1024);
  m_latencies.push_back(static_cast<float>(m_lastPaintTime - m_lastPaintedPublish) / 1e6f);
  CountDisplayedFrames(start, 1 + shownAsTheyAre);
}

void MainWin::CountDisplayedFrames(int64_t start, uint64_t count) {
  m_paintedCount += static_cast<uint32_t>(count);
  if (m_paintedTotal == 0) Log(0, "First frame shown");
  m_paintedTotal += count;
  if (!m_fpsStarted) {
    m_fpsStarted = true;
    m_windowStart = start;
    m_paintedCount = 0;
  } else {
    const float seconds = static_cast<float>(start - m_windowStart) / 1e9f;
    if (seconds >= 1.0f) {
      m_displayFps = static_cast<float>(m_paintedCount) / seconds;
      m_windowStart = start;
      m_paintedCount = 0;
      m_statusPending.exchange(1);
    }
  }
}

void MainWin::PaintFrame() {
  m_paintingFrame = true;
  m_paintedOtherwise = false;
  m_display->Refresh(false);
  m_display->Update();
  m_paintingFrame = false;
}

wxWindow* MainWin::Display() { return m_display; }

wxRect MainWin::DisplayRect() const {
  const wxSize size = m_display->GetClientSize();
  if (!m_shown || m_shownView.IsEmpty()) return wxRect(0, 0, 0, 0);
  // As the picture is drawn: enlarged by the whole-number part of the
  // scale, then by the rest.
  const int factor = m_scale >= 1.0 && m_scale == static_cast<int>(m_scale) ? static_cast<int>(m_scale) : 1;
  const double scale = m_scale / factor;
  const int w = static_cast<int>(m_shownView.width * factor * scale);
  const int h = static_cast<int>(m_shownView.height * factor * scale);
  return wxRect((size.x - w) / 2, (size.y - h) / 2, w, h);
}

void MainWin::PaintDisplay(cairo_t* cr) {
  if (!m_paintingFrame) m_paintedOtherwise = true;
  // Black beneath and around the picture.
  const wxSize size = m_display->GetClientSize();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 0, 0, size.x, size.y);
  cairo_fill(cr);
  const PixelImage* image = m_shown ? m_shown->bitmap.image.get() : nullptr;
  if (image == nullptr || m_shownView.IsEmpty()) return;
  DrawMachineImage(cr, *image, m_shownView, m_scale, size, Config::Get().DisplayRenderer);
}

void MainWin::SetStatusModel(int32_t model) {
  m_displayedModel = model;
  m_statusBar->SetStatusText(wxString::FromUTF8(ModelToShortName(static_cast<Model>(model))), 1);
}

void MainWin::UpdateStatusBar() {
  // While a menu is open the bar shows the help of its items.
  if (m_menuOpen) return;
  m_statusPending.exchange(0);
  const int32_t model = m_currentModel.load();
  if (model != m_displayedModel) SetStatusModel(model);
  if (Config::Get().ViewExecutionTimes) {
    float render = 1.0f;
    if (m_renderTimeCount > 0) {
      float sum = 0.0f;
      for (std::size_t i = 0; i < m_renderTimeCount; ++i) sum += m_renderTimes[i];
      render = sum / static_cast<float>(m_renderTimeCount);
    }
    const float execution = m_host->GetAverageFrameExecutionTime();
    m_statusBar->SetStatusText(wxString::Format("Exec. %0.2f FPS, Render %0.2f FPS",
                                                execution > 0 ? 1.0 / execution : 0.0,
                                                render > 0 ? 1.0 / render : 0.0),
                               0);
  }
  wxString rate;
  if (m_runner) {
    rate << static_cast<int>(m_runner->GetFramesPerSecond() + 0.5f) << "/";
  }
  rate << static_cast<int>(m_displayFps + 0.5f) << " FPS";
  m_statusBar->SetStatusText(rate, 2);
  std::string state;
  {
    std::unique_ptr<HostGuard> guard;
    if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
    state = StatusStateText(*m_host);
  }
  m_statusBar->SetStatusText(wxString::FromUTF8(state), 3);
}

std::string MainWin::StatusStateText(const MachineHost& host) {
  std::string state;
  const RZXGenerator& recorder = host.GetRZXGenerator();
  const SnapshotReader* reader = host.GetSnapshotReader();
  const bool recording = !recorder.IsIdle();
  const bool playingRecording = reader != nullptr && reader->IsPlaying() &&
                                reader->GetFileType() == FileType::rzx;
  if (host.GetExecutionState() == ExecutionState::Paused) {
    state = recording ? "Rec/Paused" : playingRecording ? "Play/Paused" : "Paused";
  } else if (const SnapshotReader* playing = host.GetSnapshotReaderOrDefault();
             playing != nullptr && playing->IsPlaying()) {
    state = "Playback " + std::to_string(playing->GetProgressPercent()) + "%";
    if (playing->GetPartNumber() > 1) state += " (Part " + std::to_string(playing->GetPartNumber()) + ")";
  } else if (recording) {
    state = " Rec. " + FormatDuration(recorder.GetFrameCount() / 50);
  } else {
    state = "Running";
  }
  std::string letters;
  if (host.IsRecordingAudio()) letters += "A";
  if (host.IsRecordingAV()) letters += "V";
  if (host.IsRecordingGif()) letters += "G";
  if (!letters.empty()) state += " Rec." + letters;
  return state;
}

void MainWin::OnIconize(wxIconizeEvent& event) {
  event.Skip();
  if (event.IsIconized()) {
    if (Config::Get().PauseWhenMinimised) m_pauseRequest = true;
    return;
  }
  // A machine paused before the window was minimised stays paused.
  m_pauseRequest = false;
  std::unique_ptr<HostGuard> guard;
  if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
  if (m_pausedByMinimise && m_host->GetExecutionState() == ExecutionState::Paused) {
    m_host->SetPaused(false);
  }
  m_pausedByMinimise = false;
}

bool MainWin::IsInfoBarShown() const { return m_infoBar && m_infoBar->IsShown(); }

void MainWin::OnInfoBarTimer(wxTimerEvent&) {
  if (IsInfoBarShown()) m_infoBar->Dismiss();
}

void MainWin::OnInfoBarButton(wxCommandEvent& event) {
  // The bar hides itself; its timer must not hide the next message early.
  m_infoBarTimer.Stop();
  event.Skip();
}

// ---- Idle, menus, commands ----------------------------------------------------------

void MainWin::RequestRestart() {
  m_restartRequested = true;
  if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) app->RequestRestart();
}

wxFont MainWin::GetFixedWidthFont(int pointSize) {
  wxFont font;
  ::GetFixedWidthFont(font);
  font.SetPointSize(pointSize);
  return font;
}

void MainWin::OnIdle(wxIdleEvent& event) {
  ProcessIdle();
  event.Skip();
}

void MainWin::ProcessIdle() {
  if (m_closing) return;
  UpdateTitle();
  UpdateCopyAccelerator();
  if (m_machineCreated.exchange(0) != 0) {
    int32_t model = 9;
    {
      std::unique_ptr<HostGuard> guard;
      if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
      if (const Machine* machine = m_host->GetMachine()) model = machine->GetModel();
    }
    m_currentModel.store(model);
    if (model != m_displayedModel) {
      SetStatusModel(model);
      m_statusPending.store(1);
    }
  }
  if (m_tapeEjected.exchange(0) != 0) CloseTapeBlockSelection();
  if (m_soundState.exchange(0) != 0) {
    std::unique_ptr<HostGuard> guard;
    if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
    const ExecutionState state = m_host->GetExecutionState();
    const bool silent = m_host->IsMuted() || state == ExecutionState::Paused ||
                        state == ExecutionState::SingleStep;
    if (m_stream) {
      if (silent && m_stream->IsPlaying()) {
        m_stream->Stop();
      } else if (!silent && !m_stream->IsPlaying()) {
        m_stream->Start();
      }
    }
    m_toolBar->ToggleTool(1042, state == ExecutionState::Paused);
    m_toolBar->ToggleTool(1041, m_host->IsMuted());
  }
  if (m_optionsChanged.exchange(0) != 0) {
    UpdateTitle();
    const Config& config = Config::Get();
    std::unique_ptr<HostGuard> guard;
    if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
    UpdateAudioOutput();
    if (m_host->GetExecutionState() == ExecutionState::Paused) {
      platform::RestoreTimerResolution();
    } else {
      platform::RaiseTimerResolution();
    }
    m_host->SetTapeAutoLoad(config.TapeAutoLoad);
    m_host->SetTapeFlashLoad(config.TapeFlashLoad);
    m_host->ApplyAudioSettings();
  }
  if (m_statusPending.load() != 0 && !m_menuOpen) UpdateStatusBar();
  LoadNextDroppedFile();
  if (m_playThenExit) {
    bool ended = false;
    {
      std::unique_ptr<HostGuard> guard;
      if (m_runner) guard = std::make_unique<HostGuard>(*m_runner);
      ended = !IsRecordingPlaying();
    }
    if (ended) {
      m_playThenExit = false;
      Close(false);
      if (m_closing) return;
    }
  }
  ProcessToolIdle();
  if (m_firstIdle) {
    m_firstIdle = false;
    VelvyLog::Get().LimitHistory(0);
    UpdateAudioOutput();
  }
  if (m_restartRequested && !m_restartCloseAsked) {
    // One vetoable close: a No is not asked again on the next idle event.
    m_restartCloseAsked = true;
    Close(false);
  }
}

void MainWin::OnCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  m_lastCommand = id;
  if (id == mainwin_id::kExecutionStateChanged) {
    event.Skip();
    return;
  }
  m_commandChecked = event.IsChecked();
  if (OnFileCommand(id) || OnDisplayCommand(id) || OnToolCommand(id)) return;
  if (OnMachineCommand(id)) {
    m_statusPending.store(1);
    return;
  }
  switch (id) {
    case wxID_EXIT: Close(false); return;
    case wxID_ABOUT: OnAbout(); return;
    case 1082: OnWhatsNew(); return;
    default: event.Skip(); return;
  }
}

// ---- Sound -----------------------------------------------------------------------------

void MainWin::UpdateAudioOutput() {
  const Config& config = Config::Get();
  const bool wanted = config.EmulateBeeper || config.EmulateAY || config.TapeHearNoises ||
                      config.HearSpeech || config.HearSamples;
  if (wanted) {
    if (m_soundDevice) return;
    m_soundDevice = std::make_unique<SoundDevice>();
    m_soundDevice->Initialise();
    m_stream = std::make_shared<AudioStream>(*m_soundDevice);
  } else {
    if (!m_soundDevice) return;
    if (m_runner) {
      HostGuard guard(*m_runner);
      m_runner->SetAudioStream(nullptr);
    }
    m_stream.reset();
    m_soundDevice.reset();
  }
  if (m_runner) {
    HostGuard guard(*m_runner);
    m_runner->SetAudioStream(m_stream);
  }
}

// ---- Close and shutdown ----------------------------------------------------------------

void MainWin::SaveInputRecording() {
  RZXGenerator& generator = m_host->GetRZXGenerator();
  if (!generator.IsIdle()) {
    generator.SuppressNotifications();
    (void)generator.StopRecording();
    generator.AllowNotifications();
  }
  // Also a stopped recording, or the lack of one, is what the next start
  // finds.
  if (Trevix3* database = Config::Get().database) {
    (void)RZXSerialiser(*database, generator).SaveToDatabase();
  }
}

void MainWin::OnClose(wxCloseEvent& event) {
  if (m_closing) return;
  const uint32_t openWindows = OpenToolWindowMask();
  gui_settings::Set([openWindows](Config& c) { c.WindowsOpenAtShutdown = static_cast<int32_t>(openWindows); });
  if (event.CanVeto() && !AskSuppressibleYesNo(this, 3, "Exit Velvane?")) {
    event.Veto();
    return;
  }
  m_closing = true;
  m_display->SetReady(false);
  ScopedTimer total("Total shutdown");
  Log(0, "Begin shutdown");
  ShutdownTools();
  ScopedTimer step("Reset executor");
  m_runner.reset();
  step.Stop();
  step.Report();
  m_stream.reset();
  m_soundDevice.reset();
  // The emulation thread is gone: the GUI thread owns the host from here.
  step.Start("OnPreChangeMachine");
  OnPreChangeMachine(9);
  step.Stop();
  step.Report();
  step.Start("Stop repaint timer");
  m_repaintTimer.Stop();
  m_infoBarTimer.Stop();
  step.Stop();
  step.Report();
  m_host->StopRecordingGif();
  (void)m_host->StopRecordingAudio();
  (void)m_host->StopRecordingAV();
  step.Start("Write in-progress recording");
  SaveInputRecording();
  step.Stop();
  step.Report();
  AutoSaveAtShutdown();
  step.Start("Restore timer resolution");
  platform::RestoreTimerResolution();
  step.Stop();
  step.Report();
  step.Start("wxTheApp->OnClose");
  Destroy();
  if (!gui_settings::WriteAll()) Log(1, "Unable to write the settings");
  step.Stop();
  step.Report();
  Log(0, "Completed shutdown");
}
