// The 48K's BASIC services read back from the real ROM: the editor's state
// while keyboard assist types, reports while spooling, the program and
// variables in memory, the screen as text, and the auto-load commands.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../tape/deck_test_support.h"
#include "core/foundations/file_utils.h"
#include "core/machine/keyboard_assist.h"
#include "core/machine/basic_program_listing.h"
#include "core/models/spectrum/speccy48.h"
#include "core/tape/flash_loader.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

using speccytest::RunFrame;
using speccytest::RunFrames;
using decktest::TypingDeckHost;

// Messages keyboard assist leaves for the user; peripherals from a test's
// factory.
class MessageLink : public machinetest::FakeHostLink {
 public:
  void AddMessageForUser(const std::string& text, MessageStyle, uint32_t) override {
    messages.push_back(text);
  }
  std::vector<std::string> messages;
};

class SpeccyBasic : public ::testing::Test {
 protected:
  void SetUp() override {
    m = speccytest::BootedSpeccy48(host);
    ASSERT_NE(m, nullptr);
  }

  // Types the text through keyboard assist and lets the ROM finish with it.
  void Type(const std::string& text, bool enter) {
    ASSERT_EQ(m->Spooler().QueueKeyboardAssist(text, enter), Status::ok);
    for (int f = 0; f < 3000 && m->Spooler().GetKeyboardAssistState() != keyboard_assist::idle; ++f) {
      RunFrame(*m);
    }
    ASSERT_EQ(m->Spooler().GetKeyboardAssistState(), keyboard_assist::idle) << "typing never finished";
    RunFrames(*m, 20);
  }

  std::vector<std::string> Screen() const {
    std::vector<std::string> lines;
    m->ScreenToText(lines);
    return lines;
  }

  void PokeWord(uint16_t address, uint16_t value) {
    m->WriteByte(address, static_cast<uint8_t>(value));
    m->WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
  }

  MessageLink host;
  std::unique_ptr<Speccy48> m;
};

TEST_F(SpeccyBasic, AtTheStartUpMessageTheEditorIsEmptyAndReady) {
  EXPECT_EQ(m->GetCursorMode(), 'K');
  std::optional<int32_t> code = 5;
  EXPECT_EQ(m->GetEditorState(code), 0);
  EXPECT_FALSE(code.has_value());
  EXPECT_TRUE(m->IsReadyForKeystroke());

  const std::vector<std::string> lines = Screen();
  ASSERT_EQ(lines.size(), 24u);
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 32u);
  // The copyright sign reads as C.
  EXPECT_EQ(lines[23], "C 1982 Sinclair Research Ltd    ");
  EXPECT_EQ(lines[0], std::string(32, ' '));
}

TEST_F(SpeccyBasic, TypedTextWaitsInTheEditLine) {
  Type("PRINT 12", false);
  EXPECT_EQ(m->GetCursorMode(), 'L');
  std::optional<int32_t> code;
  EXPECT_EQ(m->GetEditorState(code), 1);
  EXPECT_FALSE(code.has_value());
  // The edit line holds the token, the digits and the closing ENTER.
  const uint16_t eLine = m->ReadWord(0x5C59);
  EXPECT_EQ(m->Memory().ReadMemoryBlock(eLine, 4), (std::vector<uint8_t>{0xF5, '1', '2', 0x0D}));
  // Caps lock shows as C.
  m->WriteByte(0x5C6A, static_cast<uint8_t>(m->ReadByte(0x5C6A) | 0x08));
  EXPECT_EQ(m->GetCursorMode(), 'C');
  for (auto [mode, letter] : {std::pair<uint8_t, char>{1, 'E'}, {2, 'G'}, {4, '?'}}) {
    m->WriteByte(0x5C41, mode);
    EXPECT_EQ(m->GetCursorMode(), letter);
  }
}

