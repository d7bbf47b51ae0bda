// The Jupiter Ace running its ROM (roms/ace.rom): typing through keyboard
// assist, Forth error reports, the dictionary listing, a save recorded and
// loaded back through the traps, the ROM's character set and assembled code
// on tape.

#include <gtest/gtest.h>

#include "core/foundations/file_types.h"
#include "core/foundations/file_utils.h"
#include "ace_tape_images.h"
#include "core/tape/cassette_tape_tap.h"
#include "jupiter_rig.h"
#include "settings_value.h"
#include "test_support.h"

using acetest::Rig;

namespace {

// Changes the setting on the rig's own host, the one its machine runs on, so the rig must outlive
// this object. Error reports need it on.
class ShowSystemErrors : public velvtest::ScopedSetting<bool> {
 public:
  ShowSystemErrors(Rig& rig, bool on) : ScopedSetting(rig.host.Settings().JupiterShowSystemErrors, on) {}
};

// gtest builds a new fixture for each test, so tape, memory, settings and dictionary never carry
// over from one test to the next.
class JupiterBooted : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test types into a ROM that isn't
  // yet reading keys.
  void SetUp() override { ASSERT_TRUE(rig.Boot()); }
  // With 19 KB the RAM ends at 0x7FFF, so the addresses around 0x4000 and 0x5000 used below hold
  // what is written to them. With 3 KB they would read 0xFF.
  Rig rig{19};
};

TEST_F(JupiterBooted, TypedSumPrintsItsResult) {
  ASSERT_TRUE(rig.Type("2 3 + ."));
  const std::string screen = rig.Screen();
  // The typed line contains no 5, so its echo on the screen can't satisfy the search.
  EXPECT_NE(screen.find("5"), std::string::npos) << screen;
}

// An unknown word only gets the ROM's question mark in the input line; an
// error the ROM reports through its error restart (here the data stack
// running empty) gives one report.
TEST_F(JupiterBooted, AnErrorGivesOneSystemErrorReport) {
  ShowSystemErrors on(rig, true);
  EXPECT_FALSE(rig.m->GetErrorReport());  // adds the hidden breakpoint
  // Kept so that the end of the test can look for this very breakpoint after the setting goes off.
  // It has to be read after the first poll, which creates it.
  const uint32_t id = rig.m->GetErrorBreakpointId();
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(rig.m->Breakpoints().GetBreakpointIds().empty());  // not listed
  std::vector<std::string> reports;
  // The dot finds nothing on the stack to print. Type polls after each frame and once more after
  // ten further frames, so an error reported twice would give two entries.
  ASSERT_TRUE(rig.Type(".", &reports));
  ASSERT_EQ(reports.size(), 1u) << rig.Screen();
  EXPECT_EQ(reports[0], "System error 2 (Data stack underflow)");
  EXPECT_FALSE(rig.m->GetErrorReport());
  // Good input afterwards reports nothing.
  reports.clear();
  // Pushes one number and drops it again, which leaves the stack as it was.
  ASSERT_TRUE(rig.Type("1 drop", &reports));
  // gtest evaluates the streamed text only on failure, and then reports has a first element.
  EXPECT_TRUE(reports.empty()) << reports[0];
  {
    ShowSystemErrors off(rig, false);
    // This poll is needed before the two checks below: it sees the setting off and takes the
    // breakpoint away, after which the id reads 0.
    EXPECT_FALSE(rig.m->GetErrorReport());
    EXPECT_EQ(rig.m->GetErrorBreakpointId(), 0u);
    EXPECT_EQ(rig.m->Breakpoints().FindBreakpoint(id), nullptr);
  }
}

TEST_F(JupiterBooted, ListsTheWordsOfTheDictionary) {
  std::vector<std::pair<uint32_t, std::string>> lines;
  ASSERT_EQ(rig.m->DumpBASICArea(lines, std::nullopt), Status::ok);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].first, 1u);
  const std::string& first = lines[0].second;
  ASSERT_NE(first.find(" Words in ROM"), std::string::npos) << first;
  // stoi reads the leading digits and stops at the space, so "90 Words in ROM" would give 90.
  EXPECT_GT(std::stoi(first), 100);
  bool dup = false;
  for (const auto& [number, text] : lines) {
    // Each word is listed after a space. Matching that space keeps out longer names ending in DUP,
    // and ends_with covers a word that closes its line.
    if (text.find(" DUP ") != std::string::npos || text.ends_with(" DUP")) dup = true;
  }
  EXPECT_TRUE(dup);

  ASSERT_TRUE(rig.Type(": sq dup * ;"));
  lines.clear();
  ASSERT_EQ(rig.m->DumpBASICArea(lines, std::nullopt), Status::ok);
  // The RAM words come last, as a heading and here a single line of names. The count is 2 because
  // FORTH is already in RAM before SQ is defined.
  EXPECT_EQ(lines[lines.size() - 2].second, "2 Words in RAM");
  // Newest first, and in capitals although the word was typed in small letters.
  EXPECT_EQ(lines.back().second, " SQ FORTH");
}

