// The main window's life and its run: construction (the machine, the
// emulation thread, the tool bar and the display panel), the machine's
// notifications, the repaint timer that shows frames and messages, the idle
// work that brings the window in line with the machine, the dispatch of
// commands, the sound output and the orderly close. The other concerns of
// the window live in the main_win_*.cpp units: the picture, the status bar,
// input, the menus and their commands, files and the help.

#include "main_win.h"

#include <chrono>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include <cairo.h>
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/cursor.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/foundations/file_types.h"
#include "core/foundations/interrupt_flag.h"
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
#include "app.h"
#include "gui_settings.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "main_win_log.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "platform/desktop/audio_stream.h"
#include "platform/desktop/desktop_services.h"
#include "user_messages.h"
#include "platform/folders.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

// The log lines kept for a messages window opened later.
constexpr std::size_t kMessageHistoryLines = 10000;

std::atomic<int> g_closeSignal{0};
// The same request as the scripts' watchdog reads it: a script running when
// the signal comes stops at once.
InterruptFlag g_closeRequested{0};
// Set by os.exit in a script (on the emulation thread); the repaint timer
// closes the window in order, settings written.
std::atomic<bool> g_scriptExit{false};

// A pipe the signal handler writes a byte to: the toolkit's main loop, and
// a modal dialog's loop as well, wakes on its read end.
int g_signalPipe[2] = {-1, -1};
// The source answering modal dialogs while a close signal waits (0: none).
guint g_answerSource = 0;

void OnCloseSignal(int signal) {
  g_closeRequested = 1;
  g_closeSignal.store(signal);
  if (g_signalPipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  }
}

// While a close signal waits, the modal dialogs open are answered Cancel,
// every 100 ms, until the window takes the signal and closes once none is
// left. Runs inside their modal loops too, also one shown from a repaint
// tick and one shown before the repaint timer has started (a box shown
// while the window is made). Nothing ticks before a signal comes.
gboolean AnswerDialogsWhileASignalWaits(gpointer) {
  if (g_closeSignal.load() == 0) {
    g_answerSource = 0;
    return G_SOURCE_REMOVE;
  }
  EndModalDialogs();
  return G_SOURCE_CONTINUE;
}

gboolean OnSignalPipe(GIOChannel*, GIOCondition, gpointer) {
  char bytes[16];
  while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (g_answerSource == 0 && g_closeSignal.load() != 0) {
    EndModalDialogs();
    g_answerSource = g_timeout_add(100, AnswerDialogsWhileASignalWaits, nullptr);
  }
  return G_SOURCE_CONTINUE;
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
        if (m_ready) m_owner->Picture().Paint(cr);
        return;
      }
#endif
      wxPaintDC dc(this);
      wxGraphicsContext* gc = dc.GetGraphicsContext();
      if (m_ready && gc != nullptr && gc->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer()) {
        m_owner->Picture().Paint(static_cast<cairo_t*>(gc->GetNativeContext()));
      }
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      MainWinInput::NoteShift(e, true);
      if (!m_ready || !m_owner->Input().HandleKey(e.GetKeyCode(), true)) e.Skip();
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
      MainWinInput::NoteShift(e, false);
      if (!m_ready || !m_owner->Input().HandleKey(e.GetKeyCode(), false)) e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      if (m_ready) m_owner->Input().ReleaseAllKeys();
      e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      if (m_ready) m_owner->Input().OnLeftDown();
      e.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (m_ready) m_owner->Input().OnMouseCaptureLost();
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
      if (!m_owner->Files().IsDropIgnored()) m_owner->Files().QueueDroppedFile(WxStringToPath(name));
    }
    return true;
  }

 private:
  MainWin* m_owner;
};

}  // namespace

std::function<bool()> MainWin::s_ctrlHeld = [] { return wxGetKeyState(WXK_CONTROL); };
wxWindow* MainWin::Display() { return m_display; }

