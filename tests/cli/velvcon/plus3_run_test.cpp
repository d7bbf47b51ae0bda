// The console program on the +2A and +3: both machines made by name with
// their state, and a disk image given on the command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

TEST(VelvconPlus3, BothModelsAreMadeByName) {
  auto dir = velvtest::MakeTempDir("plus3");
  struct Case {
    const char* machine;
    const char* created;
    bool drives;
  };
  for (const Case& c : {Case{"plus3", "Creating ZX Spectrum +3", true},
                        Case{"plus2a", "Creating ZX Spectrum +2A", false}}) {
    SCOPED_TRACE(c.machine);
    auto run = RunVelvcon({"--machine", c.machine, "--timeout", "2", "--state"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, c.created)) << run.output;
    EXPECT_TRUE(Contains(run.output, "Spectrum +3 State:")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Paging mode: Normal")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Port $7FFD disabled: false")) << run.output;
    EXPECT_EQ(Contains(run.output, "Disk Inserted"), c.drives) << run.output;
  }
}

// velv.create_disk says what the drive did: a drive that is not connected
// (drive B, unless the options add it) takes no disk and says so.
TEST(VelvconPlus3, CreatingADiskInAMissingDriveFails) {
  auto dir = velvtest::MakeTempDir("plus3");
  auto run = RunVelvcon({"--machine", "plus3", "--prescript",
                         "print('B', velv.status_str(velv.create_disk('B', 180)), "
                         "velv.is_disk_inserted('B')) "
                         "print('A', velv.status_str(velv.create_disk('A', 720)), "
                         "velv.is_disk_inserted('A'))",
                         "--state"},
                        dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] B\tNot found\tfalse")) << run.output;
  EXPECT_TRUE(Contains(run.output, "[LUA ] A\tOk\ttrue")) << run.output;
}

// A disk image given to a 48K makes a +3 with the disk in drive A and the
// Loader of the start-up menu queued to boot it. (The console program runs
// no frames after loading a disk: the boot itself is the core tests'.)
TEST(VelvconPlus3, DiskImageMakesAPlus3AndQueuesTheLoader) {
  auto dir = velvtest::MakeTempDir("plus3");
  fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), dir / "testdsk.dsk");
  auto run = RunVelvcon({"--machine", "48k", "--state", "--load", "testdsk.dsk"}, dir);
  if (Contains(run.output, "(Not implemented)")) GTEST_SKIP() << "the controller takes no disks yet";
  ASSERT_EQ(run.status, 0) << run.output;
  const auto state = run.output.find("[USER] Spectrum +3 State:");
  ASSERT_NE(state, std::string::npos) << run.output;
  const auto drive = run.output.find("[USER] Disk Drive #0", state);
  ASSERT_NE(drive, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Disk Inserted: true", drive), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Image Source: " + (dir / "testdsk.dsk").string(), drive),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Requests Pending: 1", drive), std::string::npos) << run.output;

  // Inside a ZIP the member goes in the same way.
  velvtest::RunCommand("cd '" + dir.string() + "' && zip -q disks.zip testdsk.dsk", nullptr);
  if (!fs::exists(dir / "disks.zip")) return;
  run = RunVelvcon({"--machine", "48k", "--state", "--load", "disks.zip"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Disk Inserted: true")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Spectrum +3 State:")) << run.output;
}

