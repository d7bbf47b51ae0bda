// The file kinds of the open and save dialogs.

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "file_dialogs.h"
#include "platform/folders.h"

namespace {

// Empty fields are kept, so labels and patterns stay paired by position: "a||b" gives "a", "" and
// "b". Empty text gives one empty part, not an empty list.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    // For the last part end is npos, so the count runs far past the text and substr cuts it to
    // what is left. After a trailing separator start equals the size, which substr accepts and
    // answers with an empty string.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Whether a file name is offered by a "label|patterns" entry, matched as GTK
// matches (a glob per pattern, letter case as given).
bool Offers(const std::string& patterns, const std::string& name) {
  for (const std::string& pattern : Split(patterns, ';')) {
    // Flags of 0 leave fnmatch case-sensitive, so GAME.TAP matches only if the pattern itself
    // allows for both letter cases.
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
  }
  return false;
}

// gtest builds a new fixture for each test, so a test has no machine until it calls CreateMachine
// on its own host. The folders and Config are shared by the process and are set up once for the
// suite.
class FileDialogFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    Config::Get().SetDefaults();
  }
  MachineHost host;
};

TEST_F(FileDialogFilterTest, OpenDialogListsGroupsTypesAndAllFiles) {
  ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  std::size_t entries = 0;
  const std::vector<std::string> parts =
      Split(BuildFileDialogFilter(host, FileClass::unknown, false, &entries).utf8_string(), '|');
  // Supported Files, four groups, every type, All Files: label and patterns each.
  const std::size_t types = static_cast<std::size_t>(kFileTypeCount);
  // The filter is one flat list in which entry i has its label at 2i and its patterns at 2i + 1.
  // The four groups therefore take parts 2 to 9 and the types start at part 10.
  ASSERT_EQ(parts.size(), 2u * (1u + 4u + types + 1u));
  // The count leaves out Supported Files and All Files, though both are in the string.
  EXPECT_EQ(entries, 4u + types);
  EXPECT_EQ(parts[0].rfind("Supported Files (*.sna;*.snx;*.z80;", 0), 0u) << parts[0];
  EXPECT_NE(parts[0].find(";*.zip"), std::string::npos);
  EXPECT_EQ(parts[2].rfind("Snapshot (*.sna;", 0), 0u);
  EXPECT_EQ(parts[4].rfind("Tape Image (*.tap;", 0), 0u);
  EXPECT_EQ(parts[6], "Assembly (*.s;*.asm)");
  EXPECT_EQ(parts[8], "Screenshot (*.scr;*.mlt)");
  EXPECT_EQ(parts[10], "ZX Spectrum snapshot (.sna)");
  // Five entries precede the types, so this index needs the FileType value to equal the type's
  // place in the list.
  EXPECT_EQ(parts[2 * (5 + static_cast<std::size_t>(FileType::zip))],
            "Supported file within ZIP (.zip)");
  EXPECT_EQ(parts[parts.size() - 2], "All Files");
  EXPECT_EQ(parts.back(), "*");
  // Upper-case and mixed-case names are offered; names without a dot are
  // listed under All Files.
  EXPECT_TRUE(Offers(parts[1], "GAME.TAP"));
  EXPECT_TRUE(Offers(parts[1], "Game.Szx"));
  EXPECT_TRUE(Offers(parts[7], "MAIN.ASM"));
  EXPECT_FALSE(Offers(parts[7], "MAIN.ASMX"));
  EXPECT_TRUE(Offers(parts[11], "jetpac.SNA"));
  EXPECT_FALSE(Offers(parts[11], "jetpac.snx"));
  EXPECT_TRUE(Offers(parts.back(), "README"));
}

TEST_F(FileDialogFilterTest, ClassFilterGivesNoGroups) {
  ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  std::size_t entries = 0;
  const std::string filter =
      BuildFileDialogFilter(host, FileClass::tape, false, &entries).utf8_string();
  const std::vector<std::string> parts = Split(filter, '|');
  EXPECT_EQ(entries, 10u);
  // Ten types plus Supported Files and All Files make 12 entries of two parts, which leaves no
  // room for a group.
  ASSERT_EQ(parts.size(), 24u);
  EXPECT_EQ(parts[0], "Supported Files (*.tap;*.csw;*.tzx;*.pzx;*.wav;*.80;*.o;*.81;*.p;*.p81)");
  EXPECT_EQ(parts[2], "ZX Spectrum tape image (.tap)");
  EXPECT_EQ(parts[23], "*");
  // A class of one type never gets a group.
  const std::string disks = BuildFileDialogFilter(host, FileClass::disk, false).utf8_string();
  EXPECT_EQ(Split(disks, '|').size(), 6u) << disks;
}

TEST_F(FileDialogFilterTest, SaveDialogListsOnlyWhatTheMachineWrites) {
  for (const Model model : {Model::spectrum_48k, Model::spectrum_128k, Model::zx81}) {
    Machine* machine = host.CreateMachine(model);
    ASSERT_NE(machine, nullptr);
    std::string expected;
    std::size_t writable = 0;
    // The expected text follows the order of kFileTypes, so the dialog must list the types in
    // table order, with no Supported Files or All Files entry.
    for (const FileTypeInfo& info : kFileTypes) {
      const FileType type = info.type;
      if (!machine->IsSnapshotTypeSupported(type)) continue;
      ++writable;
      if (!expected.empty()) expected += "|";
      expected += BuildFileTypeFilterList({type}).utf8_string();
    }
    // Starting from 99 shows that the call writes the count itself.
    std::size_t entries = 99;
    const std::string filter =
        BuildFileDialogFilter(host, FileClass::unknown, true, &entries).utf8_string();
    EXPECT_EQ(filter, expected);
    EXPECT_EQ(entries, writable);
    // Without this, a machine that writes nothing would pass by comparing two empty strings.
    EXPECT_GT(writable, 0u);
    // Save patterns stay plain: the dialog adds the extension from them.
    EXPECT_EQ(filter.find('['), std::string::npos);
  }
}

TEST_F(FileDialogFilterTest, WithoutAMachine) {
  std::size_t entries = 99;
  EXPECT_EQ(BuildFileDialogFilter(host, FileClass::unknown, false, &entries),
            "Supported Files ()||All Files|*");
  EXPECT_EQ(entries, 0u);
  EXPECT_EQ(BuildFileDialogFilter(host, FileClass::unknown, true, &entries), "");
  EXPECT_EQ(entries, 0u);
}

TEST(FileTypeFilterListTest, EntriesInTypeOrder) {
  // The types are passed in reverse, so the result shows that the list order comes from the types
  // and not from the caller.
  EXPECT_EQ(BuildFileTypeFilterList({FileType::tap, FileType::sna}),
            "ZX Spectrum snapshot (.sna)|*.sna|ZX Spectrum tape image (.tap)|*.tap");
  EXPECT_EQ(BuildFileTypeFilterList({}), "");
}

}  // namespace