TEST_F(SpeccyBasic, KeystrokesCarryTheTokenisedLine) {
  KeyboardAssistRequest request;
  request.sendEnter = true;
  ASSERT_EQ(m->TextToKeystrokes("print 1", request), Status::ok);
  EXPECT_EQ(request.text, "PRINT 1");
  ASSERT_EQ(request.keys.size(), 3u);
  EXPECT_EQ(request.keys.back(), 0xFF21);  // ENTER
}

TEST_F(SpeccyBasic, ScreenTextMatchesPrintedCharactersInEitherVideo) {
  Type("PRINT AT 5,3;\"Hello\";INVERSE 1;\"AB\";INVERSE 0;CHR$ 96;CHR$ 127;CHR$ 129;\"!\"", true);
  const std::vector<std::string> lines = Screen();
  ASSERT_EQ(lines.size(), 24u);
  // The pound sign reads as $, the copyright sign as C, a block graphic as
  // a blank.
  EXPECT_EQ(lines[5].substr(0, 16), "   HelloAB$C !  ") << lines[5];
  EXPECT_EQ(lines[23].substr(0, 9), "0 OK, 0:1");
}

TEST_F(SpeccyBasic, ScreenTextFollowsAFontInRAM) {
  // A copy of the ROM font with 'A' changed: CHARS points at the copy.
  const uint16_t font = 0xF000;
  for (uint16_t i = 0; i < 768; ++i) {
    m->WriteByte(static_cast<uint16_t>(font + i), m->ReadByte(static_cast<uint16_t>(0x3D00 + i)));
  }
  m->WriteByte(static_cast<uint16_t>(font + ('A' - 32) * 8 + 3), 0x5A);
  PokeWord(0x5C36, static_cast<uint16_t>(font - 256));
  // The start-up text has no capital A, so it reads as before.
  EXPECT_EQ(Screen()[23].substr(0, 28), "C 1982 Sinclair Research Ltd");
  // A cell drawn with the changed glyph reads as A; the ROM's A no longer.
  const uint16_t cell = 0x4000;
  for (uint16_t k = 0; k < 8; ++k) {
    m->WriteByte(static_cast<uint16_t>(cell + 256 * k), m->ReadByte(static_cast<uint16_t>(font + ('A' - 32) * 8 + k)));
    m->WriteByte(static_cast<uint16_t>(cell + 1 + 256 * k), m->ReadByte(static_cast<uint16_t>(0x3D00 + ('A' - 32) * 8 + k)));
  }
  RunFrame(*m);
  EXPECT_EQ(Screen()[0].substr(0, 2), "A ");
}

TEST_F(SpeccyBasic, AReportWhileSpoolingIsReadBack) {
  MessageLink& link = host;
  const std::string text = "PRINT x\nPRINT 1\n";
  ASSERT_EQ(m->Spooler().Spool(memview(reinterpret_cast<const uint8_t*>(text.data()), text.size()), true),
            Status::ok);
  std::optional<int32_t> seen;
  for (int f = 0; f < 3000 && m->Spooler().IsSpoolingActive(); ++f) {
    RunFrame(*m);
    std::optional<int32_t> code;
    if (m->GetEditorState(code) == 2) seen = code;
    m->Spooler().ContinueSpooling();
  }
  ASSERT_FALSE(m->Spooler().IsSpoolingActive());
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, 2);  // ERR_NR 1 + 1
  EXPECT_EQ(m->GetErrorCodeText(*seen), "Variable not found");
  EXPECT_EQ(m->Spooler().GetLastSpoolResult(), Status::cancelled);
  ASSERT_EQ(link.messages.size(), 1u);
  EXPECT_EQ(link.messages[0],
            "Spooling unable to enter line 1 due to editor showing error: Variable not found "
            "(the line: PRINT x; 1 line after it not spooled)");
  // Outside spooling the same report is not an editor state.
  std::optional<int32_t> code;
  EXPECT_NE(m->GetEditorState(code), 2);
  EXPECT_FALSE(code.has_value());
}

