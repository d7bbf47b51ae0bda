// The small shared conversions: numbered clipboard lines, the joystick
// numbering, snippet names and the UTF-8 conversions.

#include <gtest/gtest.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "widgets.h"

namespace {

// The numbers are padded to the width of the line count: twelve lines need two columns, so the
// first is " 1:", while nine lines need one.
TEST(ClipboardLines, NumbersAreAlignedToTheLineCount) {
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("L" + std::to_string(i));
  const std::string numbered = JoinClipboardLines(twelve, true);
  EXPECT_EQ(numbered.substr(0, 6), " 1:L1\n");
  EXPECT_NE(numbered.find("\n12:L12\n"), std::string::npos);
  EXPECT_EQ(numbered.back(), '\n');

  const std::vector<std::string> nine(9, "x");
  const std::string single = JoinClipboardLines(nine, true);
  EXPECT_EQ(single.substr(0, 4), "1:x\n");
  EXPECT_EQ(single.substr(single.size() - 4), "9:x\n");

  EXPECT_EQ(JoinClipboardLines({"a", "", "b"}, false), "a\n\nb\n");
  EXPECT_EQ(JoinClipboardLines({}, true), "");
}

TEST(JoystickIndexMap, PresentDevicesAreNumberedInOrder) {
  // The callback tells which devices are present, and those are counted from 0: device 2 becomes 0
  // and device 5 becomes 1. Absent devices also hold 0, so a 0 alone does not prove presence.
  BuildJoystickIndexMap(8, [](int32_t n) { return n == 2 || n == 5; });
  JoystickIndexMap expected{};
  expected[5] = 1;
  EXPECT_EQ(GetJoystickIndexMap(), expected);
  EXPECT_EQ(JoystickIndex(5), 1);
  EXPECT_EQ(JoystickIndex(2), 0);
  // Numbers outside the table count as joystick 0; more than 16 devices
  // are not numbered past the table.
  BuildJoystickIndexMap(40, [](int32_t) { return true; });
  EXPECT_EQ(JoystickIndex(15), 15);
  EXPECT_EQ(JoystickIndex(16), 0);
  EXPECT_EQ(JoystickIndex(-1), 0);
  // Building again replaces the shared map. Entry 15 held 15 just before, so reading 0 now shows
  // that the old numbering was cleared; with a count of zero there is no device to ask the empty
  // callback about.
  BuildJoystickIndexMap(0, nullptr);
  EXPECT_EQ(JoystickIndex(15), 0);
}

TEST(Widgets, SnippetNamesAndTexts) {
  SnippetTable table;
  // Slots count from 0 but are shown from 1, so slot 9 reads "#10".
  table.slots[0].name = "Test";
  table.slots[9].name = "Caf\xC3\xA9";
  EXPECT_EQ(FormatSnippetName(table, 0), "#1 Test");
  EXPECT_EQ(FormatSnippetName(table, 9), wxString::FromUTF8("#10 Caf\xC3\xA9"));
  EXPECT_EQ(Utf8ToWxString("\xC3\xA9"), wxString(wxUniChar(0xE9)));
  EXPECT_EQ(WxStringToUtf8(wxString(wxUniChar(0xE9))), "\xC3\xA9");
  EXPECT_EQ(Utf8ToWxString(""), "");
  EXPECT_EQ(YesNoText(true), "Yes");
  EXPECT_EQ(YesNoText(false), "No");
}

}  // namespace
