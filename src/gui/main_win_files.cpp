// The File menu: loading and saving whole files, the recent submenus, the
// snippets and the auto-saved machine.

#include "main_win_files.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "auto_save.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/devtools/asm_assembler.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/lua_state.h"
#include "core/snapshot/poke_manager.h"
#include "file_dialogs.h"
#include "file_preview.h"
#include "gui_settings.h"
#include "gui_texts.h"
#include "host_lock.h"
#include "main_win.h"
#include "main_win_log.h"
#include "message_boxes.h"
#include "platform/desktop/audio_stream.h"
#include "recent_menus.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

// A file dialog of the main window, with the running preview beside the
// list when asked for; empty when cancelled.
std::filesystem::path AskForFileWithPreview(wxWindow* parent, const char* title,
                                            const wxString& wildcard, long style, bool preview) {
  wxFileDialog dialog(parent, title, wxEmptyString, wxEmptyString, wildcard, style);
  if (preview) dialog.SetExtraControlCreator(&FilePreview::CreateExtraControl);
  return ShowFileDialog(dialog);
}

constexpr int kLoadSupportedFile = 1001;
constexpr int kLoadRecentSnapshot = 1002;
constexpr int kLoadRecentTape = 1003;
constexpr int kLoadRecentSource = 1004;
constexpr int kLoadLastAutoSave = 1005;
constexpr int kSaveSnapshot = 1007;
constexpr int kFirstRecentId = 16388;
constexpr int kLastRecentId = 16467;
constexpr int kLastSnippetId = kFirstSnippetId + 9;

// The recent submenus: the first command id of each and its list, and
// whether a failed load is shown in a box.
struct RecentRow {
  int firstId;
  RecentList Config::*list;
  bool showErrors;
};
constexpr RecentRow kRecentRows[] = {
    {16388, &Config::recent_snapshots, true},   {16398, &Config::recent_screenshots, true},
    {16408, &Config::recent_tapes, true},       {16418, &Config::recent_disks, true},
    {16428, &Config::recent_microdrives, true}, {16438, &Config::recent_scripts, true},
    {16448, &Config::recent_pokes, true},       {16458, &Config::recent_sources, true},
};

// What a load's failure box calls the file, by its class, and the box's
// title.
struct LoadKind {
  const char* name;
  const char* caption;
};

LoadKind LoadKindOf(FileClass fileClass) {
  switch (fileClass) {
    case FileClass::snapshot: return {"snapshot", "Load Snapshot"};
    case FileClass::screenshot: return {"screen", "Load Screen"};
    case FileClass::tape: return {"tape", "Load Tape"};
    case FileClass::mdrv: return {"Microdrive cartridge", "Load Cartridge"};
    case FileClass::disk: return {"disk image", "Load Disk"};
    case FileClass::poke: return {"poke file", "Load Poke File"};
    case FileClass::script: return {"script", "Run Script"};
    case FileClass::assembly: return {"assembler source", "Assemble Source"};
    case FileClass::archive: return {"archive", "Load Archive"};
    default: return {"file", "Load File"};
  }
}

// Why a load failed, as the user can act on it: a file that is not there
// is said to be missing, whatever code the reader gave for it.
std::string LoadFailureCause(const std::string& path, Status status) {
  DataSource named;
  named.SetPath(std::filesystem::path(path));
  std::error_code error;
  if (!std::filesystem::exists(named.GetPath(), error) && !error) {
    return named.GetKind() == DataSourceKind::ArchiveMember ? "The archive does not exist"
                                                            : "The file does not exist";
  }
  return GuiStatusText(status);
}

// The key under which the main window stamps the menus it fills.
constexpr int32_t kMenuStampKey = 0;

const RecentRow* RowOfCommand(int id) {
  for (const RecentRow& row : kRecentRows) {
    if (id >= row.firstId && id < row.firstId + 10) return &row;
  }
  return nullptr;
}

