// The tool-window registry and its orders, and the clipboard's text as the
// spooling and assembling commands take it.

#include <gtest/gtest.h>

#include <set>

#include <wx/string.h>

#include "clipboard.h"
#include "main_win.h"
#include "tool_windows.h"

namespace {

// The registry outlives a single test, so each maker and runner registered here is taken out again
// by registering null under the same key.
TEST(ToolWindowRegistryTest, MakersCommandsAndOrders) {
  EXPECT_EQ(tool_windows::FindMaker(ToolWindowId::WatchWin), nullptr);
  tool_windows::RegisterMaker(ToolWindowId::WatchWin,
                              [](wxWindow*, HostHandle, std::function<void()>) { return nullptr; });
  EXPECT_NE(tool_windows::FindMaker(ToolWindowId::WatchWin), nullptr);
  tool_windows::RegisterMaker(ToolWindowId::WatchWin, nullptr);
  EXPECT_EQ(tool_windows::FindMaker(ToolWindowId::WatchWin), nullptr);
  // The main window has no maker.
  tool_windows::RegisterMaker(ToolWindowId::MainWin,
                              [](wxWindow*, HostHandle, std::function<void()>) { return nullptr; });
  EXPECT_EQ(tool_windows::FindMaker(ToolWindowId::MainWin), nullptr);

  // Dialog runners only for the dialog commands.
  tool_windows::RegisterDialog(1032, [](wxWindow*, HostHandle) {});
  EXPECT_EQ(tool_windows::FindDialog(1032), nullptr);
  tool_windows::RegisterDialog(1079, [](wxWindow*, HostHandle) {});
  EXPECT_NE(tool_windows::FindDialog(1079), nullptr);
  tool_windows::RegisterDialog(1079, nullptr);
  EXPECT_EQ(tool_windows::FindDialog(1079), nullptr);

  EXPECT_EQ(tool_windows::WindowOfCommand(1032), ToolWindowId::DebuggerWin);
  EXPECT_EQ(tool_windows::WindowOfCommand(1058), ToolWindowId::SearchWin);
  EXPECT_EQ(tool_windows::WindowOfCommand(1080), ToolWindowId::SnippetEditorWin);
  EXPECT_EQ(tool_windows::WindowOfCommand(1026), ToolWindowId::MainWin);
  // MicrodriveMap has no command of its own and gives 0, so the result needs a check before it is
  // used as a command.
  EXPECT_EQ(tool_windows::CommandOfWindow(ToolWindowId::MicrodriveMap), 0);
  EXPECT_EQ(tool_windows::CommandOfWindow(ToolWindowId::LogWindow), 1038);

  // Each order names every tool window once.
  for (const auto* order : {&tool_windows::kReopenOrder, &tool_windows::kCollectOrder,
                            &tool_windows::kCloseOrder}) {
    // The set drops repeats, so a window named twice in place of another would leave fewer than 15
    // ids.
    std::set<ToolWindowId> ids(order->begin(), order->end());
    EXPECT_EQ(ids.size(), 15u);
    EXPECT_EQ(ids.count(ToolWindowId::MainWin), 0u);
  }
}

// GTK takes patterns literally and by case.
TEST(ToolFileFilterTest, ListsNamesWithoutDotsAndUpperCase) {
  // Only the patterns change, not the labels. "*.*" becomes "*", because taken literally it would
  // hide names without a dot.
  EXPECT_EQ(MainWin::ToolFileFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"),
            "Text Files (*.txt)|*.txt;*.TXT|All Files (*.*)|*");
  EXPECT_EQ(MainWin::ToolFileFilter("GIF Image Files (*.gif)|*.gif"), "GIF Image Files (*.gif)|*.gif;*.GIF");
  // Each pattern is followed directly by its upper-case twin, so the order of the list is kept.
  EXPECT_EQ(MainWin::ToolFileFilter("Tapes|*.tap;*.tzx"), "Tapes|*.tap;*.TAP;*.tzx;*.TZX");
}

TEST(ClipboardTextTest, NarrowsToBytes) {
  EXPECT_EQ(NarrowClipboardText("10 PRINT \"A\"\r\n"), "10 PRINT \"A\"\r\n");
  // The two bytes C3 A9 are one character in UTF-8, so a single underscore replaces them.
  EXPECT_EQ(NarrowClipboardText(wxString::FromUTF8("caf\xC3\xA9!")), "caf_!");
  wxString withNul("ab");
  // The NUL is added as a character of its own, since a literal would end at it. The text is cut
  // there, so "cd" is lost.
  withNul += wxUniChar(0);
  withNul += "cd";
  EXPECT_EQ(NarrowClipboardText(withNul), "ab");
}

}  // namespace
