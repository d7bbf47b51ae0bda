/*
 * Loads, saves, ejects and creates microdrive cartridges through a two-unit Interface 1 and checks
 * the resulting sectors, flags, files, notifications and messages. Most tests hand a unit a
 * patterned image from a temporary folder, then read a file back and compare bytes. Some set
 * m_modified or edit m_sectors directly, because eject decides on a write-back from that state.
 * The last test uses a Spectrum 48K model, since it watches what the machine's keyboard spooler
 * receives.
 */
#include <gtest/gtest.h>
#include <zip.h>  // minizip's writer, for an archive holding a cartridge

#include <regex>
#include <vector>

#include "captured_log.h"
#include "core/models/spectrum/speccy48.h"
#include "mdr_test_support.h"
#include "test_support.h"
#include "../models/spectrum/speccy_test_util.h"

namespace fs = std::filesystem;

namespace {

using mdrtest::FileSource;
using mdrtest::Image;

// Declaration order is construction order: machine takes context and interface1 takes machine, so
// these three must stay in sequence. They are destroyed in reverse, the interface first.
// GoogleTest builds a new fixture for each test, so cartridges and recorded notifications don't
// carry over.
class MicrodriveCartridgeTest : public ::testing::Test {
 protected:
  MicrodriveCartridgeTest() : machine(context), interface1(machine, 2) {}

  // Units are numbered from 1 and the pointer is dereferenced unchecked, so n must be 1 or 2 with
  // the two units built above.
  Microdrive& Unit(uint32_t n) { return *interface1.GetUnit(n); }
  fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = dir / name;
    velvtest::WriteFileBytes(path, bytes);
    return path;
  }

  fs::path dir = velvtest::MakeTempDir("mdr");
  mdrtest::RecordingContext context;
  machinetest::TestMachine machine;
  Interface1 interface1;
};

TEST_F(MicrodriveCartridgeTest, ImageSizesAndTheTrailingByte) {
  struct Case {
    size_t sectors;
    std::vector<uint8_t> tail;
    Status status;
    bool hasByte, protectedByByte;
    size_t savedSize;
    int savedTrailing;  // -1: none
    bool warning;
  };
  // A lone extra byte is the write-protect marker: 254 * 543 + 1 = 137923 bytes. The value 0x07
  // counts as protected and is saved back as 1. A 542-byte tail is one byte short of a sector:
  // with no sector before it the image is refused, after 256 sectors it loads with a warning and
  // is saved as one zero byte, 256 * 543 + 1 = 139009. An image of 257 sectors is refused.
  const std::vector<Case> cases = {
      {0, std::vector<uint8_t>(542, 0), Status::malformed, false, false, 0, -1, false},
      {1, {}, Status::ok, false, false, 543, -1, false},
      {254, {0}, Status::ok, true, false, 137923, 0, false},
      {254, {0x07}, Status::ok, true, true, 137923, 1, false},
      {256, std::vector<uint8_t>(542, 0), Status::ok, true, false, 139009, 0, true},
      {257, {}, Status::malformed, false, false, 0, -1, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Image(c.sectors, c.tail);
    SCOPED_TRACE(bytes.size());
    velvtest::LogCapture log({"MDRV"});
    const fs::path path = Write("c.mdr", bytes);
    Microdrive& unit = Unit(1);
    // Taken before the load because the rows share unit 1: the 257-sector row must find the 256
    // sectors of the row before it still in place, while the first row must leave an empty unit
    // empty.
    const bool present = unit.m_cartridgePresent;
    const size_t sectors = unit.m_sectors.size();
    ASSERT_EQ(unit.ReplaceCartridge(FileSource(path), false), c.status);
    EXPECT_EQ(log.Contains("The Microdrive cartridge image has an unexpected 542 bytes on the end."), c.warning);
    if (c.status != Status::ok) {
      // A refused image leaves the unit as it was.
      EXPECT_EQ(unit.m_cartridgePresent, present);
      EXPECT_EQ(unit.m_sectors.size(), sectors);
      continue;
    }
    EXPECT_TRUE(unit.m_cartridgePresent);
    EXPECT_FALSE(unit.m_modified);
    EXPECT_EQ(unit.m_sectors.size(), c.sectors);
    // Byte 542 is the last of a 543-byte sector, so this catches sectors cut at the wrong offset;
    // for 256 sectors it is image byte 139007.
    EXPECT_EQ(unit.m_sectors.back().bytes[542], bytes[c.sectors * 543 - 1]);
    EXPECT_EQ(unit.m_hasWriteProtectByte, c.hasByte);
    EXPECT_EQ(unit.IsWriteProtected(), c.protectedByByte);
    EXPECT_TRUE(log.Contains("contains " + std::to_string(c.sectors) + " sectors"));
    const fs::path saved = dir / "saved.mdr";
    ASSERT_EQ(unit.SaveCartridgeAs(saved), Status::ok);
    const auto out = velvtest::ReadFileBytes(saved);
    ASSERT_EQ(out.size(), c.savedSize);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.sectors * 543, bytes.begin()));
    if (c.savedTrailing >= 0) {
      EXPECT_EQ(out.back(), c.savedTrailing);
    }
  }
}