TEST_F(SpeccyBasic, AReportWrittenFromTheInterface1ROMCarriesBit6) {
  // Stand in for the spooler having sent a line, and for the writer of
  // ERR_NR being code in the Interface 1 ROM.
  const std::string text = "REM\n";
  ASSERT_EQ(m->Spooler().Spool(memview(reinterpret_cast<const uint8_t*>(text.data()), text.size()), true),
            Status::ok);
  m->Spooler().ContinueSpooling();
  ASSERT_GT(m->Spooler().GetSpoolIndex(), 0u);
  m->WriteByte(Speccy::kErrNrAddress, 0x10);
  std::optional<int32_t> code;
  EXPECT_EQ(m->GetEditorState(code), 2);
  EXPECT_EQ(code, 0x11);
  m->errorReportOrigin = static_cast<uint8_t>(ROMType::zx_if1);
  EXPECT_EQ(m->GetEditorState(code), 2);
  EXPECT_EQ(code, 0x51);
}

TEST_F(SpeccyBasic, ReportCodesAndTexts) {
  struct Case {
    int32_t code;
    bool valid;
    const char* text;
  };
  const Case cases[] = {
      {0, true, "OK"},
      {2, true, "Variable not found"},
      {27, true, nullptr},
      {28, false, "Merge error"},
      {35, false, "File does not exist"},
      {43, false, "Bad parameter"},
      {44, false, "<Bad Error # 44>"},
      {0x40 | 23, true, nullptr},
      {0x40 | 24, false, "<Bad Error # 88>"},
      {-1, false, "<Bad Error # -1>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m->IsValidErrorCode(c.code), c.valid) << c.code;
    const std::string text = Speccy::GetSpectrumErrorReportText(c.code);
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.code;
    }
    if (c.valid) {
      EXPECT_EQ(text, m->GetErrorCodeText(c.code)) << c.code;
    }
  }
  EXPECT_EQ(m->GetRunCommand(), "RUN");
}

TEST_F(SpeccyBasic, KeyHoldCountGrowsWithTheEditLine) {
  EXPECT_EQ(m->GetKeyHoldCount(), 48);  // empty edit line
  // An edit line of 130 characters (expanded) spans three screen rows.
  const uint16_t e = 0x9000;
  for (uint16_t i = 0; i < 130; ++i) m->WriteByte(static_cast<uint16_t>(e + i), 'A');
  PokeWord(0x5C59, e);
  PokeWord(0x5C65, e + 132);
  EXPECT_EQ(m->GetKeyHoldCount(), 96);
  // Tokens count with their expansion: 20 PRINTs are 5 characters and a
  // blank each.
  for (uint16_t i = 0; i < 20; ++i) m->WriteByte(static_cast<uint16_t>(e + i), 0xF5);
  PokeWord(0x5C65, e + 22);
  EXPECT_EQ(m->GetKeyHoldCount(), 48 * 1);
  // E_LINE at or past STKEND, or a line of 768 bytes or more: the base.
  PokeWord(0x5C65, e);
  EXPECT_EQ(m->GetKeyHoldCount(), 48);
  PokeWord(0x5C65, e + 770);
  EXPECT_EQ(m->GetKeyHoldCount(), 48);
  // The Currah MicroSpeech doubles every hold.
  machinetest::FakePeripheralFactory factory{host};
  ASSERT_TRUE(m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::currah_uspeech), true));
  EXPECT_EQ(m->GetKeyHoldCount(), 96);
  for (uint16_t i = 0; i < 20; ++i) m->WriteByte(static_cast<uint16_t>(e + i), 'A');
  PokeWord(0x5C65, e + 132);
  EXPECT_EQ(m->GetKeyHoldCount(), 192);
  m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::currah_uspeech), false);
}

