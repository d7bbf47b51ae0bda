// velv functions for file types and classes, loading and saving, the
// software library, the recent-file lists, the machine models, and the
// program's version, edition and folders.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_info.h"
#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "core/database/trevix3.h"
#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"
#include "platform/folders.h"

namespace {

constexpr uint64_t kMaxFileData = 33554432;  // 32 MiB

// The recent list a script names by kind; snapshots when the argument is
// not a string or is empty.
RecentList& RecentListArg(lua_State* L, int index) {
  int32_t type = recent_type::kSnapshot;
  if (lua_type(L, index) == LUA_TSTRING) {
    const std::string kind = lua_tostring(L, index);
    static const struct {
      const char* name;
      int32_t type;
    } kKinds[] = {
        {"snapshot", recent_type::kSnapshot},  {"tape", recent_type::kTape},
        {"script", recent_type::kScript},      {"mdrv", recent_type::kMicrodrive},
        {"poke", recent_type::kPoke},          {"roll", recent_type::kPrinterRoll},
        {"disk", recent_type::kDisk},          {"source", recent_type::kAssemblerSource},
        {"screenshot", recent_type::kScreenshot}, {"archive", recent_type::kLibraryFolder},
    };
    if (!kind.empty()) {
      bool found = false;
      for (const auto& k : kKinds) {
        if (kind == k.name) {
          type = k.type;
          found = true;
          break;
        }
      }
      if (!found) luaL_error(L, "Don't recognise recent list type of: %s", kind.c_str());
    }
  }
  return *Config::Get().RecentListOfType(type);
}

// A memory source named after the stem with the extension given by the
// script, so that the extension chooses the loader.
std::shared_ptr<DataSource> NamedSource(const char* stem, const std::string& extension) {
  std::string name = stem;
  if (!extension.empty()) {
    if (extension.front() != '.') name += '.';
    name += extension;
  }
  auto source = std::make_shared<DataSource>();
  source->SetName(name);
  return source;
}

// One library entry as velv.load_from_library and velv.path_from_library
// choose it: argument 1 the record flag (a boolean), argument 2 the position.
ArchiveEntry GetLibraryEntryArg(lua_State* L) {
  bool record = true;
  bool hasPosition = false;
  lua_Integer position = 0;
  if (lua_isboolean(L, 1)) {
    record = lua_toboolean(L, 1) != 0;
    if (IsLuaInteger(L, 2) && lua_tointeger(L, 2) >= 0) {
      hasPosition = true;
      position = lua_tointeger(L, 2);
    }
  }
  ArchiveEntry entry;
  Trevix3* library = Config::Get().database;
  if (!library) return entry;
  if (hasPosition) {
    library->GetEntryAt(entry, static_cast<uint64_t>(position), record);
  } else {
    library->SelectNext(entry, record);
  }
  return entry;
}

template <class Value>
int PushSupported(lua_State* L, int32_t value, bool known, Value pushValue,
                  void (*parse)(lua_State*, std::set<int32_t>&, int)) {
  bool passes = false;
  if (known) {
    std::set<int32_t> include;
    std::set<int32_t> exclude;
    parse(L, include, 2);
    parse(L, exclude, 3);
    passes = (include.empty() || include.count(value)) && !exclude.count(value);
  }
  lua_pushboolean(L, passes);
  pushValue();
  return 2;
}

}  // namespace

// ---- Files and types ----------------------------------------------------------------

int VelvGetFileType(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(FileTypeFromPath(PathArg(L, 1))));
  return 1;
}

int VelvGetFileClass(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(FileTypeToClass(FileTypeFromPath(PathArg(L, 1)))));
  return 1;
}

int VelvGetFileClassStr(lua_State* L) {
  const lua_Integer value = luaL_checkinteger(L, 1);
  if (value < 0 || value >= kFileClassCount) {
    lua_pushnil(L);
  } else {
    PushText(L, FileClassToString(static_cast<FileClass>(value)));
  }
  return 1;
}

int VelvIsSupportedFileType(lua_State* L) {
  const FileType type = FileTypeFromPath(PathArg(L, 1));
  const auto value = static_cast<int32_t>(type);
  return PushSupported(
      L, value, type != FileType::none,
      [&] { PushUnsigned(L, static_cast<uint32_t>(value)); }, ParseFileTypeFilterTable);
}

