// POK trainer files: what the parser makes of each kind of line, and
// trainers applied, taken out and tested in memory.

#include "core/snapshot/poke_manager.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/machine/machine.h"
#include "snapshot_test_host.h"
#include "test_support.h"

namespace {

using snaptest::HostScope;

// Fields after the code are bank, address, new value and old value. M adds a poke and leaves the
// trainer open, Z adds the last one and closes it, and Y ends the file. Applying this trainer
// writes 0 to 35899 and 35900; undoing it writes 53 and 201.
const std::string kLives = "N Lives\nM 8 35899 0 53\nZ 8 35900 0 201\nY\n";

// Names the RAM page to read, so a test can see a page that is not in the current map; ReadByte
// sees just what is paged in.
uint8_t Peek(Machine& machine, uint16_t address, RAMPage page = RAMPage::any) {
  PageDescriptor where{address, page, ROMType::any};
  return machine.Memory().PeekMemory(where);
}

// The fixture is built anew for each test, so each starts with its own 48K machine and a manager
// without trainers.
class PokeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_48k), nullptr); }
  // Follows the host's current machine, so it stays right after a test swaps the model, but it
  // must not be called once the host's machine has been reset.
  Machine& machine() { return *scope.host.machine; }

  HostScope scope;
  // Declared after the scope because it is built on the scope's host and has to be destroyed
  // before it.
  SGDPokeManager manager{scope.host};
};

// What a parsed trainer should look like. The poke count covers only the pokes that were kept: one
// with a bad field is dropped but leaves its trainer in the list, marked invalid, with the first
// problem met as its text.
struct TrainerShape {
  std::string name;
  size_t pokes;
  bool valid;
  std::string problem;
};

// One row of the parser table. The messages are compared as one whole string, so their order, line
// numbers and line ends count too.
struct ParseCase {
  const char* what;
  std::string text;
  Status status;
  std::string messages;
  std::vector<TrainerShape> trainers;
};

