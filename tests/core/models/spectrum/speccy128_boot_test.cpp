// The 128K and +2 with their real ROMs: booting to the start-up menu,
// choosing an entry through keyboard assist and typing into the 128 editor.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../tape/deck_test_support.h"
#include "core/basic/spectrum_texts.h"
#include "core/foundations/data_source.h"
#include "core/models/spectrum/speccy128.h"
#include "core/peripherals/ay8912.h"
#include "core/peripherals/sound_boards.h"
#include "core/tape/tape_deck.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

using speccytest::RunFrames;
using speccytest::RunUntilTyped;
using speccytest::ScreenText;
using decktest::TypingDeckHost;

std::unique_ptr<Speccy128> Booted128(MachineContext& context, Model model, int frames = 150) {
  speccytest::LocateRoms();
  auto m = std::make_unique<Speccy128>(static_cast<int32_t>(model), context);
  if (m->Initialise() != Status::ok) return nullptr;
  RunFrames(*m, frames);
  return m;
}

struct MenuCase {
  Model model;
  bool tapeTester;  // the 128K's fifth entry
};

class Speccy128Boot : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Speccy128Boot, BootsToTheMenuAndEntersBASIC) {
  NullMachineContext context;
  auto m = Booted128(context, GetParam().model);
  ASSERT_NE(m, nullptr);
  const std::string menu = ScreenText(*m);
  EXPECT_NE(menu.find("Tape Loader"), std::string::npos) << menu;
  EXPECT_NE(menu.find("128 BASIC"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Calculator"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("Tape Tester") != std::string::npos, GetParam().tapeTester) << menu;
  EXPECT_NE(menu.find("48 BASIC"), std::string::npos) << menu;
  EXPECT_TRUE(m->IsReadyForKeystroke());

  // Entry 1 of the menu is 128 BASIC on both.
  ASSERT_EQ(m->SelectStartupMenuItem(1), Status::ok);
  RunUntilTyped(*m, 600);
  // The editor reads the last of the cursor-right keys after ENTER some
  // frames after keyboard assist let go of it, and hides its cursor a while.
  RunFrames(*m, 50);
  EXPECT_EQ(m->Spooler().GetKeyboardAssistState(), 0);
  // An empty edit line with the cursor showing.
  std::optional<int32_t> report;
  EXPECT_EQ(m->GetEditorState(report), 0);
  EXPECT_FALSE(report.has_value());
  ASSERT_EQ(m->Spooler().QueueKeyboardAssist("PRINT 1234+4321", true), Status::ok);
  RunUntilTyped(*m, 2000);
  RunFrames(*m, 50);
  const std::string screen = ScreenText(*m);
  EXPECT_NE(screen.find("5555"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 OK, 0:1"), std::string::npos) << screen;
  // The OK report shows until a key is pressed, and that key starts the
  // next line: the editor is ready for one.
  EXPECT_EQ(m->GetEditorState(report), 0);
  EXPECT_FALSE(report.has_value());
  EXPECT_EQ(m->GetLast7FFD() & Speccy128::kLockBit, 0);
}

// Typing straight over a report: the key that clears it is kept, and the keys
// after it wait while the editor redraws its screen.
TEST_P(Speccy128Boot, TypingOverAReportKeepsEveryKey) {
  NullMachineContext context;
  auto m = Booted128(context, GetParam().model);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->SelectStartupMenuItem(1), Status::ok);
  RunUntilTyped(*m, 600);
  RunFrames(*m, 20);
  const auto typeLine = [&](const std::string& line) {
    ASSERT_EQ(m->Spooler().QueueKeyboardAssist(line, true), Status::ok);
    RunUntilTyped(*m, 3000);
    ASSERT_EQ(m->Spooler().GetKeyboardAssistState(), 0);
    RunFrames(*m, 50);
  };
  typeLine("10 PRINT 4321");
  typeLine("PRINT 1");
  ASSERT_NE(ScreenText(*m).find("0 OK, 0:1"), std::string::npos) << ScreenText(*m);

  typeLine("PRINT 6*7");
  std::string screen = ScreenText(*m);
  EXPECT_NE(screen.find("PRINT 6*7"), std::string::npos) << screen;
  EXPECT_NE(screen.find("42"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 OK, 0:1"), std::string::npos) << screen;

  // A line of letters only, over the report just shown.
  typeLine("RUN");
  screen = ScreenText(*m);
  EXPECT_NE(screen.find("4321"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 OK, 10:1"), std::string::npos) << screen;
}

// Spooling a program line and commands into 128 BASIC: each command's OK
// report lets the next line go, and an error report stops the spooler.
TEST_P(Speccy128Boot, SpoolsLinesAndCommandsPastTheirReports) {
  NullMachineContext context;
  auto m = Booted128(context, GetParam().model);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->SelectStartupMenuItem(1), Status::ok);
  RunUntilTyped(*m, 600);
  RunFrames(*m, 50);

  // The host calls ContinueSpooling before each frame; the outputs are
  // looked for as they show, since RUN clears the screen.
  const auto spool = [&](const char* text, const std::vector<std::string>& shown) {
    std::vector<bool> seen(shown.size(), false);
    EXPECT_EQ(m->Spooler().Spool(memview(text), true), Status::ok);
    for (int frame = 0; frame < 6000 && m->Spooler().IsSpoolingActive(); ++frame) {
      m->Spooler().ContinueSpooling();
      RunFrames(*m, 1);
      if (frame % 10 != 0) continue;
      const std::string screen = ScreenText(*m);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        if (screen.find(shown[i]) != std::string::npos) seen[i] = true;
      }
    }
    EXPECT_FALSE(m->Spooler().IsSpoolingActive());
    RunFrames(*m, 100);
    const std::string screen = ScreenText(*m);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(seen[i] || screen.find(shown[i]) != std::string::npos) << shown[i] << "\n" << screen;
    }
    return screen;
  };

  std::string screen = spool("10 PRINT 5555\nPRINT 1111\nPRINT 2222\nRUN\n",
                             {"PRINT 1111", "PRINT 2222", "2222"});
  EXPECT_EQ(m->Spooler().GetLastSpoolResult(), Status::ok);
  EXPECT_NE(screen.find("5555"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 OK, 10:1"), std::string::npos) << screen;

  // "Variable not found" after the first line: the second is never typed.
  screen = spool("PRINT nothing\nPRINT 3333\n", {});
  EXPECT_EQ(m->Spooler().GetLastSpoolResult(), Status::cancelled);
  EXPECT_NE(screen.find("2 Variable not found"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("3333"), std::string::npos) << screen;
}

// Choosing the tape loader with no tape: the loader waits for the tape and
// reads no keys, so keyboard assist must have nothing left to type.
TEST_P(Speccy128Boot, TheTapeLoaderEntryEndsKeyboardAssist) {
  NullMachineContext context;
  auto m = Booted128(context, GetParam().model);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->SelectStartupMenuItem(0), Status::ok);
  RunUntilTyped(*m, 300);
  EXPECT_EQ(m->Spooler().GetKeyboardAssistState(), 0);
  RunFrames(*m, 20);
  EXPECT_NE(ScreenText(*m).find("Tape Loader"), std::string::npos) << ScreenText(*m);
  EXPECT_EQ(m->GetLast7FFD() & 0x10, 0x10);  // 48 BASIC paged in, loading
}

INSTANTIATE_TEST_SUITE_P(Models, Speccy128Boot,
                         ::testing::Values(MenuCase{Model::spectrum_128k, true},
                                           MenuCase{Model::spectrum_plus2, false}));


// Runs until the screen shows the text; false when the frames run out.
bool RunFramesUntilShown(Speccy& m, const std::string& text, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    RunFrames(m, 1);
    if (i % 10 == 0 && ScreenText(m).find(text) != std::string::npos) return true;
  }
  return false;
}

// Inserting a 128K tape: ENTER picks the menu's tape loader, which loads and
// runs the tape's first program. That one switches to 48 BASIC through
// USR 0 and asks for LOAD "" again, which loads the rest.
TEST(Speccy128AutoLoad, TheTapeLoaderLoadsA128KProgram) {
  speccytest::LocateRoms();
  TypingDeckHost host;
  TapeDeck deck(host);
  host.deckLink = &deck;
  Speccy128 m(static_cast<int32_t>(Model::spectrum_128k), host);
  ASSERT_EQ(m.Initialise(), Status::ok);
  host.machine = &m;
  host.Settings().TapeFlashLoad = true;

  auto source = std::make_shared<DataSource>(
      velvtest::SharedPath("testdata/tapes/memoedit_v4-128k.tap").string());
  ASSERT_EQ(deck.InsertTape(source), Status::ok);
  deck.StartAutoLoad();
  ASSERT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 1u);  // ENTER at the menu

  ASSERT_TRUE(RunFramesUntilShown(m, "Program: MEMOEDI128", 300)) << ScreenText(m);
  ASSERT_TRUE(RunFramesUntilShown(m, "1982 Sinclair Research Ltd", 600)) << ScreenText(m);
  EXPECT_EQ(m.GetLast7FFD(), 0x10);  // 48 BASIC, paging still open
  // LOAD is J in K mode; "" is SYMBOL SHIFT with P, twice.
  speccytest::TypeChords(m, {{"J"}, {"Symbol Shift", "P"}, {"Symbol Shift", "P"}, {"Enter"}});

  // The CODE files load and run: the program's title screen.
  EXPECT_TRUE(RunFramesUntilShown(m, "MEMOEDIT 128K", 600)) << ScreenText(m);
  // It runs from its CODE at 59891 with another RAM page paged in.
  RunFrames(m, 20);
  EXPECT_GE(m.GetZ80().PC, 59891);
  EXPECT_NE(m.GetRAMPageAtC000(), 0);
  deck.Reset();
  host.machine = nullptr;
}

// A BASIC program that plays the built-in AY: loaded through the menu's tape
// loader, run, and a key held down sets a tone on channel A that the mix
// sounds; letting go silences it.
TEST(Speccy128AutoLoad, APianoProgramSoundsTheAY) {
  speccytest::LocateRoms();
  TypingDeckHost host;
  TapeDeck deck(host);
  host.deckLink = &deck;
  Speccy128 m(static_cast<int32_t>(Model::spectrum_128k), host);
  ASSERT_EQ(m.Initialise(), Status::ok);
  host.machine = &m;
  host.Settings().TapeFlashLoad = true;
  RunFrames(m, 150);
  ASSERT_EQ(m.SelectStartupMenuItem(1), Status::ok);  // 128 BASIC
  RunUntilTyped(m, 600);
  RunFrames(m, 20);

  auto source =
      std::make_shared<DataSource>(velvtest::SharedPath("testdata/tapes/piano_ay.tap").string());
  ASSERT_EQ(deck.InsertTape(source), Status::ok);
  deck.Play();
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("LOAD \"\"", true), Status::ok);
  // Loaded: the report shows, then the 128 editor lists the program.
  bool loaded = false;
  for (int i = 0; i < 90 && !loaded; ++i) {
    RunFrames(m, 10);
    const std::string screen = ScreenText(m);
    loaded = screen.find("0 OK") != std::string::npos ||
             screen.find("GO TO 170") != std::string::npos;
  }
  RunFrames(m, 50);
  deck.Reset();
  host.machine = nullptr;
  ASSERT_TRUE(loaded) << ScreenText(m);
  // Typed straight over the report: the key that clears it is kept.
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("RUN", true), Status::ok);
  RunUntilTyped(m, 600);
  RunFrames(m, 20);

  ASSERT_NE(m.GetBuiltInAY(), nullptr);
  AY8912& ay = m.GetBuiltInAY()->GetChip();
  const auto frameLoudness = [&] {
    std::vector<int16_t> frame(882, 0);
    for (EmulatedAudioDevice* device : m.GetAudioDevices()) {
      if (device == &ay) device->MixInto(frame);
    }
    int32_t low = 0, high = 0;
    for (int16_t sample : frame) {
      low = std::min<int32_t>(low, sample);
      high = std::max<int32_t>(high, sample);
    }
    return high - low;
  };

  speccytest::HoldKeys(m, {"Z"});
  RunFrames(m, 30);
  // Z is the note of period 424 on channel A, tone only, full volume.
  EXPECT_EQ(ay.GetRegister(0), 424 & 0xFF);
  EXPECT_EQ(ay.GetRegister(1), 424 >> 8);
  EXPECT_EQ(ay.GetRegister(7), 0xFE);
  EXPECT_EQ(ay.GetRegister(8), 15);
  EXPECT_GT(frameLoudness(), 1000);
  EXPECT_NE(ScreenText(m).find("Z 424"), std::string::npos) << ScreenText(m);

  speccytest::HoldKeys(m, {});
  RunFrames(m, 30);
  EXPECT_EQ(ay.GetRegister(8), 0);
  EXPECT_EQ(ay.GetRegister(7), 0xFF);
  RunFrames(m, 1);
  EXPECT_EQ(frameLoudness(), 0);
}

}  // namespace