TEST_F(JupiterBooted, ABytesFileSavedOnTheDeckLoadsBackThroughTheTrap) {
  for (uint16_t i = 0; i < 16; ++i) rig.m->WriteByte(static_cast<uint16_t>(0x5000 + i), 0xA0 + i);
  TapeDeck& deck = *rig.host.deck;
  // Recording must be on before the ROM saves, or the deck would gain no blocks.
  ASSERT_EQ(deck.ToggleRecording(), Status::ok);
  // 20480 is 0x5000 in decimal, so this saves the 16 bytes just written.
  ASSERT_TRUE(rig.Type("20480 16 bsave blob"));
  ASSERT_EQ(deck.GetBlocks().size(), 2u) << rig.Screen();
  const auto& header = deck.GetBlocks()[0].Payload<CassetteBlock::JupiterTAPBlock>();
  EXPECT_EQ(header.isDataBlock, 0u);
  EXPECT_EQ(header.GetHeaderFileName(), "blob      ");
  // The 16 bytes and their checksum.
  EXPECT_EQ(deck.GetBlocks()[1].GetDataBytes()->size(), 17u);
  // The command drops the spaces that pad the stored name to ten characters.
  EXPECT_EQ(rig.m->GetAutoLoadCommand(), "0 0 bload blob");

  deck.Stop();
  // Wiped so that the pattern can come back only from the tape.
  for (uint16_t i = 0; i < 16; ++i) rig.m->WriteByte(static_cast<uint16_t>(0x5000 + i), 0);
  // Back to the header, which the load has to find before its data block.
  ASSERT_TRUE(deck.MoveToBlock(0));
  deck.Play();
  ShowSystemErrors on(rig, true);
  // Sets the error breakpoint before the load is typed, so that an error during the load would be
  // caught.
  EXPECT_FALSE(rig.m->GetErrorReport());
  std::vector<std::string> reports;
  ASSERT_TRUE(rig.Type("0 0 bload blob", &reports));
  // Type returns soon after the text has gone in, which may be before the load is done.
  rig.Frames(20);
  for (uint16_t i = 0; i < 16; ++i) {
    EXPECT_EQ(rig.m->ReadByte(static_cast<uint16_t>(0x5000 + i)), 0xA0 + i) << i;
  }
  EXPECT_TRUE(reports.empty()) << reports[0];
}

