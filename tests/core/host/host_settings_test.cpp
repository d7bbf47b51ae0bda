// Each host's settings value: what its machines read, side by side with
// another host's.

#include <gtest/gtest.h>

#include <thread>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine_spooler.h"
#include "core/machine/peripheral.h"
#include "core/models/spectrum/speccy.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

// Runs frames of the host's machine on a thread of its own (the host's
// owning thread while it runs).
std::thread RunFrames(MachineHost& host, int frames) {
  return std::thread([&host, frames] {
    host.SetPaused(false);
    for (int i = 0; i < frames; ++i) host.UpdateNow();
    host.SetPaused(true);
  });
}

// Two hosts in one process with different settings: each builds its
// machines from its own value, the two run at the same time, and a change
// one host applies reaches its own machine and nothing else. The program's
// settings object is left as it was.
TEST(HostSettings, TwoHostsSideBySideFollowTheirOwnSettings) {
  VELV_REQUIRE_SHARED();
  hosttest::LocateRoms();
  const MachineSettings program(Config::Get());
  MachineHost early;
  MachineHost late;
  velvtest::ChangeHostSettings(early, [](MachineSettings& s) {
    s.Issue2 = true;
    s.LateTimings = false;
    s.ZX81RAMSize = 1;
    s.HardwareLogLevel = 0;
  });
  velvtest::ChangeHostSettings(late, [](MachineSettings& s) {
    s.Issue2 = false;
    s.LateTimings = true;
    s.ZX81RAMSize = 16;
    s.HardwareLogLevel = 0;
  });
  ASSERT_NE(early.CreateMachine(Model::spectrum_48k), nullptr);
  ASSERT_NE(late.CreateMachine(Model::spectrum_48k), nullptr);
  std::thread first = RunFrames(early, 50);
  std::thread second = RunFrames(late, 50);
  first.join();
  second.join();
  EXPECT_GE(early.GetFrameCount(), 50u);
  EXPECT_GE(late.GetFrameCount(), 50u);

  auto& issue2 = dynamic_cast<Speccy&>(*early.GetMachine());
  auto& issue3 = dynamic_cast<Speccy&>(*late.GetMachine());
  EXPECT_TRUE(issue2.IsIssue2());
  EXPECT_FALSE(issue3.IsIssue2());
  EXPECT_EQ(issue2.GetSpeccyTimings().firstContendedTState, 14335u);
  EXPECT_EQ(issue3.GetSpeccyTimings().firstContendedTState, 14336u);
  // MIC alone shows on bit 6 of the keyboard port of an issue 2 only.
  issue2.WritePort(0x00FE, 0x08);
  issue3.WritePort(0x00FE, 0x08);
  EXPECT_EQ(issue2.ReadPort(0x7FFE), 0xFF);
  EXPECT_EQ(issue3.ReadPort(0x7FFE), 0xBF);

  // A setting read when the machine is built: the RAM of each host's ZX81.
  ASSERT_NE(early.CreateMachine(Model::zx81), nullptr);
  ASSERT_NE(late.CreateMachine(Model::zx81), nullptr);
  EXPECT_EQ(early.GetMachine()->GetRAM().size(), 1024u);
  EXPECT_EQ(late.GetMachine()->GetRAM().size(), 16384u);

  // A change applied to one host while both have machines.
  velvtest::ChangeHostSettings(late, [](MachineSettings& s) { s.HardwareLogLevel = 1; });
  EXPECT_TRUE(late.GetMachine()->IsTracingPorts());
  EXPECT_FALSE(early.GetMachine()->IsTracingPorts());

  const Config& config = Config::Get();
  EXPECT_EQ(config.Issue2, program.Issue2);
  EXPECT_EQ(config.LateTimings, program.LateTimings);
  EXPECT_EQ(config.ZX81RAMSize, program.ZX81RAMSize);
  EXPECT_EQ(config.HardwareLogLevel, program.HardwareLogLevel);
}