void MainWin::InstallSignalHandlers() {
  // The dialogs a close signal answers, innermost first, are known from now.
  ModalDialogWatch();
  if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    GIOChannel* channel = g_io_channel_unix_new(g_signalPipe[0]);
    g_io_add_watch(channel, G_IO_IN, OnSignalPipe, nullptr);
    g_io_channel_unref(channel);
  }
  std::signal(SIGTERM, OnCloseSignal);
  std::signal(SIGINT, OnCloseSignal);
  // The terminal closed: the window closes in order as on SIGTERM.
  std::signal(SIGHUP, OnCloseSignal);
  // A closed output pipe only stops the output (writes fail); the window
  // goes on.
  std::signal(SIGPIPE, SIG_IGN);
}

MainWin::MainWin(wxWindow* parent, const StartupOptions& options)
    : MainForm(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(512, 300),
               wxDEFAULT_FRAME_STYLE),
      m_repaintTimer([this] { OnRepaintTimer(); }),
      m_infoBarTimer(this, mainwin_id::kInfoBarTimer), m_options(options) {
  Config& config = Config::Get();
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::MainWin);
  UpdateTitle();
  UpdateCopyAccelerator();
  UpdateRecentFileItems();
  SetBackgroundColour(wxColour(0, 0, 0, 255));
  // The picture covers the client area and paints its own background: the
  // frame erasing it first would build a device context every frame.
  SetBackgroundStyle(wxBG_STYLE_PAINT);

  m_display = new DisplayPanel(this);
  GetSizer()->Add(m_display, 1, wxEXPAND, 0);
  m_picture = std::make_unique<MainWinPicture>(
      *m_display, m_runner, [this] { m_status->RequestRefresh(); });

  m_input = std::make_unique<MainWinInput>(*m_display, *m_picture, m_host, m_currentModel);
  m_owner = std::make_unique<ThreadedHost>(&m_input->Mouse());
  m_host = m_owner->Handle();
  // This thread is the host's until the emulation thread starts below.
  MachineHost& host = m_owner->Unthreaded();
  m_status = std::make_unique<MainWinStatus>(*m_statusBar, m_host, m_runner, *m_picture);
  MainWinFiles::Menus fileMenus;
  fileMenus.recent[0] = m_menuRecentSnapshots;
  fileMenus.recent[1] = m_menuRecentScreenshots;
  fileMenus.recent[2] = m_menuRecentTapes;
  fileMenus.recent[3] = m_menuRecentDisks;
  fileMenus.recent[4] = m_menuRecentCartridges;
  fileMenus.recent[5] = m_menuRecentScripts;
  fileMenus.recent[6] = m_menuRecentPokes;
  fileMenus.recent[7] = m_menuRecentSource;
  fileMenus.snippets = m_menuSnippets;
  // Any later load cancels a command-line "play then exit".
  m_files = std::make_unique<MainWinFiles>(*this, fileMenus, [this] {
    m_playThenExit = false;
    m_judgePlayback = false;
  });
  host.SetHasOwner(true);  // the window offers the choice at a TZX select block
  host.ClearLoadMessages();

  if (LuaInterface* lua = host.Scripting().GetLuaInterface()) {
    InstallLogPrint(*lua);
    if (LuaState* state = lua->GetState()) {
      state->SetExitHandler([](int) { g_scriptExit.store(true); });
    }
  }
  // A close signal stops a running script, and an assembly or a load in
  // progress on either thread, so that the window can close.
  host.SetInterruptFlag(&g_closeRequested);
  // Symbol and listing files found beside a loaded program come with it.
  host.Debugger().SetLoadCompanionSymbols(true);
  host.AddObserver(this);
  if (config.Muted != host.IsMuted()) host.SetMute(config.Muted);
  // An input recording the last run was making (or had made) comes back.
  if (Trevix3* database = config.database) {
    (void)RZXSerialiser(*database, host.Recording().GetRZXGenerator()).RestoreFromDatabase();
  }

  // Start-up content: the file, or the machine to start with.
  const int32_t startModel = options.machine != Model::none ? static_cast<int32_t>(options.machine)
                             : config.StartupModel != kNoModel ? config.StartupModel
                                                                : config.LastModel;
  bool loaded = false;
  bool madeFirst = false;
  // The scripts started from here on are the command line's.
  const LuaInterface* const engine = host.Scripting().GetLuaInterface();
  const uint32_t scriptsBefore = engine != nullptr ? engine->GetScriptSerial() : 0;
  if (!options.file.empty()) {
    // The file goes into the machine the options ask for, made first, as
    // the console program does: a cartridge, a trainer, a tape, a script or
    // a source needs one. A snapshot and a screen make their own, a disk
    // image its +3 (an archive's member may be any of them).
    const FileClass fileClass = FileTypeToClass(FileTypeFromPath(options.file));
    if (fileClass != FileClass::snapshot && fileClass != FileClass::screenshot &&
        fileClass != FileClass::disk) {
      madeFirst = SelectMachine(startModel);
    }
    // Played to be closed again, a file that fails says why on standard
    // error rather than in a box that would wait for a user.
    loaded = m_files->LoadFile(options.file.string(), true, !options.playThenExit);
    m_playThenExit = loaded && options.playThenExit && IsRecordingPlaying(host);
    m_judgePlayback = m_playThenExit;
    if (loaded && options.playThenExit && !m_playThenExit) {
      // An archive that held something else: nothing plays to an end, so
      // the command line was wrong, as for a file named so.
      NoteStartupExitStatus(startup_exit::kCommandLine);
      std::cerr << "Velvane64: /playthenexit plays a recording and ends, but " << options.file.string()
                << " holds none" << std::endl;
      m_playThenExit = true;  // the window closes at its first idle moment
    }
    if (!loaded) {
      NoteStartupExitStatus(startup_exit::kFailure);
      if (options.playThenExit) {
        const auto& messages = host.GetLoadMessages();
        std::cerr << "Velvane64: "
                  << (messages.empty() ? "Unable to load " + options.file.string() : messages.back())
                  << std::endl;
        // Nothing plays: the window closes at its first idle moment.
        m_playThenExit = true;
      }
    }
  } else {
    loaded = m_files->RestoreAutoSaveAtStartup();
  }
  // A model whose ROM files are missing is refused (a message says which);
  // the 48K, which runs on the free ROM too, starts in its place.
  if (!loaded && (!madeFirst || host.GetMachine() == nullptr) && !SelectMachine(startModel) &&
      host.GetMachine() == nullptr) {
    SelectMachine(static_cast<int32_t>(Model::spectrum_48k));
  }
  // The symbols of the ROMs whose files the settings name (the emulation
  // thread does not run yet).
  if (config.DebuggerAutoLoadROMSymbols && host.GetMachine() != nullptr) {
    for (uint8_t rom = 0; rom < 20; ++rom) host.Debugger().ReloadRomSymbols(rom);
  }
  m_files->RebuildSnippetMenu();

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
  // The four levels whose diagnostics cost the emulation time; the others
  // log little.
  const int32_t levels[] = {config.DebuggerLogLevel, config.ZXInterface1LogLevel, config.GameControllerLogLevel,
                            config.SnapshotProcessingLogLevel};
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
    // A script of its own, as a loaded one: it may wait (velv.sleep) while
    // the machine runs. While a script the file started still runs, that one
    // is not cut short and the text runs to its end at once.
    LuaInterface* lua = host.Scripting().GetLuaInterface();
    const bool ran = lua != nullptr && (lua->IsScriptRunning() ? lua->RunScriptText(text)
                                                               : lua->RunScriptData(text, kCommandLineScriptName));
    if (!ran) {
      const std::string reason = lua != nullptr && lua->GetState() != nullptr ? lua->GetState()->GetErrorText()
                                                                              : std::string("no script engine");
      ReportScriptFailure(kCommandLineScriptName, reason, true);
      // Played to be closed again, nobody is asked.
      if (!options.playThenExit && !CloseSignalled()) {
        ShowMessageBox("Unable to execute script command\n\n" + reason, "Startup Script Command",
                       wxOK | wxICON_ERROR, this);
      }
    }
  }
  if ((!options.file.empty() || !options.script.empty()) && engine != nullptr &&
      engine->GetScriptSerial() != scriptsBefore) {
    m_commandLineScriptFirst = scriptsBefore + 1;
    m_commandLineScriptLast = engine->GetScriptSerial();
  }

  DisableUnavailableCommands();
  InitialiseTools();
  ApplyDisplaySize();

  m_owner->Runner().SetWithBorder(config.DisplayBorder != 0);
  m_owner->Runner().Start();
  m_runner = &m_owner->Runner();
  m_repaintTimer.Start(10);

  Bind(wxEVT_CLOSE_WINDOW, &MainWin::OnClose, this);
  Bind(wxEVT_ICONIZE, &MainWin::OnIconize, this);
  Bind(wxEVT_SIZE, &MainWin::OnFrameSize, this);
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
    MainWinLog(1, "Snippet #" + std::to_string(n) +
               " is not being run at start-up due to a file being passed on the GUI's command line");
    return;
  }
  // Runs once the event loop does, as if chosen in the Snippets menu.
  QueueEvent(new wxCommandEvent(wxEVT_MENU, kFirstSnippetId + static_cast<int>(n) - 1));
}

