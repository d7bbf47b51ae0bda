/*
 * Runs the saver from reading its settings to its orderly end. ReadSettings comes before
 * InitScene, which opens the display and sound from what was read and hands the settings to the
 * machine host. After that each windowed pass handles events, lets FrameMove advance the script
 * and the machine, and lets Render draw what changed. Error mode stops FrameMove, while Render
 * shows the message instead of the scene. The signal handlers reach the run loops only through
 * g_terminate, which both loops test.
 */
#include "velvane.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "core/build_info.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/foundations/zip.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "platform/desktop/audio_stream.h"
#include "platform/executable.h"
#include "platform/folders.h"
#include "saver_keyboard.h"
#include "saver_log.h"
#include "trevix_import.h"
#include "x_window.h"

namespace {

constexpr const char* kScreenTag = "[SCRN] ";
CVelvane* g_app = nullptr;
InterruptFlag g_terminate{0};
// Seconds the saver has to end in order once asked to; past them it ends at
// once.
constexpr unsigned kTerminationGraceSeconds = 10;

// Does no more than set the flag and start the alarm, since little else is allowed inside a signal
// handler. Another signal restarts the full ten seconds.
void OnTerminationSignal(int) {
  g_terminate = 1;
  // Scripts see the flag at their next few instructions; what no hook can
  // interrupt (a script stuck inside one long library call) the alarm ends.
  alarm(kTerminationGraceSeconds);
}

// write and _exit may be called from a signal handler, unlike stdio or the normal exit with its
// destructors. The size less 1 leaves out the text's closing zero.
void OnTerminationOverdue(int) {
  static const char kText[] = "[SCRN] Velvane did not end in time after being asked to: ending now\n";
  const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)written;
  _exit(1);
}

void ScreenNotice(const std::string& text) { VelvyLog::Get().Log(0, kScreenTag + text); }

// The file class a load of the source would use: for a plain ".zip" path,
// that of the member the host would pick.
FileClass ClassOfLoad(const DataSource& source) {
  // A source that already names a member skips this search and is judged by that member's name.
  if (source.GetMember().empty() && IsZipPath(source.GetPath())) {
    CZip zip(source.GetPath());
    if (!zip.IsOpen()) return FileClass::unknown;
    for (int rc = zip.GoToFirstFile(); rc == UNZ_OK; rc = zip.GoToNextFile()) {
      if (zip.GetCurrentFileInfo() != UNZ_OK) break;
      const FileType type = FileTypeFromPath(std::filesystem::path(zip.Name()));
      const FileClass fileClass = FileTypeToClass(type);
      if (type == FileType::none || fileClass == FileClass::archive ||
          fileClass == FileClass::unknown) {
        continue;
      }
      // Too large a member is passed over, not refused, so a later one of acceptable size decides
      // the class.
      if (zip.Info().uncompressed_size > MachineHost::kMaxLoadSize) continue;
      return fileClass;
    }
    return FileClass::unknown;
  }
  const std::filesystem::path name =
      source.GetMember().empty() ? source.GetPath() : std::filesystem::path(source.GetMember());
  return FileTypeToClass(FileTypeFromPath(name));
}

}  // namespace

CVelvane::CVelvane(const SaverOptions& options) : m_options(options) {
  g_app = this;
  // The statistics line is not in the overlay list; its negative id cannot meet the overlay's ids,
  // which count up from 1.
  m_statsItem.id = -2;
  m_statsItem.x = 20;
  m_statsItem.y = 20;
  m_statsItem.colour = 0xFFFFFF00;
  // Headless runs take their time from the step count, so it does not depend on how fast the
  // computer is.
  m_virtualClock = options.headless;
  m_startNs = MachineHost::SteadyNow();
  Config& config = Config::Get();
  config.edition = edition::kScreenSaver;
  config.database = &m_library;
  m_library.SetRescanDue(true);
  m_library.SetLibrarySet(0);
  m_host = std::make_unique<MachineHost>();
}

// Scripts and sound are closed first, while the host and the database still exist. The global
// configuration's pointer to m_library is cleared last, because the configuration outlives this
// object.
CVelvane::~CVelvane() {
  FinalCleanup();
  if (m_logFile != 0) VelvyLog::Get().RemoveEmitter(m_logFile);
  m_overlay.Clear();
  m_host.reset();
  m_library.CloseDatabase();
  Config::Get().database = nullptr;
  if (g_app == this) g_app = nullptr;
}

