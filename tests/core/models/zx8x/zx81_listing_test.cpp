// BASIC listings, screen text and program files of the ZX80 and ZX81: the
// program and variables in memory, the programs on a tape, the screen read
// back as text, and assembled code turned into files that load and run.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "captured_log.h"
#include "core/basic/basic_generator.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_utils.h"
#include "test_support.h"
#include "zx81_rig.h"

namespace {

using BasicRig = zx81basictest::Rig;
using Lines = std::vector<std::pair<uint32_t, std::string>>;
using Bytes = std::vector<uint8_t>;

// A failed read is only reported through EXPECT and the bytes gathered so far are returned, so
// callers that index into the result check its size first.
Bytes ReadProgramFile(const std::filesystem::path& path) {
  Bytes bytes;
  EXPECT_EQ(utils::ReadFileBytes(path, bytes, 0, false), Status::ok);
  return bytes;
}

std::filesystem::path PrintTrap() { return velvtest::SharedPath("testdata/zx81/printtrap_test.p"); }

// Stores the low byte first, as the Z80 reads words: PutWord(m, 0x400C, 0x6000) puts 0x00 at
// 0x400C and 0x60 at 0x400D.
void PutWord(ZX81& m, uint16_t address, uint16_t value) {
  m.WriteByte(address, static_cast<uint8_t>(value));
  m.WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}

// Checks the status without stopping the test, so a refusal can be tested by passing the expected
// status and ignoring the lines.
Lines Dump(ZX81& m, Status expected = Status::ok) {
  Lines lines;
  EXPECT_EQ(m.DumpBASICArea(lines, std::nullopt), expected);
  return lines;
}

std::vector<std::string> Screen(const ZX81& m) {
  std::vector<std::string> lines;
  m.ScreenToText(lines);
  return lines;
}

// ---- BASIC in memory and on tape ----------------------------------------------------

class PrintTrapProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    image = ReadProgramFile(PrintTrap());
    // A fatal failure here keeps the test body from running. The tests read image[7] and image[8]
    // and rely on the program 116 bytes in, so a truncated file must not get through.
    ASSERT_GT(image.size(), 200u);
    // Loaded as the ROM's LOAD would: memory from VERSN on.
    for (std::size_t i = 0; i < image.size(); ++i) {
      rig.m->WriteByte(static_cast<uint16_t>(0x4009 + i), image[i]);
    }
  }
  // Each test gets its own fixture, so the system variables that one test overwrites are back to
  // the file's values in the next.
  BasicRig rig{Model::zx81};
  Bytes image;
};

// The expected listing of the test file, shared by the memory and the tape tests: both routes must
// give the same text, with the line number right-aligned to four characters.
const Lines kPrintTrapLines = {
    {1, "   1 CLS "},           {10, "  10 PRINT 1200+34"}, {20, "  20 PRINT \"HOLA\""},
    {30, "  30 STOP "},         {1000, "1000 SAVE \"TESt\""}, {1001, "1001 GOTO 1"},
};

TEST_F(PrintTrapProgram, ProgramAndVariablesInMemory) {
  // The display file after the program ends the listing.
  EXPECT_EQ(Dump(*rig.m), kPrintTrapLines);
  // The two overloads read the same area: this one decodes it into names and values, the one below
  // returns its raw bytes. An empty area is not zero bytes long but holds the end marker 0x80
  // alone.
  std::vector<BASICVariable> variables;
  EXPECT_EQ(rig.m->ReadBASICVariables(variables), Status::ok);
  EXPECT_TRUE(variables.empty());
  Bytes area;
  ASSERT_EQ(rig.m->ReadBASICVariables(area), Status::ok);
  EXPECT_EQ(area, Bytes{0x80});

  // Variables behind the program: a number and a string.
  const uint16_t vars = rig.m->ReadWord(0x4010);
  // The first byte of a variable has its type in the top three bits and the letter's code in the
  // low five: 0x60 | 0x06 = 0x66 is the number A. Its value is an exponent, 0x83 for 2^3, and a
  // mantissa whose top bit is implied: 0x20 stands for 0xA0, or 0.625, and 0.625 x 8 = 5. The
  // string has a two-byte length, low byte first, before its characters.
  const Bytes more = {0x60 | (0x26 & 0x1F), 0x83, 0x20, 0, 0, 0,  // A = 5 (a one-letter number)
                      0x40 | (0x27 & 0x1F), 2, 0, 0x2D, 0x2E,     // B$ = "HI"
                      0x80};
  // Writing starts at VARS itself, so the old end marker is overwritten and the new 0x80 takes
  // over its part. E_LINE (0x4014) must then move to VARS + 12, the 6 + 5 + 1 bytes written here.
  for (std::size_t i = 0; i < more.size(); ++i) rig.m->WriteByte(static_cast<uint16_t>(vars + i), more[i]);
  PutWord(*rig.m, 0x4014, static_cast<uint16_t>(vars + more.size()));
  variables.clear();
  ASSERT_EQ(rig.m->ReadBASICVariables(variables), Status::ok);
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(variables[0].name, "A");
  EXPECT_EQ(variables[0].value, "5.000000");
  EXPECT_EQ(variables[1].name, "B$");
  EXPECT_EQ(variables[1].value, "\"HI\"");

  // The area must end with its end marker just before E_LINE.
  PutWord(*rig.m, 0x4014, static_cast<uint16_t>(vars + more.size() - 1));
  EXPECT_EQ(rig.m->ReadBASICVariables(variables), Status::bad_param);
}

