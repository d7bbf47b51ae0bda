#pragma once

// Every file the emulator opens or writes is classified twice: its FileType
// (the format, decided from the extension alone) and its FileClass (the family
// of media it belongs to). Loads are dispatched by class, readers and writers
// are chosen by type.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class FileType : int32_t {
  none = -1,
  sna = 0,
  snx = 1,
  z80 = 2,
  slt = 3,
  rzx = 4,
  scr = 5,
  mlt = 6,
  szx = 7,
  rom = 8,
  sp = 9,
  tap = 10,
  csw = 11,
  tzx = 12,
  pzx = 13,
  wav = 14,
  dsk = 15,
  e80 = 16,
  o = 17,
  e81 = 18,
  p = 19,
  p81 = 20,
  ace = 21,
  mdr = 22,
  pok = 23,
  lua = 24,
  s = 25,
  asm_ = 26,  // "asm" is a keyword; the scripting table names it "asm"
  zxs = 27,
  z81 = 28,
  zip = 29,
};

// Number of known file types (0 to 29).
inline constexpr int32_t kFileTypeCount = 30;

enum class FileClass : int32_t {
  unknown = 0,
  snapshot = 1,
  tape = 2,
  mdrv = 3,
  disk = 4,
  poke = 5,
  script = 6,
  assembly = 7,
  screenshot = 8,
  archive = 9,
};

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
// "snapshot" and so on; "<bad class>" for a value outside the enumeration.
std::string FileClassToString(FileClass fileClass);
// The extensions of every tape type, in type order.
std::vector<std::string> GetTapeFileExtensions();
