#pragma once

// MainWin: the main window of the windowed program. It owns the machine
// host and the emulation thread that ticks it, the frame with its menus,
// tool bar and commands, shows the host's user messages in its information
// bar and shuts the program down in order when it is closed. Its parts are
// member objects with contracts of their own: the picture
// (MainWinPicture, Picture()), the status bar (MainWinStatus,
// StatusFields()), the input from keys, joysticks and the mouse
// (MainWinInput, Input()) and the files: the File menu, the recent lists,
// loads, snapshots, the auto-saved machine and dropped files (MainWinFiles,
// Files()).

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/timer.h>

#include "core/foundations/enums.h"
#include "core/machine/observer.h"
#include "layouts/main_form.h"
#include "main_win_files.h"
#include "main_win_input.h"
#include "main_win_picture.h"
#include "main_win_status.h"
#include "quiet_timer.h"
#include "startup_options.h"
#include "tool_window_owner.h"
#include "tool_windows.h"

enum class ExecutionState : int32_t;
class AudioStream;
class WinCapture;
class DisplayPanel;
class HostGuard;
class MachineHost;
class MachineRunThread;
class SoundDevice;
class ThreadedHost;
class wxCloseEvent;
class wxCommandEvent;
class wxIconizeEvent;
class wxSizeEvent;
class wxIdleEvent;
class wxKeyEvent;
class wxMenuEvent;
class wxTimerEvent;
class wxFileDialog;
class wxTextEntryDialog;
class wxImage;
class wxMenu;
class wxMenuItem;
class Machine;
class wxTopLevelWindow;

namespace mainwin_id {
// The "Mute" and "Pause" items of the Machine menu and their tool buttons.
inline constexpr int kMute = 1041;
inline constexpr int kPause = 1042;
// The "Display Custom Scale" item of the Display menu.
inline constexpr int kCustomScale = 1018;
// The "Full Screen" item of the Display menu and its tool button, the last
// of the Display menu's ids.
inline constexpr int kFullScreen = 1025;
// The nine model items of the "Machine" submenu: one range of ids.
inline constexpr int kFirstModelItem = 1045;
inline constexpr int kLastModelItem = 1053;
inline constexpr int kRepaintTimer = 16385;
inline constexpr int kInfoBarTimer = 16386;
// Queued by Notify when the machine was paused or resumed (the event's int
// is 1 when it is now paused).
inline constexpr int kExecutionStateChanged = 16484;
// Queued by Notify when the tape reaches a TZX select block.
inline constexpr int kTZXBlockSelection = 16488;
// The items of the "Hot Peripheral Patching" submenu and the peripherals'
// feature items of the machine menu: one range of ids each.
inline constexpr int kFirstHotPeripheral = 16524;
inline constexpr int kLastHotPeripheral = 16554;
inline constexpr int kFirstFeature = 16625;
inline constexpr int kLastFeature = 16645;
// The model a "Machine" submenu item selects (-1 for other ids), and back.
int32_t ModelOfCommand(int id);
int CommandOfModel(int32_t model);
}  // namespace mainwin_id

class MainWin : public MainForm, public IObserver, public ToolWindowOwner {
 public:
  MainWin(wxWindow* parent, const StartupOptions& options);
  ~MainWin() override;

  // ---- Machine ------------------------------------------------------------
  // The window's host as windows keep it (host_access.h).
  HostHandle Host() const { return m_host; }
  // The emulation thread while it runs (null before it starts and after the
  // window stopped it).
  MachineRunThread* Runner() { return m_runner; }
  // Creates a machine of the model with its configured peripherals.
  bool SelectMachine(int32_t model);
  void Notify(int32_t code, int32_t value) override;

  // ---- Files ----------------------------------------------------------------
  // The File menu's commands, the recent and Snippets menus, loading and
  // saving files, the auto-saved machine and the dropped files.
  MainWinFiles& Files() { return *m_files; }

  // ---- Scripts ---------------------------------------------------------------
  // The name a --script text runs under.
  static constexpr const char* kCommandLineScriptName = "command-line script";
  // A script failed: the status bar, the messages window (at error level)
  // and standard error say which and why; one the command line started fails
  // the run (status 1). `name` is the script's file or the name its text ran
  // under. A box is the caller's to show.
  void ReportScriptFailure(const std::string& name, const std::string& reason, bool commandLine);

  // Tool windows asked for by notifications (bits of ToolWindowId); they
  // open at the next idle time.
  uint32_t PendingToolWindows() const { return m_pendingOpen.load(); }

