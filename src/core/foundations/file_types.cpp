/*
 * Classifies files by name or size and turns type and class values into text. Path lookups scan
 * kFileTypes for the lower-cased extension, while value lookups index a table directly, which
 * relies on the row order the header asserts. The functions keep no state, so they may be called
 * in any order.
 */
#include "core/foundations/file_types.h"

#include <cctype>
#include <string_view>

namespace {

// Paths hold UTF-8 on this platform, so the native form is the UTF-8 text.
std::string ExtensionOf(const std::filesystem::path& path) {
  return path.extension().string();
}

}  // namespace

FileType FileTypeFromPath(const std::filesystem::path& path) {
  std::string ext = ExtensionOf(path);
  // A name without an extension yields an empty string and one ending in a dot yields just ".", so
  // neither reaches the table.
  if (ext.size() < 2) return FileType::none;
  // The unsigned char cast matters for UTF-8 bytes above 127, since tolower is undefined for
  // negative values other than EOF.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int32_t t = 0; t < kFileTypeCount; ++t) {
    if (kFileTypes[t].extension == ext) return kFileTypes[t].type;
  }
  return FileType::none;
}

FileType FileTypeFromPathAndSize(uint64_t size, const std::filesystem::path& path) {
  // A known extension wins whatever the size: a 6912-byte ".sna" stays sna.
  const FileType type = FileTypeFromPath(path);
  if (type != FileType::none) return type;
  if (size == 6912) return FileType::scr;   // a bare Spectrum screen
  if (size == 49179) return FileType::sna;  // 27-byte header + 48K of RAM
  return FileType::none;
}

bool IsZipPath(const std::filesystem::path& path) {
  const std::string ext = ExtensionOf(path);
  // This also keeps the loop's index inside both strings.
  if (ext.size() != 4) return false;
  constexpr std::string_view zip = ".zip";
  for (size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i])) != zip[i]) return false;
  }
  return true;
}

std::string FileTypeToExtension(FileType type) {
  // Unsigned conversion lets one comparison reject both ends: FileType::none (-1) becomes
  // 4294967295 and gets the fallback.
  const uint32_t v = static_cast<uint32_t>(type);
  if (v < static_cast<uint32_t>(kFileTypeCount)) return std::string(kFileTypes[v].extension);
  return ".???";
}

FileClass FileTypeToClass(FileType type) {
  const uint32_t v = static_cast<uint32_t>(type);
  if (v < static_cast<uint32_t>(kFileTypeCount)) return kFileTypes[v].fileClass;
  return FileClass::unknown;
}

std::string FileTypeDescription(FileType type) {
  const uint32_t v = static_cast<uint32_t>(type);
  if (v < static_cast<uint32_t>(kFileTypeCount)) return std::string(kFileTypes[v].description);
  return "Unknown";
}

std::string FileClassToString(FileClass fileClass) {
  const uint32_t v = static_cast<uint32_t>(fileClass);
  if (v < static_cast<uint32_t>(kFileClassCount)) return std::string(kFileClasses[v].name);
  return "<bad class>";
}

std::string FileClassTitle(FileClass fileClass) {
  const uint32_t v = static_cast<uint32_t>(fileClass);
  if (v < static_cast<uint32_t>(kFileClassCount)) return std::string(kFileClasses[v].title);
  return "Unknown";
}

std::vector<std::string> GetTapeFileExtensions() {
  std::vector<std::string> list;
  for (const FileTypeInfo& entry : kFileTypes) {
    if (entry.fileClass == FileClass::tape) list.emplace_back(entry.extension);
  }
  return list;
}
