// The 128K and +2 with their real ROMs: booting to the start-up menu,
// choosing an entry through keyboard assist and typing into the 128 editor.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/models/spectrum/speccy128.h"
#include "speccy_test_util.h"

namespace {

using speccytest::RunFrames;

std::unique_ptr<Speccy128> Booted(MachineContext& context, Model model, int frames = 150) {
  speccytest::LocateRoms();
  auto m = std::make_unique<Speccy128>(static_cast<int32_t>(model), context);
  if (m->Initialise() != Status::ok) return nullptr;
  RunFrames(*m, frames);
  return m;
}

std::string ScreenText(const Speccy& m) {
  std::vector<std::string> lines;
  m.ScreenToText(lines);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Runs until keyboard assist has typed everything (or the frames run out).
void RunUntilTyped(Speccy& m, int maxFrames) {
  for (int i = 0; i < maxFrames && m.GetKeyboardAssistState() != 0; ++i) RunFrames(m, 1);
}

struct MenuCase {
  Model model;
  const char* basicEntry;  // the menu's BASIC entry as the ROM prints it
};

class Speccy128Boot : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Speccy128Boot, BootsToTheMenuAndEntersBASIC) {
  NullMachineContext context;
  auto m = Booted(context, GetParam().model);
  ASSERT_NE(m, nullptr);
  const std::string menu = ScreenText(*m);
  EXPECT_NE(menu.find("Tape Loader"), std::string::npos) << menu;
  EXPECT_NE(menu.find(GetParam().basicEntry), std::string::npos) << menu;
  EXPECT_NE(menu.find("48 BASIC"), std::string::npos) << menu;
  EXPECT_TRUE(m->IsReadyForKeystroke());

  // Entry 1 of the menu is 128 BASIC on both.
  ASSERT_EQ(m->SelectStartupMenuItem(1), Status::ok);
  RunUntilTyped(*m, 600);
  RunFrames(*m, 20);
  EXPECT_EQ(m->GetKeyboardAssistState(), 0);
  // An empty edit line with the cursor showing.
  std::optional<int32_t> report;
  EXPECT_EQ(m->GetEditorState(report), 0);
  EXPECT_FALSE(report.has_value());
  ASSERT_EQ(m->QueueKeyboardAssist("PRINT 1234+4321", true), Status::ok);
  RunUntilTyped(*m, 2000);
  RunFrames(*m, 50);
  const std::string screen = ScreenText(*m);
  EXPECT_NE(screen.find("5555"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 OK, 0:1"), std::string::npos) << screen;
  // The editor is busy while the report is showing.
  EXPECT_EQ(m->GetEditorState(report), 1);
  EXPECT_EQ(m->GetLast7FFD() & Speccy128::kLockBit, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, Speccy128Boot,
                         ::testing::Values(MenuCase{Model::spectrum_128k, "128 BASIC"},
                                           MenuCase{Model::spectrum_plus2, "128 BASIC"}));

}  // namespace
