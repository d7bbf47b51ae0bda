// The global dir: `for path in dir(folder, options) do ... end` visits the
// files below a folder, filtered by file type and class. The walk is held by
// a "Velvane.dir" userdata, the only upvalue of the iterator function, and is
// released when the garbage collector takes that userdata.

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/foundations/file_types.h"
#include "core/foundations/text_utils.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"
#include "core/scripting/velv_module.h"

namespace {

// One list of numbers: each value a Lua integer from 0 to `last`.
void ParseFilterTable(lua_State* L, std::set<int32_t>& set, int index, int32_t last,
                      const char* notInteger, const char* outOfRange) {
  if (!lua_istable(L, index)) return;
  index = lua_absindex(L, index);
  int entry = 0;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    ++entry;
    if (!lua_isinteger(L, -1)) luaL_error(L, notInteger, entry);
    const lua_Integer value = lua_tointeger(L, -1);
    if (value < 0 || value > last) luaL_error(L, outOfRange, entry);
    set.insert(static_cast<int32_t>(value));
    lua_pop(L, 1);
  }
}

}  // namespace

void ParseFileTypeFilterTable(lua_State* L, std::set<int32_t>& set, int index) {
  ParseFilterTable(L, set, index, kFileTypeCount - 1,
                   "expected integer number in type filter table at table entry #%d",
                   "The snap type number is out of range in the filter table at table entry #%d");
}

void ParseFileClassFilterTable(lua_State* L, std::set<int32_t>& set, int index) {
  ParseFilterTable(
      L, set, index, kFileClassCount - 1,
      "expected integer number in file class filter table at table entry #%d",
      "The file class number is out of range in the filter table at table entry #%d");
}

namespace {

struct DirFilterOptions {
  std::set<int32_t> includeTypes;
  std::set<int32_t> excludeTypes;
  std::set<int32_t> includeClasses;
  std::set<int32_t> excludeClasses;
  bool subDirs = true;
};

struct DirIterator {
  std::filesystem::recursive_directory_iterator walk;
  DirFilterOptions options;
  bool hasFilters = false;

  bool Passes(const std::filesystem::path& path) const {
    const FileType type = FileTypeFromPath(path);
    if (type == FileType::none) return false;
    const auto typeValue = static_cast<int32_t>(type);
    const auto classValue = static_cast<int32_t>(FileTypeToClass(type));
    const DirFilterOptions& o = options;
    if (!o.includeClasses.empty() && !o.includeClasses.count(classValue)) return false;
    if (o.excludeClasses.count(classValue)) return false;
    if (!o.includeTypes.empty() && !o.includeTypes.count(typeValue)) return false;
    if (o.excludeTypes.count(typeValue)) return false;
    return true;
  }
};

void ParseDirFilterOptions(lua_State* L, DirFilterOptions& options, int index) {
  index = lua_absindex(L, index);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      const std::string key = lua_tostring(L, -2);
      if (key == "sub_dirs") {
        if (lua_isboolean(L, -1)) options.subDirs = lua_toboolean(L, -1) != 0;
      } else if (key == "include_classes") {
        ParseFileClassFilterTable(L, options.includeClasses, -1);
      } else if (key == "exclude_classes") {
        ParseFileClassFilterTable(L, options.excludeClasses, -1);
      } else if (key == "include_types") {
        ParseFileTypeFilterTable(L, options.includeTypes, -1);
      } else if (key == "exclude_types") {
        ParseFileTypeFilterTable(L, options.excludeTypes, -1);
      } else {
        luaL_error(L, "Unrecognised directory iterator filter set name: %s", key.c_str());
      }
    }
    lua_pop(L, 1);
  }
}

DirIterator** CheckDirUserdata(lua_State* L, int index) {
  return static_cast<DirIterator**>(luaL_checkudata(L, index, kLuaDirMetatable));
}

int LuaDirIterate(lua_State* L) {
  DirIterator* dir = *CheckDirUserdata(L, lua_upvalueindex(1));
  if (!dir) return 0;
  const std::filesystem::recursive_directory_iterator end;
  while (dir->walk != end) {
    bool pushed = false;
    std::error_code ec;
    const std::filesystem::directory_entry& entry = *dir->walk;
    const std::filesystem::file_status status = entry.symlink_status(ec);
    if (!ec && std::filesystem::is_regular_file(status)) {
      if (!dir->hasFilters || dir->Passes(entry.path())) {
        lua_pushstring(L, utils::PathToUTF8(entry.path()).c_str());
        pushed = true;
      }
    } else if (!ec && std::filesystem::is_directory(status) && !dir->options.subDirs) {
      dir->walk.disable_recursion_pending();
    }
    dir->walk.increment(ec);
    if (ec) luaL_error(L, "error iterating folder: %s", ec.message().c_str());
    if (pushed) return 1;
  }
  return 0;
}

}  // namespace

int LuaDir(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const std::string folderText(text, length);
  const std::filesystem::path folder = utils::UTF8ToPath(folderText);

  DirFilterOptions options;
  if (lua_istable(L, 2)) ParseDirFilterOptions(L, options, 2);

  auto** slot = static_cast<DirIterator**>(lua_newuserdatauv(L, sizeof(DirIterator*), 1));
  *slot = nullptr;
  luaL_setmetatable(L, kLuaDirMetatable);

  std::error_code ec;
  std::filesystem::recursive_directory_iterator walk(
      folder, std::filesystem::directory_options::skip_permission_denied, ec);
  if (ec) luaL_error(L, "cannot open %s (%s)", folderText.c_str(), ec.message().c_str());

  auto* dir = new DirIterator{std::move(walk), std::move(options), false};
  const DirFilterOptions& o = dir->options;
  dir->hasFilters = !o.includeTypes.empty() || !o.excludeTypes.empty() ||
                    !o.includeClasses.empty() || !o.excludeClasses.empty();
  *slot = dir;

  lua_pushcclosure(L, LuaDirIterate, 1);
  return 1;
}

int LuaDirGC(lua_State* L) {
  auto** slot = CheckDirUserdata(L, 1);
  delete *slot;
  *slot = nullptr;
  return 0;
}
