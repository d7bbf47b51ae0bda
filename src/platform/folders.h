#pragma once

// Location of the support folders.
//
// The base folder holds the support files (the folder "Roms" with the ROM
// images, and "Scripts", "Snapshots", "States"). It is searched once at
// start-up, in this order, the first folder holding a folder "Roms" winning:
//   1. the program's own folder, when the stored "Base Folder" value names it
//      (an installed copy, AppMode::Installed);
//   2. the program's own folder (a portable copy, AppMode::Portable);
//   3. the folder named by the environment variable VELVANE_BASE
//      (AppMode::Development);
//   4. the folder named by the stored "Base Folder" value (AppMode::Installed);
//   5. the three folders above the program's folder, nearest first
//      (AppMode::Development).
// The stored value lives in our small key/value store (platform/registry.h):
// for the key "Software\Harrowmere Software\Velvane 2" that is the file
// $XDG_CONFIG_HOME/Harrowmere Software/Velvane 2/registry.ini with a line
// "Base Folder=/path/to/base".
//
// The configuration folder, which holds the shared database "Velvane.sqlite",
// is the base folder for a portable copy and $XDG_CONFIG_HOME/Harrowmere
// (default ~/.config/Harrowmere) otherwise.
//
// The locator is filled on the main thread before other threads start and is
// only read afterwards, without a lock.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// How the base folder was found.
enum class AppMode : int32_t {
  None = 0,         // no base folder found
  Installed = 1,    // named by the stored "Base Folder" value
  Portable = 2,     // the program's own folder
  Development = 3,  // VELVANE_BASE or a folder above the program's folder
};

// A folder that holds a file of this name is left out of the library scan,
// with all its sub-folders.
inline constexpr const char kFolderScanExcludeFileName[] = ".VelvaneExcludeMe";

// The key under which the programs keep their "Base Folder" value.
inline constexpr const char kVelvaneRegistryKey[] = "Software\\Harrowmere Software\\Velvane 2";

class FoldersWin;

// The folders where the system's packages keep free ROM images (Debian's
// opense-basic puts "opense.rom" in /usr/share/spectrum-roms), searched after
// the base folder's "Roms" for a free replacement of a missing ROM.
std::vector<std::filesystem::path> GetSystemROMFolders();

class Folders {
 public:
  virtual ~Folders() = default;

  // Searches the base folder (see above). programFolder and exePath receive
  // the program's folder and full path. With setCurrentDirectory the found
  // base folder becomes the current directory. Logs the result line; true
  // when a base folder was found.
  virtual bool Init(const std::string& registryKey, std::filesystem::path& programFolder,
                    std::filesystem::path& exePath, bool setCurrentDirectory) = 0;
  // Unless a base folder is set already, takes it from the stored "Base
  // Folder" value under the key when that names a base folder. Logs the
  // result line; true when a base folder is set.
  virtual bool InitFromRegistry(const std::string& registryKey) = 0;
  // The user's roaming application-data folder: $XDG_CONFIG_HOME, else
  // ~/.config; empty when neither can be told.
  virtual std::filesystem::path GetAppDataFolder() const = 0;
  // File names of the windowed programs and of the database.
  virtual std::string GetExeName() const = 0;
  virtual std::string GetExe64Name() const = 0;
  virtual std::string GetDatabaseFileName() const = 0;

  // The process-wide locator, created empty on first use.
  static FoldersWin& Get();
};

class FoldersWin : public Folders {
 public:
  FoldersWin() = default;

  bool Init(const std::string& registryKey, std::filesystem::path& programFolder,
            std::filesystem::path& exePath, bool setCurrentDirectory) override;
  bool InitFromRegistry(const std::string& registryKey) override;
  std::filesystem::path GetAppDataFolder() const override;
  std::string GetExeName() const override;       // "Velvane"
  std::string GetExe64Name() const override;     // "Velvane64"
  std::string GetDatabaseFileName() const override;  // "Velvane.sqlite"

  // Stores the base folder and how it was found, and derives the other
  // folders from it (creating the maker folder unless portable).
  void SetBaseFolder(const std::filesystem::path& base, AppMode mode);
  // True when path holds a folder "Roms".
  static bool IsBaseFolder(const std::filesystem::path& path);

  const std::filesystem::path& GetDatabasePath() const { return m_databasePath; }
  const std::filesystem::path& GetBaseFolder() const { return m_baseFolder; }
  const std::filesystem::path& GetRomFolder() const { return m_romFolder; }
  const std::filesystem::path& GetScriptFolder() const { return m_scriptFolder; }
  const std::filesystem::path& GetSnapshotFolder() const { return m_snapshotFolder; }
  const std::filesystem::path& GetStateFolder() const { return m_stateFolder; }
  const std::filesystem::path& GetConfigFolder() const { return m_configFolder; }
  const std::filesystem::path& GetMakerFolder() const { return m_makerFolder; }
  AppMode GetAppMode() const { return m_appMode; }

 protected:
  // The running program's full path; empty when it cannot be read.
  virtual std::filesystem::path ReadExecutablePath() const;

 private:
  void LogResult() const;

  std::filesystem::path m_databasePath;
  std::filesystem::path m_baseFolder;
  std::filesystem::path m_romFolder;
  std::filesystem::path m_scriptFolder;
  std::filesystem::path m_snapshotFolder;
  std::filesystem::path m_stateFolder;
  std::filesystem::path m_configFolder;
  std::filesystem::path m_makerFolder;
  AppMode m_appMode = AppMode::None;
};
