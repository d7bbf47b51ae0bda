// Disk images given to the host: a +3 made when the machine has no drives,
// the disk in drive A, the Loader of the start-up menu chosen when disks
// boot automatically, and the machine's own ejecting of its disks.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/storage/fdc.h"
#include "core/tape/tape_deck.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

using hosttest::HostTest;

// Whether the host boots a disk it is given: its own setting.
void AutoBoot(MachineHost& host, bool on) {
  velvtest::ChangeHostSettings(host, [on](MachineSettings& s) { s.FloppyAutoBoot = on; });
}

std::shared_ptr<DataSource> TestDisk() {
  auto source = std::make_shared<DataSource>();
  source->SetPath(velvtest::SharedPath("testdata/disks/testdsk.dsk"));
  return source;
}

FDC* Controller(MachineHost& host) {
  auto* plus3 = dynamic_cast<SpeccyPlus3*>(host.GetMachine());
  return plus3 != nullptr ? plus3->GetFDC() : nullptr;
}

TEST_F(HostTest, DiskMakesAPlus3AndBootsIt) {
  for (bool autoBoot : {true, false}) {
    SCOPED_TRACE(autoBoot);
    AutoBoot(*host, autoBoot);
    Make48K();
    ASSERT_EQ(host->Media().LoadDiskImage(TestDisk()), Status::ok);
    ASSERT_EQ(host->GetModel(), Model::spectrum_plus3);
    ASSERT_NE(Controller(*host), nullptr);
    EXPECT_TRUE(Controller(*host)->GetDrive(0).disk.inserted);
    // ENTER at the menu picks the Loader.
    EXPECT_EQ(host->GetMachine()->Spooler().GetKeyboardAssistState() != 0, autoBoot);
    EXPECT_FALSE(observer.Of({ObserverEvent::DiskChanged}).empty());
  }
}

TEST_F(HostTest, DiskIntoARunningPlus3) {
  AutoBoot(*host, false);
  Machine* plus3 = host->CreateMachine(Model::spectrum_plus3);
  ASSERT_NE(plus3, nullptr);
  plus3->GetZ80().PC = 0x1234;
  ASSERT_EQ(host->Media().LoadDiskImage(TestDisk()), Status::ok);
  // The same machine, not reset.
  EXPECT_EQ(host->GetMachine(), plus3);
  EXPECT_EQ(plus3->GetZ80().PC, 0x1234);
  EXPECT_TRUE(Controller(*host)->GetDrive(0).disk.inserted);

  // With automatic booting the machine starts afresh.
  AutoBoot(*host, true);
  ASSERT_EQ(Controller(*host)->EjectDisk(0), Status::ok);
  ASSERT_EQ(host->Media().LoadDiskImage(TestDisk()), Status::ok);
  EXPECT_EQ(host->GetMachine(), plus3);
  EXPECT_EQ(plus3->GetZ80().PC, 0);
  EXPECT_NE(plus3->Spooler().GetKeyboardAssistState(), 0);
}

TEST_F(HostTest, EjectingTheDisksEmptiesTheDrives) {
  AutoBoot(*host, false);
  Make48K();
  ASSERT_EQ(host->Media().LoadDiskImage(TestDisk()), Status::ok);
  observer.events.clear();
  host->GetMachine()->EjectDisks();
  EXPECT_FALSE(Controller(*host)->GetDrive(0).disk.inserted);
  EXPECT_EQ(observer.Of({ObserverEvent::DiskChanged}),
            (std::vector<std::pair<int, int>>{hosttest::Ev(ObserverEvent::DiskChanged, 0)}));
}

TEST_F(HostTest, ThePlus2AGetsAPlus3ForADisk) {
  AutoBoot(*host, false);
  ASSERT_NE(host->CreateMachine(Model::spectrum_plus2A), nullptr);
  ASSERT_EQ(host->Media().LoadDiskImage(TestDisk()), Status::ok);
  EXPECT_EQ(host->GetModel(), Model::spectrum_plus3);
}

}  // namespace