CVelvane& CVelvane::Get() { return *g_app; }
bool CVelvane::Exists() { return g_app != nullptr; }

int64_t CVelvane::NowNanoseconds() const {
  if (m_virtualClock) return static_cast<int64_t>(m_steps) * kVirtualStepNanoseconds;
  return MachineHost::SteadyNow() - m_startNs;
}

double CVelvane::AppTime() const { return static_cast<double>(NowNanoseconds()) / 1e9; }

// On the real clock this is the raw steady time, not counted from the saver's start as AppTime is,
// so the two must not be mixed.
double CVelvane::GetTimerSeconds() const {
  if (m_virtualClock) return AppTime();
  return static_cast<double>(MachineHost::SteadyNow()) / 1e9;
}

uint32_t CVelvane::DrawRandom() { return m_host->DrawRAMFillSeed(); }

// Returns false only when the support folders cannot be found. Without a database the saver still
// starts: the failure is logged and the steps that need the database are skipped.
bool CVelvane::ReadSettings() {
  FoldersWin& folders = Folders::Get();
  if (folders.GetBaseFolder().empty()) {
    std::filesystem::path programFolder;
    std::filesystem::path exePath;
    if (!folders.Init(kVelvaneRegistryKey, programFolder, exePath, false)) {
      VelvyLog::Get().Log(2, std::string(kScreenTag) + "Unable to find the support folders");
      return false;
    }
  }
  // Every screen stored (the settings dialog writes them all back); the
  // window shows later whether there are more.
  m_screenSettings =
      ReadScreenSettings(kVelvaneRegistryKey, std::max(1, StoredScreenCount(kVelvaneRegistryKey)));
  m_scripts.SetScriptsFolder(folders.GetScriptFolder());
  m_scripts.SetOwnScriptsFolder(platform::ExecutablePath().parent_path() / "Scripts");
  m_scripts.BuildScriptList();

  const bool preview = m_options.mode == SaverMode::Preview;
  Config& config = Config::Get();
  // Told once the log file is open.
  std::vector<std::string> pending;
  // A preview uses storage mode 0 and below skips reading the stored settings, the import and the
  // log file.
  m_library.SetStorageMode(preview ? 0 : Trevix3::kStorageFile);
  m_library.SetLibrarySet(0);
  m_library.CloseDatabase();
  m_library.SetDatabasePath(folders.GetDatabasePath());
  const bool opened = m_library.OpenDatabase();
  m_library.SetOpen(m_library.GetDatabase().HasHandle());
  if (!preview && m_library.IsOpen()) {
    m_library.GetDatabase().Execute("PRAGMA cache_size=14000;");
    ConfigSerialiser serialiser(config, &m_library.GetDatabase());
    // A failed read means there are no usable settings yet. After the import everything is written
    // back, so that the next start finds settings and does not import again.
    if (!serialiser.Read()) {
      pending.push_back("Unable to load VL2 configuration. Attempting to import from VL1...");
      trevix_import::ImportEarlierVersion(config, m_library.GetDatabase(), m_library.GetLibrarySet(),
                                          folders.GetConfigFolder() / "Trevix.dat");
      if (!serialiser.Write(write_reason::kEverything)) {
        VelvyLog::Get().Log(1, std::string(kScreenTag) + "Unable to write the settings");
      }
    }
  }
  // Whether there is a log file is itself a setting, so it can be opened only after the read;
  // messages from before that wait in `pending`.
  if (config.Log && !preview) {
    auto file = std::make_unique<SaverLogEmitterFile>(LogFilePath());
    if (file->IsOpen()) m_logFile = VelvyLog::Get().AddEmitter(std::move(file));
  }
  VelvyLog::Get().Log(0, "[CDLG] ******************* Log opened ***********");
  for (const std::string& line : pending) VelvyLog::Get().Log(0, "[CDLG] " + line);
  if (!opened) VelvyLog::Get().Log(1, std::string(kScreenTag) + "The database is not available");
  if (m_library.IsOpen()) ScriptCache::Load(m_library.GetDatabase(), m_scripts);
  m_scripts.BuildPlaylist();
  return true;
}