// All rows go through the same manager, so this also checks that a parse drops the trainers and
// messages of the one before. One valid trainer is enough for ok, even beside an invalid one; a
// broken structure, such as a wrong field count or a nested N, gives malformed and no trainers.
TEST_F(PokeTest, ParsesEachKindOfLine) {
  const std::string missingY = "Missing 'Y' file end marker\n";
  // Limits probed here: addresses end at 65535, new values at 256 (the mark for a user value) and
  // old values at 255. So 65536, 257 and an old value of 256 are each refused, and that row keeps
  // 0 pokes. A number past 32 bits counts as invalid, not as out of range. CR, LF and CR LF each
  // end one line, and empty lines still count in the numbering.
  const ParseCase cases[] = {
      {"the usual file", kLives, Status::ok, "", {{"Lives", 2, true, ""}}},
      {"no Y line", "N Lives\nM 8 35899 0 53\nZ 8 35900 0 201", Status::ok, missingY,
       {{"Lives", 2, true, ""}}},
      {"Y inside a trainer", "N Lives\nM 8 35899 0 53\nY\n", Status::malformed,
       "Missing m_trainer endmarker 'Z' at line #3\n", {}},
      {"runs of blanks and tabs", "N  Lives \t\nM  8 \t35899   0 53\nZ 8 35900 0 201\nY",
       Status::ok, "", {{"Lives", 2, true, ""}}},
      {"four fields", "N Lives\nM8 35899 0 53\nZ 8 35900 0 201\nY\n", Status::malformed,
       "Expected 5 parameters on line #2, but got 4:\n  M8 35899 0 53\n" + missingY, {}},
      {"six fields", "N A\nZ 8 1 2 3 4\nY", Status::malformed,
       "Expected 5 parameters on line #2, but got 6:\n  Z 8 1 2 3 4\n" + missingY, {}},
      {"bank 16 on the Z line", "N A\nM 8 100 1 0\nZ 16 35899 0 53\nY", Status::malformed,
       "Value out of range on line #3\nZ 16 35899 0 53\n", {{"A", 1, false, "Value out of range"}}},
      {"negative and oversized values", "N A\nM 8 -1 1 0\nM 8 65536 1 0\nM 8 1 257 0\nZ 8 1 1 256\nY",
       Status::malformed,
       "Value out of range on line #2\nM 8 -1 1 0\nValue out of range on line #3\nM 8 65536 1 0\n"
       "Value out of range on line #4\nM 8 1 257 0\nValue out of range on line #5\nZ 8 1 1 256\n",
       {{"A", 0, false, "Value out of range"}}},
      {"not a number, first problem kept", "N A\nM 8 x 1 0\nM 99 1 1 0\nZ 8 100 1 0\nY",
       Status::malformed,
       "Invalid value on line #2\n  M 8 x 1 0\nValue out of range on line #3\nM 99 1 1 0\n",
       {{"A", 1, false, "Contains an invalid value"}}},
      {"beyond 32 bits", "N A\nZ 8 2147483648 1 0\nY", Status::malformed,
       "Invalid value on line #2\n  Z 8 2147483648 1 0\n", {{"A", 0, false, "Contains an invalid value"}}},
      {"digits then letters, and a plus sign", "N A\nZ 8 12x +1 0\nY", Status::ok, "",
       {{"A", 1, true, ""}}},
      {"two user values", "N A\nM 8 100 256 0\nZ 8 101 256 0\nY", Status::malformed, "",
       {{"A", 2, false, "Multiple user values in m_trainer"}}},
      {"lower-case code", "n Lives\nY", Status::malformed,
       "Unrecognised code 'n' at line #1:\n\"n Lives\"\n", {}},
      {"N alone", "N\nY", Status::malformed,
       "Line #1 is too short\nUnrecognised code 'N' at line #1:\n\"N\"\n", {}},
      {"poke outside a trainer", "M 8 1 1 0\nN A\nZ 8 1 1 0\nY", Status::malformed,
       "Got a poke line outside of a N-Z set at line #1\n" + missingY, {}},
      {"nested trainer", "N A\nM 8 1 1 0\nN B\nZ 8 1 1 0\nY", Status::malformed,
       "Nested m_trainer at line #3\n" + missingY, {}},
      {"empty lines, trailing blanks, CR and CR LF", "N Lives \t\r\n\r\nZ 8 100 1 0 \t\rY\r\nQ",
       Status::ok, "Empty line #2\n", {{"Lives", 1, true, ""}}},
      {"nothing after Y is read", "N A\nZ 8 1 1 0\nY\nN B\nZ 8 2 2 0\n", Status::ok, "",
       {{"A", 1, true, ""}}},
      {"an invalid trainer beside a valid one", "N A\nZ 8 1 999 0\nN B\nZ 9 2 2 0\nY", Status::ok,
       "Value out of range on line #2\nZ 8 1 999 0\n",
       {{"A", 0, false, "Value out of range"}, {"B", 1, true, ""}}},
      {"empty file", "", Status::malformed, missingY, {}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(manager.ParsePOKFile(c.text), c.status) << c.what;
    EXPECT_EQ(manager.GetMessages(), c.messages) << c.what;
    const std::vector<Trainer>& got = manager.GetTrainers();
    // Has to stop the test on a mismatch, since the loop below indexes the expected list by the
    // parsed one's size.
    ASSERT_EQ(got.size(), c.trainers.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.trainers[i].name) << c.what;
      EXPECT_EQ(got[i].pokes.size(), c.trainers[i].pokes) << c.what;
      EXPECT_EQ(got[i].valid, c.trainers[i].valid) << c.what;
      EXPECT_EQ(got[i].problem, c.trainers[i].problem) << c.what;
    }
  }
}

TEST_F(PokeTest, PokesKeepTheirFieldsAndTheBytesFoundInMemory) {
  // Written before the parse, because that is when the original bytes are picked up. 7 and 9
  // differ from the file's 53 and 201, so the two fields cannot be mistaken for each other.
  machine().WriteByte(35899, 7);
  machine().WriteByte(35900, 9);
  ASSERT_EQ(manager.ParsePOKFile(kLives), Status::ok);
  const Trainer& t = manager.GetTrainers().at(0);
  ASSERT_EQ(t.pokes.size(), 2u);
  EXPECT_EQ(t.pokes[0].address, 35899);
  EXPECT_EQ(t.pokes[0].bank, 8);
  EXPECT_EQ(t.pokes[0].value, 0);
  EXPECT_EQ(t.pokes[0].oldValue, 53);
  EXPECT_EQ(t.pokes[0].original, 7);
  EXPECT_EQ(t.pokes[1].oldValue, 201);
  EXPECT_EQ(t.pokes[1].original, 9);
  EXPECT_FALSE(t.usesUserValue);
}

TEST_F(PokeTest, ApplyUndoAndTest) {
  machine().WriteByte(35899, 53);
  machine().WriteByte(35900, 201);
  ASSERT_EQ(manager.ParsePOKFile(kLives), Status::ok);
  // Memory still holds 53 and 201 rather than the trainer's zeros, so it does not count as
  // applied; it does after apply, and no longer does after undo.
  EXPECT_FALSE(manager.ApplyTrainer(0, TrainerMode::test));
  EXPECT_TRUE(manager.ApplyTrainer(0, TrainerMode::apply));
  EXPECT_EQ(machine().ReadByte(35899), 0);
  EXPECT_EQ(machine().ReadByte(35900), 0);
  EXPECT_TRUE(manager.ApplyTrainer(0, TrainerMode::test));
  EXPECT_TRUE(manager.ApplyTrainer(0, TrainerMode::undo));
  EXPECT_EQ(machine().ReadByte(35899), 53);
  EXPECT_EQ(machine().ReadByte(35900), 201);
  EXPECT_FALSE(manager.ApplyTrainer(0, TrainerMode::test));
}

