#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/user_folders.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char kKey[] = "Software\\Harrowmere Software\\Velvane 2";

using velvtest::EnvGuard;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    m_config = velvtest::MakeTempDir("config");
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
  }
  void Write(const std::string& text) {
    fs::path file = m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini";
    fs::create_directories(file.parent_path());
    velvtest::WriteFileText(file, text);
  }
  EnvGuard m_xdg{"XDG_CONFIG_HOME"};
  fs::path m_config;
};

}  // namespace

TEST_F(Registry, KeyMapsToAFileBelowTheUserConfigurationFolder) {
  EXPECT_EQ(platform::RegistryFilePath(kKey),
            m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini");
  EXPECT_EQ(platform::RegistryFilePath("Harrowmere Software/Velvane 2"),
            m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini");
  // Parts that would leave the configuration folder are ignored.
  EXPECT_EQ(platform::RegistryFilePath("Software\\..\\..\\etc"), m_config / "etc" / "registry.ini");
  EXPECT_TRUE(platform::RegistryFilePath("Software").empty());
  EXPECT_TRUE(platform::RegistryFilePath("").empty());
}

TEST_F(Registry, ReadingValues) {
  EXPECT_FALSE(platform::ReadRegistryValue(kKey, "Base Folder")) << "no file";
  Write("# comment\r\n"
        "; another = comment\n"
        "\n"
        "not a value line\n"
        "  base folder =  /opt/velvane base  \r\n"
        "Base Folder=/second\n"
        "Empty=\n"
        "Formula=a=b\n");
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Base Folder"), "/opt/velvane base");
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Empty"), "");
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Formula"), "a=b");
  EXPECT_FALSE(platform::ReadRegistryValue(kKey, "Missing"));
  EXPECT_FALSE(platform::ReadRegistryValue("Software\\Other", "Base Folder"));
}

TEST(UserConfigFolder, FromTheEnvironment) {
  EnvGuard xdg("XDG_CONFIG_HOME"), home("HOME");
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(platform::UserConfigFolder(), fs::path("/x/config"));
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not usable: ignored
  EXPECT_EQ(platform::UserConfigFolder(), fs::path("/h/.config"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::UserConfigFolder(), fs::path("/h/.config"));
  unsetenv("HOME");
  fs::path fromAccount = platform::UserConfigFolder();
  if (!fromAccount.empty()) {
    EXPECT_TRUE(fromAccount.is_absolute());
    EXPECT_EQ(fromAccount.filename(), ".config");
  }
}
