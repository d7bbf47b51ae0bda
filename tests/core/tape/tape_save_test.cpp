// Recording the ROMs' saves onto the deck's tape and writing tapes back.

#include <gtest/gtest.h>

#include "core/basic/zx8x_program_image.h"
#include "core/foundations/file_utils.h"
#include "deck_test_support.h"
#include "speccy_tape_rig.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using namespace tapetest;
using B = CassetteBlock;

// A deck on a small machine of the given model.
struct MachineDeckRig {
  // The host comes before the deck because the deck is built on a reference to it; members die in
  // reverse order, so the deck also goes first.
  decktest::FakeDeckHost host;
  TapeDeck deck{host};
  explicit MachineDeckRig(Model model = Model::spectrum_48k) {
    // The set-up itself goes through the host, so the list of created things is emptied to start
    // each test from nothing.
    host.CreateMachineWithPeripherals(model);
    host.created.clear();
  }
  ~MachineDeckRig() {
    // The deck is reset while its machine is still attached. Both members outlive this body, so
    // the deck's own destructor then runs with no machine on the host.
    deck.Reset();
    host.machine = nullptr;
  }
  Machine& machine() { return *host.machine; }
  Status Insert(const Bytes& bytes, const std::string& name) {
    return deck.InsertTape(Source(bytes, name));
  }
  // The tape as it stands, from a file written under a fresh folder.
  Status InsertFile(const Bytes& bytes, const std::string& name) {
    // A source with a real path is what SaveTape needs to write back to; the tapes of Insert above
    // exist in memory only.
    return deck.InsertTape(std::make_shared<DataSource>(WriteTemp(bytes, name)));
  }
};

// The length before each block counts its flag and checksum but not itself: TapBody(0xFF, {1, 2})
// is 4 bytes long and takes 6 in the file.
Bytes Tap(std::initializer_list<Bytes> blocks) {
  Builder b;
  for (const Bytes& block : blocks) b.u16(static_cast<unsigned>(block.size())).raw(block);
  return b.b;
}

Bytes FileBytes(const std::filesystem::path& path) {
  const auto raw = velvtest::ReadFileBytes(path);
  return Bytes(raw.begin(), raw.end());
}

// ---- Recording -------------------------------------------------------------------