// The trap takes a file from every layout the Ace's blocks come in: an Ace
// TAP, TZX blocks as the ROM saves them (and an Ace TAP's blocks put into a
// TZX unchanged), a TAP of flagged blocks. A data block of a header's size
// ahead of the header is passed over by its flag, as the ROM does.
TEST_F(JupiterBooted, EveryLayoutOfTheAcesBlocksLoadsThroughTheTrap) {
  using acetape::Bytes;
  const std::vector<acetape::File> files = {acetape::BytesFile("blob", 0x5000, {1, 2, 3, 4})};
  // The blocks without flag bytes, each wrapped as a standard TZX block.
  auto raw = [&] {
    Bytes tzx = acetape::TzxSignature();
    for (const Bytes& block : acetape::TapeBlocks(files, false)) acetape::AddStandard(tzx, block);
    return tzx;
  };
  auto flaggedTap = [&] {
    Bytes tap;
    for (const Bytes& block : acetape::TapeBlocks(files, true)) {
      // A TAP block is preceded by its length, which here counts the flag byte too.
      acetape::AddWord(tap, static_cast<uint32_t>(block.size()));
      tap.insert(tap.end(), block.begin(), block.end());
    }
    return tap;
  };
  auto decoyFirst = [&] {
    // Data whose 25 bytes would make a header of the same name for 0x5100.
    Bytes decoy = acetape::WithChecksum(acetape::BytesFile("blob", 0x5100, {9, 9, 9, 9}).header);
    // 0xFF marks the block as data. Its name and size match a real header, so the flag is all that
    // tells them apart.
    decoy.insert(decoy.begin(), 0xFF);
    Bytes tzx = acetape::TzxSignature();
    acetape::AddStandard(tzx, decoy);
    // The real file is added behind the decoy already in the image.
    return acetape::Tzx(files, acetape::Kind::standard, tzx);
  };
  struct Case {
    const char* file;
    Bytes image;
  } cases[] = {
      {"ace.tap", acetape::Tap(files)},
      {"standard.tzx", acetape::Tzx(files, acetape::Kind::standard)},
      {"turbo.tzx", acetape::Tzx(files, acetape::Kind::turbo)},
      {"unflagged.tzx", raw()},
      {"flagged.tap", flaggedTap()},
      {"decoy.tzx", decoyFirst()},
  };
  const auto dir = velvtest::MakeTempDir("ace");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // All cases share one machine, so the bytes loaded by the case before must go. 0x5100 is where
    // the decoy would send the data.
    for (uint16_t a : {0x5000, 0x5100}) {
      for (uint16_t i = 0; i < 4; ++i) rig.m->WriteByte(static_cast<uint16_t>(a + i), 0);
    }
    velvtest::WriteFileBytes(dir / c.file, c.image);
    TapeDeck& deck = *rig.host.deck;
    ASSERT_EQ(deck.InsertTape(std::make_shared<DataSource>((dir / c.file).string())), Status::ok);
    deck.Play();
    ShowSystemErrors on(rig, true);
    EXPECT_FALSE(rig.m->GetErrorReport());
    std::vector<std::string> reports;
    ASSERT_TRUE(rig.Type("0 0 bload blob", &reports));
    rig.Frames(20);
    for (uint16_t i = 0; i < 4; ++i) {
      EXPECT_EQ(rig.m->ReadByte(static_cast<uint16_t>(0x5000 + i)), i + 1) << rig.Screen();
      // Stays 0 unless the decoy was taken for the header.
      EXPECT_EQ(rig.m->ReadByte(static_cast<uint16_t>(0x5100 + i)), 0);
    }
    EXPECT_TRUE(reports.empty()) << reports[0];
    EXPECT_EQ(deck.GetStatus(), TapeDeckStatus::stopped);
  }
}

TEST_F(JupiterBooted, CollectsTheCharacterSetTheROMBuilds) {
  // Wrong in size and content on purpose: the call has to cut it to 1024 bytes and overwrite every
  // one that differs.
  std::vector<uint8_t> bitmap(2000, 0x55);
  ASSERT_EQ(Jupiter::CollectROMBitmap(bitmap), Status::ok);
  ASSERT_EQ(bitmap.size(), 1024u);
  const std::vector<uint8_t> own(rig.m->GetCharacterRAM(), rig.m->GetCharacterRAM() + 1024);
  EXPECT_EQ(bitmap, own);
  // Two blank character sets would also be equal; this rules that out.
  EXPECT_GT(std::count_if(bitmap.begin(), bitmap.end(), [](uint8_t b) { return b != 0; }), 300);

  // Assembled code goes in with the character set beside it.
  Rig fresh(19);
  // The fresh machine has not run a frame, so its character set can only come from SetMemoryPages.
  AssembledPage page;
  page.origin = 0x4000;
  page.data = {0x21, 0x42, 0x42};
  page.extentStart = 0x4000;
  // The end is inclusive: three bytes from 0x4000 end at 0x4002.
  page.extentEnd = 0x4002;
  ASSERT_EQ(fresh.m->SetMemoryPages({page}, MemoryCopyMode::extent), Status::ok);
  EXPECT_EQ(fresh.m->ReadByte(0x4001), 0x42);
  EXPECT_EQ(std::vector<uint8_t>(fresh.m->GetCharacterRAM(), fresh.m->GetCharacterRAM() + 1024),
            own);
  page.pageId = 3;
  EXPECT_EQ(fresh.m->SetMemoryPages({page}, MemoryCopyMode::extent), Status::unsupported);
}

