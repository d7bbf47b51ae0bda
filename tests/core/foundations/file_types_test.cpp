/*
 * Checks how a path is turned into a file type, and a type into its class, extension and wording.
 * The tests follow a name to its type and, for the whole range of types, go from the extension
 * back to the type. Values outside the enumerations are passed as well, because the text functions
 * are expected to answer them with a fallback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundations/file_types.h"

namespace {

TEST(FileTypeFromPath, ByExtension) {
  // Letter case is ignored and only the text after the last dot counts. Some enumerators cannot
  // spell their extension: .80 is e80, as a name cannot begin with a digit, and .asm is asm_, as
  // asm is a keyword.
  struct Case {
    const char* path;
    FileType type;
    FileClass fileClass;
  } cases[] = {
      {"GAME.Z80", FileType::z80, FileClass::snapshot},
      {"game.p81", FileType::p81, FileClass::tape},
      {"prog.S", FileType::s, FileClass::assembly},
      {"prog.asm", FileType::asm_, FileClass::assembly},
      {"/some/dir/Tape.TZX", FileType::tzx, FileClass::tape},
      {"x.80", FileType::e80, FileClass::tape},
      {"x.o", FileType::o, FileClass::tape},
      {"x.81", FileType::e81, FileClass::tape},
      {"x.p", FileType::p, FileClass::tape},
      {"x.scr", FileType::scr, FileClass::screenshot},
      {"x.mlt", FileType::mlt, FileClass::screenshot},
      {"x.rom", FileType::rom, FileClass::snapshot},
      {"x.dsk", FileType::dsk, FileClass::disk},
      {"x.mdr", FileType::mdr, FileClass::mdrv},
      {"x.pok", FileType::pok, FileClass::poke},
      {"x.lua", FileType::lua, FileClass::script},
      {"x.Zip", FileType::zip, FileClass::archive},
      {"x.z81", FileType::z81, FileClass::snapshot},
      // Unknown: no extension, a bare dot, only the last extension counts,
      // a leading-dot name has no extension, near misses.
      {"README", FileType::none, FileClass::unknown},
      {"game.", FileType::none, FileClass::unknown},
      {"archive.tar.gz", FileType::none, FileClass::unknown},
      {"game.tzx.bak", FileType::none, FileClass::unknown},
      {".tap", FileType::none, FileClass::unknown},
      {"dir.tap/file", FileType::none, FileClass::unknown},
      {"x.sn", FileType::none, FileClass::unknown},
      {"x.snap", FileType::none, FileClass::unknown},
      {"x.zipx", FileType::none, FileClass::unknown},
      {"", FileType::none, FileClass::unknown},
  };
  for (const auto& c : cases) {
    const FileType type = FileTypeFromPath(c.path);
    EXPECT_EQ(type, c.type) << c.path;
    // An unknown extension has to carry through as type none and class unknown.
    EXPECT_EQ(FileTypeToClass(type), c.fileClass) << c.path;
  }
}

TEST(FileTypeFromPath, EveryExtensionRoundTrips) {
  // Relies on the types being numbered from 0 without gaps up to kFileTypeCount.
  for (int32_t v = 0; v < kFileTypeCount; ++v) {
    const auto type = static_cast<FileType>(v);
    const std::string ext = FileTypeToExtension(type);
    // The stem is needed because a name such as .tap counts as having no extension. Two types
    // sharing an extension would fail here, since the path gives back only one of them.
    EXPECT_EQ(FileTypeFromPath("name" + ext), type) << ext;
  }
}

TEST(FileTypeFromPathAndSize, SizeDecidesOnlyForUnknownExtensions) {
  struct Case {
    // Only the exact sizes decide: 6912 gives scr and 49179 gives sna, while 6911 and 49180 give
    // none. A known extension wins, so game.z80 stays z80 at 6912 bytes.
    uint64_t size;
    const char* path;
    FileType type;
  } cases[] = {
      {6912, "embedded", FileType::scr},
      {49179, "embedded.xyz", FileType::sna},
      {49180, "embedded", FileType::none},
      {6911, "embedded", FileType::none},
      {0, "embedded", FileType::none},
      {6912, "game.z80", FileType::z80},
      {49179, "game.tap", FileType::tap},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileTypeFromPathAndSize(c.size, c.path), c.type) << c.path << " " << c.size;
  }
}

TEST(IsZipPath, CaseInsensitiveWholeExtension) {
  EXPECT_TRUE(IsZipPath("games.zip"));
  EXPECT_TRUE(IsZipPath("GAMES.ZIP"));
  EXPECT_TRUE(IsZipPath("/a/b/Games.Zip"));
  EXPECT_FALSE(IsZipPath("games.zipx"));
  EXPECT_FALSE(IsZipPath("games.zi"));
  EXPECT_FALSE(IsZipPath("games.zip.bak"));
  // The first has no dot and the second nothing before its dot, so neither has an extension.
  EXPECT_FALSE(IsZipPath("zip"));
  EXPECT_FALSE(IsZipPath(".zip"));
}

TEST(FileTypeTexts, ExtensionsClassesAndFallbacks) {
  EXPECT_EQ(FileTypeToExtension(FileType::sna), ".sna");
  EXPECT_EQ(FileTypeToExtension(FileType::e80), ".80");
  EXPECT_EQ(FileTypeToExtension(FileType::zip), ".zip");
  // The count is one past the last type and gets the same placeholder as none.
  EXPECT_EQ(FileTypeToExtension(static_cast<FileType>(kFileTypeCount)), ".???");
  EXPECT_EQ(FileTypeToExtension(FileType::none), ".???");
  EXPECT_EQ(FileTypeToClass(static_cast<FileType>(kFileTypeCount)), FileClass::unknown);
  EXPECT_EQ(FileTypeToClass(FileType::none), FileClass::unknown);

  EXPECT_EQ(FileClassToString(FileClass::unknown), "unknown");
  EXPECT_EQ(FileClassToString(FileClass::mdrv), "mdrv");
  EXPECT_EQ(FileClassToString(FileClass::archive), "archive");
  // Out-of-range classes are told apart from the valid class unknown, and both ends of the range
  // are checked.
  EXPECT_EQ(FileClassToString(static_cast<FileClass>(kFileClassCount)), "<bad class>");
  EXPECT_EQ(FileClassToString(static_cast<FileClass>(-1)), "<bad class>");

  // The file dialogs' wording.
  EXPECT_EQ(FileTypeDescription(FileType::sna), "ZX Spectrum snapshot");
  EXPECT_EQ(FileTypeDescription(FileType::mlt), "ZX Spectrum screenshot (hi-res)");
  EXPECT_EQ(FileTypeDescription(FileType::zip), "Supported file within ZIP");
  EXPECT_EQ(FileTypeDescription(FileType::none), "Unknown");
  EXPECT_EQ(FileTypeDescription(static_cast<FileType>(kFileTypeCount)), "Unknown");
  EXPECT_EQ(FileClassTitle(FileClass::unknown), "Unknown File Class");
  EXPECT_EQ(FileClassTitle(FileClass::poke), "SGD POK File");
  EXPECT_EQ(FileClassTitle(FileClass::archive), "Archive");
  // Here too the fallback differs from the title of the valid class unknown.
  EXPECT_EQ(FileClassTitle(static_cast<FileClass>(kFileClassCount)), "Unknown");
  EXPECT_EQ(FileClassTitle(static_cast<FileClass>(-1)), "Unknown");
}

TEST(GetTapeFileExtensions, TapeTypesInOrder) {
  // The vectors are compared element by element, so order counts as well as content. Each entry
  // keeps its dot.
  const std::vector<std::string> expected = {".tap", ".csw", ".tzx", ".pzx", ".wav",
                                             ".80",  ".o",   ".81",  ".p",   ".p81"};
  EXPECT_EQ(GetTapeFileExtensions(), expected);
}

}  // namespace