// Stores the recent lists in the database at once.
void WriteRecentLists() {
  std::lock_guard<std::recursive_mutex> guard(gui_settings::Lock());
  Config& config = Config::Get();
  if (config.database == nullptr || !config.database->IsOpen()) return;
  ConfigSerialiser serialiser(config, &config.database->GetDatabase());
  if (!serialiser.Write(write_reason::kRecentLists)) MainWinLog(1, "Unable to write the recent lists");
}

}  // namespace

MainWinFiles::MainWinFiles(MainWin& window, const Menus& menus, std::function<void()> beforeLoad)
    : m_window(window), m_menus(menus), m_beforeLoad(std::move(beforeLoad)) {}

bool MainWinFiles::IsCommandBuilt(int id) {
  return (id >= kLoadSupportedFile && id <= kLoadLastAutoSave) || id == kSaveSnapshot ||
         (id >= kFirstRecentId && id <= kLastRecentId) ||
         (id >= kFirstSnippetId && id <= kLastSnippetId);
}

bool MainWinFiles::OnCommand(int id) {
  switch (id) {
    case kLoadSupportedFile: OnLoadSupportedFile(); return true;
    case kLoadRecentSnapshot:
    case kLoadRecentTape:
    case kLoadRecentSource: OnLoadMostRecent(id); return true;
    case kLoadLastAutoSave: OnLoadLastAutoSave(); return true;
    case kSaveSnapshot: OnSaveSnapshot(); return true;
    default: break;
  }
  if (id >= kFirstRecentId && id <= kLastRecentId) {
    OnRecentFile(id);
    return true;
  }
  if (id >= kFirstSnippetId && id <= kLastSnippetId) {
    OnRunSnippet(id);
    return true;
  }
  return false;
}

// ---- Loading ----------------------------------------------------------------

std::string MainWinFiles::JoinedLoadMessages(const MachineHost& host) {
  std::string joined;
  for (const std::string& message : host.GetLoadMessages()) joined += message + ". ";
  return joined;
}

