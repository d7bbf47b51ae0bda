#include "platform/folders.h"

#include <cstdlib>
#include <optional>
#include <sstream>
#include <system_error>

#include "core/foundations/velvy_log.h"
#include "platform/executable.h"
#include "platform/registry.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char kBaseFolderValue[] = "Base Folder";

// Candidates are made absolute before they are kept: the search may make the
// base folder the current directory, after which a relative path would name
// something else.
fs::path Absolute(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  if (ec) return p.lexically_normal();
  return a.lexically_normal();
}

// Whether two texts name the same existing folder (the file system decides,
// so "/a/b/", "/a//b" and a symbolic link to /a/b all match /a/b).
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  bool same = fs::equivalent(a, b, ec);
  return !ec && same;
}

}  // namespace

std::vector<fs::path> GetSystemROMFolders() { return {fs::path("/usr/share/spectrum-roms")}; }

FoldersWin& Folders::Get() {
  static FoldersWin instance;
  return instance;
}

fs::path FoldersWin::ReadExecutablePath() const { return platform::ExecutablePath(); }

bool FoldersWin::Init(const std::string& registryKey, fs::path& programFolder, fs::path& exePath,
                      bool setCurrentDirectory) {
  programFolder.clear();
  fs::path exe = ReadExecutablePath();
  if (exe.empty()) return false;
  exePath = exe;
  programFolder = exe.parent_path();

  bool found = false;
  auto use = [&](const fs::path& base, AppMode mode) {
    SetBaseFolder(Absolute(base), mode);
    found = true;
    if (setCurrentDirectory) {
      std::error_code ec;
      fs::current_path(m_baseFolder, ec);
    }
  };

  const std::optional<std::string> stored = platform::ReadRegistryValue(registryKey, kBaseFolderValue);

  // An installed copy: the stored value names the program's own folder.
  if (stored && !stored->empty() && SameFolder(*stored, programFolder) &&
      IsBaseFolder(programFolder)) {
    use(programFolder, AppMode::Installed);
  }
  // A portable copy: the program's own folder, whatever the stored value says.
  if (!found && IsBaseFolder(programFolder)) use(programFolder, AppMode::Portable);
  // A developer's override.
  if (!found) {
    const char* env = std::getenv("VELVANE_BASE");
    if (env && *env && IsBaseFolder(env)) use(env, AppMode::Development);
  }
  // The stored value naming another folder.
  if (!found && stored && !stored->empty() && IsBaseFolder(*stored)) {
    use(*stored, AppMode::Installed);
  }
  // A build tree: up to three folders above the program's folder.
  if (!found) {
    fs::path p = programFolder;
    for (int i = 0; i < 3 && !found; ++i) {
      fs::path parent = p.parent_path();
      if (parent.empty() || parent == p) break;  // reached the root
      p = parent;
      if (IsBaseFolder(p)) use(p, AppMode::Development);
    }
  }

  LogResult();
  return m_appMode != AppMode::None;
}

bool FoldersWin::InitFromRegistry(const std::string& registryKey) {
  if (m_appMode == AppMode::None) {
    auto stored = platform::ReadRegistryValue(registryKey, kBaseFolderValue);
    if (stored && !stored->empty() && IsBaseFolder(*stored)) {
      SetBaseFolder(Absolute(*stored), AppMode::Installed);
    }
  }
  LogResult();
  return m_appMode != AppMode::None;
}

void FoldersWin::LogResult() const {
  std::ostringstream os;
  os << "[FLDW] Base folder: \"" << m_baseFolder.string()
     << "\", AppMode:" << static_cast<int32_t>(m_appMode);
  VelvyLog::Get().LogStream(0, os);
}

fs::path FoldersWin::GetAppDataFolder() const { return platform::UserConfigFolder(); }

std::string FoldersWin::GetExeName() const { return "Velvane"; }

std::string FoldersWin::GetExe64Name() const { return "Velvane64"; }

std::string FoldersWin::GetDatabaseFileName() const { return "Velvane.sqlite"; }

void FoldersWin::SetBaseFolder(const fs::path& base, AppMode mode) {
  m_appMode = mode;
  m_baseFolder = base;
  m_romFolder = base / "Roms";
  m_scriptFolder = base / "Scripts";
  m_snapshotFolder = base / "Snapshots";
  m_stateFolder = base / "States";

  const fs::path appData = GetAppDataFolder();
  m_makerFolder = appData.empty() ? fs::path() : appData / "Harrowmere";

  if (mode == AppMode::Portable || m_makerFolder.empty()) {
    // Without a user configuration folder there is nowhere else sound to
    // keep the database than beside the support files.
    m_configFolder = base;
  } else {
    m_configFolder = m_makerFolder;
    std::error_code ec;
    if (!fs::is_directory(m_configFolder, ec)) {
      // The user's configuration folder itself may not exist yet on a fresh
      // account. A failure shows when the database cannot be opened there.
      fs::create_directories(m_configFolder, ec);
    }
  }

  std::ostringstream os;
  os << "[FOLD] Configuration path: \"" << m_configFolder.string() << "\"";
  VelvyLog::Get().LogStream(0, os);

  m_databasePath = m_configFolder / GetDatabaseFileName();
}

bool FoldersWin::IsBaseFolder(const fs::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_directory(path / "Roms", ec);
}