// A program assembled in the whole address space: the bytes at their own
// addresses over the memory given.
AssembledProgram Assembled(const std::vector<uint8_t>& memory, uint16_t at,
                           const std::vector<uint8_t>& code, const std::filesystem::path& out) {
  AssembledProgram program;
  AssembledPage page;
  page.data = memory;
  // The snapshot stops at the top of RAM, 0x7FFF with 19 KB. Padding to 64 KB lets an address
  // serve directly as an index.
  page.data.resize(0x10000, 0);
  // The code must fit below 0x10000, since the copy does not check.
  std::copy(code.begin(), code.end(), page.data.begin() + at);
  page.extentStart = at;
  // Inclusive, so 8 bytes at 0x4000 end at 0x4007.
  page.extentEnd = at + static_cast<int32_t>(code.size()) - 1;
  page.assembled.assign(0x10000, false);
  for (std::size_t i = 0; i < code.size(); ++i) page.assembled[at + i] = true;
  program.pages.push_back(std::move(page));
  program.outputTape = out;
  return program;
}

// The blocks of a Jupiter Ace TAP file: (stored length, bytes).
std::vector<std::vector<uint8_t>> TapBlocks(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> blocks;
  // Goes on while a whole length word is left. Each pass moves at least two bytes, so a zero
  // length can't stall it.
  for (std::size_t p = 0; p + 2 <= file.size();) {
    // Low byte first: 0x1A 0x00 is 26. A length running past the file is cut at its end.
    const std::size_t n = file[p] | (file[p + 1] << 8);
    blocks.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(p + 2),
                        file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), p + 2 + n)));
    p += 2 + n;
  }
  return blocks;
}

TEST_F(JupiterBooted, AssembledCodeOnAnAutoStartingTape) {
  const auto dir = velvtest::MakeTempDir("ace");
  // LD HL,0x4242 / LD (0x5000),HL / JR $
  const std::vector<uint8_t> code = {0x21, 0x42, 0x42, 0x22, 0x00, 0x50, 0x18, 0xFE};
  std::vector<uint8_t> memory;
  rig.m->GetSnapshotImage(memory);
  AssembledProgram program = Assembled(memory, 0x4000, code, dir / "auto.tap");
  // A start address is what asks for a tape that starts itself.
  program.endAddress = 0x4000;
  ASSERT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
  EXPECT_EQ(rig.host.recent, std::vector<std::filesystem::path>{dir / "auto.tap"});
  const auto blocks = TapBlocks(velvtest::ReadFileBytes(dir / "auto.tap"));
  ASSERT_EQ(blocks.size(), 2u);
  // 25 header bytes and a checksum, with no flag byte in an Ace TAP.
  ASSERT_EQ(blocks[0].size(), 26u);
  EXPECT_EQ(blocks[0][0], 0x20);
  // No tape name was set, so the default is used, padded to ten characters.
  EXPECT_EQ(std::string(blocks[0].begin() + 1, blocks[0].begin() + 11), "main      ");
  const uint16_t length = static_cast<uint16_t>(blocks[0][11] | (blocks[0][12] << 8));
  const uint16_t address = static_cast<uint16_t>(blocks[0][13] | (blocks[0][14] << 8));
  // The block begins at the EXWRCH vector rather than at the code. Loading replaces the vector
  // with the start address, and the ROM's next character output jumps there.
  EXPECT_EQ(address, 0x3C29);
  // Everything from the vector to the last code byte, 0x4007, is saved: 991 bytes.
  EXPECT_EQ(length, 0x4008 - 0x3C29);
  ASSERT_EQ(blocks[1].size(), length + 1u);
  EXPECT_EQ(blocks[1][0], 0x00);  // the END address, low byte first
  EXPECT_EQ(blocks[1][1], 0x40);
  // The block's index is the address less 0x3C29, so the code starts at 983.
  EXPECT_EQ(blocks[1][0x4000 - 0x3C29], 0x21);

  // Loaded, it starts itself.
  ASSERT_EQ(rig.host.deck->InsertTape(std::make_shared<DataSource>((dir / "auto.tap").string())),
            Status::ok);
  rig.host.deck->Play();
  EXPECT_EQ(rig.m->GetAutoLoadCommand(), "0 0 bload main");
  ASSERT_EQ(rig.m->Spooler().QueueKeyboardAssist("0 0 bload main", true), Status::ok);
  rig.Frames(200);
  // The loaded block ends at 0x4007, so this word can only have been written by the code running.
  EXPECT_EQ(rig.m->ReadWord(0x5000), 0x4242) << rig.Screen();

  // As a TZX (the blocks behind their flag bytes) it loads and starts too.
  Rig fresh(19);
  // A second machine is needed: the first is held in the loop and its 0x5000 already has the
  // expected value.
  ASSERT_TRUE(fresh.Boot());
  program.outputTape = dir / "auto.tzx";
  ASSERT_EQ(fresh.m->CreateTapeFromAssembledPages(program), Status::ok);
  ASSERT_EQ(fresh.host.deck->InsertTape(std::make_shared<DataSource>(program.outputTape.string())),
            Status::ok);
  fresh.host.deck->Play();
  EXPECT_EQ(fresh.m->GetAutoLoadCommand(), "0 0 bload main");
  ASSERT_EQ(fresh.m->Spooler().QueueKeyboardAssist("0 0 bload main", true), Status::ok);
  fresh.Frames(200);
  EXPECT_EQ(fresh.m->ReadWord(0x5000), 0x4242) << fresh.Screen();
}

