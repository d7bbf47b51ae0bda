/*
 * Finds the script packages, puts them in playing order and runs one at a time through the script
 * host. BuildScriptList loads each package briefly for its details and fills m_entries;
 * BuildPlaylist then orders indexes into that list, and NextScript walks them and starts the
 * chosen script with LoadScript. Since the playlist holds indexes, it has to be rebuilt after the
 * entries. ScriptCache keeps the user's selection in the database; its Load belongs between the
 * two builds, because BuildPlaylist reads the selected flags.
 */
#include "script_manager.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sqlite3.h>

#include "core/database/config.h"
#include "core/database/sqlite_db.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/foundations/zip.h"
#include "core/scripting/lua_state.h"
#include "velvane.h"

namespace {

constexpr const char* kPackageTag = "[PKGS] ";
void PackageNotice(const std::string& text) { VelvyLog::Get().Log(0, kPackageTag + text); }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Only the text is lowered, so tail has to be given in lower case.
bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::char_traits<char>::length(tail);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != tail[i]) return false;
  }
  return true;
}

// The position of a key here is its index in ScriptEntry::details, so the order has to agree with
// kName, kVersion, kAuthor and the others.
constexpr const char* kDetailKeys[ScriptEntry::kDetailCount] = {"name",        "author",  "version",
                                                                "description", "webpage", "email"};

// The elements of a path, "/" and "\" both separators, runs as one.
std::vector<std::string> PathElements(const std::string& path) {
  // Empty elements are dropped, so "a//b\c" gives a, b, c and a leading separator leaves no trace.
  std::vector<std::string> elements;
  std::string current;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!current.empty()) elements.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) elements.push_back(std::move(current));
  return elements;
}

}  // namespace

std::string ScriptEntry::Summary() const {
  // An entry with only the name "Demo" reads "Demo (no version) by Anonymous!".
  return (details[kName].empty() ? std::string("(no name)") : details[kName]) + " " +
         (details[kVersion].empty() ? std::string("(no version)") : details[kVersion]) + " by " +
         (details[kAuthor].empty() ? std::string("Anonymous!") : details[kAuthor]);
}

ScriptManager::~ScriptManager() {
  m_host.Stop();
  m_text.clear();
  m_entries.clear();
  m_playlist.clear();
}

// Decides by name whether a path is a package, and finds the script in it. For an archive, member
// is the first .lua file in the archive's own order; later ones are ignored. For a plain .lua file
// the result is true with member left empty, which LoadScript takes as a sign to read the path
// itself; whether the file can be read shows only there.
bool ScriptManager::FindPackageScript(const std::filesystem::path& path, std::string& member) {
  member.clear();
  const std::string name = path.filename().string();
  if (EndsWithNoCase(name, ".zip")) {
    CZip zip(path);
    if (!zip.IsOpen()) return false;
    for (int rc = zip.GoToFirstFile(); rc == UNZ_OK; rc = zip.GoToNextFile()) {
      if (zip.GetCurrentFileInfo() != UNZ_OK) break;
      if (EndsWithNoCase(zip.Name(), ".lua")) {
        member = zip.Name();
        return true;
      }
    }
    return false;
  }
  return EndsWithNoCase(name, ".lua");
}

// Leaves the playlist empty: until BuildPlaylist has run, NextScript finds nothing to play and
// sets the error mode.
void ScriptManager::BuildScriptList() {
  PackageNotice("Building list of scripts");
  m_entries.clear();
  m_playlist.clear();
  m_current = -1;
  m_searchFrom = -1;
  AddPackages(m_folder);
  // The saver's own folder is used when no package loaded, so also when the first folder holds
  // only broken ones.
  if (m_entries.empty() && !m_ownFolder.empty()) {
    PackageNotice("No packages in " + Quoted(m_folder.string()) + ": playing Velvane's own from " +
           Quoted(m_ownFolder.string()));
    AddPackages(m_ownFolder);
  }
  PackageNotice("List of scripts built OK");
}