// Only VARS is changed here. The ZX81's program starts at 0x4009 + 116 = 0x407D and the display
// file lies between it and the variables, so VARS must be above 0x407D: 0x407E is the lowest value
// accepted. The upper cases show that the end of the RAM is a limit too.
TEST_F(PrintTrapProgram, SystemVariablesOutsideTheAreaAreRefused) {
  struct Case {
    uint16_t vars;
    Status status;
  } cases[] = {{0x407D, Status::bad_param}, {0x407C, Status::bad_param},
               {0x7FFF, Status::bad_param}, {0xC000, Status::bad_param}, {0x407E, Status::ok}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vars);
    PutWord(*rig.m, 0x4010, c.vars);
    Dump(*rig.m, c.status);
  }

  BasicRig zx80(Model::zx80);
  // On the ZX80 the variables follow the program directly, so VARS equal to the program's start,
  // 0x4028, is a valid empty program; one byte lower is refused.
  PutWord(*zx80.m, 0x4008, 0x4028);
  EXPECT_TRUE(Dump(*zx80.m).empty());
  PutWord(*zx80.m, 0x4008, 0x4027);
  Dump(*zx80.m, Status::bad_param);
}

TEST_F(PrintTrapProgram, TapeListingOfTheFileAndOfAGeneralisedDataBlock) {
  BasicProgramListing listing;
  // The deck is still empty, which is reported as missing media and not as an empty listing.
  EXPECT_EQ(rig.m->ListTapeBASIC(rig.deck, listing, std::nullopt), Status::no_media);

  ASSERT_EQ(rig.deck.InsertTape(std::make_shared<DataSource>(PrintTrap().string())), Status::ok);
  ASSERT_EQ(rig.m->ListTapeBASIC(rig.deck, listing, std::nullopt), Status::ok);
  EXPECT_EQ(listing.openingLine, "--- START OF TAPE (ZX81) ---");
  EXPECT_NE(listing.tapeName.find("printtrap_test.p"), std::string::npos);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].blockIndex, 0u);
  // Titles count blocks from 1, while blockIndex and the index argument count from 0.
  EXPECT_EQ(listing.entries[0].programTitle, "--- PROGRAM IN BLOCK 1---");
  EXPECT_EQ(listing.entries[0].programLines, kPrintTrapLines);
  EXPECT_TRUE(listing.entries[0].variablesTitle.empty());
  // The tape has one block, so index 1 is past its end. The same index becomes valid once the
  // second block is added below.
  EXPECT_EQ(rig.m->ListTapeBASIC(rig.deck, listing, std::nullopt, 1), Status::bad_param);

  // A TZX generalised data block holds the name in front of the image; the
  // program starts 116 bytes after the name, the variables VARS - 0x4009
  // bytes after it.
  Bytes named = {0x35, 0x37, 0x2E | 0x80};  // "PRI"
  named.insert(named.end(), image.begin(), image.end());
  // The image starts at 0x4009, so the VARS word at 0x4010 is found at offsets 7 and 8.
  const uint16_t vars = static_cast<uint16_t>(image[7] | (image[8] << 8));
  // The number goes in where the variables begin, in front of the end marker, so VARS stays right
  // and the marker still closes the area. The image's E_LINE keeps its old value, and the variable
  // is expected in the listing all the same.
  const std::size_t at = 3 + (vars - 0x4009u);
  const Bytes number = {0x60 | (0x26 & 0x1F), 0x83, 0x20, 0, 0, 0};  // A = 5
  named.insert(named.begin() + static_cast<long>(at), number.begin(), number.end());
  CassetteBlock::TZXGeneralisedDataBlock generalised;
  generalised.dataStream = named;
  ASSERT_EQ(rig.deck.GetBlockList().AddBlock(CassetteBlockType::tzx_generalised_data, 0, named.size(), generalised),
            Status::ok);
  BasicProgramListing second;
  // Starting at index 1 leaves out the file's own block, so the single entry must come from the
  // generalised data block.
  ASSERT_EQ(rig.m->ListTapeBASIC(rig.deck, second, std::nullopt, 1), Status::ok);
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(second.entries[0].blockIndex, 1u);
  EXPECT_EQ(second.entries[0].programTitle, "--- PROGRAM IN BLOCK 2---");
  EXPECT_EQ(second.entries[0].programLines, kPrintTrapLines);
  EXPECT_EQ(second.entries[0].variablesTitle, "--- VARIABLES IN BLOCKS 2 ---");
  const std::vector<std::pair<std::string, std::string>> expected = {{"A", "5.000000"}};
  EXPECT_EQ(second.entries[0].variableLines, expected);

  // Every block in turn.
  BasicProgramListing all;
  ASSERT_EQ(rig.m->ListTapeBASIC(rig.deck, all, std::nullopt), Status::ok);
  EXPECT_EQ(all.entries.size(), 2u);
}