TEST_F(SpeccyBasic, ProgramAndVariablesInMemory) {
  std::vector<uint8_t> bytes;
  ASSERT_EQ(m->ReadBASICVariables(bytes), Status::ok);
  EXPECT_EQ(bytes, std::vector<uint8_t>{0x80});  // no variables yet

  Type("10 PRINT \"hi\"", true);
  Type("20 GO TO 10", true);
  Type("LET a=5", true);
  std::vector<std::pair<uint32_t, std::string>> lines;
  ASSERT_EQ(m->DumpBASICArea(lines, std::nullopt), Status::ok);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, 10u);
  EXPECT_EQ(lines[0].second, "  10 PRINT \"hi\"");
  EXPECT_EQ(lines[1].second, "  20 GO TO 10");

  std::vector<BASICVariable> variables;
  ASSERT_EQ(m->ReadBASICVariables(variables), Status::ok);
  ASSERT_EQ(variables.size(), 1u);
  EXPECT_EQ(variables[0].name, "a");
  EXPECT_EQ(variables[0].value, "5");

  // System variables that delimit no area.
  const uint16_t vars = m->ReadWord(0x5C4B);
  const uint16_t eLine = m->ReadWord(0x5C59);
  PokeWord(0x5C4B, 0x5000);  // in the screen
  EXPECT_EQ(m->ReadBASICVariables(bytes), Status::bad_param);
  PokeWord(0x5C4B, eLine);
  EXPECT_EQ(m->ReadBASICVariables(variables), Status::bad_param);
  PokeWord(0x5C4B, vars);
  m->WriteByte(static_cast<uint16_t>(eLine - 1), 0x00);
  EXPECT_EQ(m->ReadBASICVariables(bytes), Status::bad_param);
  lines.clear();
  PokeWord(0x5C53, 0x4000);
  EXPECT_EQ(m->DumpBASICArea(lines, std::nullopt), Status::bad_param);
  PokeWord(0x5C53, static_cast<uint16_t>(vars + 1));
  EXPECT_EQ(m->DumpBASICArea(lines, std::nullopt), Status::bad_param);
  EXPECT_TRUE(lines.empty());
}

// ---- Auto-load --------------------------------------------------------------------

std::vector<uint8_t> Header(uint8_t type) {
  std::vector<uint8_t> h(19, 0);
  h[1] = type;
  std::memcpy(&h[2], "name      ", 10);
  return h;
}

