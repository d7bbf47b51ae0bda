/*
 * Checks the store that keeps registry keys as registry.ini files below the user's configuration
 * folder. A key is first mapped to a file path, and reads and writes of text, numbers and binary
 * data then work on that file's "name=value" lines. Tests write a file by hand to check reading,
 * or compare its bytes after a write, so both directions are tested against known text. The
 * fixture points XDG_CONFIG_HOME at a new temporary folder for each test, and the last test checks
 * how that folder is chosen from the environment.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
  // Goes round the registry functions, so that reading is checked against text they did not
  // produce.
  void Write(const std::string& text) {
    fs::path file = m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini";
    fs::create_directories(file.parent_path());
    velvtest::WriteFileText(file, text);
  }
  EnvGuard m_xdg{"XDG_CONFIG_HOME"};
  fs::path m_config;
};

TEST_F(Registry, KeyMapsToAFileBelowTheUserConfigurationFolder) {
  EXPECT_EQ(platform::RegistryFilePath(kKey),
            m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini");
  // Slashes separate parts just as backslashes do, and a leading "Software" makes no difference to
  // the path.
  EXPECT_EQ(platform::RegistryFilePath("Harrowmere Software/Velvane 2"),
            m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini");
  // Parts that would leave the configuration folder are ignored.
  EXPECT_EQ(platform::RegistryFilePath("Software\\..\\..\\etc"), m_config / "etc" / "registry.ini");
  // Once the leading "Software" is dropped no part is left, so the key has no file.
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
  // Names match without regard to case, and the first of two matching lines wins. Blanks and the
  // carriage return around the value go, while the space inside it stays.
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Base Folder"), "/opt/velvane base");
  // A name with nothing after "=" is present with an empty value, which differs from "Missing"
  // below.
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Empty"), "");
  // Only the first "=" separates name and value.
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Formula"), "a=b");
  EXPECT_FALSE(platform::ReadRegistryValue(kKey, "Missing"));
  EXPECT_FALSE(platform::ReadRegistryValue("Software\\Other", "Base Folder"));
}

TEST_F(Registry, WritingKeepsTheRestOfTheFile) {
  const std::string screen = std::string(kKey) + "\\Screen 1";
  // A missing key's folders and file are created.
  ASSERT_TRUE(platform::WriteRegistryNumber(screen, "Width", 800));
  EXPECT_EQ(platform::ReadRegistryNumber(screen, "Width"), 800u);
  // A subkey becomes a folder inside its parent key's folder, with a registry.ini of its own.
  EXPECT_TRUE(fs::is_regular_file(m_config / "Harrowmere Software" / "Velvane 2" / "Screen 1" /
                                  "registry.ini"));

  Write("# kept\r\n"
        "BASE FOLDER = /old\r\n"
        "Other=1\n"
        "Base Folder=/second\n");
  ASSERT_TRUE(platform::WriteRegistryValue(kKey, "Base Folder", "/new place"));
  ASSERT_TRUE(platform::WriteRegistryNumber(kKey, "AllScreensSame", 4294967295u));
  ASSERT_TRUE(platform::WriteRegistryBinary(kKey, "Adapter ID", {0x00, 0x1f, 0xa0, 0xff}));
  const auto bytes =
      velvtest::ReadFileBytes(m_config / "Harrowmere Software" / "Velvane 2" / "registry.ini");
  // The first matching line is replaced in place, with the caller's spelling and a plain line
  // feed, and new names go to the end in the order written. The later duplicate stays but is
  // hidden from reads. Each binary byte takes two hex digits, so 0x00 is kept as "00".
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "# kept\r\n"
            "Base Folder=/new place\n"
            "Other=1\n"
            "Base Folder=/second\n"
            "AllScreensSame=4294967295\n"
            "Adapter ID=001fa0ff\n");
  EXPECT_EQ(platform::ReadRegistryValue(kKey, "Base Folder"), "/new place");
  EXPECT_EQ(platform::ReadRegistryNumber(kKey, "AllScreensSame"), 4294967295u);
  EXPECT_EQ(platform::ReadRegistryBinary(kKey, "Adapter ID"),
            (std::vector<uint8_t>{0x00, 0x1f, 0xa0, 0xff}));
  // Nothing written aside stays beside it.
  for (const auto& entry : fs::directory_iterator(m_config / "Harrowmere Software" / "Velvane 2")) {
    // Searching backwards from position 0 is a starts-with test, so registry.ini itself passes.
    EXPECT_NE(entry.path().filename().string().rfind(".registry.ini", 0), 0u) << entry.path();
  }
}

TEST_F(Registry, RefusedWritesAndBadStoredValues) {
  // Text that would make lines of its own, and names that cannot be read back.
  EXPECT_FALSE(platform::WriteRegistryValue(kKey, "Base Folder", "/a\nInjected=1"));
  // The explicit length of 4 keeps the zero byte and the "b" after it in the string.
  EXPECT_FALSE(platform::WriteRegistryValue(kKey, "Base Folder", std::string("/a\0b", 4)));
  // The line "A=B=1" would be read back as name "A" with value "B=1".
  EXPECT_FALSE(platform::WriteRegistryValue(kKey, "A=B", "1"));
  // Reading trims blanks around names, which would leave this one with no name at all.
  EXPECT_FALSE(platform::WriteRegistryValue(kKey, "  ", "1"));
  EXPECT_FALSE(platform::WriteRegistryValue("Software", "Name", "1"));
  EXPECT_FALSE(platform::ReadRegistryValue(kKey, "Injected"));

  // "Big" is one more than the largest 32-bit value, and "Odd" has three digits where whole bytes
  // need pairs.
  Write("Big=4294967296\nNegative=-1\nWord=12a\nOdd=abc\nNotHex=zz\nEmpty=\n");
  for (const char* name : {"Big", "Negative", "Word", "Empty"}) {
    EXPECT_FALSE(platform::ReadRegistryNumber(kKey, name)) << name;
  }
  EXPECT_FALSE(platform::ReadRegistryBinary(kKey, "Odd"));
  EXPECT_FALSE(platform::ReadRegistryBinary(kKey, "NotHex"));
  // No digits are a valid value of zero bytes, although the same entry was refused as a number
  // above.
  EXPECT_EQ(platform::ReadRegistryBinary(kKey, "Empty"), std::vector<uint8_t>{});

  // A configuration folder below a regular file cannot be written.
  const fs::path blocker = m_config / "file";
  velvtest::WriteFileText(blocker, "x");
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  EXPECT_FALSE(platform::WriteRegistryNumber(kKey, "Width", 1));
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
  // With both variables gone the answer depends on the account running the test, so its form is
  // checked only if there is one.
  fs::path fromAccount = platform::UserConfigFolder();
  if (!fromAccount.empty()) {
    EXPECT_TRUE(fromAccount.is_absolute());
    EXPECT_EQ(fromAccount.filename(), ".config");
  }
}

}  // namespace