// ---- Screen text -----------------------------------------------------------------------

TEST(ZX81ScreenText, CollapsedAndFullDisplayFiles) {
  BasicRig rig(Model::zx81);
  const uint16_t dfile = 0x6000;
  PutWord(*rig.m, 0x400C, dfile);
  // Collapsed: "HI" and an inverse "A" on the first line, 23 empty lines.
  Bytes collapsed = {0x76, 0x2D, 0x2E, 0x26 | 0x80, 0x76};
  collapsed.insert(collapsed.end(), 23, 0x76);
  for (std::size_t i = 0; i < collapsed.size(); ++i) rig.m->WriteByte(static_cast<uint16_t>(dfile + i), collapsed[i]);
  std::vector<std::string> lines = Screen(*rig.m);
  ASSERT_EQ(lines.size(), 24u);
  // Short lines are padded to 32 characters, and an inverse character reads as the plain one.
  EXPECT_EQ(lines[0], "HIA" + std::string(29, ' '));
  for (std::size_t i = 1; i < 24; ++i) EXPECT_EQ(lines[i], std::string(32, ' ')) << i;

  // Full: 32 characters and a NEWLINE per line; a keyword code shows as a
  // blank.
  Bytes full = {0x76};
  for (int line = 0; line < 24; ++line) {
    for (int column = 0; column < 32; ++column) {
      full.push_back(static_cast<uint8_t>(column == 31 ? 0xF5 : 0x26 + (line + column) % 26));
    }
    full.push_back(0x76);
  }
  for (std::size_t i = 0; i < full.size(); ++i) rig.m->WriteByte(static_cast<uint16_t>(dfile + i), full[i]);
  lines = Screen(*rig.m);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE ");
  EXPECT_EQ(lines[23], "XYZABCDEFGHIJKLMNOPQRSTUVWXYZAB ");
}

TEST(ZX81ScreenText, TheBootedScreenShowsTheCursor) {
  BasicRig rig(Model::zx81);
  ASSERT_TRUE(rig.Boot());
  ASSERT_TRUE(rig.Type("PRINT \"HELLO\""));
  const std::vector<std::string> lines = Screen(*rig.m);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "HELLO" + std::string(27, ' '));
  EXPECT_EQ(lines[23].substr(0, 4), "0/0 ");
}

// ---- Assembled code ----------------------------------------------------------------

// One page of code in the plain address space.
AssembledPage CodePage(uint16_t origin, const Bytes& code) {
  AssembledPage page;
  page.origin = origin;
  page.data = code;
  page.extentStart = origin;
  page.extentEnd = origin + static_cast<int32_t>(code.size()) - 1;
  page.assembled.assign(origin + code.size(), false);
  for (std::size_t i = 0; i < code.size(); ++i) page.assembled[origin + i] = true;
  return page;
}

