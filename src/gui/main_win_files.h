#pragma once

// MainWinFiles: the main window's files. It owns the File menu's commands
// (load a supported file, the most recent snapshot, tape or source, the
// last auto-saved machine; save a snapshot), the recent submenus and the
// Snippets menu (refilled when their lists changed), the load of a file
// with its boxes (a script an archive would run is asked about first; a
// poke file's warnings and its trainers follow the load), the auto-saved
// machine at start-up and shutdown, and the files dropped on the window,
// which wait in a queue and load one per idle event while no load runs.
//
// Thread: the GUI thread, except QueueDroppedFile and DroppedFilesWaiting
// (any thread; the queue has its own mutex). The host is reached through
// jobs (OnHost); the recent lists are changed in those jobs, in order with
// the host's own loads on the emulation thread.
//
// Needs from the window: the frame (the parent of the boxes and dialogs,
// and its status bar), the host (MainWin::Host(), whose handle carries the
// emulation thread), its sound stream (paused while a file dialog is open), the recent
// submenus and the Snippets menu (made with the frame), and what the window
// does before every load (a command-line "play then exit" is cancelled).

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

class MachineHost;
class MainWin;
class wxMenu;

class MainWinFiles {
 public:
  // The submenus the part fills: the eight recent lists in the order of
  // their command ids (snapshots, screenshots, tapes, disks, cartridges,
  // scripts, pokes, sources) and the Snippets menu.
  struct Menus {
    wxMenu* recent[8] = {};
    wxMenu* snippets = nullptr;
  };

  MainWinFiles(MainWin& window, const Menus& menus, std::function<void()> beforeLoad);
  MainWinFiles(const MainWinFiles&) = delete;
  MainWinFiles& operator=(const MainWinFiles&) = delete;

  // ---- Commands -----------------------------------------------------------
  // Whether the id is one of the File menu's, recent items' or snippets'
  // commands, and carrying one out (false for an id it does not know).
  static bool IsCommandBuilt(int id);
  bool OnCommand(int id);

  // ---- Loading and saving ---------------------------------------------------
  // Loads a file; false on failure (shown in a box when asked).
  bool LoadFile(const std::string& path, bool updateRecent, bool showErrors);
  // Asks whether to run the script `member` that loading the archive `path`
  // would run; true for Yes (No is the default).
  bool AskToRunArchiveScript(const std::string& path, const std::string& member);
  // Writes the machine to the path (format by extension) on the emulation
  // thread; a failure is shown in the "Save Snapshot" box.
  bool SaveSnapshot(const std::string& path);

  // ---- Menus ----------------------------------------------------------------
  // Refills the recent submenus whose lists changed since they were filled,
  // and the Snippets menu when its table was replaced (menu open).
  void RefreshMenus();
  // Rebuilds the Snippets menu from the settings' snippet table.
  void RebuildSnippetMenu();

  // ---- The recent lists in the database -------------------------------------
  // Stores what this program changed in the recent lists since they were
  // last stored, at most once a second (the repaint timer asks): the table
  // keeps the order in which the programs sharing it used their files, and
  // the close replays only what is left over what others stored. Runs on
  // the emulation thread, whose loads change the lists; a database another
  // program holds is waited for briefly, and the lists go at a later call.
  void StoreChangedRecentLists();

  // ---- The auto-saved machine -----------------------------------------------
  // Start-up: loads the auto-saved machine when the settings ask for it;
  // true when it was loaded.
  bool RestoreAutoSaveAtStartup();
  // Shutdown: keeps the machine for the next start, or forgets it.
  void AutoSaveAtShutdown();

  // ---- Dropped files --------------------------------------------------------
  void QueueDroppedFile(const std::filesystem::path& path);
  // While a load runs, drops are ignored.
  bool IsDropIgnored() const { return m_dropIgnore; }
  std::size_t DroppedFilesWaiting();
  // Idle time: loads the first file waiting, unless a load runs.
  void LoadNextDroppedFile();

 private:
  void OnLoadSupportedFile();
  void OnLoadMostRecent(int id);
  void OnLoadLastAutoSave();
  void OnSaveSnapshot();
  void OnRecentFile(int id);
  void OnRunSnippet(int id);
  // Joins the host's collected load messages, each followed by ". ";
  // called on the host's thread.
  static std::string JoinedLoadMessages(const MachineHost& host);
  // Stops the sound (stop true), or starts it again when the machine runs
  // and is not muted.
  void PauseSound(bool stop);
  // The recent submenu that starts at the id (one of the recent rows).
  wxMenu* RecentMenuOf(int firstId) const;

  MainWin& m_window;
  Menus m_menus;
  std::function<void()> m_beforeLoad;
  bool m_dropIgnore = false;
  std::chrono::steady_clock::time_point m_recentStoredAt{};
  std::mutex m_droppedMutex;
  std::deque<std::filesystem::path> m_droppedFiles;
};
