// The disassembler wrapper on a host's machines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine/machine_settings.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "platform/folders.h"
#include "settings_value.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks the disassembler wrapper by the files it writes: their style under different host
// settings, the status returned for bad paths, and which memory a page descriptor makes it read.
// The tests write into a temporary folder, read the listing back as CRLF lines and mostly compare
// what follows the eight header lines. The fixture's host has no machine until a test creates one,
// so some tests run without any.
std::vector<std::string> CrlfLines(const fs::path& file) {
  const auto bytes = velvtest::ReadFileBytes(file);
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Comparing i + 1 with the size keeps an empty file from wrapping an unsigned "size - 1". Text
  // after the last CRLF is dropped, so a line ended by a bare LF never counts as a line of its
  // own.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 2;
    }
  }
  return lines;
}

std::vector<std::string> Body(const fs::path& file) {
  auto lines = CrlfLines(file);
  // A listing shorter than the header is returned whole, as an iterator moved 8 places would pass
  // its end.
  return std::vector<std::string>(lines.begin() + (lines.size() >= 8 ? 8 : 0), lines.end());
}

class DisassemblerWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    // The starting style is hex numbers, lower case and no blank lines; a test that needs another
    // calls Options again.
    Options(true, false, false);
    dir = velvtest::MakeTempDir("dwrap");
  }
  // The host's display settings the wrapper goes by.
  void Options(bool hex, bool upper, bool blank) {
    velvtest::ChangeHostSettings(host, [&](MachineSettings& s) {
      s.DebuggerResolveInHex = hex;
      s.DebuggerUppercaseDisassembly = upper;
      s.DebuggerBlankLineAfterBranch = blank;
    });
  }

  fs::path dir;
  MachineHost host;
};

TEST_F(DisassemblerWrapperTest, WithoutAMachineEveryByteIsFF) {
  DisassemblerWrapper wrapper(host);
  ASSERT_EQ(wrapper.DisassembleToFile(dir / "none.asm", PageDescriptor{0x8000}, 0x8002, false, false),
            Status::ok);
  const auto lines = CrlfLines(dir / "none.asm");
  // Eight header lines and three instructions: the end address is included, and 0xFF is the
  // one-byte RST $38, so 0x8000 to 0x8002 gives three.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "; Disassembly of the file \":memory:\"");
  EXPECT_EQ(lines[2], "; CPU Type: Z80");
  for (std::size_t i = 8; i < 11; ++i) EXPECT_EQ(lines[i], "        rst     $38");
}

TEST_F(DisassemblerWrapperTest, SettingsChooseTheStyle) {
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  ASSERT_NE(machine, nullptr);
  // These bytes are LD A,$FF, JR and RET. The jump's offset 0xFC is -4 from the next instruction
  // at 0x8004, so its target is 0x8000, the address that gets the label l8000 when labels are on.
  const uint8_t code[] = {0x3E, 0xFF, 0x18, 0xFC, 0xC9};
  for (uint16_t i = 0; i < sizeof code; ++i) machine->WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);

  struct Case {
    bool hex, upper, blank, addresses, labels;
    std::vector<std::string> body;
  } cases[] = {
      {true, false, false, false, false, {"        ld      a,$ff", "        jr      $8000", "        ret"}},
      {false, false, false, false, false, {"        ld      a,255", "        jr      32768", "        ret"}},
      {true, true, false, true, false, {"8000 LD      A,$FF", "8002 JR      $8000", "8004 RET"}},
      {false, false, false, true, false, {"32768 ld      a,255", "32770 jr      32768", "32772 ret"}},
      {true, false, true, false, true,
       {"l8000:  ld      a,$ff", "        jr      $8000", "", "        ret", ""}},
  };
  for (const Case& c : cases) {
    Options(c.hex, c.upper, c.blank);
    // The wrapper is built after the options change, so each case starts with its own settings.
    // The output name is reused, so a run must replace the earlier listing, not add to it.
    DisassemblerWrapper wrapper(host);
    EXPECT_EQ(wrapper.IsLowerCase(), !c.upper);
    ASSERT_EQ(wrapper.DisassembleToFile(dir / "s.asm", PageDescriptor{0x8000}, 0x8004, c.addresses, c.labels),
              Status::ok);
    EXPECT_EQ(Body(dir / "s.asm"), c.body);
  }
  // An end below the start runs from the end to the start.
  Options(true, false, false);
  DisassemblerWrapper wrapper(host);
  ASSERT_EQ(wrapper.DisassembleToFile(dir / "r.asm", PageDescriptor{0x8004}, 0x8000, false, false),
            Status::ok);
  EXPECT_EQ(Body(dir / "r.asm"),
            (std::vector<std::string>{"        ld      a,$ff", "        jr      $8000", "        ret"}));
}