TEST(SpeccyAutoLoad, CommandsByTape) {
  speccytest::LocateRoms();
  const std::vector<uint8_t> data = {0xFF, 1, 2, 3, 0xFF};
  std::vector<uint8_t> nineteenData(19, 0x11);
  nineteenData[0] = 0xFF;
  nineteenData[1] = 3;
  // Flag-0 blocks that are no 19-byte header: one too short for a header's
  // bytes, one as long as them without the parity byte, one longer (an
  // assembler's source file, its second byte 3 as a CODE header's).
  const std::vector<uint8_t> shortHeader = {0, 3, 'x', 'y', 0};
  std::vector<uint8_t> eighteen = Header(3);
  eighteen.pop_back();
  std::vector<uint8_t> longHeader = Header(3);
  longHeader.insert(longHeader.end(), 17, 0x5A);
  struct Case {
    const char* what;
    Model model;
    bool flash;
    std::vector<std::vector<uint8_t>> blocks;
    const char* command;
  };
  const std::vector<Case> cases = {
      {"no tape", Model::spectrum_48k, true, {}, "LOAD\"\""},
      {"program", Model::spectrum_48k, true, {Header(0), data}, "LOAD\"\""},
      {"code", Model::spectrum_48k, false, {Header(3), data}, "LOAD\"\"CODE"},
      {"code, flash on a 48K", Model::spectrum_48k, true, {Header(3), data}, "LOAD\"\"CODE"},
      {"code on a 16K", Model::spectrum_16k, false, {Header(3), data}, "LOAD\"\"CODE"},
      {"code, flash on a 16K", Model::spectrum_16k, true, {Header(3), data},
       "PAUSE 1:LOAD\"\"CODE"},
      {"data first", Model::spectrum_48k, false, {data, Header(3), data}, "LOAD\"\"CODE"},
      {"program first", Model::spectrum_48k, false, {Header(0), data, Header(3), data},
       "LOAD\"\""},
      {"code header last", Model::spectrum_48k, false, {Header(0), data, Header(3)}, "LOAD\"\""},
      // The ROM passes over blocks that are no header: the first it reads as
      // one decides.
      {"19-byte data block", Model::spectrum_48k, false, {nineteenData, Header(3), data},
       "LOAD\"\"CODE"},
      {"short flag-0 block", Model::spectrum_48k, false, {shortHeader, Header(3), data},
       "LOAD\"\"CODE"},
      {"longer flag-0 block", Model::spectrum_48k, false, {longHeader, data, Header(3), data},
       "LOAD\"\""},
      {"18-byte flag-0 block", Model::spectrum_48k, false, {eighteen, Header(3), data},
       "LOAD\"\""},
      // CODE saved ahead of the BASIC loader that loads it.
      {"code then program", Model::spectrum_48k, false, {Header(3), data, Header(0), data},
       "LOAD\"\""},
      {"code then program, flash on a 16K", Model::spectrum_16k, true,
       {Header(3), data, Header(3), data, Header(0), data}, "LOAD\"\""},
      {"code then arrays", Model::spectrum_48k, false,
       {Header(3), data, Header(1), data, Header(2), data}, "LOAD\"\"CODE"},
      {"code then a program header last", Model::spectrum_48k, false,
       {Header(3), data, Header(0)}, "LOAD\"\"CODE"},
  };
  for (const Case& c : cases) {
    NullMachineContext context;
    TapeDeck deck(context);
    for (const auto& bytes : c.blocks) {
      ASSERT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::zx_spectrum, 0, bytes.size(),
                                     CassetteBlock::TAPBlock{bytes}),
                Status::ok);
    }
    deck.SetFlashLoad(c.flash);
    Speccy48 m(static_cast<int32_t>(c.model), context);
    ASSERT_EQ(m.Initialise(), Status::ok);
    EXPECT_EQ(m.GetAutoLoadCommand(deck), c.command) << c.what;
  }
}

// A 48K whose deck types its LOAD through its keyboard assist, flash loading on, with
// the sierpinsky tape: how many frames until its program is in memory.
struct TypedLoadDeck {
  TypingDeckHost host;
  TapeDeck deck{host};
  TypedLoadDeck() { host.deckLink = &deck; }  // before the machine is made
};

struct TypedLoadRig : TypedLoadDeck {
  Speccy48 m{static_cast<int32_t>(Model::spectrum_48k), host};
  std::vector<uint8_t> program;

  ~TypedLoadRig() {
    deck.Reset();
    host.machine = nullptr;
  }
  Status Start() {
    const Status status = m.Initialise();
    host.machine = &m;
    host.Settings().TapeFlashLoad = true;
    return status;
  }
  Status InsertTape() {
    const Status status = deck.InsertTape(
        std::make_shared<DataSource>(velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string()));
    if (status != Status::ok) return status;
    deck.StartAutoLoad();
    const auto& data = deck.GetBlocks().at(1).Payload<CassetteBlock::TAPBlock>().data;
    program.assign(data.begin() + 1, data.end() - 1);
    return status;
  }
  bool Loaded() {
    return m.Memory().ReadMemoryBlock(m.ReadWord(0x5C53), static_cast<uint32_t>(program.size())) == program;
  }
  int FramesUntilLoaded(int limit) {
    int frames = 0;
    while (!Loaded() && frames < limit) {
      RunFrame(m);
      ++frames;
    }
    return frames;
  }
};

TEST(SpeccyAutoLoad, InsertingATapeTypesLoadAndTheProgramArrives) {
  speccytest::LocateRoms();
  TypedLoadRig rig;
  ASSERT_EQ(rig.Start(), Status::ok);
  RunFrames(rig.m, 50);

  ASSERT_EQ(rig.InsertTape(), Status::ok);
  // The machine's keyboard assist holds the LOAD the deck asked for.
  ASSERT_EQ(rig.m.Spooler().GetKeyboardAssistQueueLength(), 1u);
  // The machine found the deck through its host for its command.
  EXPECT_EQ(rig.m.GetAutoLoadCommand(), "LOAD\"\"");
  // Boot, typing and a flash load: well under the 11 s the tape plays for.
  const int frames = rig.FramesUntilLoaded(500);
  EXPECT_TRUE(rig.Loaded()) << "after " << frames << " frames";
  EXPECT_LT(frames, 500);
}