std::filesystem::path CVelvane::LogFilePath() const {
  return Folders::Get().GetConfigFolder() / ("Velvane " + velv::VersionText() + " Log.txt");
}

// True only if both the database and the registry took the settings. The copy in memory changes
// either way, so the running program uses the new values even when storing them failed.
bool CVelvane::WriteScreenSettings(const ScreenSettings& screens) {
  bool ok = false;
  if (m_library.GetDatabase().HasHandle()) {
    ConfigSerialiser serialiser(Config::Get(), &m_library.GetDatabase());
    ok = serialiser.Write(write_reason::kEverything);
  }
  // The leading :: is needed, as this member's name hides the free function of the same name.
  if (!::WriteScreenSettings(kVelvaneRegistryKey, screens)) ok = false;
  m_screenSettings = screens;
  return ok;
}

// Fails only when no display can be opened. A texture that cannot be created is reported and the
// start goes on, and a sound device that does not start just leaves the saver silent.
bool CVelvane::InitScene() {
  const Config& config = Config::Get();
  const bool runsEverything =
      m_options.mode == SaverMode::FullScreen || m_options.mode == SaverMode::Test;
  bool ok = false;
  if (m_options.headless) {
    ok = m_display.OpenHeadless(m_options.width, m_options.height);
  } else {
    if (m_options.windowId != 0 && !XWindowExists(m_options.windowId)) {
      // Nothing to draw into, and nobody to answer a box about it.
      char id[24];
      std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(m_options.windowId));
      VelvyLog::Get().Log(2, kScreenTag + std::string("There is no X window ") + std::to_string(m_options.windowId) +
                                 " (" + id + ") to draw into");
      return false;
    }
    // Only the first screen's settings choose the mode and the renderer.
    const ScreenSetting screen = m_screenSettings.First();
    SaverDisplay::WindowRequest request;
    request.fullScreen = m_options.mode == SaverMode::FullScreen;
    request.foreignWindow = m_options.windowId;
    request.verticalSync = config.VerticalSync;
    request.softwareOnly = screen.disableHardware;
    request.modeWidth = static_cast<int>(screen.width);
    request.modeHeight = static_cast<int>(screen.height);
    request.title = "Velvane " + velv::VersionText();
    ok = m_display.OpenWindow(request);
    if (!ok) ShowMessageBox(request.title, m_display.GetLastError());
  }
  if (!ok) return false;
  TexelFormat format;
  switch (m_display.CreateScreenTexture(format)) {
    case SaverDisplay::TextureResult::created: break;
    case SaverDisplay::TextureResult::noFormat: ShowUnknownTextureFormatError(); break;
    case SaverDisplay::TextureResult::failed:
      ShowErrorBox("Spectrum:Display::RestoreScreenTexture couldn't create texture from file: " +
                       m_display.GetLastError(),
                   0xFFFFFFFFu);  // SDL's failure value
      break;
  }
  m_screen.Create(format);
  if (!m_options.headless && runsEverything && m_options.windowId == 0) {
    // The saver plays on one screen: every other monitor is covered black.
    m_otherScreens.Open(m_display);
  }

  if (!m_options.headless && runsEverything && (config.EmulateBeeper || config.EmulateAY)) {
    m_soundDevice = std::make_unique<SoundDevice>();
    // m_soundStream stays null unless the device started, and FrameMove tests it before sending
    // sound.
    if (m_soundDevice->Initialise()) {
      m_soundStream = std::make_unique<AudioStream>(*m_soundDevice);
    }
  }
  // The host was made before the settings were read: it takes them now,
  // keeping the tape switches it was made with. A preview plays silent: its
  // host mixes no sound, while the stored switches stay as the user set them.
  MachineSettings settings(config);
  settings.TapeAutoLoad = m_host->GetSettings().TapeAutoLoad;
  settings.TapeFlashLoad = m_host->GetSettings().TapeFlashLoad;
  if (!runsEverything) {
    settings.EmulateBeeper = false;
    settings.EmulateAY = false;
    settings.TapeHearNoises = false;
  }
  m_host->ApplySettings(settings);
  // A machine the host already has is kept; otherwise a 48K one is made, so that there is a
  // machine before the first pass.
  if (!m_host->GetMachine()) m_host->CreateMachineWithPeripherals(Model::spectrum_48k);
  m_host->SetPaused(false);
  return true;
}

