// The About box's texts that do not need a window.

#include <gtest/gtest.h>

#include <algorithm>

#include "about_dlg.h"

namespace {

TEST(AboutTextsTest, ModesDatesAndVersions) {
  EXPECT_EQ(InstallationModeText(1), "Installed");
  EXPECT_EQ(InstallationModeText(2), "Portable");
  EXPECT_EQ(InstallationModeText(3), "Development");
  // 0 and 7 fall either side of the named modes 1 to 3, so both ends reach the fallback text.
  EXPECT_EQ(InstallationModeText(0), "<Unknown>");
  EXPECT_EQ(InstallationModeText(7), "<Unknown>");
  EXPECT_EQ(MakeAboutTexts(2).mode, "64-bit (Portable)");
  EXPECT_EQ(MakeAboutTexts(9).mode, "64-bit (<Unknown>)");
  EXPECT_EQ(FormatBuildDate("Dec 17 2026", "13:05:09"), "2026-12-17 13:05:09");
  // `__DATE__` pads a one-digit day with a space, so "Jan  3" has to come out as "01-03".
  EXPECT_EQ(FormatBuildDate("Jan  3 2027", "00:00:00"), "2027-01-03 00:00:00");
  const AboutTexts t = MakeAboutTexts(1);
  EXPECT_EQ(t.boost.find('_'), std::string::npos);
  // Searching back from position 0 can match only at the start, making this a prefix check.
  EXPECT_EQ(t.compiler.rfind("Built by ", 0), 0u);
  for (const std::string* text : {&t.wxWidgets, &t.lua, &t.sqlite, &t.zlib, &t.tinyxml2}) {
    // Two dots mean three parts, as in 1.2.3.
    EXPECT_EQ(std::count(text->begin(), text->end(), '.'), 2) << *text;
  }
}

}  // namespace