// The deck queues LOAD "" on a machine fresh from its power-on RAM fill and
// then resets it: what that RAM held where the system variables will be (an
// edit line of any length) must not change when the ROM is given the keys.
// The same tape arrives at the same frame, whatever the RAM held.
TEST(SpeccyAutoLoad, ThePowerOnRAMDoesNotDelayTheTypedLoad) {
  speccytest::LocateRoms();
  struct Case {
    const char* what;
    uint16_t lineLength;  // 0: E_LINE and STKEND say the line is empty
  };
  std::vector<int> framesToLoad;
  for (const Case& c : {Case{"an empty edit line", 0}, Case{"a 400-character edit line", 400}}) {
    SCOPED_TRACE(c.what);
    TypedLoadRig rig;
    ASSERT_EQ(rig.Start(), Status::ok);
    Speccy48& m = rig.m;
    // Not one frame run: the system variables are whatever the fill left.
    const auto writeWord = [&m](uint16_t address, uint16_t value) {
      m.WriteByte(address, static_cast<uint8_t>(value));
      m.WriteByte(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
    };
    constexpr uint16_t kLine = 0x8000;
    writeWord(0x5C59, kLine);                                               // E_LINE
    writeWord(0x5C65, static_cast<uint16_t>(kLine + c.lineLength + 2));  // STKEND
    for (uint16_t i = 0; i < c.lineLength; ++i) m.WriteByte(static_cast<uint16_t>(kLine + i), 'A');

    ASSERT_EQ(rig.InsertTape(), Status::ok);
    const int frames = rig.FramesUntilLoaded(1000);
    EXPECT_LT(frames, 1000) << "the program never arrived";
    framesToLoad.push_back(frames);
  }
  EXPECT_EQ(framesToLoad[1], framesToLoad[0]);
}

// ---- Programs on tape ------------------------------------------------------------------

// A TAP block: flag, body, checksum.
std::vector<uint8_t> TapBlock(uint8_t flag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> block = {flag};
  block.insert(block.end(), body.begin(), body.end());
  uint8_t sum = 0;
  for (uint8_t b : block) sum ^= b;
  block.push_back(sum);
  return block;
}

std::vector<uint8_t> HeaderBody(uint8_t type, const char* name, uint16_t length, uint16_t p1,
                                uint16_t p2) {
  std::vector<uint8_t> body = {type};
  std::string padded = std::string(name) + std::string(10, ' ');
  body.insert(body.end(), padded.begin(), padded.begin() + 10);
  for (uint16_t w : {length, p1, p2}) {
    body.push_back(static_cast<uint8_t>(w));
    body.push_back(static_cast<uint8_t>(w >> 8));
  }
  return body;
}

// A host whose machine, once a test sets it, is the test's, so that
// inserting a tape keeps it.
class HostWithMachine : public NullMachineContext {
 public:
  Machine* GetMachine() override { return machine; }
  Machine* machine = nullptr;
};

class SpeccyTapeListing : public ::testing::Test {
 protected:
  void SetUp() override {
    speccytest::LocateRoms();
    ASSERT_EQ(m.Initialise(), Status::ok);
  }
  void Add(const std::vector<uint8_t>& tapBlock) {
    ASSERT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::zx_spectrum, 0, tapBlock.size(),
                                   CassetteBlock::TAPBlock{tapBlock}),
              Status::ok);
    if (!deck.HasTape()) deck.CreateBlankTape();
  }
  HostWithMachine host;
  Speccy48 m{static_cast<int32_t>(Model::spectrum_48k), host};
  TapeDeck deck{host};
  BasicProgramListing listing;
};