// Held keys come from the override if one is set, otherwise from SDL. Headless and preview runs
// without an override pass a null list, so the user's typing does not reach a preview.
void CVelvane::PollKeyboard() {
  const uint8_t* held = m_heldOverride;
  int count = m_heldOverrideCount;
  if (held == nullptr && !m_options.headless && m_options.mode != SaverMode::Preview) {
    held = SDL_GetKeyboardState(&count);
  }
  KeyboardState keys;
  if (FillKeyboardState(held, count, keys)) m_showStats = true;
  m_host->SetKeyboardState(keys);
}

KeyboardState CVelvane::GetKeyboardState() const {
  const Machine* machine = m_host ? m_host->GetMachine() : nullptr;
  return machine ? machine->GetInputState() : KeyboardState{};
}

// The order matters: the script is chosen first, then the keys are read, so that the resumed
// script and the machine's tick in the same pass both work with the current keys.
void CVelvane::FrameMove() {
  if (m_errorMode) return;
  const double now = AppTime();
  m_scripts.NextScript(now, m_gameMode);
  // Starting a script can itself bring on error mode, for example through BuildArchiveList finding
  // no files, so the test is repeated.
  if (m_errorMode) return;
  PollKeyboard();
  m_scripts.GetScriptHost().Resume(now, m_gameMode);
  // The tick mixed each frame it ran; the sound of the last goes out.
  const uint64_t mixed = m_host->GetMixedFrames();
  m_host->Update(NowNanoseconds());
  // An unchanged count means that no frame was mixed in this pass; submitting anyway would play
  // the previous frame's sound twice.
  if (m_host->GetMixedFrames() != mixed && m_soundStream) {
    m_soundStream->Submit(m_host->GetAudioFrame());
  }
  UpdateFrameStats();
}

void CVelvane::UpdateFrameStats() {
  // Once a second: the rate of the passes since the last update.
  const int64_t now = NowNanoseconds();
  const int64_t elapsed = now - m_statsStartNs;
  // The pass that reports is counted after the report, so it belongs to the next second. With
  // passes every 20 ms from the start, the one at 1.0 s finds 50 counted and shows "50.00 fps".
  if (elapsed >= 1000000000) {
    char text[96];
    const char* format = m_display.GetTextureFormatName();
    std::snprintf(text, sizeof text, "%.02f fps (%dx%d)%s%s",
                  static_cast<double>(m_statsFrames) * 1e9 / static_cast<double>(elapsed),
                  m_display.GetWidth(), m_display.GetHeight(), *format ? ", " : "", format);
    m_statsItem.text = text;
    m_statsFrames = 0;
    m_statsStartNs = now;
  }
  ++m_statsFrames;
}

namespace {

// Whether two lists of texts draw the same.
bool SameTexts(const std::vector<TextOverlayItem>& a, const std::vector<TextOverlayItem>& b) {
  // With both ends given, std::equal also finds lists of different length unequal. Duration and
  // expiry are left out because they do not alter how a text looks.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TextOverlayItem& x, const TextOverlayItem& y) {
    return x.id == y.id && x.text == y.text && x.colour == y.colour && x.x == y.x && x.y == y.y;
  });
}

}  // namespace

void CVelvane::Render() {
  // What shows is drawn again only when some of it changed: the picture's
  // texels, the texts over it, the background, a window uncovered.
  if (m_errorMode) {
    // The message is drawn once and then again only for a new text or an uncovered window.
    if (!m_redraw && m_drawnError == m_errorText) return;
    m_display.Clear(0xFF000000);
    m_display.DrawMessageBox(m_errorText);
    m_display.Present();
    m_drawnError = m_errorText;
    m_redraw = false;
    return;
  }
  // A non-empty m_drawnError means the message box is still what the window shows, so the scene
  // has to replace all of it.
  const bool whole = m_redraw || !m_drawnError.empty() || m_background != m_drawnBackground;
  bool changed = whole;
  Machine* machine = m_host->GetMachine();
  if (machine != nullptr && machine->IsDisplayFrameReady()) {
    // Cleared before drawing so that each finished machine frame is taken over once.
    machine->SetDisplayFrameReady(false);
    m_screen.Draw(machine->GetDisplay(), machine->GetModel() <= static_cast<int32_t>(Model::spectrum_plus3));
    // A frame that left every row as it was needs no upload and does not by itself cause a redraw.
    if (m_screen.ChangedRows().count != 0) {
      m_display.UploadScreen(m_screen);
      changed = true;
    }
  }
  // The texts of this pass (the overlay drops those whose time is over).
  std::vector<TextOverlayItem> texts;
  if (m_showStats) texts.push_back(m_statsItem);
  // Has to run in every pass, even when nothing else changed, because this call starts the texts'
  // clocks and drops the expired ones. A text that went shows up as a difference from m_drawnTexts
  // in the next pass.
  m_overlay.Draw(AppTime(), [&texts](const TextOverlayItem& item) { texts.push_back(item); });
  const bool sameTexts = SameTexts(texts, m_drawnTexts);
  if (!changed && sameTexts) return;
  m_display.DrawScene(texts, m_background, whole || !sameTexts);
  m_display.PruneTexts(m_overlay);
  m_drawnTexts = std::move(texts);
  m_drawnBackground = m_background;
  m_drawnError.clear();
  m_redraw = false;
}