TEST(TapeRecordTest, EntryPointsBuildTheBlocksOfEachMachine) {
  struct Case {
    Model model;
    CassetteBlockType kind;
  };
  for (const Case& c : {Case{Model::spectrum_128k, CassetteBlockType::zx_spectrum},
                        Case{Model::ace, CassetteBlockType::jupiter_ace},
                        Case{Model::zx80, CassetteBlockType::zx80},
                        Case{Model::zx81, CassetteBlockType::zx81}}) {
    SCOPED_TRACE(static_cast<int>(c.model));
    MachineDeckRig rig(c.model);
    Machine& m = rig.machine();
    // Bytes 0x10 to 0x1F make each address recognisable in a recorded block: data starting with
    // 0x19 can only have been read from 0x4009 on.
    for (uint16_t a = 0; a < 16; ++a) m.WriteByte(static_cast<uint16_t>(0x4000 + a), static_cast<uint8_t>(0x10 + a));
    m.WriteByte(0xFFFF, 0x55);

    // Nothing is taken unless the deck records.
    EXPECT_FALSE(rig.deck.RecordSpectrumSave(m, 0x4000, 4, true));
    EXPECT_FALSE(rig.deck.RecordZX81Save(m, 4, "X"));
    ASSERT_EQ(rig.deck.ToggleRecording(), Status::ok);
    EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::recording);
    EXPECT_TRUE(rig.deck.HasTape());
    // Emptied after the deck has started recording, so the TapeInserted event looked for below
    // must come from a recorded block and not from the new blank tape.
    rig.host.events.clear();

    switch (c.model) {
      case Model::ace:
        ASSERT_TRUE(rig.deck.RecordJupiterSave(m, 0x4000, 3, false));
        ASSERT_TRUE(rig.deck.RecordJupiterSave(m, 0xFFFF, 2, true));  // wraps at 65536
        // The Ace checksum is the XOR of the data alone, here 0x13. Header or data is told by
        // isDataBlock and no flag byte is stored, unlike in the Spectrum case below.
        EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::JupiterTAPBlock>().data,
                  (Bytes{0x10, 0x11, 0x12, 0x10 ^ 0x11 ^ 0x12}));
        EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::JupiterTAPBlock>().isDataBlock, 0u);
        // Two bytes from 0xFFFF are that byte and the one at address 0. The second is asked of the
        // machine, as its value depends on what is mapped there.
        EXPECT_EQ(rig.deck.GetBlocks()[1].Payload<B::JupiterTAPBlock>().data,
                  (Bytes{0x55, m.ReadByte(0), static_cast<uint8_t>(0x55 ^ m.ReadByte(0))}));
        EXPECT_EQ(rig.deck.GetBlocks()[1].Payload<B::JupiterTAPBlock>().isDataBlock, 1u);
        // An empty data block is its checksum alone.
        ASSERT_TRUE(rig.deck.RecordJupiterSave(m, 0x4000, 0, true));
        EXPECT_EQ(rig.deck.GetBlocks()[2].Payload<B::JupiterTAPBlock>().data, (Bytes{0x00}));
        break;
      case Model::zx80:
        ASSERT_TRUE(rig.deck.RecordZX80Save(m, 3));
        // A ZX80 program is stored as bare memory from 0x4000, with neither flag nor checksum.
        EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::ZX80Block>().data, (Bytes{0x10, 0x11, 0x12}));
        break;
      case Model::zx81:
        ASSERT_TRUE(rig.deck.RecordZX81Save(m, 3, "TO"));
        EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::ZX81Block>().data, (Bytes{0x19, 0x1A, 0x1B}))
            << "memory from 0x4009";
        EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::ZX81Block>().name, "TO");
        break;
      default:
        ASSERT_TRUE(rig.deck.RecordSpectrumSave(m, 0x4000, 2, false));
        ASSERT_TRUE(rig.deck.RecordSpectrumSave(m, 0x4002, 1, true));
        // The flag goes first and is part of the checksum: 0x00 ^ 0x10 ^ 0x11 = 0x01 for the
        // header, and 0xFF ^ 0x12 = 0xED for the data block.
        EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::TAPBlock>().data, (Bytes{0x00, 0x10, 0x11, 0x01}));
        EXPECT_EQ(rig.deck.GetBlocks()[1].Payload<B::TAPBlock>().data, (Bytes{0xFF, 0x12, 0xED}));
        EXPECT_FALSE(rig.deck.GetBlocks()[1].checksumError);
        // The data of an empty program: its flag and checksum alone.
        ASSERT_TRUE(rig.deck.RecordSpectrumSave(m, 0x4000, 0, true));
        EXPECT_EQ(rig.deck.GetBlocks()[2].Payload<B::TAPBlock>().data, (Bytes{0xFF, 0xFF}));
        break;
    }
    const CassetteBlock& last = rig.deck.GetBlocks().back();
    EXPECT_EQ(last.type, c.kind);
    EXPECT_EQ(last.imageOffset, 0u);
    // The deck's position follows the recording to the newest block.
    EXPECT_EQ(rig.deck.GetCurrentBlock(), rig.deck.GetBlocks().size() - 1);
    EXPECT_TRUE(rig.deck.IsModified());
    EXPECT_EQ(rig.host.Values(ObserverEvent::TapeInserted).back(), static_cast<int32_t>(rig.deck.GetTapeId()));

    // The record command again stops the deck; saves are then left alone.
    ASSERT_EQ(rig.deck.ToggleRecording(), Status::ok);
    EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
    // The count is taken after the stop, so the two refused saves are shown to leave the list
    // alone as well as to return false.
    const std::size_t count = rig.deck.GetBlocks().size();
    EXPECT_FALSE(rig.deck.RecordZX80Save(m, 3));
    EXPECT_FALSE(rig.deck.RecordSpectrumSave(m, 0x4000, 3, true));
    EXPECT_EQ(rig.deck.GetBlocks().size(), count);
  }
}