TEST_F(SpeccyTapeListing, ALoaderMadeByZmakebasAndItsCodeListOneEntry) {
  VELV_REQUIRE_TOOL("zmakebas");
  const std::filesystem::path dir = velvtest::MakeTempDir();
  std::ofstream(dir / "loader.bas") << "10 CLEAR 32767\n20 LOAD \"\"CODE\n30 RANDOMIZE USR 32768\n";
  ASSERT_EQ(velvtest::RunCommand("cd '" + dir.string() +
                                 "' && zmakebas -a 10 -n loader -o game.tap loader.bas"),
            0);
  // The CODE file after the loader.
  std::vector<uint8_t> tap;
  ASSERT_EQ(utils::ReadFileBytes(dir / "game.tap", tap, 0, false), Status::ok);
  for (const auto& block : {TapBlock(0, HeaderBody(3, "code", 2, 32768, 32768)),
                            TapBlock(0xFF, {0x3E, 0xC9})}) {
    tap.push_back(static_cast<uint8_t>(block.size()));
    tap.push_back(static_cast<uint8_t>(block.size() >> 8));
    tap.insert(tap.end(), block.begin(), block.end());
  }
  ASSERT_EQ(utils::WriteFileBytes(dir / "game.tap", tap), Status::ok);
  host.machine = &m;
  ASSERT_EQ(deck.InsertTape(std::make_shared<DataSource>((dir / "game.tap").string())),
            Status::ok);
  ASSERT_EQ(deck.GetBlocks().size(), 4u);

  ASSERT_EQ(m.ListTapeBASIC(deck, listing, std::nullopt), Status::ok);
  EXPECT_EQ(listing.openingLine, "--- START OF TAPE (ZX Spectrum 48k) ---");
  EXPECT_EQ(listing.closingLine, "--- END OF TAPE (ZX Spectrum 48k) ---");
  EXPECT_EQ(listing.tapeName, (dir / "game.tap").string());
  ASSERT_EQ(listing.entries.size(), 1u);
  const BasicProgramBlock& e = listing.entries[0];
  EXPECT_EQ(e.blockIndex, 0u);
  EXPECT_EQ(e.name, "loader    ");
  EXPECT_EQ(e.programTitle,
            "--- PROGRAM IN BLOCKS 1, 2, FILE 'loader    ' AUTOSTART LINE 10 ---");
  EXPECT_EQ(e.programLines,
            (std::vector<std::pair<uint32_t, std::string>>{{10, "  10 CLEAR 32767"},
                                                           {20, "  20 LOAD \"\"CODE "},
                                                           {30, "  30 RANDOMIZE USR 32768"}}));
  EXPECT_TRUE(e.variablesTitle.empty());  // the checksum is no variable
  EXPECT_TRUE(e.variableLines.empty());

  // Asked for the CODE header alone: nothing to list.
  BasicProgramListing code;
  EXPECT_EQ(m.ListTapeBASIC(deck, code, std::nullopt, 2), Status::ok);
  EXPECT_TRUE(code.entries.empty());
  // The last block cannot be a header with data after it.
  EXPECT_EQ(m.ListTapeBASIC(deck, code, std::nullopt, 3), Status::bad_param);

  TapeDeck empty(host);
  EXPECT_EQ(m.ListTapeBASIC(empty, code, std::nullopt), Status::no_media);
}