TEST_F(DisassemblerWrapperTest, PathLengths) {
  DisassemblerWrapper wrapper(host);
  const std::string base = dir.string() + "/";
  // Keeps the unsigned subtractions below from wrapping, which would ask for a huge string.
  ASSERT_LT(base.size(), 200u);
  // A path of 258 characters is the longest accepted. With a base of 40 characters, 218 letters
  // reach it and 219 are refused, before any file is made.
  const fs::path ok = base + std::string(258 - base.size(), 'a');
  const fs::path tooLong = base + std::string(259 - base.size(), 'b');
  ASSERT_EQ(ok.string().size(), 258u);
  EXPECT_EQ(wrapper.DisassembleToFile(ok, PageDescriptor{0}, 0, false, false), Status::ok);
  EXPECT_TRUE(fs::exists(ok));
  EXPECT_EQ(wrapper.DisassembleToFile(tooLong, PageDescriptor{0}, 0, false, false), Status::bad_param);
  EXPECT_FALSE(fs::exists(tooLong));
  EXPECT_EQ(wrapper.DisassembleToFile(dir / "no" / "such.asm", PageDescriptor{0}, 0, false, false),
            Status::error_opening_file);
  // /dev/full opens normally but fails on writing, so this reaches the save error, not the open
  // error. The full 64 KB range gives plenty of output.
  EXPECT_EQ(wrapper.DisassembleToFile("/dev/full", PageDescriptor{0}, 0xFFFF, false, false),
            Status::error_saving_file);
}

TEST_F(DisassemblerWrapperTest, ARomNamedInTheStartIsReadWhateverIsPaged) {
  ASSERT_NE(host.CreateMachine(Model::spectrum_128k), nullptr);
  // What ROM 0 of the 128K holds, disassembled from the file itself.
  const auto rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/128-0.rom"));
  ASSERT_EQ(rom.size(), 16384u);
  std::vector<uint8_t> image(65536, 0);
  std::copy(rom.begin(), rom.end(), image.begin());
  // This calls the disassembler directly, without the wrapper, to get a reference listing. Its
  // prefixes must match the wrapper's style set in SetUp, or the bodies would differ in form.
  KorridanContext c{};
  std::strcpy(c.commentPrefix, "; ");
  std::strcpy(c.numberPrefix, "$");
  std::strcpy(c.dataDirective, "db");
  c.cpuType = KORRIDAN_CPU_Z80;
  c.memory = image.data();
  c.start = 0;
  c.end = 0x00FF;
  c.flags = KORRIDAN_QUIET;
  std::snprintf(c.outputFileName, sizeof c.outputFileName, "%s", (dir / "file.asm").c_str());
  ASSERT_EQ(Korridan_Disassemble(&c), KORRIDAN_OK);

  DisassemblerWrapper wrapper(host);
  const PageDescriptor rom0{0x0000, RAMPage::any, ROMType::zx_128k_0};
  ASSERT_EQ(wrapper.DisassembleToFile(dir / "rom0.asm", rom0, 0x00FF, false, false), Status::ok);
  EXPECT_EQ(Body(dir / "rom0.asm"), Body(dir / "file.asm"));
  const PageDescriptor rom1{0x0000, RAMPage::any, ROMType::zx_128k_1};
  ASSERT_EQ(wrapper.DisassembleToFile(dir / "rom1.asm", rom1, 0x00FF, false, false), Status::ok);
  // Both ROMs sit at address 0 and only one can be paged in there, so matching ROM 0 and then
  // getting something else for ROM 1 shows that the descriptor decides what is read.
  EXPECT_NE(Body(dir / "rom1.asm"), Body(dir / "file.asm"));
  EXPECT_EQ(wrapper.GetPage(), rom1) << "the page stays for later decodes";
}

}  // namespace