TEST_F(MicrodriveCartridgeTest, AReadOnlyFileProtectsUnlessTheByteDecides) {
  // We run as root, so only a file system that refuses writing would do;
  // the insertion request stands in for it here.
  const fs::path path = Write("c.mdr", Image(3));
  // Image(3) has no trailing byte, so the protection here comes from the true argument alone.
  ASSERT_EQ(interface1.InsertCartridge(1, FileSource(path), true), Status::ok);
  EXPECT_TRUE(Unit(1).IsWriteProtected());
  Unit(1).m_sectors[0].bytes[5] ^= 0xFF;
  // The test edits the sector directly, so it must set the flag itself; without it the unchanged
  // file would prove nothing about protection.
  Unit(1).m_modified = true;
  EXPECT_TRUE(Unit(1).EjectCartridge());
  EXPECT_EQ(velvtest::ReadFileBytes(path), Image(3));  // protected: not written back
}

bool MakeZip(const fs::path& path, const std::string& member, const std::vector<uint8_t>& data) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zf == nullptr) return false;
  zip_fileinfo info{};
  // A step runs only if the one before it succeeded, but the archive is closed in either case,
  // because zipClose stands before "&& ok" in the return. Closing also writes the central
  // directory, so its result counts too.
  bool ok = zipOpenNewFileInZip64(zf, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0) ==
            ZIP_OK;
  ok = ok && zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
  ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

TEST_F(MicrodriveCartridgeTest, AnArchiveMemberIsProtectedUntilSavedAsAPlainFile) {
  const fs::path zip = dir / "carts.zip";
  ASSERT_TRUE(MakeZip(zip, "game.mdr", Image(5, {0})));
  // The archive is named alone and then with its member after a colon. The second round starts
  // with the plain file from the first in the unit, so loading from the archive has to bring the
  // protection back.
  for (const std::string& name : {zip.string(), zip.string() + ":game.mdr"}) {
    SCOPED_TRACE(name);
    Microdrive& unit = Unit(1);
    ASSERT_EQ(unit.ReplaceCartridge(std::make_shared<DataSource>(name), false), Status::ok);
    EXPECT_EQ(unit.m_sectors.size(), 5u);
    EXPECT_TRUE(unit.m_writeProtected);
    EXPECT_EQ(unit.SaveCartridge(), Status::unsupported);
    const fs::path plain = dir / "plain.mdr";
    ASSERT_EQ(unit.SaveCartridgeAs(plain), Status::ok);
    EXPECT_FALSE(unit.IsWriteProtected());
    EXPECT_EQ(unit.m_source->GetPath(), plain);
    // The trailing byte is still 0: protection that came from the archive is not written into the
    // saved image.
    EXPECT_EQ(velvtest::ReadFileBytes(plain), Image(5, {0}));
  }
}

TEST_F(MicrodriveCartridgeTest, AFailedLoadLeavesTheCartridgeIn) {
  const fs::path good = Write("good.mdr", Image(2));
  ASSERT_EQ(Unit(1).ReplaceCartridge(FileSource(good), false), Status::ok);
  EXPECT_NE(Unit(1).ReplaceCartridge(FileSource(dir / "missing.mdr"), false), Status::ok);
  EXPECT_NE(Unit(1).ReplaceCartridge(FileSource(Write("short.mdr", {1, 2, 3})), false), Status::ok);
  EXPECT_TRUE(Unit(1).m_cartridgePresent);
  EXPECT_EQ(Unit(1).m_source->GetPath(), good);
  EXPECT_EQ(Unit(1).m_sectors.size(), 2u);
}