TEST_F(SpeccyTapeListing, VariablesArraysAndMissingData) {
  // 10 PRINT a, with a=5 saved after it and no autostart.
  const std::vector<uint8_t> program = {0, 10, 3, 0, 0xF5, 'a', 0x0D};
  const std::vector<uint8_t> variable = {0x61, 0, 0, 5, 0, 0};
  std::vector<uint8_t> saved = program;
  saved.insert(saved.end(), variable.begin(), variable.end());
  const uint16_t total = static_cast<uint16_t>(saved.size());
  Add(TapBlock(0, HeaderBody(0, "prog", total, 0x8000, static_cast<uint16_t>(program.size()))));
  Add(TapBlock(0xFF, saved));
  // A number array a(3) of 1, 2, 3.
  std::vector<uint8_t> array = {1, 3, 0};
  for (uint8_t n : {1, 2, 3}) array.insert(array.end(), {0, 0, n, 0, 0});
  std::vector<uint8_t> arrayHeader = HeaderBody(1, "nums", static_cast<uint16_t>(array.size()), 0, 0);
  arrayHeader[14] = 0x81;  // byte 15 of the block: the array's name
  Add(TapBlock(0, arrayHeader));
  Add(TapBlock(0xFF, array));
  // A program header whose data never comes.
  Add(TapBlock(0, HeaderBody(0, "lost", 5, 0, 5)));
  ASSERT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::tzx_pause_command, 0, 0,
                                 CassetteBlock::TZXPauseCommandBlock{}),
            Status::ok);
  Add(TapBlock(0, HeaderBody(0, "after", 6, 0, 6)));
  Add(TapBlock(0xFF, {0, 20, 2, 0, 0xEA, 0x0D}));
  // A last header with no data after it.
  Add(TapBlock(0, HeaderBody(0, "end", 5, 0, 5)));
  ASSERT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::tzx_pause_command, 0, 0,
                                 CassetteBlock::TZXPauseCommandBlock{}),
            Status::ok);

  ASSERT_EQ(m.ListTapeBASIC(deck, listing, std::nullopt), Status::ok);
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[2].name, "after     ");
  const BasicProgramBlock& p = listing.entries[0];
  EXPECT_EQ(p.programTitle, "--- PROGRAM IN BLOCKS 1, 2, FILE 'prog      ' ---");
  ASSERT_EQ(p.programLines.size(), 1u);
  EXPECT_EQ(p.programLines[0].second, "  10 PRINT a");
  EXPECT_EQ(p.variablesTitle, "--- VARIABLES IN BLOCKS 1, 2, FILE 'prog      ' ---");
  ASSERT_EQ(p.variableLines.size(), 1u);
  EXPECT_EQ(p.variableLines[0], (std::pair<std::string, std::string>{"a", "5"}));

  const BasicProgramBlock& a = listing.entries[1];
  EXPECT_EQ(a.blockIndex, 2u);
  EXPECT_EQ(a.name, "nums");
  // The stored name keeps its padding.
  EXPECT_EQ(a.rawName, "nums      ");
  EXPECT_EQ(p.rawName, "prog      ");
  EXPECT_TRUE(a.programTitle.empty());
  EXPECT_EQ(a.variablesTitle, "--- NUMBER ARRAY FROM BLOCKS 3, 4, FILE 'nums' ---");
  EXPECT_EQ(a.variableLines, (std::vector<std::pair<std::string, std::string>>{
                                 {"a(1)", "1"}, {"a(2)", "2"}, {"a(3)", "3"}}));

  // The header whose data is missing is passed over; the one at the end
  // finds no data at all.
  BasicProgramListing one;
  EXPECT_EQ(m.ListTapeBASIC(deck, one, std::nullopt, 4), Status::ok);
  EXPECT_TRUE(one.entries.empty());
  EXPECT_EQ(m.ListTapeBASIC(deck, one, std::nullopt, 8), Status::not_found);
  EXPECT_EQ(m.ListTapeBASIC(deck, one, std::nullopt, 6), Status::ok);
  ASSERT_EQ(one.entries.size(), 1u);
  EXPECT_EQ(one.entries[0].programLines[0].second, "  20 REM ");
  // A start block past the end, however large, lists nothing.
  for (uint64_t start : {uint64_t{10}, uint64_t{11}, ~uint64_t{0}}) {
    EXPECT_EQ(m.ListTapeBASIC(deck, one, std::nullopt, start), Status::bad_param) << start;
  }
  EXPECT_EQ(one.entries.size(), 1u);
}

}  // namespace
