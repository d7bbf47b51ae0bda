// The keyboard-assist dialog's decisions without its window: typed lines
// to the preview of each machine family's tokens, the refusals, and the
// history that each family keeps of the lines its machines took.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "platform/folders.h"
#include "tools/keyboard_assist_logic.h"

namespace {

using keyboard_assist::MakePreview;
using keyboard_assist::RecentLines;

int32_t M(Model model) { return static_cast<int32_t>(model); }

TEST(KeyboardAssistPreview, TypedLinesAsEachFamilyTokenisesThem) {
  struct Row {
    Model model;
    const char* line;
    const char* preview;
  };
  const Row rows[] = {
      {Model::spectrum_48k, "10 print \"hello\": go to 10", "10 PRINT \"hello\": GO TO 10"},
      {Model::spectrum_16k, "  border 1  ", "BORDER 1"},
      {Model::spectrum_48k, "let a=rnd*10", "LET a=RND*10"},
      {Model::spectrum_48k, "spectrum", "spectrum"},
      {Model::spectrum_128k, "spectrum", "SPECTRUM "},
      {Model::spectrum_plus3, "cat \"a:\"", "CAT \"a:\""},
      {Model::zx81, "10 print a", "10 PRINT A"},
      // A ZX81 listing's block graphic, inverse letters and quote image.
      {Model::zx81, "10 print \"\\128a\"\"b\"", "10 PRINT \"\\128a\"\"b\""},
      {Model::zx80, "10 print a", "10 PRINT A"},
      {Model::ace, ": sq dup * ;", ": sq dup * ;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    SCOPED_TRACE(M(row.model));
    const keyboard_assist::Preview preview = MakePreview(row.line, M(row.model));
    EXPECT_TRUE(preview.sendable);
    EXPECT_EQ(preview.text, row.preview);
  }
}

TEST(KeyboardAssistPreview, BlankAndUntokenisableLinesCannotBeSent) {
  const keyboard_assist::Preview blank = MakePreview(" \t  ", M(Model::spectrum_48k));
  EXPECT_FALSE(blank.sendable);
  EXPECT_EQ(blank.text, "");
  // A model without a character set tokenises nothing.
  const keyboard_assist::Preview none = MakePreview("print 1", M(Model::none));
  EXPECT_FALSE(none.sendable);
  EXPECT_EQ(none.text, "Unable to tokenise");
  EXPECT_EQ(keyboard_assist::RefusalText(Status::ambiguous_input), "Input matches more than one token");
  EXPECT_EQ(keyboard_assist::RefusalText(Status::bad_param), "Unable to tokenise");
}

TEST(KeyboardAssistHistory, EachFamilyHasItsOwnKind) {
  struct Row {
    Model model;
    int32_t kind;
  };
  const Row rows[] = {
      {Model::spectrum_16k, 12}, {Model::spectrum_48k, 12}, {Model::spectrum_128k, 13},
      {Model::spectrum_plus2, 13}, {Model::spectrum_plus2A, 13}, {Model::spectrum_plus3, 13},
      {Model::zx80, 9},          {Model::zx81, 11},         {Model::ace, 14},
      {Model::none, 12},
  };
  for (const Row& row : rows) EXPECT_EQ(keyboard_assist::HistoryType(M(row.model)), row.kind) << M(row.model);
}

class KeyboardAssistSend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    for (Model model : {Model::spectrum_48k, Model::spectrum_128k, Model::zx81}) {
      keyboard_assist::HistoryOf(M(model)).Clear();
    }
  }
  MachineHost host;
};

TEST_F(KeyboardAssistSend, TakenLinesGoToTheirFamilysHistory) {
  Machine* spectrum = host.CreateMachine(Model::spectrum_48k);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_EQ(keyboard_assist::Send(*spectrum, "print 1", true), Status::ok);
  ASSERT_EQ(keyboard_assist::Send(*spectrum, "  cls  ", false), Status::ok);
  EXPECT_EQ(spectrum->Spooler().GetKeyboardAssistQueueLength(), 2u);
  EXPECT_EQ(RecentLines(M(Model::spectrum_48k)), (std::vector<std::string>{"cls", "print 1"}));
  // An equal line (after trimming) moves to the front instead of repeating.
  ASSERT_EQ(keyboard_assist::Send(*spectrum, "print 1 ", true), Status::ok);
  EXPECT_EQ(RecentLines(M(Model::spectrum_48k)), (std::vector<std::string>{"print 1", "cls"}));
  // The 16K shares the 48K's history; the 128K family has its own.
  EXPECT_EQ(RecentLines(M(Model::spectrum_16k)), RecentLines(M(Model::spectrum_48k)));
  EXPECT_TRUE(RecentLines(M(Model::spectrum_128k)).empty());

  Machine* zx81 = host.CreateMachine(Model::zx81);
  ASSERT_NE(zx81, nullptr);
  ASSERT_EQ(keyboard_assist::Send(*zx81, "list", true), Status::ok);
  EXPECT_EQ(RecentLines(M(Model::zx81)), (std::vector<std::string>{"list"}));
  EXPECT_EQ(RecentLines(M(Model::spectrum_48k)), (std::vector<std::string>{"print 1", "cls"}));
}

TEST_F(KeyboardAssistSend, RefusedLinesAreNotRemembered) {
  // A control character has no key on the 48K: nothing is queued.
  Machine* spectrum = host.CreateMachine(Model::spectrum_48k);
  ASSERT_NE(spectrum, nullptr);
  EXPECT_NE(keyboard_assist::Send(*spectrum, "print \x01", true), Status::ok);
  EXPECT_EQ(spectrum->Spooler().GetKeyboardAssistQueueLength(), 0u);
  EXPECT_TRUE(RecentLines(M(Model::spectrum_48k)).empty());
  // A lone ENTER is typed but not remembered.
  EXPECT_EQ(keyboard_assist::Send(*spectrum, "   ", true), Status::ok);
  EXPECT_EQ(spectrum->Spooler().GetKeyboardAssistQueueLength(), 1u);
  EXPECT_TRUE(RecentLines(M(Model::spectrum_48k)).empty());
}

}  // namespace
