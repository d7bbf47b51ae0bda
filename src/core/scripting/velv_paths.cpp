// velv functions for checksums of texts and files and the usual path
// operations. Path texts are taken apart by the rules of the Windows file
// system that scripts are written for: "\" and "/" both separate, a drive
// ("C:") or network root ("\\server") never belongs to the file name, and
// an alternate data stream (":stream" after the name) is left out of the
// stem and the extension.

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <zlib.h>

#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"

namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the root name: a drive letter and colon, or a network root of
// two separators and the server's name.
std::size_t RootNameLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return 2;
  }
  if (path.size() > 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && !IsPathSeparator(path[2])) {
    std::size_t end = 2;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    return end;
  }
  return 0;
}

// Where the file name begins.
std::size_t FileNameStart(std::string_view path) {
  const std::size_t root = RootNameLength(path);
  std::size_t start = root;
  for (std::size_t i = root; i < path.size(); ++i) {
    if (IsPathSeparator(path[i])) start = i + 1;
  }
  return start;
}

// The parts of a path's file name, as offsets into the path: where the name
// begins, where its extension begins and where the name ends before a ":"
// (the extension runs from extension to nameEnd; none when they are equal).
struct NameParts {
  std::size_t start = 0;
  std::size_t extension = 0;
  std::size_t nameEnd = 0;
  bool hasStream = false;
};

NameParts SplitName(std::string_view path) {
  NameParts parts;
  parts.start = FileNameStart(path);
  const std::size_t colon = path.find(':', parts.start);
  parts.hasStream = colon != std::string_view::npos;
  parts.nameEnd = parts.hasStream ? colon : path.size();
  parts.extension = parts.nameEnd;
  const std::string_view name = path.substr(parts.start, parts.nameEnd - parts.start);
  if (name.size() <= 1) return parts;
  if (name.back() == '.') {
    if (name != "..") parts.extension = parts.nameEnd - 1;
    return parts;
  }
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) parts.extension = parts.start + dot;
  return parts;
}

int FileDigest(lua_State* L, Status (*digest)(const std::filesystem::path&, std::string&)) {
  const std::filesystem::path path = utils::UTF8ToPath(CheckTextView(L, 1));
  std::string text;
  const Status status = digest(path, text);
  lua_pushinteger(L, static_cast<lua_Integer>(status));
  if (status == Status::ok) {
    PushText(L, text);
  } else {
    lua_pushnil(L);
  }
  return 2;
}

}  // namespace

int VelvCrc32(lua_State* L) {
  const std::string_view text = CheckTextView(L, 1);
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(text.data()), text.size());
  std::string digits = utils::ToHex32(static_cast<uint32_t>(crc));
  for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  PushText(L, digits);
  return 1;
}

int VelvSha1(lua_State* L) {
  const std::string_view text = CheckTextView(L, 1);
  PushText(L, utils::SHA1Hex(memview(text.data(), text.size())));
  return 1;
}

int VelvFileCrc32(lua_State* L) { return FileDigest(L, utils::FileCRC32); }
int VelvFileSha1(lua_State* L) { return FileDigest(L, utils::FileSHA1); }

int VelvFileSize(lua_State* L) {
  const std::filesystem::path path = utils::UTF8ToPath(CheckTextView(L, 1));
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  lua_pushinteger(L, ec ? -1 : static_cast<lua_Integer>(size));
  return 1;
}

int VelvFileName(lua_State* L) {
  const std::string_view path = CheckTextView(L, 1);
  PushText(L, std::string(path.substr(FileNameStart(path))));
  return 1;
}

int VelvFileStem(lua_State* L) {
  const std::string_view path = CheckTextView(L, 1);
  const NameParts parts = SplitName(path);
  PushText(L, std::string(path.substr(parts.start, parts.extension - parts.start)));
  return 1;
}

int VelvFileExtension(lua_State* L) {
  const std::string_view path = CheckTextView(L, 1);
  const NameParts parts = SplitName(path);
  PushText(L, std::string(path.substr(parts.extension, parts.nameEnd - parts.extension)));
  return 1;
}

int VelvReplaceExtension(lua_State* L) {
  const std::string_view path = CheckTextView(L, 1);
  const std::string_view extension = CheckTextView(L, 2);
  const NameParts parts = SplitName(path);
  // Cut at the extension, else at the stream, else keep the whole path.
  std::string result(path.substr(0, parts.extension));
  if (!extension.empty() && extension.front() != '.') result += '.';
  result += extension;
  PushText(L, result);
  return 1;
}

namespace {

// What the path itself is: a link is neither a folder nor a file.
std::filesystem::file_status OwnStatus(lua_State* L) {
  const std::filesystem::path path = utils::UTF8ToPath(CheckTextView(L, 1));
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  return ec ? std::filesystem::file_status(std::filesystem::file_type::not_found) : status;
}

}  // namespace

int VelvIsDirectory(lua_State* L) {
  lua_pushboolean(L, std::filesystem::is_directory(OwnStatus(L)));
  return 1;
}

int VelvIsFile(lua_State* L) {
  const std::filesystem::file_status status = OwnStatus(L);
  lua_pushboolean(L, std::filesystem::exists(status) && !std::filesystem::is_directory(status) &&
                         !std::filesystem::is_symlink(status));
  return 1;
}

int VelvTempFolder(lua_State* L) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  PushText(L, ec ? std::string() : utils::PathToUTF8(folder));
  return 1;
}

int VelvGetCwd(lua_State* L) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  PushText(L, ec ? std::string() : utils::PathToUTF8(folder));
  return 1;
}