  // ---- Help -----------------------------------------------------------------
  // The first start: queues the demonstration snapshot (when the support
  // files have it) and thanks the user in the information bar.
  void ShowFirstRunWelcome();
  // Queues the snippet the settings name to run at start-up, unless a file
  // was given on the command line (logged instead).
  void RunStartupSnippet(const StartupOptions& options);
  // The "What's New?" text: Docs/whatsnew.txt of a development base
  // folder, else whatsnew.txt of the base folder; without one, the summary
  // the program carries.
  static std::filesystem::path WhatsNewPath();
  // The demonstration snapshot's path under the Snapshots folder.
  static std::filesystem::path WelcomeSnapshotPath();

  // ---- Input ------------------------------------------------------------
  // Keys, joysticks and the emulated mouse.
  MainWinInput& Input() { return *m_input; }
  // How "Ctrl held" is read by the commands; tests replace it.
  static std::function<bool()> s_ctrlHeld;

  // ---- Display and status ---------------------------------------------------
  void OnRepaintTimer();
  // The machine's picture in the display panel.
  MainWinPicture& Picture() { return *m_picture; }
  const MainWinPicture& Picture() const { return *m_picture; }
  // The status bar's fields and their refresh.
  MainWinStatus& StatusFields() { return *m_status; }
  // Brings the status bar up to date, unless a menu shows its help there.
  void UpdateStatusBar();
  // Recomputes the display scale from the settings (or, in full screen,
  // fits the picture to the window) and sizes the client area for it;
  // `redraw` repaints at once in full screen. Takes the machine lock.
  void ApplyDisplaySize(bool redraw = false);
  wxWindow* Display();
  // Stores the scale (clamped to 1 to 4) as the standard or the custom
  // scale, makes it the one in use and sizes the window for it.
  void SetDisplayScale(double scale);
  void SetCustomDisplayScale(double scale);
  bool IsInfoBarShown() const;
  // The last command the window handled (tests and the char hook).
  int LastCommandId() const { return m_lastCommand; }
  bool IsMenuOpen() const { return m_menuOpen; }
  wxString InfoBarText() const { return m_infoBarText; }
  bool IsInfoBarTimerRunning() const { return m_infoBarTimer.IsRunning(); }
  wxInfoBar* InfoBar() { return m_infoBar; }

  // ---- Sound ------------------------------------------------------------------
  void UpdateAudioOutput();
  std::shared_ptr<AudioStream> GetAudioStream() const { return m_stream; }

  // Asked by the options when a restart is needed: the window closes at the
  // next idle time (the question is asked once; No keeps the program running
  // and the restart happens when the user ends it).
  void RequestRestart() override;
  // The options changed the controller profiles (Input().RequestJoystickRemap).
  void RequestJoystickRemap() override;
  // Whether a modal dialog of the program is open (an idle pass may run in
  // its loop).
  static bool AnyModalDialogOpen();
  // The fixed-pitch font of listings: "Consolas" when the system has that
  // very face, else the system's monospace font.
  static wxFont GetFixedWidthFont(int pointSize = 10);

  // A close that cannot be refused (SIGTERM, SIGINT).
  static void InstallSignalHandlers();
  // Such a close is waiting: no new question or error box is shown.
  static bool CloseSignalled();