bool MainWinFiles::LoadFile(const std::string& path, bool updateRecent, bool showErrors) {
  if (path.empty()) return false;
  if (m_beforeLoad) m_beforeLoad();
  m_dropIgnore = true;
  struct DropAgain {
    bool& flag;
    ~DropAgain() { flag = false; }
  } dropAgain{m_dropIgnore};

  const std::string name = std::filesystem::path(path).filename().string();
  // A script that the load would pick out of an archive is not a file the
  // user chose: it runs only when the user says so (asked before the
  // machine is locked, No the default).
  std::string member;
  const bool archiveScript = MachineHost::PicksScriptFromArchive(std::filesystem::path(path), member);
  if (archiveScript && (MainWin::CloseSignalled() || !AskToRunArchiveScript(path, member))) {
    if (m_window.StatusFields().Bar()) m_window.StatusFields().Bar()->SetStatusText(Utf8ToWxString("Not loaded " + name), 0);
    return false;
  }

  // Held through the load and the reading of its outcome: a load puts the
  // file into the settings' recent lists (which the menus read on this
  // thread), may start a script, and leaves its messages, its poke file's
  // warnings and the assembler's errors in the host for the box below.
  std::optional<HostLock> guard(std::in_place, m_window.Host());
  Status status = Status::ok;
  bool poke = false;
  if (guard->Host().IsRZXRecording()) {
    status = Status::recording_in_progress;
    guard->Host().ClearLoadMessages();
  } else {
    auto source = std::make_shared<DataSource>();
    source->SetPath(std::filesystem::path(path));
    guard->Host().Scripting().SetArchiveScriptsAllowed(archiveScript);
    status = guard->Host().LoadDataSource(source, updateRecent);
    guard->Host().Scripting().SetArchiveScriptsAllowed(false);
    poke = source->GetFileType() == FileType::pok;
  }

  if (m_window.StatusFields().Bar()) {
    m_window.StatusFields().Bar()->SetStatusText(
        Utf8ToWxString((status == Status::ok ? "Loaded " : "Failed to load ") + name), 0);
  }
  if (status == Status::ok) {
    if (poke) {
      const std::string warnings = guard->Host().Media().GetPokeManager().GetMessages();
      const std::string display = guard->Host().GetLastLoadPath().string();
      guard.reset();
      if (!warnings.empty()) {
        ShowMessageBox("There was a warning loading the Poke file\n\r" + display + "\n\r\n\r" +
                           warnings,
                       "Load Poke File", wxOK | wxICON_INFORMATION, &m_window);
      }
      // The trainers are offered at once.
      if (const ToolDialogRunner* manager = tool_windows::FindDialog(tool_windows::kPokeManagerCommand)) {
        (*manager)(&m_window, m_window.Host());
      }
    }
    return true;
  }
  const bool scriptFailed = status == Status::script_error && guard->Host().GetLastLoadClass() == FileClass::script;
  std::string scriptReason;
  if (scriptFailed) {
    // What stopped the script ("Script not responding", its own error).
    const LuaInterface* lua = guard->Host().Scripting().GetLuaInterface();
    scriptReason = lua != nullptr && lua->GetState() != nullptr ? lua->GetState()->GetErrorText() : std::string();
    if (scriptReason.empty()) scriptReason = GuiStatusText(status);
    m_window.ReportScriptFailure(path, scriptReason, false);
  }
  if (showErrors && !MainWin::CloseSignalled()) {
    // Named as the file is (an archive's member by what it turned out to be).
    FileClass fileClass = FileTypeToClass(FileTypeFromPath(std::filesystem::path(path)));
    if (fileClass == FileClass::archive && guard->Host().GetLastLoadClass() != FileClass::unknown) {
      fileClass = guard->Host().GetLastLoadClass();
    }
    if (scriptFailed) fileClass = FileClass::script;
    const LoadKind kind = LoadKindOf(fileClass);
    std::string text = std::string("There was an error loading the ") + kind.name + "\n\r" + path + "\n\r\n\r" +
                       LoadFailureCause(path, status) + "\n\r";
    if (scriptFailed) text = "There was an error running the script\n\r" + path + "\n\r\n\r" + scriptReason + "\n\r";
    if (status != Status::recording_in_progress &&
        guard->Host().GetLastLoadClass() == FileClass::assembly) {
      if (guard->Host().GetAssembler() == nullptr) guard->Host().CreateAssembler();
      if (const velvz80::Z80Assembler* assembler = guard->Host().GetAssembler()) {
        text += assembler->errorText;
      }
    }
    const std::string joined = JoinedLoadMessages(guard->Host());
    guard.reset();
    if (!joined.empty()) text += "\n\r\n\r(" + joined + ")";
    ShowMessageBox(text, kind.caption, wxOK | wxICON_ERROR, &m_window);
  }
  return false;
}

bool MainWinFiles::AskToRunArchiveScript(const std::string& path, const std::string& member) {
  const std::string text = "The archive\n" + path + "\nholds the script " + member +
                           ", which would run now.\n\nA script can do anything you can: change or "
                           "delete your files and run other programs. Run it only if you trust "
                           "where the archive came from.\n\nRun the script?";
  return ShowMessageBox(text, "Run Script from Archive", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        &m_window) == wxID_YES;
}

void MainWinFiles::PauseSound(bool stop) {
  const std::shared_ptr<AudioStream> stream = m_window.GetAudioStream();
  if (!stream) return;
  const auto [state, muted] = OnHost(m_window.Host(), [](MachineHost& host) {
    return std::pair(host.GetExecutionState(), host.IsMuted());
  });
  if (stop || muted || state != ExecutionState::Running) {
    if (stream->IsPlaying()) stream->Stop();
  } else if (!stream->IsPlaying()) {
    stream->Start();
  }
}

void MainWinFiles::OnLoadSupportedFile() {
  PauseSound(true);
  const wxString wildcard = OnHost(m_window.Host(), [](MachineHost& host) {
    return BuildFileDialogFilter(host, FileClass::unknown, false);
  });
  const std::filesystem::path path = AskForFileWithPreview(
      &m_window, "Load Supported File", wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST,
      Config::Get().LoadSnapshotPreview);
  if (!path.empty() && LoadFile(path.string(), true, true)) WriteRecentLists();
  PauseSound(false);
}