// Runs once, whether called early or from the destructor. The stream goes before the device it was
// built on.
void CVelvane::FinalCleanup() {
  if (m_cleanedUp) return;
  m_cleanedUp = true;
  ScreenNotice("Performing final cleanup");
  m_overlay.Clear();
  m_scripts.CloseScript();
  m_scripts.Clear();
  m_otherScreens.Close();
  m_soundStream.reset();
  m_soundDevice.reset();
}

// The first call scans the library and later ones return the stored count. An empty library puts
// the saver in error mode, though the count of 0 is still returned.
uint32_t CVelvane::BuildArchiveList() {
  if (!m_archiveBuilt) {
    m_archiveBuilt = true;
    m_library.EnsureScanned();
    m_archiveCount = m_library.GetFileCount();
    if (m_archiveCount == 0) SetErrorMode("No snapshots found!");
    if (m_library.GetStorageMode() == Trevix3::kStorageFile) {
      m_overlay.Add(10, 45,
                    "[Trevix restored: " + std::to_string(m_archiveCount) + " files, " +
                        std::to_string(m_library.GetAddedCount()) + " added, " +
                        std::to_string(m_library.GetRemovedCount()) + " removed]",
                    5, 0xFFFFFF00);
    }
  }
  return m_archiveCount;
}

// The class is checked before the host sees the source, and a zip is judged by the member that
// would be loaded, so packing a script in an archive does not get it past the refusal.
Status CVelvane::LoadSnapshotFile(const std::string& utf8Path) {
  auto source = std::make_shared<DataSource>(utf8Path);
  const FileClass fileClass = ClassOfLoad(*source);
  if (fileClass == FileClass::script || fileClass == FileClass::assembly) {
    VelvyLog::Get().Log(1, "[LUAI] A script package may not load scripts or assembler sources: \"" +
                               utf8Path + "\"");
    return Status::unsupported;
  }
  return m_host->LoadDataSource(source, false);
}

void CVelvane::ShowScriptErrorText(const std::string& text) {
  m_overlay.Add(64, 200, text, 20, 0xFFFF0000);
}

std::string CVelvane::GetCurrentScriptFileName() {
  ScriptEntry* entry = m_scripts.GetCurrentEntry();
  return entry ? entry->fileName : std::string();
}

void CVelvane::ShowMessageBox(const std::string& caption, const std::string& text) {
  if (m_options.headless || m_display.IsHeadless()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), m_display.GetWindow());
}

void CVelvane::ShowErrorBox(const std::string& message, uint32_t code) {
  VelvyLog::Get().Log(2, kScreenTag + message);
  char caption[40];
  std::snprintf(caption, sizeof caption, "Velvane - Error 0x%08x", code);
  ShowMessageBox(caption, message);
}

void CVelvane::ShowUnknownTextureFormatError() {
  const std::string text = "Unknown texture format\tfor\tTV display texture";
  VelvyLog::Get().Log(2, kScreenTag + text);
  ShowMessageBox("Velvane - Error", text);
}

// The text is kept because Render compares it with the one last drawn; a later call replaces it.
void CVelvane::SetErrorMode(const std::string& text) {
  m_errorMode = true;
  m_errorText = text;
  VelvyLog::Get().Log(2, kScreenTag + text);
}