// An old value of 0 means that the file gives none. The first poke therefore goes back to 0x11,
// the byte seen at parse time, while the second takes 53 from the file and not the 0x22 that was
// in memory.
TEST_F(PokeTest, UndoWithoutOldValueRestoresTheByteFoundAtParseTime) {
  machine().WriteByte(40000, 0x11);
  machine().WriteByte(40001, 0x22);
  ASSERT_EQ(manager.ParsePOKFile("N A\nM 8 40000 5 0\nZ 9 40001 6 53\nY"), Status::ok);
  ASSERT_TRUE(manager.ApplyTrainer(0, TrainerMode::apply));
  EXPECT_EQ(machine().ReadByte(40000), 5);
  EXPECT_EQ(machine().ReadByte(40001), 6) << "bank 9 is the current map as bank 8 is";
  // Changes the byte after apply, to show that undo neither needs the poked value to be there
  // still nor takes its byte from this later state.
  machine().WriteByte(40000, 0x99);
  ASSERT_TRUE(manager.ApplyTrainer(0, TrainerMode::undo));
  EXPECT_EQ(machine().ReadByte(40000), 0x11);
  EXPECT_EQ(machine().ReadByte(40001), 53);
}

TEST_F(PokeTest, UserValueIsTheByteInMemoryWhenRead) {
  machine().WriteByte(30000, 0x42);
  ASSERT_EQ(manager.ParsePOKFile("N Ask\nZ 8 30000 256 0\nY"), Status::ok);
  const Trainer& t = manager.GetTrainers().at(0);
  EXPECT_TRUE(t.usesUserValue);
  EXPECT_EQ(t.pokes.at(0).value, 0x42);
  // Clears the byte, so that 0x42 can come back only from the value stored during the parse.
  machine().WriteByte(30000, 0);
  ASSERT_TRUE(manager.ApplyTrainer(0, TrainerMode::apply));
  EXPECT_EQ(machine().ReadByte(30000), 0x42);
}

TEST_F(PokeTest, AUserValueGoesToThePokeThatAskedForIt) {
  ASSERT_EQ(manager.ParsePOKFile("N Ask\nM 8 30000 7 0\nZ 8 30001 256 0\nN Fixed\nZ 8 30002 1 0\nY"),
            Status::ok);
  // The poke with value 256 is the second one, so 42 must land there and the first must keep its
  // 7.
  ASSERT_TRUE(manager.SetUserValue(0, 42));
  EXPECT_EQ(manager.GetTrainers()[0].pokes[0].value, 7);
  ASSERT_TRUE(manager.ApplyTrainer(0, TrainerMode::apply));
  EXPECT_EQ(machine().ReadByte(30000), 7);
  EXPECT_EQ(machine().ReadByte(30001), 42);
  EXPECT_FALSE(manager.SetUserValue(1, 42)) << "no user value";
  EXPECT_FALSE(manager.SetUserValue(2, 42)) << "no such trainer";
  EXPECT_EQ(manager.GetTrainers()[1].pokes[0].value, 1);
}

TEST_F(PokeTest, RefusedTrainersWriteNothing) {
  // Bank 16 makes trainer 0 invalid, trainer 1 is good, and index 2 is one past the end.
  ASSERT_EQ(manager.ParsePOKFile("N Bad\nZ 16 30000 1 0\nN Good\nZ 8 30001 1 0\nY"), Status::ok);
  machine().WriteByte(30001, 0x77);
  for (TrainerMode mode : {TrainerMode::apply, TrainerMode::undo, TrainerMode::test}) {
    EXPECT_FALSE(manager.ApplyTrainer(0, mode)) << "invalid";
    EXPECT_FALSE(manager.ApplyTrainer(2, mode)) << "no such trainer";
  }
  // This is the good trainer's address; it would hold 1 if a refused index had reached that
  // trainer.
  EXPECT_EQ(machine().ReadByte(30001), 0x77);

  // Trainer 1 is valid, so the missing machine is the one reason left to refuse it. The failed
  // parse that follows must also drop the trainers already held.
  scope.host.machine.reset();
  EXPECT_FALSE(manager.ApplyTrainer(1, TrainerMode::apply)) << "no machine";
  EXPECT_EQ(manager.ParsePOKFile(kLives), Status::hardware_not_present);
  EXPECT_TRUE(manager.GetTrainers().empty());
}