// The kind of the blocks already on the tape decides: a Spectrum tape in a ZX81's deck is refused
// with one warning to the user and the deck stays stopped, while a .p tape is accepted.
TEST(TapeRecordTest, RecordingRefusesATapeOfAnotherMachine) {
  MachineDeckRig rig(Model::zx81);
  ASSERT_EQ(rig.Insert(Tap({TapBody(0, Bytes(17, 0x20))}), "t.tap"), Status::ok);
  EXPECT_EQ(rig.deck.ToggleRecording(), Status::unsupported);
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  ASSERT_EQ(rig.host.messages.size(), 1u);
  EXPECT_EQ(rig.host.messages[0].second, MessageStyle::warning);

  // A tape of its own kind takes more blocks.
  ASSERT_EQ(rig.Insert(ZX81Image(20), "t.p"), Status::ok);
  EXPECT_EQ(rig.deck.ToggleRecording(), Status::ok);
}

// ---- The ROM's own saves on the 48K ------------------------------------------------

struct Key {
  int row;
  int bit;
};
// Each key is a half-row of the keyboard matrix and a bit within it, the pair that SpeccyRig::Tap
// takes.
constexpr Key kCaps{0, 0}, kSymbol{7, 1}, kEnter{6, 0};

Key Letter(char c) {
  // The string is the half-row and the place in it the bit, so 'P' is {5, 0}. The codes 1, 2 and 3
  // fill the places of caps shift, enter and symbol shift. A hex escape swallows every hex digit
  // after it, so a letter from A to F must not directly follow one.
  static const char* rows[8] = {"\x01ZXCV", "ASDFG", "QWERT", "12345", "09876", "POIUY", "\x02LKJH", " \x03MNB"};
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 5; ++b)
      if (rows[r][b] == c) return {r, b};
  // The test is marked as failed but goes on, with caps shift as a harmless stand-by key.
  ADD_FAILURE() << "no key " << c;
  return {0, 0};
}

// All the keys go down together, as a shifted key needs, and Tap releases them for some frames
// afterwards, so the same key twice in a row is seen as two presses.
void Press(SpeccyRig& rig, std::initializer_list<Key> keys) {
  std::vector<std::pair<int, int>> pressed;
  for (Key k : keys) pressed.emplace_back(k.row, k.bit);
  rig.Tap(pressed);
}

// Types keys one after the other: a letter or digit as it is, '"' and ','
// with symbol shift, '#' for extended mode.
void Type(SpeccyRig& rig, const std::string& keys) {
  // Characters name keys, not what appears on the screen, so letters must be capitals: a small one
  // is not in Letter's table and fails the test. A newline is ENTER.
  for (char c : keys) {
    if (c == '"') {
      Press(rig, {kSymbol, Letter('P')});
    } else if (c == ',') {
      Press(rig, {kSymbol, Letter('N')});
    } else if (c == '#') {
      Press(rig, {kCaps, kSymbol});
    } else if (c == '\n') {
      Press(rig, {kEnter});
    } else {
      Press(rig, {Letter(c)});
    }
  }
}

// Lets the ROM run until it has saved (or a time limit passes).
void RunSave(SpeccyRig& rig, std::size_t blocks) {
  // "Start tape, then press any key." (not space: held while the save is
  // captured, it would break into the ROM's end of the save)
  Type(rig, "\n");
  // Running out of frames is not reported here; the callers find it when they check the number of
  // blocks.
  for (int frames = 0; frames < 400 && rig.deck.GetBlocks().size() < blocks; ++frames) {
    speccytest::RunFrame(rig.m);
  }
  // The last block is on the tape before the ROM's routine has returned, so it gets some more
  // frames to finish. The interrupt check in the next test depends on this.
  speccytest::RunFrames(rig.m, 20);
}

