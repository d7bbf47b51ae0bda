// Every picture a window layout names is drawn by the program itself, so
// that no menu item or tool is left without one wherever the program runs
// from and whatever icons the desktop theme has.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/drawn_pictures.h"

namespace {

namespace fs = std::filesystem;

// The names of the pictures the layouts of src/gui name ("resources/x.png").
std::set<std::string> NamedPictures() {
  std::set<std::string> names;
  const std::regex named("\"resources/([A-Za-z0-9_]+\\.png)\"");
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELV_SOURCE_DIR) / "src" / "gui")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".inc") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (auto it = std::sregex_iterator(source.begin(), source.end(), named); it != std::sregex_iterator(); ++it) {
      names.insert((*it)[1].str());
    }
  }
  return names;
}

TEST(DrawnPicturesTest, EveryPictureALayoutNamesIsDrawn) {
  const std::set<std::string> names = NamedPictures();
  // The main window's, the tool windows' and the About box's at least.
  ASSERT_GT(names.size(), 40u);
  for (const char* name : {"open.png", "connected.png", "char_feed.png", "sync.png", "logo.png"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
  std::set<std::vector<uint8_t>> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    drawn_pictures::Picture picture;
    ASSERT_TRUE(drawn_pictures::Draw(name, picture));
    ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.size * picture.size * 4));
    EXPECT_EQ(picture.size, name == "logo.png" ? 48 : 16);
    // A shape, neither blank nor a filled square.
    int drawn = 0;
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) drawn += picture.rgba[i] != 0;
    EXPECT_GE(drawn, picture.size);
    EXPECT_LT(drawn, picture.size * picture.size * 9 / 10);
    seen.insert(picture.rgba);
  }
  // Each name its own picture.
  EXPECT_EQ(seen.size(), names.size());
  drawn_pictures::Picture none;
  EXPECT_FALSE(drawn_pictures::Draw("nothing.png", none));
}

}  // namespace