TEST_F(PokeTest, BanksNameRAMPagesOfA128K) {
  // Replaces the fixture's 48K, which has no pages to choose between.
  ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_128k), nullptr);
  // Page 0 is at 0xC000 after a reset; page 3 is not paged in.
  machine().WriteByte(49152, 0);
  // Bank 3 names page 3 whatever is paged in, while bank 8 goes through the current map. 33 must
  // therefore land in page 3 and leave page 0 alone at 49152, and 44 must land in page 0 at 49153.
  ASSERT_EQ(manager.ParsePOKFile("N Paged\nM 3 49152 33 0\nZ 8 49153 44 0\nY"), Status::ok);
  ASSERT_TRUE(manager.ApplyTrainer(0, TrainerMode::apply));
  EXPECT_EQ(Peek(machine(), 49152, RAMPage::page_3), 33);
  EXPECT_EQ(Peek(machine(), 49152, RAMPage::page_0), 0);
  EXPECT_EQ(Peek(machine(), 49153, RAMPage::page_0), 44);
  EXPECT_TRUE(manager.ApplyTrainer(0, TrainerMode::test));
}

TEST_F(PokeTest, LoadsFilesThroughTheirSource) {
  const std::filesystem::path dir = velvtest::MakeTempDir("pok");
  velvtest::WriteFileText(dir / "game.pok", kLives);
  auto source = std::make_shared<DataSource>((dir / "game.pok").string());
  EXPECT_EQ(manager.LoadPOKFile(source), Status::ok);
  EXPECT_EQ(manager.GetTrainers().size(), 1u);
  EXPECT_EQ(manager.GetSource(), source);

  // From a plain archive: its first ".pok" member.
  const std::filesystem::path archive = dir / "pack.zip";
  zipFile zip = zipOpen64(archive.string().c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  // The text file goes in first, so the right member has to be found by its extension and not by
  // its position.
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"readme.txt", "N Not\n"},
                                   {"game.pok", "N Zipped\nZ 8 1 1 0\nY\n"}}) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 1, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  // Closing writes the archive's central directory; until then it cannot be opened for reading.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  EXPECT_EQ(manager.LoadPOKFile(std::make_shared<DataSource>(archive.string())), Status::ok);
  ASSERT_EQ(manager.GetTrainers().size(), 1u);
  EXPECT_EQ(manager.GetTrainers()[0].name, "Zipped");

  const auto missing = std::make_shared<DataSource>((dir / "none.pok").string());
  // The failed load must also clear the trainer that came from the archive.
  EXPECT_EQ(manager.LoadPOKFile(missing), Status::not_found);
  EXPECT_TRUE(manager.GetTrainers().empty());

  const std::filesystem::path big = dir / "big.pok";
  velvtest::WriteFileText(big, kLives);
  // Grows the file with zero bytes to one byte over the limit. It still begins with a good
  // trainer, so the size alone is what gets it refused.
  std::filesystem::resize_file(big, SGDPokeManager::kMaxFileSize + 1);
  EXPECT_EQ(manager.LoadPOKFile(std::make_shared<DataSource>(big.string())), Status::too_big);

  // Loads again so that there are trainers and a source to drop: ClearTrainers keeps the source,
  // Reset lets go of it as well.
  ASSERT_EQ(manager.LoadPOKFile(source), Status::ok);
  manager.ClearTrainers();
  EXPECT_TRUE(manager.GetTrainers().empty());
  EXPECT_EQ(manager.GetSource(), source);
  manager.Reset();
  EXPECT_EQ(manager.GetSource(), nullptr);
  EXPECT_TRUE(manager.GetMessages().empty());
}

// Every prefix of a small file with each kind of line parses to a result
// without touching memory it should not.
TEST_F(PokeTest, EveryPrefixOfAFile) {
  // Mixes line ends, an empty line, a user value, a paged bank, odd numbers, a short poke line and
  // an unknown code, so that the cuts fall inside each of them.
  const std::string text =
      "N Lives \r\n\r\nM 8 35899 0 53\nM 3 49152 256 0\nZ 9 35900 12x -0\r"
      "N Two\nM 8 1 1\nn x\nZ 8 2 2 2\nY\n";
  // Runs from the empty text to the whole one, both included. The view does not end in a zero
  // byte, so a parser reading past its length would run into the rest of the text.
  for (size_t n = 0; n <= text.size(); ++n) {
    const Status status = manager.ParsePOKFile(std::string_view(text).substr(0, n));
    EXPECT_TRUE(status == Status::ok || status == Status::malformed) << n;
    // Test mode compares without writing, so one prefix cannot change the memory the next one
    // sees. The result does not matter, as a cut may leave invalid trainers.
    for (size_t i = 0; i < manager.GetTrainers().size(); ++i) {
      (void)manager.ApplyTrainer(i, TrainerMode::test);
    }
  }
}

}  // namespace