bool MainWin::CloseSignalled() { return g_closeSignal.load() != 0; }

MainWin::~MainWin() {
  ShutdownTools();
  m_input->ReleaseMouse();
  m_display->SetReady(false);
  m_placement.reset();
  m_repaintTimer.Stop();
  m_infoBarTimer.Stop();
  StopEmulationThread();
  m_stream.reset();
  m_soundDevice.reset();
  if (m_host) m_host->RemoveObserver(this);
  m_host = nullptr;
  m_owner.reset();
}

// ---- Machine ----------------------------------------------------------------

bool MainWin::IsRecordingPlaying(const MachineHost& host) {
  const SnapshotReader* reader = host.Media().GetSnapshotReader();
  return reader != nullptr && reader->IsPlaying() && reader->GetFileType() == FileType::rzx;
}

bool MainWin::PopMessageForUser(MessageForUser& message) {
  if (!m_host->PopMessageForUser(message)) return false;
  if (m_judgePlayback && message.style == MessageStyle::error) m_playbackError = message.text;
  return true;
}

void MainWin::EndPlayThenExit() {
  m_playThenExit = false;
  if (m_judgePlayback) {
    // The messages the end of the playback left are read now: the window
    // goes before its timer would show them.
    MessageForUser message;
    while (PopMessageForUser(message)) LogUM(message);
    m_judgePlayback = false;
    const bool played = OnHost(m_host, [](MachineHost& host) {
      const SnapshotReader* reader = host.Media().GetSnapshotReader();
      return reader != nullptr && reader->GetFileType() == FileType::rzx && reader->GetPlaybackSucceeded();
    });
    if (!played) {
      // As the console program reports it: the reason, and a failed run.
      NoteStartupExitStatus(startup_exit::kFailure);
      std::cerr << "Velvane64: "
                << (m_playbackError.empty()
                        ? "The recording " + m_options.file.string() + " was not played to its end"
                        : m_playbackError)
                << std::endl;
    }
  }
  // Nobody is asked: the command line said to end.
  Close(true);
}