void MainWinFiles::OnLoadMostRecent(int id) {
  const Config& config = Config::Get();
  const RecentList& list = id == kLoadRecentSnapshot ? config.recent_snapshots
                           : id == kLoadRecentTape   ? config.recent_tapes
                                                     : config.recent_sources;
  if (list.Empty()) return;
  const std::string path = list.Items().front().string();
  LoadFile(path, false, true);
}

void MainWinFiles::OnRecentFile(int id) {
  const RecentRow* row = RowOfCommand(id);
  if (row == nullptr) return;
  const std::string path = GetSelectedRecentPath(RecentMenuOf(row->firstId), row->firstId, id, MainWin::s_ctrlHeld(), &m_window);
  LoadFile(path, true, row->showErrors);
}

wxMenu* MainWinFiles::RecentMenuOf(int firstId) const {
  for (std::size_t index = 0; index < std::size(kRecentRows); ++index) {
    if (kRecentRows[index].firstId == firstId) return m_menus.recent[index];
  }
  return nullptr;
}

void MainWinFiles::OnRunSnippet(int id) {
  const auto index = static_cast<uint32_t>(id - kFirstSnippetId);
  OnHost(m_window.Host(), [index](MachineHost& host) { (void)host.Scripting().RunSnippet(index, true); });
}

void MainWinFiles::RefreshMenus() {
  // The recent lists are the settings', and the host's loads (a script's
  // among them) change them on the emulation thread: the lists to refill
  // are copied and stamped in one job, and the menus filled from the copies.
  struct Refill {
    wxMenu* menu;
    int firstId;
    RecentList list;
  };
  std::vector<std::pair<wxMenu*, int>> menus;
  for (const RecentRow& row : kRecentRows) menus.emplace_back(RecentMenuOf(row.firstId), row.firstId);
  std::vector<Refill> refills;
  const bool snippets = OnHost(m_window.Host(), [&menus, &refills](MachineHost&) {
    Config& config = Config::Get();
    for (std::size_t index = 0; index < menus.size(); ++index) {
      wxMenu* menu = menus[index].first;
      RecentList& list = config.*(kRecentRows[index].list);
      if (menu == nullptr || !list.NeedsMenuRefresh(kMenuStampKey, menu)) continue;
      refills.push_back(Refill{menu, menus[index].second, list});
      list.StampMenu(kMenuStampKey, menu);
    }
    return config.snippets.MarkMenuBuilt();
  });
  if (!refills.empty()) {
    m_window.Freeze();
    for (const Refill& refill : refills) FillRecentMenu(refill.list, refill.menu, refill.firstId);
    m_window.Thaw();
  }
  if (snippets) RebuildSnippetMenu();
}

void MainWinFiles::StoreChangedRecentLists() {
  constexpr auto kInterval = std::chrono::seconds(1);
  // Another program's write is short; one that keeps the database longer
  // delays the lists to the next call rather than the emulation.
  constexpr int kBusyWaitMs = 200;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_recentStoredAt < kInterval) return;
  m_recentStoredAt = now;
  OnHost(m_window.Host(), [](MachineHost&) {
    std::lock_guard<std::recursive_mutex> guard(gui_settings::Lock());
    Config& config = Config::Get();
    if (config.database == nullptr || !config.database->IsOpen()) return;
    Database& db = config.database->GetDatabase();
    ConfigSerialiser serialiser(config, &db);
    // Nothing changed: no transaction at all.
    db.SetBusyTimeout(kBusyWaitMs);
    (void)serialiser.Write(write_reason::kRecentLists);
    db.SetBusyTimeout(Database::kDefaultBusyTimeoutMs);
  });
}

void MainWinFiles::RebuildSnippetMenu() {
  (void)Config::Get().snippets.MarkMenuBuilt();
  m_window.GetMenuBar()->Freeze();
  FillSnippetMenu(Config::Get().snippets, m_menus.snippets);
  m_window.GetMenuBar()->Thaw();
}

// ---- Saving -------------------------------------------------------------------