void ScriptManager::AddPackages(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  std::vector<std::filesystem::path> items;
  // A folder that cannot be opened sets ec and yields no items, without an exception.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    items.push_back(it->path());
  }
  // The listing's order: by name, so that a run is repeatable.
  std::sort(items.begin(), items.end());
  for (const std::filesystem::path& path : items) {
    if (*CVelvane::TerminationFlag() != 0) break;  // the saver is ending
    std::string member;
    if (!FindPackageScript(path, member)) continue;
    ScriptEntry entry;
    entry.fileName = path.filename().string();
    // An empty folder stands for m_folder, which is how LoadScript resolves it.
    if (folder != m_folder) entry.folder = folder;
    if (LoadScript(entry, true)) {
      PackageNotice("Added package to list: " + Quoted(entry.fileName) + " (" + Quoted(entry.Summary()) +
                    ")");
      m_entries.push_back(std::move(entry));
    } else {
      PackageNotice("Error loading package: " + Quoted(entry.fileName));
    }
  }
  // Ends the state that the last package's details were read in.
  CloseScript();
}

// With detailsOnly the script's top level runs and its details are copied into the entry;
// otherwise Script_Start is started as well, on the host's thread. Either way the previous state
// is stopped before a new one starts. False means that the text could not be read, the top level
// failed, or Script_Start is missing or failed.
bool ScriptManager::LoadScript(ScriptEntry& entry, bool detailsOnly) {
  if (detailsOnly) {
    PackageNotice("Extracting details from script " + Quoted(entry.fileName));
    // Every package reads its details in a state of its own: nothing one
    // package leaves behind changes how the next one reads.
    m_host.Stop();
  } else {
    PackageNotice("Loading script " + Quoted(entry.fileName));
    CloseScript();
  }
  m_host.Start(detailsOnly);

  const std::filesystem::path given(entry.fileName);
  const std::filesystem::path path =
      given.has_parent_path() ? given : (entry.folder.empty() ? m_folder : entry.folder) / given;
  PackageNotice("Fully qualified script path: " + Quoted(path.string()));
  m_text.clear();

  // Read through a data source, within the usual 32 MiB limit; the text is
  // what was actually read.
  bool haveText = false;
  std::string member;
  if (FindPackageScript(path, member)) {
    DataSource source;
    if (member.empty()) {
      source.SetPath(path);
    } else {
      std::string memberPath = path.string();
      AppendArchiveSeparator(memberPath);
      source.SetPath(std::filesystem::path(memberPath + member));
      // Names the member outright when splitting the joined path gave a different one.
      if (source.GetMember() != member) source.SetMember(member);
    }
    haveText = source.LoadInto(m_text, kDataSourceDefaultLimit) == Status::ok;
  }

  // Reset before the script runs, so that a colour set by the script itself is not overwritten.
  CVelvane::Get().SetBackgroundColour(0);
  bool ok = false;
  lua_State* L = m_host.GetMainState();
  if (haveText && L != nullptr) {
    LuaState& state = *m_host.GetState();
    // Both names are cleared so that what is found after the run was defined by this script.
    state.ClearGlobal("Script_Details");
    state.ClearGlobal("Script_Start");
    // The top level runs under the instruction budget (RunBuffer arms it).
    if (state.RunBuffer(reinterpret_cast<const char*>(m_text.data()), m_text.size()) == LUA_OK) {
      if (detailsOnly) {
        ok = ReadDetails(entry);
      } else {
        PackageNotice("Resuming thread at Script_Start()");
        lua_State* thread = m_host.GetThread();
        // The thread shares its globals with the main state, so it sees the function that the top
        // level defined there. ResumeThread then starts the function left on the thread's stack.
        lua_getglobal(thread, "Script_Start");
        if (lua_isfunction(thread, -1)) {
          const int status = m_host.ResumeThread(0);
          // A yield is a success too: the script has started and is sleeping.
          if (status == LUA_OK || status == LUA_YIELD) {
            ok = true;
          } else {
            const std::string text = ScriptErrorValueText(thread);
            lua_pop(thread, 1);
            CVelvane::Get().ShowScriptErrorText(text);
            PackageNotice("Lua error starting script: " + text);
          }
        } else {
          // A missing Script_Start fails the load without showing an error text.
          lua_pop(thread, 1);
        }
      }
    }
  }
  PackageNotice((ok ? "Script loaded OK: " : "Script failed to load: ") + Quoted(entry.fileName));
  return ok;
}