// ---- Scripts ------------------------------------------------------------------

void MainWin::ReportScriptFailure(const std::string& name, const std::string& reason, bool commandLine) {
  const std::string which = name == kCommandLineScriptName ? "The command-line script" : "The script " + name;
  const std::string line = which + " has failed: " + reason;
  MainWinLog(2, line);
  std::cerr << "Velvane64: " << line << std::endl;
  if (wxStatusBar* bar = m_status->Bar()) {
    const std::string shown =
        name == kCommandLineScriptName ? name : std::filesystem::path(name).filename().string();
    bar->SetStatusText(Utf8ToWxString("Script failed: " + shown), 0);
  }
  if (commandLine) NoteStartupExitStatus(startup_exit::kFailure);
}

void MainWin::OnLateScriptFailure() {
  m_scriptFailureSeen = m_scriptFailed.load();
  const LuaInterface::ResumedFailure failure = OnHost(m_host, [](MachineHost& host) {
    const LuaInterface* lua = host.Scripting().GetLuaInterface();
    return lua != nullptr ? lua->GetLastResumedFailure() : LuaInterface::ResumedFailure{};
  });
  if (failure.serial == 0) return;
  const bool commandLine = m_commandLineScriptFirst != 0 && failure.serial >= m_commandLineScriptFirst &&
                           failure.serial <= m_commandLineScriptLast;
  ReportScriptFailure(failure.name, failure.reason, commandLine);
  if (m_closing || m_playThenExit || CloseSignalled()) return;
  // After the idle pass: the box's own loop runs idle passes too.
  CallAfter([this, failure] {
    if (m_closing || CloseSignalled()) return;
    const std::string text =
        failure.name == kCommandLineScriptName
            ? "There was an error running the command-line script\n\r\n\r" + failure.reason + "\n\r"
            : "There was an error running the script\n\r" + failure.name + "\n\r\n\r" + failure.reason + "\n\r";
    ShowMessageBox(text, "Run Script", wxOK | wxICON_ERROR, this);
  });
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
      m_input->SetMouseAttached(false);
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
        m_input->SetMouseAttached(true);
      }
      break;
    case ObserverEvent::PeripheralDetached:
      if (value == static_cast<int32_t>(PeripheralId::kempston_mouse)) m_input->SetMouseAttached(false);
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
    case ObserverEvent::FileLoaded: m_status->RequestRefresh(); break;
    case ObserverEvent::ScriptFailed: m_scriptFailed.store(static_cast<uint32_t>(value)); break;
    default: break;
  }
}