TEST(ZX81MemoryPages, CopyModesAndRefusals) {
  BasicRig rig(Model::zx81);
  for (uint16_t a = 0x6000; a < 0x6010; ++a) rig.m->WriteByte(a, 0xEE);

  // Sparse and extent modes both write the gaps from the page's data.
  AssembledPage page = CodePage(0x6000, {1, 2, 3, 4});
  page.assembled[0x6001] = false;
  for (MemoryCopyMode mode : {MemoryCopyMode::sparse, MemoryCopyMode::extent}) {
    // Put back before each mode, so that the 2 found at 0x6001 was written by the mode being
    // tested and not by the one before.
    rig.m->WriteByte(0x6001, 0xEE);
    ASSERT_EQ(rig.m->SetMemoryPages({page}, mode), Status::ok);
    // The fifth byte read lies just past the extent and must keep its filler.
    EXPECT_EQ(rig.m->Memory().ReadMemoryBlock(0x6000, 5), (Bytes{1, 2, 3, 4, 0xEE}));
  }
  // 16 K of RAM: the mirror at 0xC000 shows the same bytes.
  EXPECT_EQ(rig.m->ReadByte(0xE000), 1);
  EXPECT_EQ(rig.m->SetMemoryPages({}, MemoryCopyMode::sparse), Status::ok);

  // New: the whole data from address 0 on; the ROM keeps its bytes.
  AssembledPage image;
  // Here the data starts at address 0 and covers the ROM and the RAM up to 0x6003, while the
  // extent names only the last four bytes. The 0x55 expected at 0x4100, outside the extent, tells
  // this mode from the other two.
  image.data.assign(0x6004, 0x55);
  image.extentStart = 0x6000;
  image.extentEnd = 0x6003;
  const uint8_t rom = rig.m->ReadByte(0x0100);
  ASSERT_EQ(rig.m->SetMemoryPages({image}, MemoryCopyMode::fresh), Status::ok);
  EXPECT_EQ(rig.m->ReadByte(0x0100), rom);
  EXPECT_EQ(rig.m->ReadByte(0x4100), 0x55);
  EXPECT_EQ(rig.m->ReadByte(0x6003), 0x55);

  // A RAM page refuses the whole output before anything is written.
  velvtest::LogCapture log({"[ZX81] "});
  const uint8_t before = rig.m->ReadByte(0x6100);
  AssembledPage paged = CodePage(0x6000, {9});
  paged.pageId = 3;
  // The acceptable page comes first on purpose: if pages were checked one by one while copying,
  // 0x6100 would already hold 7 when the second is refused.
  EXPECT_EQ(rig.m->SetMemoryPages({CodePage(0x6100, {7}), paged}, MemoryCopyMode::sparse), Status::unsupported);
  EXPECT_EQ(rig.m->ReadByte(0x6100), before);
  EXPECT_EQ(log.Count("[ZX81] Memory pages are not supported for the ZX81: "), 1);
}

// A small program: stores 0x42 at 0x7F00 and returns to BASIC.
const Bytes kCode = {0x3E, 0x42, 0x32, 0x00, 0x7F, 0xC9};

// The code never refers to its own address, so it works wherever the loader file places it. Tests
// change the output path, name, pages or loading screen of the returned program as they need.
AssembledProgram Program(const std::filesystem::path& output) {
  AssembledProgram program;
  program.pages.push_back(CodePage(0x4000, kCode));
  program.callForm = LoaderCallForm::rand;
  program.outputTape = output;
  return program;
}

// Loads the file into a booted machine of the model and runs it; true when
// the code ran.
bool LoadsAndRuns(Model model, const std::filesystem::path& file, Lines* listed = nullptr) {
  BasicRig rig(model);
  EXPECT_TRUE(rig.Boot());
  // Cleared first, so that a 0x42 found here afterwards was stored by the code.
  rig.m->WriteByte(0x7F00, 0);
  EXPECT_EQ(rig.deck.InsertTape(std::make_shared<DataSource>(file.string())), Status::ok);
  // The ZX80's LOAD takes no name; on the ZX81 an empty name accepts the first program found.
  EXPECT_TRUE(rig.Type(model == Model::zx80 ? "LOAD" : "LOAD \"\"")) << "LOAD";
  // Listed between LOAD and RUN, so the caller sees the program as it was loaded, before its code
  // has run.
  if (listed) *listed = Dump(*rig.m);
  EXPECT_TRUE(rig.Type("RUN")) << "RUN";
  // On failure the listing and the screen are printed, since the ROM's report on the screen tells
  // where the run stopped.
  if (rig.m->ReadByte(0x7F00) != 0x42) {
    for (const auto& l : Dump(*rig.m)) std::cerr << l.second << "\n";
    for (const auto& l : Screen(*rig.m)) std::cerr << "|" << l << "|\n";
  }
  return rig.m->ReadByte(0x7F00) == 0x42;
}