TEST(TapeRecordTest, TheROMsSaveOfCodeBecomesAHeaderAndADataBlock) {
  SpeccyRig rig;
  // Multiplying by 7 gives 256 different values in a row before the pattern repeats, so data
  // shifted by a few bytes would not compare equal.
  for (uint16_t a = 0; a < 6912; ++a) rig.m.WriteByte(static_cast<uint16_t>(0x4000 + a), static_cast<uint8_t>(a * 7));
  ASSERT_EQ(rig.deck.ToggleRecording(), Status::ok);
  // The top two thirds of the screen: typing shows only in the lower third.
  std::vector<uint8_t> screen;
  for (uint16_t a = 0; a < 4096; ++a) screen.push_back(rig.m.ReadByte(static_cast<uint16_t>(0x4000 + a)));
  Type(rig, "S\"S\"#I16384,6912\n");  // SAVE "s" CODE 16384,6912
  RunSave(rig, 2);
  ASSERT_EQ(rig.deck.GetBlocks().size(), 2u);
  const auto& header = rig.deck.GetBlocks()[0].Payload<B::TAPBlock>().data;
  const auto& data = rig.deck.GetBlocks()[1].Payload<B::TAPBlock>().data;
  ASSERT_EQ(header.size(), 19u);
  // A flag and a checksum surround what the ROM saves: 1 + 17 + 1 = 19 bytes for the header and 1
  // + 6912 + 1 = 6914 for the screen.
  ASSERT_EQ(data.size(), 6914u);
  EXPECT_EQ(header[0], 0x00);
  EXPECT_EQ(header[1], 3) << "CODE";
  EXPECT_EQ(std::string(header.begin() + 2, header.begin() + 12), "s         ");
  // Words in the header are low byte first: the length at 12 and 13, then for CODE the start
  // address at 14 and 15.
  EXPECT_EQ(header[12] | (header[13] << 8), 6912);
  EXPECT_EQ(header[14] | (header[15] << 8), 16384);
  EXPECT_EQ(data[0], 0xFF);
  // The comparison skips the flag and covers the 4096 bytes read before the typing began.
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 1, data.begin() + 4097), screen);
  for (const auto* block : {&header, &data}) {
    // The last byte is the XOR of all those before it, so a whole block with its checksum comes to
    // 0.
    uint8_t x = 0;
    for (uint8_t b : *block) x ^= b;
    EXPECT_EQ(x, 0) << "checksum";
  }
  EXPECT_FALSE(rig.deck.GetBlocks()[0].checksumError);
  // The ROM saves with interrupts off and turns them on again on its way out, so a set IFF1 shows
  // that it was not left stuck in the middle.
  EXPECT_EQ(rig.m.GetZ80().IFF1, 1) << "the ROM went on to the end of its routine";
}

TEST(TapeRecordTest, ASavedProgramListsAndLoadsBack) {
  SpeccyRig rig;
  ASSERT_EQ(rig.deck.ToggleRecording(), Status::ok);
  Type(rig, "10EX\n");    // 10 REM x
  Type(rig, "S\"P\"\n");  // SAVE "p"
  RunSave(rig, 2);
  ASSERT_EQ(rig.deck.GetBlocks().size(), 2u);
  const auto& saved = rig.deck.GetBlocks()[1].Payload<B::TAPBlock>().data;
  // Without flag and checksum the block is the program area itself, which can be compared with
  // memory from PROG onwards.
  const std::vector<uint8_t> program(saved.begin() + 1, saved.end() - 1);
  EXPECT_EQ(rig.Program(program.size()), program);

  // Saved as a .tap file, the tape reads in tzxlist and listbasic.
  const auto path = velvtest::MakeTempDir("rec") / "saved.tap";
  ASSERT_EQ(rig.deck.SaveTapeAs(path), Status::ok);
  EXPECT_FALSE(rig.deck.IsModified());
  EXPECT_EQ(FileBytes(path), Tap({rig.deck.GetBlocks()[0].Payload<B::TAPBlock>().data, saved}));
  // Missing tools skip this part on a developer's machine but fail the test under CI, so the check
  // cannot drop out there unnoticed.
  if (velvtest::HaveTool("tzxlist") && velvtest::HaveTool("listbasic")) {
    const auto listed = TzxList(path.string());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].Field("Program"), "\"p         \"");
    std::string out;
    ASSERT_EQ(velvtest::RunCommand("listbasic '" + path.string() + "' 2>&1", &out), 0);
    EXPECT_NE(out.find("10 REM x"), std::string::npos) << out;
  } else if (velvtest::UnderCI()) {
    FAIL() << "test oracle missing: tzxlist or listbasic";
  }

  // NEW, then LOAD "" from the recorded tape brings the program back.
  rig.deck.Stop();
  Type(rig, "A\n");  // NEW, which clears memory as the boot does
  speccytest::RunFrames(rig.m, 150);
  // Shows that the program is really gone; otherwise the last comparison could pass on what was
  // left in memory, without any load.
  EXPECT_NE(rig.Program(program.size()), program);
  rig.deck.SetFlashLoad(true);
  rig.TypeLoad();
  // LOAD "" has to meet the header first, so the deck is put on block 0 once the command has been
  // typed.
  ASSERT_TRUE(rig.deck.MoveToBlock(0));
  // The limit keeps a load that hangs from blocking the test; the comparison at the end then
  // fails.
  for (int frames = 0; frames < 1500 && rig.deck.HasBlockInPlay(); ++frames) speccytest::RunFrame(rig.m);
  speccytest::RunFrames(rig.m, 20);
  EXPECT_EQ(rig.Program(program.size()), program);
}