TEST_F(JupiterBooted, TapeHeaderAddressesAndRefusals) {
  const auto dir = velvtest::MakeTempDir("ace");
  std::vector<uint8_t> memory;
  rig.m->GetSnapshotImage(memory);
  // The header word is the load address. The last case uses the same address as the autostart test
  // but gives no start, so it stays 0x4000 and doesn't become 0x3C29.
  struct Case {
    uint16_t at;
    std::optional<uint16_t> end;
    uint16_t header;
    uint16_t firstByte;
  };
  // Data assembled below EXWRCH's end, or no start address: the data loads
  // back where it was assembled.
  const Case cases[] = {
      {0x3C00, 0x3C00, 0x3C00, 0xC9},
      {0x3C00, std::nullopt, 0x3C00, 0xC9},
      {0x4000, std::nullopt, 0x4000, 0xC9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    AssembledProgram program = Assembled(memory, c.at, {0xC9, 0x00}, dir / "code.tap");
    program.endAddress = c.end;
    program.saveTapName = "code";
    ASSERT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
    // A deck of its own reads the file, leaving the one in the rig alone. The pointers collected
    // below point into its block list.
    TapeDeck deck(rig.host);
    ASSERT_EQ(deck.InsertTape(std::make_shared<DataSource>((dir / "code.tap").string())), Status::ok);
    std::vector<const CassetteBlock*> ace;
    for (const CassetteBlock& b : deck.GetBlocks()) {
      if (b.type == CassetteBlockType::jupiter_ace) ace.push_back(&b);
    }
    ASSERT_EQ(ace.size(), 2u);
    EXPECT_EQ(ace[0]->Payload<CassetteBlock::JupiterTAPBlock>().GetHeaderWord(), c.header);
    EXPECT_EQ(ace[1]->GetDataBytes()->at(0), c.firstByte);
    // Two assembled bytes and the checksum; nothing of the surrounding memory is saved.
    EXPECT_EQ(ace[1]->GetDataBytes()->size(), 3u);
  }

  AssembledProgram program = Assembled(memory, 0x4000, {0xC9}, dir / "code.tzx");
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
  EXPECT_TRUE(std::filesystem::exists(dir / "code.tzx"));
  program.outputTape = dir / "code.pzx";
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::unsupported);
  EXPECT_FALSE(std::filesystem::exists(dir / "code.pzx"));
  program.outputTape = dir / "code.wav";
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::unsupported);
  program.outputTape = "/dev/full";
  // Appended as text, because joining an absolute path with / would replace the whole path.
  // /dev/full is no directory, so the file can't be created although its extension is accepted.
  program.outputTape += "/x.tap";
  EXPECT_NE(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
  // A second page is refused even when it is a copy of the first.
  program.pages.push_back(program.pages.front());
  program.outputTape = dir / "two.tap";
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::bad_param);

  // The page must hold EXWRCH for the autostart.
  AssembledProgram high = Assembled(memory, 0x4000, {0xC9}, dir / "high.tap");
  high.endAddress = 0x4000;
  // The page now covers the single address 0x4000, so there is no vector in it to save with the
  // code.
  high.pages[0].origin = 0x4000;
  high.pages[0].data.assign(1, 0xC9);
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(high), Status::unexpected);
  EXPECT_FALSE(std::filesystem::exists(dir / "high.tap"));
}

}  // namespace