TEST(ZX81LoaderFiles, ProgramFilesLoadAndRunTheirCode) {
  const std::filesystem::path dir = velvtest::MakeTempDir("zx81files");
  struct Case {
    Model model;
    std::string file;
  } cases[] = {{Model::zx81, "game.p"}, {Model::zx81, "game.p81"}, {Model::zx81, "game.81"},
               {Model::zx80, "game.o"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The maker is never booted: building the file needs the model, not a running ROM. Loading
    // happens in a separate machine, so nothing can be left over from this one.
    BasicRig maker(c.model);
    const std::filesystem::path path = dir / c.file;
    ASSERT_EQ(maker.m->CreateTapeFromAssembledPages(Program(path)), Status::ok);
    EXPECT_EQ(maker.host.recent, std::vector<std::filesystem::path>{path});
    Lines listed;
    EXPECT_TRUE(LoadsAndRuns(c.model, path, &listed));
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, 10u);
    EXPECT_NE(listed[0].second.find("REM MADE BY"), std::string::npos);
  }
  // A .p81 file begins with the name: the file's stem in character codes,
  // bit 7 on the last.
  const Bytes p81 = ReadProgramFile(dir / "game.p81");
  // The letters count up from 0x26 for A: G is 0x2C, M is 0x32 and E is 0x2A, which becomes 0xAA
  // as the last. The 0x00 after them is already the first byte of the memory image.
  EXPECT_EQ(Bytes(p81.begin(), p81.begin() + 5), (Bytes{0x2C, 0x26, 0x32, 0x2A | 0x80, 0x00}));
  const Bytes p = ReadProgramFile(dir / "game.p");
  // Behind its four-byte name the .p81 file is byte for byte the .p file.
  EXPECT_EQ(Bytes(p81.begin() + 4, p81.end()), p);
}

TEST(ZX81LoaderFiles, P81NamesAreCharacterCodesNeverKeywords) {
  const std::filesystem::path dir = velvtest::MakeTempDir("zx81names");
  struct Case {
    std::string name;
    Bytes codes;
  } cases[] = {
      {"PRINT", {0x35, 0x37, 0x2E, 0x33, 0x39 | 0x80}},  // not the PRINT keyword
      {"run it", {0x37, 0x3A, 0x33, 0x00, 0x2E, 0x39 | 0x80}},
      {"", {0x2B, 0x2E, 0x31, 0x2A | 0x80}},  // the file's stem, "file"
      {"`", {0x0F | 0x80}},  // no keyword switch here: a character the set lacks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasicRig rig(Model::zx81);
    AssembledProgram program = Program(dir / "file.p81");
    program.tapeProgramName = c.name;
    ASSERT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
    const Bytes file = ReadProgramFile(program.outputTape);
    // Guards the range copied and the byte read after it, which would otherwise run past the end
    // of a short file.
    ASSERT_GT(file.size(), c.codes.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(c.codes.size())), c.codes);
    EXPECT_EQ(file[c.codes.size()], 0x00);  // VERSN follows
    // The file reads back as a tape.
    EXPECT_EQ(rig.deck.InsertTape(std::make_shared<DataSource>(program.outputTape.string())), Status::ok);
    ASSERT_EQ(rig.deck.GetBlocks().size(), 1u);
  }
  // A long name is cut to 127 codes.
  BasicRig rig(Model::zx81);
  AssembledProgram program = Program(dir / "long.p81");
  program.tapeProgramName = std::string(200, 'A');
  ASSERT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
  const Bytes file = ReadProgramFile(program.outputTape);
  // Of 200 letters, 127 remain at offsets 0 to 126. The end bit moves to the last one kept, giving
  // 0xA6, and the image follows at 127.
  EXPECT_EQ(file[126], 0x26 | 0x80);
  EXPECT_EQ(file[127], 0x00);
}

