#include "core/foundations/file_types.h"

#include <cctype>
#include <string_view>

namespace {

struct TypeEntry {
  std::string_view extension;
  FileClass fileClass;
};

// Indexed by FileType value.
constexpr TypeEntry kTypes[kFileTypeCount] = {
    {".sna", FileClass::snapshot},   {".snx", FileClass::snapshot},
    {".z80", FileClass::snapshot},   {".slt", FileClass::snapshot},
    {".rzx", FileClass::snapshot},   {".scr", FileClass::screenshot},
    {".mlt", FileClass::screenshot}, {".szx", FileClass::snapshot},
    {".rom", FileClass::snapshot},   {".sp", FileClass::snapshot},
    {".tap", FileClass::tape},       {".csw", FileClass::tape},
    {".tzx", FileClass::tape},       {".pzx", FileClass::tape},
    {".wav", FileClass::tape},       {".dsk", FileClass::disk},
    {".80", FileClass::tape},        {".o", FileClass::tape},
    {".81", FileClass::tape},        {".p", FileClass::tape},
    {".p81", FileClass::tape},       {".ace", FileClass::snapshot},
    {".mdr", FileClass::mdrv},       {".pok", FileClass::poke},
    {".lua", FileClass::script},     {".s", FileClass::assembly},
    {".asm", FileClass::assembly},   {".zxs", FileClass::snapshot},
    {".z81", FileClass::snapshot},   {".zip", FileClass::archive},
};

constexpr std::string_view kClassNames[] = {
    "unknown", "snapshot", "tape", "mdrv", "disk", "poke", "script", "assembly", "screenshot", "archive",
};

// Paths hold UTF-8 on this platform, so the native form is the UTF-8 text.
std::string ExtensionOf(const std::filesystem::path& path) {
  return path.extension().string();
}

}  // namespace

FileType FileTypeFromPath(const std::filesystem::path& path) {
  std::string ext = ExtensionOf(path);
  if (ext.size() < 2) return FileType::none;
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int32_t t = 0; t < kFileTypeCount; ++t) {
    if (kTypes[t].extension == ext) return static_cast<FileType>(t);
  }
  return FileType::none;
}

FileType FileTypeFromPathAndSize(uint64_t size, const std::filesystem::path& path) {
  const FileType type = FileTypeFromPath(path);
  if (type != FileType::none) return type;
  if (size == 6912) return FileType::scr;   // a bare Spectrum screen
  if (size == 49179) return FileType::sna;  // 27-byte header + 48K of RAM
  return FileType::none;
}

bool IsZipPath(const std::filesystem::path& path) {
  const std::string ext = ExtensionOf(path);
  if (ext.size() != 4) return false;
  constexpr std::string_view zip = ".zip";
  for (size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i])) != zip[i]) return false;
  }
  return true;
}

std::string FileTypeToExtension(FileType type) {
  const uint32_t v = static_cast<uint32_t>(type);
  if (v < static_cast<uint32_t>(kFileTypeCount)) return std::string(kTypes[v].extension);
  return ".???";
}

FileClass FileTypeToClass(FileType type) {
  const uint32_t v = static_cast<uint32_t>(type);
  if (v < static_cast<uint32_t>(kFileTypeCount)) return kTypes[v].fileClass;
  return FileClass::unknown;
}

std::string FileClassToString(FileClass fileClass) {
  const uint32_t v = static_cast<uint32_t>(fileClass);
  if (v < std::size(kClassNames)) return std::string(kClassNames[v]);
  return "<bad class>";
}

std::vector<std::string> GetTapeFileExtensions() {
  std::vector<std::string> list;
  for (const auto& entry : kTypes) {
    if (entry.fileClass == FileClass::tape) list.emplace_back(entry.extension);
  }
  return list;
}
