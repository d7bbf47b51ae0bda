#pragma once

// Every file the emulator opens or writes is classified twice: its FileType
// (the format, decided from the extension alone) and its FileClass (the family
// of media it belongs to). Loads are dispatched by class, readers and writers
// are chosen by type.
//
// Both kinds are registered once, in the lists below. Everything else reads
// them: the enumerations, the descriptor tables, the scripting constants, the
// file dialogs' filters and descriptions, and the snapshot and tape layers'
// tables of readers and writers. Adding a type is one line in
// VELV_FILE_TYPES (see the README's layout section).

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The file classes in value order: X(id, value, title). The id is the
// enumerator and the class's name for scripts (velv.file_class.<id>,
// velv.get_file_class_str); the title is what the file dialogs show.
#define VELV_FILE_CLASSES(X)             \
  X(unknown, 0, "Unknown File Class")    \
  X(snapshot, 1, "Snapshot")             \
  X(tape, 2, "Tape Image")               \
  X(mdrv, 3, "Microdrive Cartridge")     \
  X(disk, 4, "Disk Image")               \
  X(poke, 5, "SGD POK File")             \
  X(script, 6, "Lua Script")             \
  X(assembly, 7, "Assembly")             \
  X(screenshot, 8, "Screenshot")         \
  X(archive, 9, "Archive")

// The file types in value order:
//   X(id, value, extension, script name, class, description, snapshot codec, tape reader)
// The value is stored (recent lists, recordings) and handed to scripts under
// the script name (velv.file_type.<name>). The description is what the file
// dialogs show. The last two columns name the type's reader and writer:
// kSnapshotCodec<name> (core/snapshot/snapshot_codec.h) and kTapeReader<name>
// (core/tape/tape_reader.h), each defined in its format's own source file;
// None where the type has no such reader.
#define VELV_FILE_TYPES(X)                                                                   \
  X(sna, 0, ".sna", "sna", snapshot, "ZX Spectrum snapshot", SNA, None)                      \
  X(snx, 1, ".snx", "snx", snapshot, "ZX Spectrum snapshot", SNX, None)                      \
  X(z80, 2, ".z80", "z80", snapshot, "ZX Spectrum snapshot", Z80, None)                      \
  X(slt, 3, ".slt", "slt", snapshot, "ZX Spectrum snapshot", SLT, None)                      \
  X(rzx, 4, ".rzx", "rzx", snapshot, "ZX Spectrum recording", RZX, None)                     \
  X(scr, 5, ".scr", "scr", screenshot, "ZX Spectrum screenshot", SCR, None)                  \
  X(mlt, 6, ".mlt", "mlt", screenshot, "ZX Spectrum screenshot (hi-res)", MLT, None)         \
  X(szx, 7, ".szx", "szx", snapshot, "ZX Spectrum snapshot", SZX, None)                      \
  X(rom, 8, ".rom", "rom", snapshot, "ZX Spectrum ROM image", ROM, None)                     \
  X(sp, 9, ".sp", "sp", snapshot, "ZX Spectrum snapshot", SP, None)                          \
  X(tap, 10, ".tap", "tap", tape, "ZX Spectrum tape image", None, TAP)                       \
  X(csw, 11, ".csw", "csw", tape, "Compressed Square Wave tape image", None, CSW)            \
  X(tzx, 12, ".tzx", "tzx", tape, "ZX Spectrum tape image", None, TZX)                       \
  X(pzx, 13, ".pzx", "pzx", tape, "Perfect ZX tape image", None, PZX)                        \
  X(wav, 14, ".wav", "wav", tape, "Tape sampled as a WAV file", None, WAV)                   \
  X(dsk, 15, ".dsk", "dsk", disk, "ZX Spectrum +3 disk image", None, None)                   \
  X(e80, 16, ".80", "e80", tape, "ZX80 tape image", None, ZX80)                              \
  X(o, 17, ".o", "o", tape, "ZX80 tape image", None, ZX80)                                   \
  X(e81, 18, ".81", "e81", tape, "ZX81 tape image", None, ZX81)                              \
  X(p, 19, ".p", "p", tape, "ZX81 tape image", None, ZX81)                                   \
  X(p81, 20, ".p81", "p81", tape, "ZX81 tape image (w/filename)", None, ZX81)                \
  X(ace, 21, ".ace", "ace", snapshot, "Jupiter ACE snapshot", ACE, None)                     \
  X(mdr, 22, ".mdr", "mdr", mdrv, "ZX Microdrive cartridge image", None, None)               \
  X(pok, 23, ".pok", "pok", poke, "Spectrum Games Database poke file", None, None)           \
  X(lua, 24, ".lua", "lua", script, "Velvane Lua script", None, None)                        \
  X(s, 25, ".s", "s", assembly, "Assembly source", None, None)                               \
  X(asm_, 26, ".asm", "asm", assembly, "Assembly source", None, None)                        \
  X(zxs, 27, ".zxs", "zxs", snapshot, "ZX32 snapshot", ZXS, None)                            \
  X(z81, 28, ".z81", "z81", snapshot, "EightyOne (ZX80, ZX81) snapshot", Z81, None)          \
  X(zip, 29, ".zip", "zip", archive, "Supported file within ZIP", None, None)

enum class FileClass : int32_t {
#define VELV_FILE_CLASS_ENUMERATOR(id, value, title) id = value,
  VELV_FILE_CLASSES(VELV_FILE_CLASS_ENUMERATOR)
#undef VELV_FILE_CLASS_ENUMERATOR
};

// "asm" is a keyword, so that type's enumerator is asm_.
enum class FileType : int32_t {
  none = -1,
#define VELV_FILE_TYPE_ENUMERATOR(id, value, ...) id = value,
  VELV_FILE_TYPES(VELV_FILE_TYPE_ENUMERATOR)
#undef VELV_FILE_TYPE_ENUMERATOR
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
#define VELV_FILE_CLASS_INFO(id, value, title) {FileClass::id, #id, title},
    VELV_FILE_CLASSES(VELV_FILE_CLASS_INFO)
#undef VELV_FILE_CLASS_INFO
};
inline constexpr FileTypeInfo kFileTypes[] = {
#define VELV_FILE_TYPE_INFO(id, value, extension, scriptName, fileClass, description, ...) \
  {FileType::id, extension, scriptName, FileClass::fileClass, description},
    VELV_FILE_TYPES(VELV_FILE_TYPE_INFO)
#undef VELV_FILE_TYPE_INFO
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