int VelvIsSupportedFileClass(lua_State* L) {
  const FileClass fileClass = FileTypeToClass(FileTypeFromPath(PathArg(L, 1)));
  const auto value = static_cast<int32_t>(fileClass);
  return PushSupported(
      L, value, fileClass != FileClass::unknown,
      [&] { lua_pushinteger(L, value); }, ParseFileClassFilterTable);
}

// ---- Software library ---------------------------------------------------------------

int VelvLoadFromLibrary(lua_State* L) {
  MachineHost& host = RequireHost(L, "load_from_library");
  const ArchiveEntry entry = GetLibraryEntryArg(L);
  if (entry.name.empty()) {
    lua_pushinteger(L, static_cast<lua_Integer>(Status::not_found));
    return 1;
  }
  const Status status = host.LoadFile(utils::UTF8ToPath(entry.name), false);
  lua_pushinteger(L, static_cast<lua_Integer>(status));
  return 1;
}

int VelvPathFromLibrary(lua_State* L) {
  PushText(L, GetLibraryEntryArg(L).name);
  return 1;
}

int VelvFilesInLibrary(lua_State* L) {
  uint32_t counts[3] = {0, 0, 0};
  if (Trevix3* library = Config::Get().database) {
    library->EnsureScanned();
    counts[0] = library->GetFileCount();
    counts[1] = library->GetAddedCount();
    counts[2] = library->GetRemovedCount();
  }
  for (const uint32_t count : counts) lua_pushinteger(L, count);
  return 3;
}

int VelvFindInLibrary(lua_State* L) {
  const std::string filter = CheckTextArg(L, 1);
  Trevix3* library = Config::Get().database;
  if (!library) {
    lua_pushnil(L);
    return 1;
  }
  std::vector<ArchiveEntry> entries;
  library->Search(entries, filter, false);
  lua_createtable(L, static_cast<int>(entries.size()), 0);
  lua_Integer key = 1;
  for (const ArchiveEntry& entry : entries) {
    PushText(L, entry.name);
    lua_rawseti(L, -2, key++);
  }
  return 1;
}

// ---- Recent files, frames and models ------------------------------------------------

int VelvGetRecent(lua_State* L) {
  const lua_Integer position = luaL_checkinteger(L, 1);
  const RecentList& list = RecentListArg(L, 2);
  if (position < 0 || static_cast<uint64_t>(position) >= list.Size()) {
    lua_pushnil(L);
  } else {
    PushText(L, utils::PathToUTF8(list.Items()[static_cast<std::size_t>(position)]));
  }
  return 1;
}

int VelvGetRecentCount(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(RecentListArg(L, 1).Size()));
  return 1;
}

int VelvGetNumFramesExecuted(lua_State* L) {
  MachineHost& host = RequireHost(L, "get_num_frames_executed");
  lua_pushinteger(L, static_cast<lua_Integer>(host.GetFrameCount()));
  return 1;
}