// ---- The repaint timer: frames, user messages, the pause while minimised ----

void MainWin::OnRepaintTimer() {
  if (g_closeSignal.load() != 0 && !m_closing) {
    // Not from inside a modal dialog's loop (this tick runs there too): the
    // dialog is answered first, and the close comes at a later tick. A
    // window closed from a tick is deleted at idle time, which the tick
    // wakes as it wakes it for any other work.
    if (EndModalDialogs()) return;
    const int signal = g_closeSignal.exchange(0);
    MainWinLog(0, "Closing on signal " + std::to_string(signal));
    Close(true);
    wxWakeUpIdle();
    return;
  }
  if (g_scriptExit.exchange(false) && !m_closing) {
    MainWinLog(0, "Closing: a script called os.exit");
    Close(true);
    wxWakeUpIdle();
    return;
  }
  if (m_input->IsEmulatedMouseAttached()) m_input->SampleMouse();
  if (m_repaintNesting++ == 0) {
    if (m_pauseRequest) {
      // The window was minimised: a running machine waits until it is back.
      m_pauseRequest = false;
      if (OnHost(m_host, [](MachineHost& host) {
            if (host.GetExecutionState() == ExecutionState::Paused) return false;
            host.SetPaused(true);
            return true;
          })) {
        m_pausedByMinimise = true;
      }
    }
    m_picture->PresentLatest();
    if (!m_closing) m_input->PollJoysticks();
    if (!m_closing) m_files->StoreChangedRecentLists();
    Config& config = Config::Get();
    if (config.ShowInformationBarMessages) {
      MessageForUser message;
      if (!IsInfoBarShown() && PopMessageForUser(message)) {
        const wxString text = Utf8ToWxString(message.text);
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
      while (PopMessageForUser(message)) LogUM(message);
    }
    if (IdleWorkWaiting()) wxWakeUpIdle();
  }
  --m_repaintNesting;
}

bool MainWin::IdleWorkWaiting() {
  // Tool windows and dialogs refresh at idle time, as the machine runs;
  // windows closed are deleted then.
  if (wxTopLevelWindows.GetCount() > 1 || !wxPendingDelete.IsEmpty()) return true;
  if (m_status->RefreshPending() || m_machineCreated.load() != 0 || m_tapeEjected.load() != 0 ||
      m_soundState.load() != 0 || m_optionsChanged.load() != 0 || m_pendingOpen.load() != 0 ||
      m_input->JoystickWorkWaiting()) {
    return true;
  }
  if (m_firstIdle || m_playThenExit || (m_restartRequested && !m_restartCloseAsked)) return true;
  if (m_scriptFailed.load() != m_scriptFailureSeen) return true;
  return m_files->DroppedFilesWaiting() != 0;
}

void MainWin::OnIconize(wxIconizeEvent& event) {
  event.Skip();
  if (event.IsIconized()) {
    if (Config::Get().PauseWhenMinimised) m_pauseRequest = true;
    return;
  }
  // A machine paused before the window was minimised stays paused.
  m_pauseRequest = false;
  if (m_pausedByMinimise) {
    PostToHost(m_host, [](MachineHost& host) {
      if (host.GetExecutionState() == ExecutionState::Paused) host.SetPaused(false);
    });
  }
  m_pausedByMinimise = false;
}

// ---- Idle, menus, commands ----------------------------------------------------------

void MainWin::RequestRestart() {
  m_restartRequested = true;
  if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) app->RequestRestart();
}