// Returns true when the key should end the saver. Full screen ends on any key but the hot key,
// which toggles game mode instead. In game mode only virtual key 0x1B (Escape) ends it, and the
// other keys are left to the machine. Test mode outside game mode does not end on a key.
bool CVelvane::OnKeyDown(SDL_Scancode code) {
  const int32_t vk = VirtualKeyFromScancode(code);
  const int32_t hotKey = Config::Get().HotKey;
  const bool runsEverything =
      m_options.mode == SaverMode::FullScreen || m_options.mode == SaverMode::Test;
  if (!runsEverything) return false;
  if (hotKey != 0 && (hotKey & ~0xFF) == 0 && vk == hotKey) {
    m_gameMode = !m_gameMode;
    ScreenNotice(m_gameMode ? "Game mode on" : "Game mode off");
    return false;
  }
  if (m_gameMode) return vk == 0x1B;
  return m_options.mode == SaverMode::FullScreen;
}

int CVelvane::RunHeadless() {
  for (uint64_t i = 0; i < m_options.steps && !g_terminate; ++i) Step();
  // With 0 steps nothing has been drawn yet, so one Render gives the dump a picture.
  if (m_options.steps == 0) Render();
  // Cleared first so that the cause read below belongs to this write and not to an earlier one.
  utils::ClearLastWriteFailure();
  if (!m_display.Dump(m_options.dumpPath)) {
    // The cause, where the write said one ("it is a folder").
    const std::string& cause = utils::LastWriteFailure();
    VelvyLog::Get().Log(2, std::string(kScreenTag) + "Unable to write the picture to " +
                               m_options.dumpPath.string() + (cause.empty() ? "" : ": " + cause));
    return 1;
  }
  return 0;
}

void CVelvane::InstallSignalHandlers() {
  std::signal(SIGTERM, OnTerminationSignal);
  std::signal(SIGINT, OnTerminationSignal);
  // The terminal closed: the saver ends in order as on SIGTERM.
  std::signal(SIGHUP, OnTerminationSignal);
  // A closed output pipe only stops the log's output; the saver goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGALRM, OnTerminationOverdue);
}

const InterruptFlag* CVelvane::TerminationFlag() { return &g_terminate; }

int CVelvane::RunWindowed() {
  const int64_t period = m_host->FramePeriodNanoseconds();
  int64_t nextDue = MachineHost::SteadyNow();
  int mouseMoves = 0;
  while (!m_quit && !g_terminate) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT: m_quit = true; break;
        case SDL_WINDOWEVENT:
          // With the other screens covered, closing the saver's own window
          // no longer ends SDL's last window.
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) m_quit = true;
          // A window shown, uncovered or resized is drawn whole again.
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESTORED) {
            m_redraw = true;
          }
          break;
        case SDL_KEYDOWN:
          // Repeats are ignored, or holding the hot key down would keep switching game mode on and
          // off.
          if (!event.key.repeat && OnKeyDown(event.key.keysym.scancode)) m_quit = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (m_options.mode == SaverMode::FullScreen && !m_gameMode) m_quit = true;
          break;
        case SDL_MOUSEMOTION:
          // The sixth motion event ends the saver, so a slight nudge does not. The count covers
          // the whole run and does not grow in game mode, as the tests before it fail first.
          if (m_options.mode == SaverMode::FullScreen && !m_gameMode && ++mouseMoves > 5) m_quit = true;
          break;
        default: break;
      }
    }
    if (m_quit) break;
    FrameMove();
    Render();
    ++m_steps;
    // One pass a frame: the rest of it asleep. (A presentation in step with
    // the screen may have waited already; where it only says so, as on a
    // virtual X server, the loop would spin.)
    const int64_t now = MachineHost::SteadyNow();
    // The next pass is timed from the last due time, not from now, so small delays do not add up.
    // With a 20 ms period and 100 ms last due, a pass done at 115 ms sleeps 5 ms.
    nextDue += period > 0 ? period : kVirtualStepNanoseconds;
    // After falling more than a period behind, the schedule restarts at the present: due at 120 ms
    // but now at 150 ms, it moves to 150. Otherwise passes would run without a pause until they
    // caught up.
    if (nextDue < now - period) nextDue = now;
    if (nextDue > now) std::this_thread::sleep_for(std::chrono::nanoseconds(nextDue - now));
  }
  return 0;
}
