#pragma once

// Script packages: the ".lua" files and the ZIP archives holding a ".lua"
// member directly in the "Scripts" folder. When that folder holds none, the
// packages that come with the program (the "Scripts" folder beside it) play
// in their place. The manager builds the list of
// packages (reading each one's details in a fresh restricted state), orders
// the playlist from all or the selected packages, moves from one script to
// the next after the play time, and loads and starts a package in play mode.
// The table `scripts` keeps the user's selection (ScriptCache).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "saver_script_host.h"

class Database;

struct ScriptEntry {
  enum Detail { kName = 0, kAuthor, kVersion, kDescription, kWebpage, kEmail, kDetailCount };
  std::string fileName;  // as found in the scripts folder, without folder (UTF-8)
  std::filesystem::path folder;  // where it was found; empty: the scripts folder
  std::array<std::string, kDetailCount> details;
  bool selected = false;
  bool failed = false;

  // "name version by author", with "(no name)", "(no version)" and
  // "Anonymous!" for the missing ones.
  std::string Summary() const;
};

class ScriptManager {
 public:
  ScriptManager() = default;
  ~ScriptManager();
  ScriptManager(const ScriptManager&) = delete;
  ScriptManager& operator=(const ScriptManager&) = delete;

  void SetScriptsFolder(const std::filesystem::path& folder) { m_folder = folder; }
  const std::filesystem::path& GetScriptsFolder() const { return m_folder; }
  // The packages that come with the program, listed when the scripts folder
  // holds none.
  void SetOwnScriptsFolder(const std::filesystem::path& folder) { m_ownFolder = folder; }

  void BuildScriptList();
  void AddPackages(const std::filesystem::path& folder);
  // Loads a package to read its details, or to play it; false on failure.
  bool LoadScript(ScriptEntry& entry, bool detailsOnly);
  void CloseScript();
  void BuildPlaylist();
  // The playlist step of every frame step.
  void NextScript(double now, bool gameMode);
  // Ends the current script (flagged as failed when asked); the next search
  // starts at the first position.
  void EndCurrentScript(bool failed);
  // velv.NextScript: ends the current script (flagged as failed when asked);
  // the next search continues after it.
  void EndFromScript(bool failed);
  // Empties the list and the playlist (no script current).
  void Clear();

  std::vector<ScriptEntry>& Entries() { return m_entries; }
  const std::vector<uint32_t>& Playlist() const { return m_playlist; }
  int32_t GetCurrentPosition() const { return m_current; }
  // The current script's entry; null when none is current.
  ScriptEntry* GetCurrentEntry();
  ScriptHost& GetScriptHost() { return m_host; }
  double GetChangeTime() const { return m_changeTime; }

  // Finds the package's script: for a ".zip" path the first member whose
  // name ends with ".lua"; empty member for a plain file. False when the
  // path is no package.
  static bool FindPackageScript(const std::filesystem::path& path, std::string& member);

 private:
  bool ReadDetails(ScriptEntry& entry);

  std::filesystem::path m_folder;
  std::filesystem::path m_ownFolder;
  std::vector<uint8_t> m_text;
  std::vector<ScriptEntry> m_entries;
  std::vector<uint32_t> m_playlist;
  ScriptHost m_host;
  int32_t m_current = -1;
  // Where the next search starts from: the position before the first one
  // tried (-1 the first position).
  int32_t m_searchFrom = -1;
  double m_changeTime = 0;
};

namespace ScriptCache {
// Sets the selected flag of every entry named in the table `scripts`.
void Load(Database& db, ScriptManager& manager);
// Replaces the table's rows with the selected entries; true when the last
// insert completed (false when nothing was inserted).
bool Save(Database& db, const std::vector<ScriptEntry>& entries);
}  // namespace ScriptCache