int VelvGetAllModelNames(lua_State* L) {
  const bool shortNames = GetFlagArg(L, 1, false);
  lua_createtable(L, kModelCount, 0);
  for (int32_t i = 0; i < kModelCount; ++i) {
    const auto model = static_cast<Model>(i);
    PushText(L, shortNames ? ModelToShortName(model) : ModelToString(model));
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int VelvGetAllModelNums(lua_State* L) {
  lua_createtable(L, kModelCount, 0);
  for (int32_t i = 0; i < kModelCount; ++i) {
    lua_pushinteger(L, i);
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

// ---- Loading and saving -------------------------------------------------------------

int VelvLoad(lua_State* L) {
  const std::filesystem::path path = PathArg(L, 1);
  const bool addToRecent = GetFlagArg(L, 2, false);
  MachineHost& host = RequireHost(L, "load");
  lua_pushinteger(L, static_cast<lua_Integer>(host.LoadFile(path, addToRecent)));
  return 1;
}

int VelvLoadAs(lua_State* L) {
  const std::string path = CheckTextArg(L, 1);
  const std::string extension = CheckTextArg(L, 2);
  MachineHost& host = RequireHost(L, "load_as");
  DataSource file(path);
  Status status = file.Load(kMaxFileData);
  if (status == Status::ok) {
    std::shared_ptr<DataSource> source = NamedSource("load_as", extension);
    source->GetData() = std::move(file.GetData());
    status = host.LoadDataSource(std::move(source), false);
  }
  lua_pushinteger(L, static_cast<lua_Integer>(status));
  return 1;
}

int VelvReadAs(lua_State* L) {
  std::size_t length = 0;
  const char* data = luaL_checklstring(L, 1, &length);
  const std::string extension = CheckTextArg(L, 2);
  MachineHost& host = RequireHost(L, "read_as");
  std::shared_ptr<DataSource> source = NamedSource("read_as", extension);
  source->GetData().assign(data, data + length);
  lua_pushinteger(L, static_cast<lua_Integer>(host.LoadDataSource(std::move(source), false)));
  return 1;
}

int VelvLoadFileData(lua_State* L) {
  const std::string path = CheckTextArg(L, 1);
  const bool corrupt = GetFlagArg(L, 2, false);
  int32_t count = 100;
  if (IsLuaInteger(L, 3)) count = static_cast<int32_t>(static_cast<uint32_t>(lua_tointeger(L, 3)));
  count = std::max(-100, std::min(count, 32767));

  DataSource file(path);
  const Status status = file.Load(kMaxFileData);
  if (status != Status::ok) {
    lua_pushinteger(L, static_cast<lua_Integer>(status));
    lua_pushnil(L);
    return 2;
  }
  std::vector<uint8_t>& data = file.GetData();
  if (corrupt && !data.empty() && count != 0) {
    const std::size_t size = data.size();
    const int64_t changes =
        count < 0 ? static_cast<int64_t>(-count) * static_cast<int64_t>(size / 100) : count;
    for (int64_t i = 0; i < changes; ++i) {
      const auto r = static_cast<uint64_t>(std::rand());
      data[(r * 9) % size] = static_cast<uint8_t>(i);
    }
  }
  lua_pushinteger(L, 0);
  lua_pushlstring(L, reinterpret_cast<const char*>(data.data()), data.size());
  return 2;
}

int VelvGetAttemptedLoadFileClass(lua_State* L) {
  MachineHost& host = RequireHost(L, "get_attempted_load_file_class");
  lua_pushinteger(L, static_cast<lua_Integer>(host.GetLastLoadClass()));
  return 1;
}

int VelvSave(lua_State* L) {
  const std::filesystem::path path = PathArg(L, 1);
  const bool addToRecent = GetFlagArg(L, 2, false);
  MachineHost& host = RequireHost(L, "save");
  lua_pushinteger(L, static_cast<lua_Integer>(host.SaveFile(path, addToRecent)));
  return 1;
}

int VelvSaveGif(lua_State* L) {
  const std::filesystem::path path = PathArg(L, 1);
  const bool border = GetFlagArg(L, 2, false);
  const bool flash = GetFlagArg(L, 3, false);
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  if (!machine) luaL_error(L, "save_gif: no machine");
  const Status status = machine->SaveScreenAsGIF(path, border, flash);
  lua_pushinteger(L, static_cast<lua_Integer>(status));
  return 1;
}

// ---- Version, edition and folders ---------------------------------------------------

int VelvGetReleaseVersion(lua_State* L) {
  PushText(L, ReleaseVersionText);
  return 1;
}

int VelvGetReleaseManifest(lua_State* L) {
  PushText(L, velv::BuildTag());
  return 1;
}

int VelvIsDebugBuild(lua_State* L) {
  lua_pushboolean(L, false);
  return 1;
}

int VelvGetEdition(lua_State* L) {
  lua_pushinteger(L, Config::Get().edition);
  return 1;
}

int VelvGetBaseFolder(lua_State* L) {
  PushText(L, utils::PathToUTF8(FoldersWin::Get().GetBaseFolder()));
  return 1;
}

int VelvGetSnapshotsFolder(lua_State* L) {
  PushText(L, utils::PathToUTF8(FoldersWin::Get().GetSnapshotFolder()));
  return 1;
}