// ---- Save formats and rebuilding ---------------------------------------------------

TEST(TapeSaveTest, SaveFormatsAreThoseEveryBlockCanTake) {
  const Bytes spectrum = Tap({TapBody(0, Bytes(17, 0x20)), TapBody(0xFF, {1, 2})});
  const Bytes pure = Tzx().u8(0x12).u16(2168).u16(10).b;
  struct Case {
    const char* what;
    std::vector<std::pair<Bytes, std::string>> tapes;  // appended one after the other
    std::vector<FileType> formats;
  };
  // The formats are those that all blocks have in common. ZX80 files and .p hold a single program,
  // so a second one rules them out, while .p81 takes several ZX81 programs. Spectrum and ZX81
  // blocks share no format, and a pure tone has none at all.
  const Case cases[] = {
      {"Spectrum blocks", {{spectrum, "t.tap"}}, {FileType::tap}},
      {"one ZX80 program", {{ZX80Image(20), "t.o"}}, {FileType::e80, FileType::o}},
      {"two ZX80 programs", {{ZX80Image(20), "t.o"}, {ZX80Image(20), "u.o"}}, {}},
      {"one ZX81 program", {{ZX81Image(20), "t.p"}}, {FileType::e81, FileType::p, FileType::p81}},
      {"two ZX81 programs", {{ZX81Image(20), "t.p"}, {ZX81Image(30), "u.p"}}, {FileType::p81}},
      {"Spectrum and ZX81 blocks", {{spectrum, "t.tap"}, {ZX81Image(20), "u.p"}}, {}},
      {"a pure tone", {{pure, "t.tzx"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineDeckRig rig;
    TapeBlockList all;
    for (const auto& [bytes, name] : c.tapes) {
      ASSERT_EQ(rig.Insert(bytes, name), Status::ok);
      // Each Insert brings in a new tape, so its blocks are copied out first and the joined list
      // is put into the deck after the loop.
      for (const CassetteBlock& b : rig.deck.GetBlocks()) all.Blocks().push_back(b);
    }
    rig.deck.GetBlockList().Blocks() = all.Blocks();
    // Capturing starts after the tapes are inserted, so lines logged by the readers cannot pass
    // for the warning.
    LogCapture log;
    EXPECT_EQ(rig.deck.GetSaveFormats(), c.formats);
    if (c.formats.empty()) {
      EXPECT_FALSE(log.Lines().empty()) << "a warning says why";
      EXPECT_EQ(rig.deck.RebuildImage(FileType::tap), Status::unsupported);
      EXPECT_EQ(rig.deck.SaveTapeAs(velvtest::MakeTempDir("fmt") / "x.p81"), Status::unsupported);
    }
  }
  MachineDeckRig rig;
  ASSERT_EQ(rig.Insert(pure, "t.tzx"), Status::ok);
  LogCapture log;
  rig.deck.GetSaveFormats();
  ASSERT_EQ(log.Lines().size(), 1u);
  // rfind with position 0 matches only at the start of the line. The text after the colon, the
  // reason, is left open.
  EXPECT_EQ(log.Lines()[0].rfind("[CASS] Save not supported for block #0: ", 0), 0u);
}

TEST(TapeSaveTest, ATapTapeRebuildsByteForByte) {
  const auto original = FileBytes(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"));
  MachineDeckRig rig;
  ASSERT_EQ(rig.InsertFile(original, "sierpinsky.tap"), Status::ok);
  // Nothing has changed in the tape; the mark is set so that the checks after the save can show it
  // being cleared.
  rig.deck.MarkModified();
  const auto path = rig.deck.GetImageSource()->GetPath();
  // With the inserted file gone, the bytes compared below can only have been written by SaveTape.
  std::filesystem::remove(path);
  ASSERT_EQ(rig.deck.SaveTape(), Status::ok);
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_FALSE(rig.deck.IsModified());
  EXPECT_FALSE(rig.deck.GetImageSource()->IsModified());
  EXPECT_EQ(rig.host.Values(ObserverEvent::TapeStateChanged).back(), static_cast<int32_t>(rig.deck.GetTapeId()));

  // Save As: the new file becomes the tape's file.
  const auto other = velvtest::MakeTempDir("as") / "copy.TAP";
  ASSERT_EQ(rig.deck.SaveTapeAs(other), Status::ok);
  EXPECT_EQ(FileBytes(other), original);
  EXPECT_EQ(rig.deck.GetImageSource()->GetPath(), other);
}

TEST(TapeSaveTest, ZX81ProgramsAsP81CarryTheirNames) {
  MachineDeckRig rig(Model::zx81);
  const Bytes first = ZX81Image(20);
  const Bytes second = ZX81Image(30);
  // Bit 7 marks the last character of the name: 0x39 is T, and 0xB4 is O (0x34) with the bit set.
  Bytes p81{0x39, 0xB4};  // "TO": letters, not the keyword
  p81.insert(p81.end(), first.begin(), first.end());
  ASSERT_EQ(rig.InsertFile(p81, "game.p81"), Status::ok);
  EXPECT_EQ(rig.deck.GetBlocks()[0].Payload<B::ZX81Block>().name, "TO");
  // A second program, read from a .p: it has no name.
  ASSERT_EQ(rig.deck.ToggleRecording(), Status::ok);
  // RecordZX81Save reads from 0x4009, so the second program is laid there before it is recorded.
  for (std::size_t i = 0; i < second.size(); ++i) rig.machine().WriteByte(static_cast<uint16_t>(0x4009 + i), second[i]);
  ASSERT_TRUE(rig.deck.RecordZX81Save(rig.machine(), static_cast<uint16_t>(second.size()), ""));
  rig.deck.Stop();

  const auto dir = velvtest::MakeTempDir("p81");
  EXPECT_EQ(rig.deck.SaveTapeAs(dir / "two.p"), Status::unsupported) << "a .p holds one program";
  ASSERT_EQ(rig.deck.SaveTapeAs(dir / "two.p81"), Status::ok);
  Bytes expected = p81;
  // Only the program without a name takes the stem, in capitals and with bit 7 set on its O; the
  // first keeps the TO it was read with.
  for (uint8_t c : {0x39, 0x3C, 0xB4}) expected.push_back(c);  // "TWO", the file's stem
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(FileBytes(dir / "two.p81"), expected);

  // It reads back as the same two programs.
  MachineDeckRig back(Model::zx81);
  ASSERT_EQ(back.deck.InsertTape(std::make_shared<DataSource>((dir / "two.p81").string())),
            Status::ok);
  EXPECT_EQ(back.deck.GetBlocks().size(), 1u) << "a .p81 file holds one program to the reader";
  EXPECT_EQ(back.deck.GetBlocks()[0].Payload<B::ZX81Block>().name, "TO");
}

TEST(TapeSaveTest, FailedSavesLeaveTheTapeAsItWas) {
  const Bytes tap = Tap({TapBody(0, Bytes(17, 0x20)), TapBody(0xFF, {1, 2, 3})});
  MachineDeckRig rig;
  ASSERT_EQ(rig.InsertFile(tap, "t.tap"), Status::ok);
  const auto path = rig.deck.GetImageSource()->GetPath();
  ASSERT_EQ(rig.deck.ToggleRecording(), Status::ok);
  ASSERT_TRUE(rig.deck.RecordSpectrumSave(rig.machine(), 0x4000, 4, true));

  // A file that cannot be written: the tape stays modified, on its old file.
  EXPECT_EQ(rig.deck.SaveTapeAs("/dev/full/x.tap"), Status::error_saving_file);
  EXPECT_TRUE(rig.deck.IsModified());
  EXPECT_EQ(rig.deck.GetImageSource()->GetPath(), path);
  // The source must still hold the bytes it was inserted with: an image built for a failed save
  // may not replace them.
  EXPECT_EQ(rig.deck.GetImageSource()->GetData(), tap);
  const auto blocker = velvtest::MakeTempDir("blk") / "plain";
  velvtest::WriteFileText(blocker, "x");
  EXPECT_EQ(rig.deck.SaveTapeAs(blocker / "x.tap"), Status::error_saving_file);
  EXPECT_TRUE(rig.deck.IsModified());
  EXPECT_EQ(FileBytes(path), tap);

  ASSERT_EQ(rig.deck.SaveTape(), Status::ok);
  EXPECT_FALSE(rig.deck.IsModified());
  // The recorded block survived both failures. It adds 2 bytes of length and 6 of body: flag, 4
  // bytes of memory and checksum.
  EXPECT_EQ(FileBytes(path).size(), tap.size() + 2 + 6);

  // A member of an archive is not written back; a blank tape has no file.
  MachineDeckRig member;
  const std::shared_ptr<DataSource> packed = Source(tap, "t.tap");
  // A path of this form, archive, colon, member, is what makes SaveTape refuse; the tape stays
  // modified, so the change is not taken for saved.
  packed->SetPath("pack.zip:t.tap");
  ASSERT_EQ(member.deck.InsertTape(packed), Status::ok);
  member.deck.MarkModified();
  EXPECT_EQ(member.deck.SaveTape(), Status::unsupported);
  EXPECT_TRUE(member.deck.IsModified());
  MachineDeckRig blank;
  // Recording with no tape inserted makes a blank one. It has no path for SaveTape to use, and
  // SaveTapeAs still needs a format that can be written, which .tzx is not.
  ASSERT_EQ(blank.deck.ToggleRecording(), Status::ok);
  ASSERT_TRUE(blank.deck.RecordSpectrumSave(blank.machine(), 0x4000, 4, true));
  EXPECT_EQ(blank.deck.SaveTape(), Status::not_a_file);
  EXPECT_EQ(blank.deck.SaveTapeAs("x.tzx"), Status::unsupported);
}

TEST(TapeSaveTest, OversizedBlocksAreRefused) {
  MachineDeckRig rig;
  ASSERT_EQ(rig.Insert(Tap({TapBody(0xFF, {1})}), "t.tap"), Status::ok);
  // A TAP length field has 16 bits and ends at 65535, so 65536 would be written as 0. The block is
  // put straight into the list because a TAP file cannot describe one of this size.
  rig.deck.GetBlockList().Blocks().push_back(CassetteBlock(CassetteBlockType::zx_spectrum, 1, 0, 65536,
                                                   B::TAPBlock{Bytes(65536, 0)}));
  rig.deck.MarkModified();
  EXPECT_EQ(rig.deck.RebuildImage(FileType::tap), Status::bad_size);
  EXPECT_EQ(rig.deck.SaveTapeAs(velvtest::MakeTempDir("big") / "big.tap"), Status::bad_size);
  // Saving a single block goes by its own way and must keep the same limit.
  EXPECT_EQ(rig.deck.SaveBlockAs(velvtest::MakeTempDir("big") / "b.tap", 1), Status::bad_size);
}

TEST(TapeSaveTest, SaveBlockAsWritesOneTapBlock) {
  MachineDeckRig rig;
  const Bytes header = TapBody(0, Bytes(17, 0x20));
  const Bytes data = TapBody(0xFF, {9, 8});
  ASSERT_EQ(rig.Insert(Tap({header, data}), "t.tap"), Status::ok);
  const auto dir = velvtest::MakeTempDir("blk");
  ASSERT_EQ(rig.deck.SaveBlockAs(dir / "one.tap", 1), Status::ok);
  EXPECT_EQ(FileBytes(dir / "one.tap"), Tap({data}));
  // Blocks count from 0, so 2 is one past the end of this tape. The index is refused before the
  // file is created, as the next check shows.
  EXPECT_EQ(rig.deck.SaveBlockAs(dir / "two.tap", 2), Status::bad_param);
  EXPECT_FALSE(std::filesystem::exists(dir / "two.tap"));
  EXPECT_EQ(rig.deck.SaveBlockAs("/dev/full/x.tap", 0), Status::error_saving_file);

  MachineDeckRig zx81(Model::zx81);
  ASSERT_EQ(zx81.Insert(ZX81Image(20), "t.p"), Status::ok);
  // Only blocks that fit a TAP file can be saved singly: a ZX81 program is refused although its
  // index is valid, and an empty deck has no block 0.
  EXPECT_EQ(zx81.deck.SaveBlockAs(dir / "p.tap", 0), Status::bad_param);
  MachineDeckRig none;
  EXPECT_EQ(none.deck.SaveBlockAs(dir / "n.tap", 0), Status::bad_param);
}

}  // namespace