// A host is made with the program's settings as they are then; a change to
// the program's settings reaches it only when it is handed on.
TEST(HostSettings, AHostTakesTheProgramsSettingsWhenMadeAndWhenHandedOn) {
  VELV_REQUIRE_SHARED();
  hosttest::LocateRoms();
  Config& config = Config::Get();
  const uint16_t saved = config.JupiterRAMSize;
  config.JupiterRAMSize = 3;
  MachineHost host;
  config.JupiterRAMSize = 35;
  ASSERT_NE(host.CreateMachine(Model::ace), nullptr);
  EXPECT_EQ(host.GetSettings().JupiterRAMSize, 3u);
  EXPECT_EQ(host.GetMachine()->GetRAM().size(), 3u * 1024u);
  host.ApplySettings(MachineSettings(config));
  ASSERT_NE(host.CreateMachine(Model::ace), nullptr);
  EXPECT_EQ(host.GetMachine()->GetRAM().size(), 35u * 1024u);
  config.JupiterRAMSize = saved;
}

// What a load reads of the settings comes from the loading host's value:
// two hosts in one process boot the same disk or not and put a cartridge in
// a machine of their own choosing, whatever the program's settings say.
TEST(HostSettings, LoadsFollowTheLoadingHostsOwnValue) {
  VELV_REQUIRE_SHARED();
  hosttest::LocateRoms();
  Config& config = Config::Get();
  const bool savedBoot = config.FloppyAutoBoot;
  const int32_t savedModel = config.MicrodriveCartridgeLoadModel;
  // The program's settings differ from both hosts' own.
  config.FloppyAutoBoot = true;
  config.MicrodriveCartridgeLoadModel = static_cast<int32_t>(Model::spectrum_128k);
  MachineHost booting;
  MachineHost still;
  config.FloppyAutoBoot = false;
  velvtest::ChangeHostSettings(booting, [](MachineSettings& s) {
    s.FloppyAutoBoot = true;
    s.MicrodriveCartridgeLoadModel = static_cast<int32_t>(Model::spectrum_48k);
  });
  velvtest::ChangeHostSettings(still, [](MachineSettings& s) {
    s.FloppyAutoBoot = false;
    s.MicrodriveCartridgeLoadModel = static_cast<int32_t>(Model::none);
  });
  config.FloppyAutoBoot = true;

  auto file = [](const char* shared) {
    auto source = std::make_shared<DataSource>();
    source->SetPath(velvtest::SharedPath(shared));
    return source;
  };
  for (MachineHost* host : {&booting, &still}) {
    ASSERT_NE(host->CreateMachine(Model::spectrum_plus3), nullptr);
    host->GetMachine()->GetZ80().PC = 0x1234;
    ASSERT_EQ(host->Media().LoadDiskImage(file("testdata/disks/testdsk.dsk")), Status::ok);
  }
  // Booting: the machine afresh, ENTER typed at its menu for the Loader.
  EXPECT_EQ(booting.GetMachine()->GetZ80().PC, 0);
  EXPECT_NE(booting.GetMachine()->Spooler().GetKeyboardAssistState(), 0);
  // Not booting: the machine goes on where it was.
  EXPECT_EQ(still.GetMachine()->GetZ80().PC, 0x1234);
  EXPECT_EQ(still.GetMachine()->Spooler().GetKeyboardAssistState(), 0);

  // A cartridge: into a 48K, or into the machine there, given an
  // Interface 1.
  for (MachineHost* host : {&booting, &still}) {
    ASSERT_NE(host->CreateMachine(Model::spectrum_128k), nullptr);
    ASSERT_EQ(host->Media().LoadMicrodriveCartridge(file("testdata/microdrives/testmicrodrive.mdr")), Status::ok);
  }
  EXPECT_EQ(booting.GetModel(), Model::spectrum_48k);
  EXPECT_NE(booting.GetMachine()->GetPeripheral(PeripheralNumber(PeripheralId::zx_if1)), nullptr);
  EXPECT_EQ(still.GetModel(), Model::spectrum_128k);
  EXPECT_NE(still.GetMachine()->GetPeripheral(PeripheralNumber(PeripheralId::zx_if1)), nullptr);

  config.FloppyAutoBoot = savedBoot;
  config.MicrodriveCartridgeLoadModel = savedModel;
}

}  // namespace
