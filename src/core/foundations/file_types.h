#pragma once

// Every file the emulator opens or writes is classified twice: its FileType
// (the format, decided from the extension alone) and its FileClass (the family
// of media it belongs to). Loads are dispatched by class, readers and writers
// are chosen by type.
//
// Both kinds are registered once, one line each, in file_type_list.inc and
// file_class_list.inc. Everything else reads those lists: the enumerations
// and descriptor tables below, the scripting constants, the file dialogs'
// filters and descriptions, and the snapshot and tape layers' tables of
// readers and writers. Adding a type is its one line (see the README).

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

enum class FileClass : int32_t {
#define VELV_FILE_CLASS(value, id, title) id = value,
#include "core/foundations/file_class_list.inc"
#undef VELV_FILE_CLASS
};

enum class FileType : int32_t {
  none = -1,
#define VELV_FILE_TYPE(value, id, ...) id = value,
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
};

struct FileClassInfo {
  FileClass fileClass;
  std::string_view name;   // "snapshot": the scripts' name
  std::string_view title;  // "Snapshot": the file dialogs' name
};

struct FileTypeInfo {
  FileType type;
  std::string_view extension;   // ".sna", with its dot, in lower case
  std::string_view scriptName;  // "sna": the key in velv.file_type
  FileClass fileClass;
  std::string_view description;  // "ZX Spectrum snapshot"
};

// Indexed by value.
inline constexpr FileClassInfo kFileClasses[] = {
#define VELV_FILE_CLASS(value, id, title) {FileClass::id, #id, title},
#include "core/foundations/file_class_list.inc"
#undef VELV_FILE_CLASS
};
inline constexpr FileTypeInfo kFileTypes[] = {
#define VELV_FILE_TYPE(value, id, extension, scriptName, fileClass, description, ...) \
  {FileType::id, extension, scriptName, FileClass::fileClass, description},
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
};

inline constexpr int32_t kFileClassCount = static_cast<int32_t>(std::size(kFileClasses));
inline constexpr int32_t kFileTypeCount = static_cast<int32_t>(std::size(kFileTypes));

// Each table is indexed by value: its rows must come in value order.
constexpr bool FileClassesInValueOrder() {
  for (int32_t i = 0; i < kFileClassCount; ++i) {
    if (static_cast<int32_t>(kFileClasses[i].fileClass) != i) return false;
  }
  return true;
}
constexpr bool FileTypesInValueOrder() {
  for (int32_t i = 0; i < kFileTypeCount; ++i) {
    if (static_cast<int32_t>(kFileTypes[i].type) != i) return false;
  }
  return true;
}
static_assert(FileClassesInValueOrder(), "file classes must be listed in value order from 0");
static_assert(FileTypesInValueOrder(), "file types must be listed in value order from 0");

// The type of a file from its extension (letter case ignored); FileType::none
// when the extension is missing or not one of ours.
FileType FileTypeFromPath(const std::filesystem::path& path);
// As FileTypeFromPath; for an unknown extension, a size of 6912 bytes is taken
// as a bare screen (scr) and 49179 bytes as a 48K SNA snapshot (sna).
FileType FileTypeFromPathAndSize(uint64_t size, const std::filesystem::path& path);
// True when the extension is ".zip" in any letter case.
bool IsZipPath(const std::filesystem::path& path);
// ".sna" and so on; ".???" for a value outside the table.
std::string FileTypeToExtension(FileType type);
FileClass FileTypeToClass(FileType type);
// "ZX Spectrum snapshot" and so on; "Unknown" for a value outside the table.
std::string FileTypeDescription(FileType type);
// "snapshot" and so on; "<bad class>" for a value outside the enumeration.
std::string FileClassToString(FileClass fileClass);
// "Snapshot" and so on; "Unknown" for a value outside the enumeration.
std::string FileClassTitle(FileClass fileClass);
// The extensions of every tape type, in type order.
std::vector<std::string> GetTapeFileExtensions();