// Refuses a package without a Script_Start function, even though only its details are wanted, so
// that it never gets into the list. Details that are missing or are neither text nor number stay
// empty, which Summary allows for. Each path leaves the Lua stack as it was.
bool ScriptManager::ReadDetails(ScriptEntry& entry) {
  lua_State* L = m_host.GetMainState();
  lua_getglobal(L, "Script_Start");
  const bool haveStart = lua_isfunction(L, -1);
  lua_pop(L, 1);
  if (!haveStart) return false;
  lua_getglobal(L, "Script_Details");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // Copies, so that lua_tolstring never changes a key under lua_next.
    if (lua_type(L, -2) == LUA_TSTRING &&
        (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
      const std::string key = lua_tostring(L, -2);
      // The conversion works on a copy of the value, which is popped again before the keys are
      // compared.
      lua_pushvalue(L, -1);
      std::size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      const std::string value(text, length);
      lua_pop(L, 1);
      for (int d = 0; d < ScriptEntry::kDetailCount; ++d) {
        if (strcasecmp(key.c_str(), kDetailKeys[d]) == 0) {
          entry.details[static_cast<std::size_t>(d)] = value;
          break;
        }
      }
    }
    // Removes the value and leaves the key, from which lua_next goes on.
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return true;
}

void ScriptManager::CloseScript() {
  PackageNotice("Closing current script");
  m_host.Stop();
  m_text.clear();
  PackageNotice("Script closed");
}

void ScriptManager::Clear() {
  m_entries.clear();
  m_playlist.clear();
  m_current = -1;
  m_searchFrom = -1;
}

void ScriptManager::BuildPlaylist() {
  const Config& config = Config::Get();
  PackageNotice(std::string("Building playlist (") + (config.PlayMode == 1 ? "random" : "sequential") + ")");
  m_playlist.clear();
  m_current = -1;
  m_searchFrom = -1;
  const std::size_t n = m_entries.size();
  if (n != 0) {
    std::vector<uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    if (config.PlayMode == 1) {
      // Counts down in steps of two and swaps each position visited with a random one: with 5
      // entries these are 4, 2 and 0. The counter is signed because it ends below zero, with 4
      // entries at -1.
      for (int64_t i = static_cast<int64_t>(n) - 1; i >= 0; i -= 2) {
        const uint32_t r = CVelvane::Get().DrawRandom();
        std::swap(order[static_cast<std::size_t>(i)], order[r % n]);
      }
    }
    PackageNotice("Script playlist:");
    for (uint32_t index : order) {
      if (config.PlaySelection == 0 || m_entries[index].selected) {
        PackageNotice("  " + Quoted(m_entries[index].fileName) + " : ");
        m_playlist.push_back(index);
      }
    }
    // With nothing selected the whole list is played, so the playlist is empty only when there are
    // no entries.
    if (m_playlist.empty()) m_playlist = order;
  }
  PackageNotice("Playlist built");
}

// The pointer goes into m_entries and is valid only until that list is rebuilt or cleared.
ScriptEntry* ScriptManager::GetCurrentEntry() {
  if (m_current < 0 || static_cast<std::size_t>(m_current) >= m_playlist.size()) return nullptr;
  return &m_entries[m_playlist[static_cast<std::size_t>(m_current)]];
}

// Only forgets the position; the host is not stopped here, since the call may come from inside the
// running script. With m_searchFrom at -1 the next search begins at the top of the playlist.
void ScriptManager::EndCurrentScript(bool failed) {
  ScriptEntry* entry = GetCurrentEntry();
  if (entry == nullptr) return;
  if (failed) entry->failed = true;
  m_current = -1;
  m_searchFrom = -1;
}

void ScriptManager::EndFromScript(bool failed) {
  const int32_t position = m_current;
  EndCurrentScript(failed);
  // Set after EndCurrentScript, which resets it, so that the next search goes on behind the script
  // that ended itself.
  m_searchFrom = position;
}

void ScriptManager::NextScript(double now, bool gameMode) {
  if (gameMode) return;
  const Config& config = Config::Get();
  // A current script plays on until its time is up, and without limit when it is alone in the
  // playlist or PlayTime is 0.
  if (m_current >= 0 &&
      (now < m_changeTime || m_playlist.size() <= 1 || config.PlayTime == 0)) {
    return;
  }
  const int32_t size = static_cast<int32_t>(m_playlist.size());
  int32_t position = m_current >= 0 ? m_current : m_searchFrom;
  int32_t tried = 0;
  int32_t omitted = 0;
  bool found = false;
  // Tries each position once, starting after the last one and wrapping round: with 3 scripts and
  // position 2 it tries 0, 1, 2. The script that was playing comes last, so it is started again
  // when the others have failed.
  while (tried < size) {
    position = position + 1 >= size ? 0 : position + 1;
    ++tried;
    if (!m_entries[m_playlist[static_cast<std::size_t>(position)]].failed) {
      found = true;
      break;
    }
    ++omitted;
  }
  if (!found) {
    PackageNotice("No valid scripts available. Playlist size: " + std::to_string(size) +
           ". Num packages tested: " + std::to_string(tried) + ". Num omitted: " + std::to_string(omitted));
    m_current = -1;
    CVelvane::Get().SetErrorMode("No valid scripts available");
    return;
  }
  // The position is set before the load because the script may call NextScript while starting, and
  // EndFromScript then needs it. m_searchFrom is reset here too, not afterwards, or the position
  // stored by that call would be lost.
  m_current = position;
  m_searchFrom = -1;
  // The time runs from before the load: with now at 100 and a PlayTime of 60 the change is due at
  // 160.
  m_changeTime = now + config.PlayTime;
  ScriptEntry& entry = m_entries[m_playlist[static_cast<std::size_t>(position)]];
  if (!LoadScript(entry, false)) {
    // Looked up again: the start may have ended the script already.
    entry.failed = true;
    // The next call searches on; the failed flag makes it pass over this entry.
    m_current = -1;
  }
}

namespace ScriptCache {

void Load(Database& db, ScriptManager& manager) {
  std::unique_ptr<Statement> stmt = db.PrepareSQL("select * from scripts;");
  if (!stmt) return;
  while (stmt->Step() == SQLITE_ROW) {
    std::string name;
    if (!stmt->GetColumnString(0, name)) continue;
    // Compared by elements, so a stored name matches whichever separator it was written with. A
    // name with no package in the list is ignored.
    const std::vector<std::string> wanted = PathElements(name);
    for (ScriptEntry& entry : manager.Entries()) {
      if (PathElements(entry.fileName) == wanted) {
        // Flags are only set here, not cleared; an entry already selected stays so.
        entry.selected = true;
        break;
      }
    }
  }
}

bool Save(Database& db, const std::vector<ScriptEntry>& entries) {
  // One transaction around the delete and the inserts, so that an interruption in between leaves
  // the old selection in place.
  db.Execute("BEGIN;");
  db.Execute("delete from scripts;");
  bool ok = false;
  std::unique_ptr<Statement> stmt = db.PrepareSQL("insert or replace into scripts values (?);");
  if (stmt) {
    for (const ScriptEntry& entry : entries) {
      if (!entry.selected) continue;
      stmt->BindString(1, entry.fileName);
      ok = stmt->Step() == SQLITE_DONE;
      // A statement has to be reset before it can be bound and stepped for the next entry.
      stmt->Reset();
    }
  }
  db.Execute("COMMIT;");
  return ok;
}

}  // namespace ScriptCache