bool MainWinFiles::SaveSnapshot(const std::string& path) {
  const std::filesystem::path file(path);
  // The recent list changes in the job, in order with the host's own loads.
  const Status status = OnHost(m_window.Host(), [&file](MachineHost& host) {
    const Status saved = host.SaveFile(file, false);
    if (saved == Status::ok) RecentListForClass(FileClass::snapshot).Add(file);
    return saved;
  });
  if (status != Status::ok) {
    ShowMessageBox("There was an error saving the snapshot\n\r" + path + "\n\r\n\r" +
                       GuiStatusText(status),
                   "Save Snapshot", wxOK | wxICON_ERROR, &m_window);
    return false;
  }
  m_window.UpdateStatusBar();
  return true;
}

void MainWinFiles::OnSaveSnapshot() {
  std::size_t entries = 0;
  PauseSound(true);
  const wxString wildcard = OnHost(m_window.Host(), [&entries](MachineHost& host) {
    return BuildFileDialogFilter(host, FileClass::unknown, true, &entries);
  });
  if (entries == 0) {
    ShowMessageBox("The current machine does not support snapshot saving.", "Save Snapshot",
                   wxOK | wxICON_EXCLAMATION, &m_window);
  } else {
    const std::filesystem::path path = AskForFileWithPreview(
        &m_window, "Save Snapshot", wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
        Config::Get().SaveSnapshotPreview);
    if (!path.empty() && SaveSnapshot(path.string())) WriteRecentLists();
  }
  PauseSound(false);
}

// ---- The auto-saved machine ------------------------------------------------------

void MainWinFiles::OnLoadLastAutoSave() {
  // The state is read from the settings database (this thread's, which the
  // job may use while this thread waits) straight into the machine; the
  // load's messages are read in the same job.
  const bool exportFile = MainWin::s_ctrlHeld();
  const auto [status, joined] = OnHost(m_window.Host(), [this, exportFile](MachineHost& host) {
    Trevix3* database = Config::Get().database;
    const Status result =
        database ? auto_save::RestoreAutoSavedState(*database, host, exportFile) : Status::not_found;
    return std::pair(result, result != Status::ok && !exportFile ? JoinedLoadMessages(host) : std::string());
  });
  if (status == Status::ok) return;
  std::string text = exportFile ? "There was an error saving the last auto-save state"
                                : "There was an error restoring the last auto-save state";
  text += "\n\r\n\r" + GuiStatusText(status);
  if (!joined.empty()) text += "\n\r\n\r(" + joined + ")";
  ShowMessageBox(text, exportFile ? "Save Auto-Save Image" : "Load Auto-Save Image",
                 wxOK | wxICON_ERROR, &m_window);
}

bool MainWinFiles::RestoreAutoSaveAtStartup() {
  Trevix3* database = Config::Get().database;
  if (!Config::Get().AutomaticLoadState || database == nullptr) return false;
  return OnHost(m_window.Host(), [database](MachineHost& host) {
    host.ClearLoadMessages();
    return auto_save::RestoreAutoSavedState(*database, host, false) == Status::ok;
  });
}

void MainWinFiles::AutoSaveAtShutdown() {
  Trevix3* database = Config::Get().database;
  if (database == nullptr) return;
  if (Config::Get().AutomaticSaveState) {
    ScopedTimer step("Save machine state");
    OnHost(m_window.Host(), [database](MachineHost& host) { auto_save::SaveAutoSavedState(*database, host); });
    step.StopAndReport();
  } else {
    ScopedTimer step("Delete machine state");
    auto_save::DeleteAutoSavedState(*database);
    step.StopAndReport();
  }
}

// ---- Dropped files -------------------------------------------------------------

void MainWinFiles::QueueDroppedFile(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(m_droppedMutex);
  m_droppedFiles.push_back(path);
}

std::size_t MainWinFiles::DroppedFilesWaiting() {
  std::lock_guard<std::mutex> lock(m_droppedMutex);
  return m_droppedFiles.size();
}

void MainWinFiles::LoadNextDroppedFile() {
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