TEST_F(MicrodriveCartridgeTest, WritesThatFailKeepTheCartridgeModified) {
  NewCartridgeOptions options;
  options.sectors = 130;
  options.formatter = CartridgeFormatter::quick;
  options.cartname = "X";
  ASSERT_EQ(Unit(1).NewCartridge(options), Status::ok);
  // A path below a regular file, which can't be opened. The others fail differently: /dev/full
  // opens but refuses data with a no-space error, and dir is a folder.
  const fs::path underFile = Write("plain", {1}) / "x.mdr";
  for (const fs::path& bad : {fs::path("/dev/full"), underFile, dir}) {
    EXPECT_EQ(Unit(1).SaveCartridgeAs(bad), Status::error_saving_file) << bad;
    EXPECT_TRUE(Unit(1).m_modified);
    EXPECT_TRUE(Unit(1).m_source->GetPath().empty());
  }
  // The failed saves gave the cartridge no path, so a plain save has nowhere to write.
  EXPECT_EQ(Unit(1).SaveCartridge(), Status::no_media);
  Microdrive empty(nullptr, 3);
  EXPECT_EQ(empty.WriteImageFile(dir / "e.mdr"), Status::unsupported);
}

TEST_F(MicrodriveCartridgeTest, EjectSavesAModifiedCartridgeAndReportsAFailedSave) {
  const fs::path path = Write("c.mdr", Image(4, {0}));
  ASSERT_EQ(interface1.InsertCartridge(1, FileSource(path), false), Status::ok);
  Unit(1).m_sectors[2].bytes[100] ^= 0xFF;
  Unit(1).m_modified = true;
  context.notifications.clear();
  EXPECT_TRUE(Unit(1).EjectCartridge());
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveChanged, 1), 2);  // saved, then ejected
  auto saved = velvtest::ReadFileBytes(path);
  EXPECT_EQ(saved[2 * 543 + 100], static_cast<uint8_t>(Image(4)[2 * 543 + 100] ^ 0xFF));
  EXPECT_TRUE(context.messages.empty());

  // The file's place is taken by a folder: the write-back fails and is told.
  ASSERT_EQ(interface1.InsertCartridge(2, FileSource(path), false), Status::ok);
  // No byte is changed: the flag alone is enough to start the write-back.
  Unit(2).m_modified = true;
  fs::remove(path);
  fs::create_directory(path);
  velvtest::LogCapture log({"MDRV"});
  // Eject still returns true and empties the unit when the save fails; the loss is told by one
  // error message and the log.
  EXPECT_TRUE(Unit(2).EjectCartridge());
  ASSERT_EQ(context.messages.size(), 1u);
  EXPECT_EQ(context.messages[0].second, MessageStyle::error);
  EXPECT_NE(context.messages[0].first.find("Microdrive unit #2"), std::string::npos);
  EXPECT_NE(context.messages[0].first.find(StatusToString(Status::error_saving_file)), std::string::npos);
  EXPECT_TRUE(log.Contains("Microdrive unit #2"));
  EXPECT_FALSE(Unit(2).m_cartridgePresent);
}

// With no path there is no file to write to, so one notification comes instead of the two of a
// saving eject, and no error. A second eject finds the unit empty, returns false and sends no
// notification.
TEST_F(MicrodriveCartridgeTest, EjectingANewUnsavedCartridgeDropsItQuietly) {
  NewCartridgeOptions options;
  options.sectors = 200;
  ASSERT_EQ(Unit(1).NewCartridge(options), Status::ok);
  context.notifications.clear();
  EXPECT_TRUE(Unit(1).EjectCartridge());
  EXPECT_EQ(context.Count(ObserverEvent::MicrodriveChanged, 1), 1);
  EXPECT_TRUE(context.messages.empty());
  context.notifications.clear();
  EXPECT_FALSE(Unit(1).EjectCartridge());
  EXPECT_TRUE(context.notifications.empty());
}