// An extended +3 disk of 40 single-sided tracks of nine 512-byte sectors,
// holding one file, "DISK": a BASIC program that starts at line 10 with
// POKE 40000,123. `header` is the text before the image's "\r\nDisk-Info\r\n".
std::vector<uint8_t> BootDisk(const std::string& header) {
  using Bytes = std::vector<uint8_t>;
  auto put16 = [](Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const Bytes line = {0xF4, '4', '0', '0', '0', '0', 0x0E, 0, 0, 0x40, 0x9C, 0,
                      ',',  '1', '2', '3', 0x0E, 0,   0, 123, 0,   0,    0x0D};
  Bytes program = {0, 10, static_cast<uint8_t>(line.size()), 0};
  program.insert(program.end(), line.begin(), line.end());

  // The file: a 128-byte +3DOS header, then the program.
  Bytes file(128, 0);
  const std::string magic = "PLUS3DOS";
  std::copy(magic.begin(), magic.end(), file.begin());
  file[8] = 0x1A;
  file[9] = 1;
  put16(file, 11, static_cast<unsigned>(128 + program.size()));
  file[15] = 0;  // a program
  put16(file, 16, static_cast<unsigned>(program.size()));
  put16(file, 18, 10);  // starts at line 10
  put16(file, 20, static_cast<unsigned>(program.size()));
  unsigned sum = 0;
  for (int k = 0; k < 127; ++k) sum += file[k];
  file[127] = static_cast<uint8_t>(sum);
  file.insert(file.end(), program.begin(), program.end());

  // Sectors by track and number; track 0 is reserved and starts with the
  // disk's specification, the directory takes blocks 0 and 1 (logical
  // sectors 0-3 from track 1) and the file block 2.
  constexpr int kTracks = 40;
  std::vector<Bytes> sectors(kTracks * 9, Bytes(512, 0xE5));
  auto sector = [&](int track, int r) -> Bytes& { return sectors[track * 9 + r - 1]; };
  auto logical = [&](int n) -> Bytes& { return sector(1 + n / 9, n % 9 + 1); };
  std::fill(sector(0, 1).begin(), sector(0, 1).end(), 0);
  const Bytes spec = {0, 0, kTracks, 9, 2, 1, 3, 2, 0x2A, 0x52};
  std::copy(spec.begin(), spec.end(), sector(0, 1).begin());
  Bytes& directory = logical(0);
  const std::string name = "DISK       ";
  directory[0] = 0;  // user 0
  std::copy(name.begin(), name.end(), directory.begin() + 1);
  std::fill(directory.begin() + 12, directory.begin() + 32, 0);
  directory[15] = static_cast<uint8_t>((file.size() + 127) / 128);  // records
  directory[16] = 2;                                                  // its block
  std::copy(file.begin(), file.end(), logical(4).begin());

  Bytes image(256, 0);
  const std::string signature = header + "\r\nDisk-Info\r\n";
  std::copy(signature.begin(), signature.end(), image.begin());
  image[0x30] = kTracks;
  image[0x31] = 1;
  for (int t = 0; t < kTracks; ++t) image[0x34 + t] = (256 + 9 * 512) / 256;
  for (int t = 0; t < kTracks; ++t) {
    Bytes info(256, 0);
    const std::string trackInfo = "Track-Info\r\n";
    std::copy(trackInfo.begin(), trackInfo.end(), info.begin());
    info[0x10] = static_cast<uint8_t>(t);
    info[0x14] = 2;
    info[0x15] = 9;
    info[0x16] = 0x4E;
    info[0x17] = 0xE5;
    for (int r = 1; r <= 9; ++r) {
      const std::size_t e = 0x18 + 8 * (r - 1);
      info[e] = static_cast<uint8_t>(t);
      info[e + 2] = static_cast<uint8_t>(r);
      info[e + 3] = 2;
      put16(info, e + 6, 512);
    }
    image.insert(image.end(), info.begin(), info.end());
    for (int r = 1; r <= 9; ++r) image.insert(image.end(), sector(t, r).begin(), sector(t, r).end());
  }
  return image;
}

// Tools differ in the header's last word: "FILE" in capitals is as good as
// "File". Either way the Loader boots the disk and its program runs.
TEST(VelvconPlus3, AnExtendedDiskBootsWhateverTheCaseOfItsHeadersLastWord) {
  auto dir = velvtest::MakeTempDir("plus3");
  for (const std::string header : {"EXTENDED CPC DSK File", "EXTENDED CPC DSK FILE"}) {
    SCOPED_TRACE(header);
    velvtest::WriteFileBytes(dir / "boot.dsk", BootDisk(header));
    velvtest::WriteFileText(dir / "boot.lua",
                            "velv.throttle(false)\n"
                            "print('load', velv.load('boot.dsk'))\n"
                            "local start = velv.get_num_frames_executed()\n"
                            "repeat velv.sleep(0) until velv.get_num_frames_executed() >= start + 600\n"
                            "print('poked', velv.peek(40000))\n");
    auto run = RunVelvcon({"--timeout", "-2000", "boot.lua"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(Contains(run.output, "Unrecognised .dsk header")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] load\t0\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] poked\t123\n")) << run.output;
  }
}

}  // namespace