void MainWin::RequestJoystickRemap() { m_input->RequestJoystickRemap(); }

bool MainWin::AnyModalDialogOpen() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) return true;
  }
  return false;
}

wxFont MainWin::GetFixedWidthFont(int pointSize) {
  wxFont font;
  ::GetFixedWidthFont(font);
  font.SetPointSize(pointSize);
  return font;
}

void MainWin::OnIdle(wxIdleEvent& event) {
  ProcessIdle();
  // A close made here (the end of /playthenexit) destroys the window at the
  // next idle time: ask for it, or nothing may wake the loop again.
  if (m_closing) event.RequestMore();
  event.Skip();
}

void MainWin::ProcessIdle() {
  if (m_closing) return;
  UpdateTitle();
  UpdateCopyAccelerator();
  if (m_machineCreated.exchange(0) != 0) {
    const int32_t model = OnHost(m_host, [](MachineHost& host) {
      const Machine* machine = host.GetMachine();
      return machine != nullptr ? machine->GetModel() : static_cast<int32_t>(Model::none);
    });
    m_currentModel.store(model);
    if (model != m_status->ShownModel()) {
      m_status->ShowModel(model);
      m_status->RequestRefresh();
    }
  }
  if (m_tapeEjected.exchange(0) != 0) CloseTapeBlockSelection();
  if (m_soundState.exchange(0) != 0) {
    const auto [state, muted] = OnHost(m_host, [](MachineHost& host) {
      return std::pair(host.GetExecutionState(), host.IsMuted());
    });
    ApplySoundState(state, muted);
    m_toolBar->ToggleTool(mainwin_id::kPause, state == ExecutionState::Paused);
    m_toolBar->ToggleTool(mainwin_id::kMute, muted);
  }
  if (m_optionsChanged.exchange(0) != 0) {
    // The options dialog has handed the settings to the host already.
    UpdateTitle();
    UpdateAudioOutput();
    if (OnHost(m_host, [](MachineHost& host) { return host.GetExecutionState(); }) ==
        ExecutionState::Paused) {
      platform::RestoreTimerResolution();
    } else {
      platform::RaiseTimerResolution();
    }
  }
  if (m_status->RefreshPending() && !m_menuOpen) UpdateStatusBar();
  m_files->LoadNextDroppedFile();
  if (m_scriptFailed.load() != m_scriptFailureSeen) OnLateScriptFailure();
  if (m_playThenExit) {
    if (!OnHost(m_host, [](MachineHost& host) { return IsRecordingPlaying(host); })) {
      EndPlayThenExit();
      if (m_closing) return;
    }
  }
  ProcessToolIdle();
  if (m_firstIdle) {
    m_firstIdle = false;
    UpdateAudioOutput();
    // The history goes on past the start-up, its newest lines kept: a
    // messages window opened later shows what was logged before it opened
    // (a script's lines too), the start-up's first while they are among them.
    VelvyLog::Get().LimitHistory(kMessageHistoryLines);
  }
  if (m_restartRequested && !m_restartCloseAsked && !AnyModalDialogOpen()) {
    // One close, once the dialog that asked for the restart is gone (this
    // pass may run inside its modal loop, and the window's children go with
    // it); it asks nothing more.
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
  if (m_files->OnCommand(id) || OnDisplayCommand(id) || OnToolCommand(id)) return;
  if (OnMachineCommand(id)) {
    m_status->RequestRefresh();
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
    SetRunnerAudioStream(nullptr);
    m_stream.reset();
    m_soundDevice.reset();
  }
  SetRunnerAudioStream(m_stream);
}

void MainWin::SetRunnerAudioStream(std::shared_ptr<AudioStream> stream) {
  // Between two of the emulation thread's ticks: a tick submits to the
  // stream it finds.
  if (m_runner) m_runner->Call([this, &stream](MachineHost&) { m_runner->SetAudioStream(stream); });
}

// ---- Close and shutdown ----------------------------------------------------------------

void MainWin::StopEmulationThread() {
  if (m_runner == nullptr) return;
  m_runner->Stop();
  m_runner = nullptr;
}

void MainWin::SaveInputRecording(MachineHost& host) {
  RZXGenerator& generator = host.Recording().GetRZXGenerator();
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
  // The user said yes to a restart already: that is not asked again.
  if (event.CanVeto() && !m_restartRequested && !AskSuppressibleYesNo(this, 3, "Exit Velvane?")) {
    event.Veto();
    return;
  }
  m_closing = true;
  m_display->SetReady(false);
  ScopedTimer total("Total shutdown");
  MainWinLog(0, "Begin shutdown");
  ShutdownTools();
  ScopedTimer step("Reset executor");
  StopEmulationThread();
  step.Stop();
  step.Report();
  m_stream.reset();
  m_soundDevice.reset();
  // The emulation thread is gone: the GUI thread owns the host from here.
  MachineHost& host = m_owner->Unthreaded();
  step.Start("OnPreChangeMachine");
  OnPreChangeMachine(host, kNoModel);
  step.Stop();
  step.Report();
  step.Start("Stop repaint timer");
  m_repaintTimer.Stop();
  m_infoBarTimer.Stop();
  step.Stop();
  step.Report();
  host.Recording().StopRecordingGif();
  (void)host.Recording().StopRecordingAudio();
  (void)host.Recording().StopRecordingAV();
  // What the shutdown writes to the database (the recording, the machine
  // state, the settings) waits for another program holding it this long in
  // all, not the whole busy timeout at every statement.
  if (Trevix3* database = Config::Get().database; database != nullptr && database->IsOpen()) {
    database->GetDatabase().WaitNoLongerThan(std::chrono::steady_clock::now() +
                                             std::chrono::milliseconds(kExitWriteWaitMs));
  }
  step.Start("Write in-progress recording");
  SaveInputRecording(host);
  step.Stop();
  step.Report();
  m_files->AutoSaveAtShutdown();
  step.Start("Restore timer resolution");
  platform::RestoreTimerResolution();
  step.Stop();
  step.Report();
  step.Start("wxTheApp->OnClose");
  Destroy();
  (void)gui_settings::WriteAtExit();
  step.Stop();
  step.Report();
  MainWinLog(0, "Completed shutdown");
}