TEST_F(MicrodriveCartridgeTest, ARefusedNewCartridgeChangesNothing) {
  const fs::path path = Write("c.mdr", Image(4));
  ASSERT_EQ(interface1.InsertCartridge(1, FileSource(path), false), Status::ok);
  for (uint32_t sectors : {127u, 255u}) {
    NewCartridgeOptions options;
    options.sectors = sectors;
    EXPECT_EQ(Unit(1).NewCartridge(options), Status::bad_param);
    EXPECT_TRUE(Unit(1).m_cartridgePresent);
    EXPECT_EQ(Unit(1).m_sectors.size(), 4u);
  }
  // A running motor in unit 2 blocks a new cartridge in unit 1, so the busy check looks beyond the
  // unit being changed.
  Unit(2).m_motorOn = true;
  NewCartridgeOptions options;
  EXPECT_EQ(Unit(1).NewCartridge(options), Status::device_busy);
  EXPECT_EQ(Unit(1).m_sectors.size(), 4u);
}

TEST_F(MicrodriveCartridgeTest, QuickFormattedNewCartridge) {
  NewCartridgeOptions options;
  options.sectors = 200;
  options.formatter = CartridgeFormatter::quick;
  options.add_rw_marker = true;
  options.path = dir / "new.mdr";
  ASSERT_EQ(Unit(1).NewCartridge(options), Status::ok);
  const Microdrive& unit = Unit(1);
  ASSERT_EQ(unit.m_sectors.size(), 200u);
  for (size_t i = 0; i < 200; ++i) {
    const MDRSector& s = unit.m_sectors[i];
    // Sector numbers run down along the tape: index 0 holds 200 and index 199 holds 1.
    EXPECT_EQ(s.hdnum(), 200 - i);
    EXPECT_EQ(s.hdchk(), s.HeaderChecksum());
    EXPECT_EQ(s.deschk(), s.RecordHeaderChecksum());
    EXPECT_EQ(s.dchk(), 0);
  }
  // No name given: today's date, year-month-day.
  EXPECT_TRUE(std::regex_match(unit.GetVolumeName(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")))
      << unit.GetVolumeName();
  EXPECT_FALSE(unit.m_modified);  // saved to its path
  // 200 * 543 + 1 = 108601 bytes; the extra one is the trailing byte asked for by add_rw_marker.
  EXPECT_EQ(velvtest::ReadFileBytes(options.path).size(), 200u * 543 + 1);
  EXPECT_EQ(unit.m_sector, 0u);
  EXPECT_EQ(unit.m_statusCountdownA, 15);
}

TEST(MicrodriveTyping, FormatAndCatLinesAreTyped) {
  speccytest::LocateRoms();
  NullMachineContext context;
  Speccy48 machine(static_cast<int32_t>(Model::spectrum_48k), context);
  ASSERT_EQ(machine.Initialise(), Status::ok);
  Interface1 interface1(machine, 2);
  Microdrive& unit = *interface1.GetUnit(2);

  NewCartridgeOptions options;
  options.sectors = 180;
  options.cartname = "TEST";
  options.formatter = CartridgeFormatter::command;
  options.cat = true;
  ASSERT_EQ(unit.NewCartridge(options), Status::ok);
  EXPECT_TRUE(machine.Spooler().IsSpoolingActive());
  EXPECT_EQ(machine.Spooler().GetSpoolLines(), (std::vector<std::string>{"FORMAT \"m\";2;\"TEST\"", "CAT 2"}));
  EXPECT_EQ(unit.m_sectors[0].bytes[0], 0xFF);  // the Spectrum formats it

  // Ends the spooling started by the first format, which would otherwise still be active at the
  // checks below.
  machine.Spooler().StopKeyboardAssist();
  options.formatter = CartridgeFormatter::command_without_enter;
  ASSERT_EQ(unit.NewCartridge(options), Status::ok);
  EXPECT_FALSE(machine.Spooler().IsSpoolingActive());
  EXPECT_EQ(machine.Spooler().GetKeyboardAssistQueueLength(), 1u);

  // A second machine has its own queues, so zero below means that none typed nothing, even with
  // cat still set from before.
  Speccy48 other(static_cast<int32_t>(Model::spectrum_48k), context);
  ASSERT_EQ(other.Initialise(), Status::ok);
  Interface1 second(other, 1);
  options.formatter = CartridgeFormatter::none;
  ASSERT_EQ(second.GetUnit(1)->NewCartridge(options), Status::ok);
  EXPECT_FALSE(other.Spooler().IsSpoolingActive());
  EXPECT_EQ(other.Spooler().GetKeyboardAssistQueueLength(), 0u);
}

}  // namespace