TEST(ZX81LoaderFiles, RefusalsAndFailedWrites) {
  const std::filesystem::path dir = velvtest::MakeTempDir("zx81refused");
  velvtest::LogCapture log({"[ZX81] "});
  BasicRig rig(Model::zx81);
  AssembledProgram program = Program(dir / "game.tap");
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::unsupported);
  EXPECT_EQ(log.Count("[ZX81] Unsupported ZX81 tape image type: " + program.outputTape.string()), 1);
  // The type is refused before any file is created.
  EXPECT_FALSE(std::filesystem::exists(program.outputTape));

  BasicRig zx80(Model::zx80);
  // The types depend on the model: .p belongs to the ZX81, and the message names the machine that
  // refused it.
  program.outputTape = dir / "game.p";
  EXPECT_EQ(zx80.m->CreateTapeFromAssembledPages(program), Status::unsupported);
  EXPECT_EQ(log.Count("[ZX81] Unsupported ZX80 tape image type: "), 1);

  // The path is a valid ZX81 one by now, so the second page is the only reason for the refusal. It
  // is removed again below because the later steps need a single page.
  program.pages.push_back(program.pages.front());
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::bad_param);
  EXPECT_EQ(log.Count("[ZX81] Expected exactly one assembled page, not 2!"), 1);
  program.pages.pop_back();

  program.loadingScreen = dir / "screen.scr";
  // A loading screen is dropped with a message and is not an error. This call also creates game.p,
  // the regular file that the failed write below needs in its path.
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::ok);
  EXPECT_EQ(log.Count("[ZX81] Ignoring loading screen parameter"), 1);

  // A path below a regular file cannot be written.
  program.outputTape = dir / "game.p" / "inner.p";
  // The successful write above has been added to the recent files; without clearing them the check
  // for an empty list could not show that a failed write adds nothing.
  rig.host.recent.clear();
  EXPECT_EQ(rig.m->CreateTapeFromAssembledPages(program), Status::error_saving_file);
  EXPECT_TRUE(rig.host.recent.empty());
}

// ---- A typed program saved and loaded -------------------------------------------------

TEST(ZX81SaveAndLoad, ATypedProgramListsTheSameAfterLoading) {
  const std::filesystem::path dir = velvtest::MakeTempDir("zx81save");
  struct Case {
    Model model;
    std::vector<std::string> lines;
    std::string save, load, file;
  } cases[] = {
      {Model::zx81, {"10 PRINT \"HI\"", "20 LET A=PI*2", "30 GOTO 10"}, "SAVE \"PROG\"", "LOAD \"\"", "prog.p"},
      {Model::zx80, {"10 PRINT \"HI\"", "20 LET A=2", "30 GO TO 10"}, "SAVE", "LOAD", "prog.o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    BasicRig typist(c.model);
    ASSERT_TRUE(typist.Boot());
    for (const std::string& line : c.lines) ASSERT_TRUE(typist.Type(line)) << line;
    // The listing in memory is the reference for both later comparisons, with the tape block and
    // with the reloaded program, so the exact spelling of each line need not be given here.
    const Lines typed = Dump(*typist.m);
    ASSERT_EQ(typed.size(), c.lines.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
      EXPECT_EQ(typed[i].first, (i + 1) * 10);
    }

    // Recording has to be on before SAVE is typed, as the deck makes the block from what the
    // machine sends while it runs.
    ASSERT_EQ(typist.deck.ToggleRecording(), Status::ok);
    ASSERT_TRUE(typist.Type(c.save));
    ASSERT_EQ(typist.deck.GetBlocks().size(), 1u);
    BasicProgramListing listing;
    ASSERT_EQ(typist.m->ListTapeBASIC(typist.deck, listing, std::nullopt), Status::ok);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries[0].programLines, typed);
    // The extension selects the model's file type, .p for the ZX81 and .o for the ZX80.
    ASSERT_EQ(typist.deck.SaveTapeAs(dir / c.file), Status::ok);

    // A second machine is booted, so the lines listed at the end can only have come from the file.
    BasicRig fresh(c.model);
    ASSERT_TRUE(fresh.Boot());
    ASSERT_EQ(fresh.deck.InsertTape(std::make_shared<DataSource>((dir / c.file).string())), Status::ok);
    ASSERT_TRUE(fresh.Type(c.load));
    EXPECT_EQ(Dump(*fresh.m), typed);
  }
}

}  // namespace