 private:
  void OnClose(wxCloseEvent& event);
  // Stops the emulation thread, if it runs: the host is this thread's then.
  void StopEmulationThread();
  // Shutdown: finishes a recording in progress and keeps the recording in
  // the database for the next start.
  void SaveInputRecording(MachineHost& host);
  // Minimised with PauseWhenMinimised set, the machine pauses at the next
  // repaint tick; restored, it runs again if that pause was the only one.
  void OnIconize(wxIconizeEvent& event);
  bool m_pauseRequest = false;
  bool m_pausedByMinimise = false;
  void OnInfoBarTimer(wxTimerEvent& event);
  void OnInfoBarButton(wxCommandEvent& event);
  void DismissInfoBar();
  void OnIdle(wxIdleEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuClose(wxMenuEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnExecutionStateChanged(wxCommandEvent& event);
  void OnWhatsNew();
  void OnAbout();
  void ProcessIdle();
  // Whether the idle processing has anything to do now (a repaint tick that
  // leaves nothing lets the toolkit sleep until the next one).
  bool IdleWorkWaiting();
  void OnCharHook(wxKeyEvent& event);
 public:
  // Carries out the menu item whose accelerator the key is (with the menu's
  // states brought up to date first); false when the key is none.
  bool RunMenuAccelerator(int keyCode, int modifiers);

 private:
  void UpdateTitle();
  void DisableUnavailableCommands();

  // ---- Command groups ---------------------------------------------------------
  // Each group of commands lives in its own source file. On...Command
  // carries out a command of the group and answers true, or answers false
  // for an id the group does not know; Is...CommandBuilt tells whether the
  // group carries out the id at all (the others stay disabled).
  // The File menu, recent submenus and auto-save are the files part's
  // (MainWinFiles, main_win_files.cpp).
  // Display and Edit menus (main_win_display.cpp).
  bool OnDisplayCommand(int id);
  static bool IsDisplayCommandBuilt(int id);
  void OnSetCustomDisplayScale();
  void OnFullScreen();
  void OnBorder(int32_t percent);
  void OnCopyDisplay();
  void OnCopyDisplayAsText();
  void OnSaveScreenImage();
  void OnSaveScreenImageWithFlashing();
  void OnSaveScreenAsText();
  // A save dialog with overwrite prompt; empty when cancelled.
  std::string AskSavePath(const std::string& message, const std::string& wildcard);
  bool m_fullScreenSizeBound = false;
  // Sizes still to fit to the Display menu's scale after leaving full screen.
  int m_scaleRestores = 0;
  // Which of the recent snapshots, tapes and sources held a file when their
  // items were last enabled (bits 0 to 2); -1 before the first time.
  int m_recentItemsFilled = -1;
  // The client size the display scale asks for; any other size (the window
  // resized by hand) fits the picture to the window.
  wxSize m_scaledClientSize;
  void OnFrameSize(wxSizeEvent& event);
  void FitPictureToWindow();

 public:
  // How the display commands show their dialogs (tests answer them).
  // The chosen path (empty when cancelled) and the entered text (false
  // when cancelled).
  static std::function<std::string(wxFileDialog&)> s_showFileDialog;
  static std::function<bool(wxTextEntryDialog&, wxString&)> s_showTextEntry;

 private:
  // Machine menu and machine models (main_win_machine.cpp).
  bool OnMachineCommand(int id);
  static bool IsMachineCommandBuilt(int id);
  void OnPause();
  void OnMute(bool muted);
  void OnThrottle();
  void OnTogglePeripheral(int id, bool attach);
  void OnPeripheralFeature(int id, bool on);
  void OnStopPlayback();
  void OnSoftReset();
  void OnHardReset();
  void OnGenerateNMI();
  void OnSaveConfiguration();
  // Before the machine gives way to one of another model (kNoModel at shutdown),
  // with the machine lock held: a recording in progress is finished and
  // kept in the database, and the breakpoints are stored when the settings
  // ask for it.
  void OnPreChangeMachine(MachineHost& host, int32_t model);
  // Stops the sound while muted, paused or single-stepping (the host's state
  // as read), else starts it.
  void ApplySoundState(ExecutionState state, bool muted);
  // Hands the emulation thread the stream it submits its sound to.
  void SetRunnerAudioStream(std::shared_ptr<AudioStream> stream);
  // The on/off state the command being carried out brings (a check item's
  // new tick, a toggle tool's state).
  bool m_commandChecked = false;

 public:
  // Attaches or detaches a peripheral, or refuses (in a box) while an input
  // recording is made.
  void AttachPeripheral(int32_t id, bool attach, std::optional<int32_t> parameter);

  // Menu states (main_win_menus.cpp): what a menu shows is brought up to
  // date when it opens.
  void UpdateMenu(wxMenu* menu);
  // Every menu, as if each were opened in turn.
  void UpdateAllMenus();
  void UpdateRecentFileItems();
  // The Hot Peripheral Patching entries of the last rebuild, in menu order.
  const std::vector<int32_t>& HotPeripheralIds() const { return m_hotPeripheralIds; }
  // The peripheral feature entries by command id.
  struct FeatureEntry {
    int32_t peripheral = 0;
    uint32_t feature = 0;
    bool switchable = false;
  };
  const std::map<int, FeatureEntry>& FeatureEntries() const { return m_featureEntries; }
  // Whether the database holds an auto-saved machine (nothing until the
  // auto-save comes).
  static std::function<bool()> s_hasAutoSave;

 private:
  void UpdateFileMenu();
  void UpdateMachineMenu(MachineHost& host, Machine* machine);
  // Ticks the model's item (kNoModel: no machine, nothing changes).
  void TickModelItem(int32_t model);
  void UpdateDisplayMenu(Machine* machine);
  void UpdateViewMenu();
  void UpdateToolsMenu(MachineHost& host, Machine* machine);
  void UpdateSnippetsMenu();
  void RebuildHotPeripheralsMenu(bool enable, Machine* machine);
  void RebuildPeripheralFeatureItems(bool enable, Machine* machine);
  void UpdateCopyAccelerator();
  // Whether some group carries the command out (the others stay disabled).
  static bool IsCommandAvailable(int id);
  void OnViewExecutionTime(bool on);
  void OnDismissInfoBar();
  void CheckItem(int id, bool on);
  void EnableItem(int id, bool on);
  std::optional<bool> m_titleVersion;
  std::optional<bool> m_titleManifest;
  std::optional<int32_t> m_acceleratorShiftKeys;
  std::optional<double> m_customScaleLabel;
  int32_t m_hotPeripheralModel = kNoModel;
  std::vector<wxMenuItem*> m_hotPeripheralItems;
  std::vector<int32_t> m_hotPeripheralIds;
  int32_t m_featureConfiguration = 0;
  std::size_t m_machineMenuFixedItems = 0;
  std::map<int, FeatureEntry> m_featureEntries;
  // View and Tools menus: tool windows, spooling, listings, recordings
  // (main_win_tools.cpp).
  bool OnToolCommand(int id);
  static bool IsToolCommandBuilt(int id);

 public:
  // Tool windows (tool_windows.h has the registry of their makers). Each
  // opener creates and shows its window, or raises and focuses the one
  // that is open; false when the window has no maker.
  bool OpenToolWindow(ToolWindowId id) override;
  void OpenDebugger() { OpenToolWindow(ToolWindowId::DebuggerWin); }
  void OpenZ80Registers() { OpenToolWindow(ToolWindowId::DebuggerRegWin); }
  void OpenMessagesWindow() { OpenToolWindow(ToolWindowId::LogWindow); }
  void OpenCalculatorWindow() { OpenToolWindow(ToolWindowId::CalculatorWin); }
  void OpenSearchWindow() { OpenToolWindow(ToolWindowId::SearchWin); }
  void OpenViewSysVars() { OpenToolWindow(ToolWindowId::ViewSysVarsWin); }
  void OpenWatchWindow() { OpenToolWindow(ToolWindowId::WatchWin); }
  void OpenSnippetEditor() { OpenToolWindow(ToolWindowId::SnippetEditorWin); }
  void OpenZXPrinter() { OpenToolWindow(ToolWindowId::ZXPrinterWin); }
  void OpenRZXStudio() { OpenToolWindow(ToolWindowId::RZXStudioWin); }
  void OpenMicrodriveControl() { OpenToolWindow(ToolWindowId::MicrodriveControl); }
  void OpenMicrodriveMap() { OpenToolWindow(ToolWindowId::MicrodriveMap); }
  void OpenDiskControl() { OpenToolWindow(ToolWindowId::DiskControl); }
  void OpenTapeBrowser() { OpenToolWindow(ToolWindowId::TapeBrowserWin); }
  // The open window of an id; null when it is not open.
  wxTopLevelWindow* GetToolWindow(ToolWindowId id) const override;
  // Opens the memory window when it is not open and shows the address in
  // a tab (1 to 4; 0 keeps the selected one), naming the tab when the name
  // is not empty. False when the program has no memory window.
  bool OpenMemory(int tab, const std::string& address, bool follow, const std::string& name) override;
  // Opens the watch window when it is not open (an open one is neither
  // raised nor focused) and adds the expression below its selected row.
  bool AddWatch(const std::string& expression) override;
  // Loads a file for a tool window (Files().LoadFile, errors shown).
  bool LoadFile(const std::string& path) override;
  // Opens the windows of the pending-open mask that are not open.
  void ReopenToolWindows();
  // Asks for windows to open at the next idle time (bits of ToolWindowId).
  void RequestToolWindows(uint32_t mask) override { m_pendingOpen.fetch_or(mask); }
  void CollectOpenToolWindows(std::vector<std::pair<ToolWindowId, wxTopLevelWindow*>>& list,
                              bool includeMain);
  bool GetOpenToolWindows(ToolWindowId id);
  // The bits of the open tool windows.
  uint32_t OpenToolWindowMask() const;
  // Raises the open tool windows, then the main window, 100 ms apart.
  void RaiseAllWindows();
  // Closes a window (its close cannot be vetoed) when it is open.
  void CloseToolWindow(ToolWindowId id);
  // Closes them all in the shutdown order.
  void CloseAllToolWindows();
  // Shows a new tape block selection, replacing one that is shown.
  void OnMakeTZXBlockSelection();
  wxWindow* TapeBlockSelection() const { return m_tapeBlockSelection; }

  // How the tool commands choose a file: title, filter and the toolkit's
  // file dialog style; an empty path when the user cancels. Tests replace it.
  static std::function<std::string(wxWindow* parent, const std::string& title,
                                   const std::string& filter, long style)>
      s_chooseToolFile;
  // The filter given to the toolkit's dialog for a filter text of the
  // commands ("Label|*.ext|...").
  static std::string ToolFileFilter(const std::string& filter);

 private:
  // Reads the settings that reopen windows and starts the joysticks.
  void InitialiseTools();
  // The tool side of the idle handler: pending windows, joystick refresh
  // and remap.
  void ProcessToolIdle();
  // Enables and ticks the View and Tools items by the current state.
  void UpdateToolMenuStates();
  void ShutdownTools();
  // A modal dialog of the menus ("Add Breakpoint" runs with the machine
  // paused; "Keyboard Assist" only when keyboard assist can start).
  void RunToolDialog(int id, const ToolDialogRunner& dialog);
  void SpoolClipboard();
  void SpoolFile();
  void StopSpooling();
  void AssembleClipboard();
  void ViewBASICProgram();
  void ViewUserVariables();
  void ViewMachineState();
  void StopScript();
  void StartRecording(int id);
  void StopRecording(int id);
  // Opens the messages window for a listing: an open one is only raised.
  void ShowMessagesForListing();
  std::array<wxTopLevelWindow*, 16> m_toolWindows{};
  wxWindow* m_tapeBlockSelection = nullptr;
  void CloseTapeBlockSelection();

  std::unique_ptr<WinCapture> m_placement;  // slot 0
  // The window owns its host with the thread that runs it; its code reaches
  // the host through the handle (jobs and the lock), and through the owner's
  // token only before the emulation thread starts and after it has stopped.
  std::unique_ptr<ThreadedHost> m_owner;
  HostHandle m_host;
  MachineRunThread* m_runner = nullptr;
  DisplayPanel* m_display = nullptr;
  // The GUI's heartbeat, every 10 ms (a tick wakes the idle processing only
  // when it leaves work for it).
  QuietTimer m_repaintTimer;
  wxTimer m_infoBarTimer;
  std::unique_ptr<MainWinPicture> m_picture;
  std::unique_ptr<MainWinStatus> m_status;
  std::unique_ptr<MainWinInput> m_input;
  std::unique_ptr<MainWinFiles> m_files;
  wxString m_infoBarText;
  std::unique_ptr<SoundDevice> m_soundDevice;
  std::shared_ptr<AudioStream> m_stream;
  bool m_menuOpen = false;
  bool m_firstIdle = true;
  bool m_closing = false;
  bool m_restartCloseAsked = false;  // the restart's close is asked for once
  // A command-line recording started with "playthenexit": the window closes
  // once its playback has ended, without the exit question. Any later load
  // cancels it.
  bool m_playThenExit = false;
  // The recording loaded and played: a playback that ends short of its end
  // (lost sync) fails the run, and its reason goes to standard error.
  bool m_judgePlayback = false;
  std::string m_playbackError;  // the last error shown while it played
  static bool IsRecordingPlaying(const MachineHost& host);
  // The host's next message for the user, noted when it is an error of a
  // judged playback.
  bool PopMessageForUser(MessageForUser& message);
  // The end of "playthenexit": the outcome noted, the window closed.
  void EndPlayThenExit();
  // A script that failed after it had suspended itself (notified as
  // ObserverEvent::ScriptFailed): reported as ReportScriptFailure says, in
  // a box too unless the window is closing or nobody is to be asked.
  void OnLateScriptFailure();
  std::atomic<uint32_t> m_scriptFailed{0};  // the serial of the last that failed so
  uint32_t m_scriptFailureSeen = 0;
  // The serials of the scripts the command line started, first to last (0
  // for none): their failures are the run's.
  uint32_t m_commandLineScriptFirst = 0;
  uint32_t m_commandLineScriptLast = 0;
  int m_repaintNesting = 0;
  int m_lastCommand = 0;
  std::atomic<int32_t> m_currentModel{kNoModel};
  std::atomic<uint8_t> m_machineCreated{0};
  std::atomic<uint8_t> m_tapeEjected{0};
  std::atomic<uint8_t> m_soundState{0};
  std::atomic<uint8_t> m_optionsChanged{0};
  std::atomic<uint32_t> m_pendingOpen{0};
  bool m_restartRequested = false;
  StartupOptions m_options;
};
