// A Spectrum's snapshot image: what it captures comes back whole when
// applied to a new machine, add-ons with their own blocks included.

#include <gtest/gtest.h>

#include "core/foundations/data_source.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_reader.h"
#include "../../snapshot/snapshot_test_host.h"

namespace {

// A Kempston interface with one byte of state of its own.
class StatefulDevice : public Peripheral {
 public:
  explicit StatefulDevice(Machine& machine) : Peripheral(&machine, PeripheralId::kempston_joystick) {
    SetDisplayName("Kempston Joystick Interface");  // as the factory names it
  }
  bool PagesMemory() const override { return false; }
  bool SaveSnapshotBlock(std::vector<uint8_t>& block) const override {
    block = {0x5E, value};
    return true;
  }
  bool LoadSnapshotBlock(const std::vector<uint8_t>& block) override {
    if (block.size() != 2 || block[0] != 0x5E) return false;
    value = block[1];
    return true;
  }
  uint8_t value = 0;
};

class Host : public snaptest::TestHost {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                               std::optional<int32_t> argument) override {
    if (id == static_cast<int32_t>(PeripheralId::kempston_joystick)) {
      return std::make_unique<StatefulDevice>(m);
    }
    return TestHost::CreatePeripheral(m, id, argument);
  }
  StatefulDevice* Device() {
    return dynamic_cast<StatefulDevice*>(
        machine->GetPeripheral(static_cast<int32_t>(PeripheralId::kempston_joystick)));
  }
};

TEST(SpeccySnapshotImage, CaptureThenApplyGivesTheSameImage) {
  snaptest::HostScope scope;
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_48k), nullptr);
  Speccy48& m = *host.Speccy();
  ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::kempston_joystick), true));
  host.Device()->value = 0x42;
  velvz80::Z80& z = m.GetZ80();
  z.AF.W = 0x1234;
  z.IX.W = 0xBEEF;
  z.SP = 0x8000;
  z.PC = 0x9000;
  z.WZ = 0x4321;
  z.SetR(0x99);
  z.InterruptMode = 2;
  z.PostEI = true;
  z.LastInstructionSetFlags = true;
  m.SetTStates(5000);
  m.SetPortFELatch(0x15);
  m.SetIssue2(true);
  for (int k = 0; k < 3 * 16384; ++k) m.GetRAM()[k] = static_cast<uint8_t>(k * 13);

  SnapshotImage image;
  ASSERT_EQ(m.CaptureSnapshotImage(image), Status::ok);
  EXPECT_EQ(image.model, Model::spectrum_48k);
  ASSERT_NE(image.FindPeripheral(0), nullptr);
  EXPECT_EQ(image.FindPeripheral(0)->block, (std::vector<uint8_t>{0x5E, 0x42}));

  // A new machine through a reader, as a load builds it.
  SnapshotReader reader(host, FileType::szx, snaptest::MemorySource("x", {}));
  ASSERT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  ASSERT_NE(host.Speccy(), &m);
  ASSERT_EQ(reader.ApplyImage(image), Status::ok);
  ASSERT_NE(host.Device(), nullptr);
  EXPECT_EQ(host.Device()->value, 0x42);
  SnapshotImage again;
  ASSERT_EQ(host.machine->CaptureSnapshotImage(again), Status::ok);
  EXPECT_TRUE(again == image);

  // A block the device refuses is reported and leaves its state alone.
  image.FindPeripheral(0)->block = {1};
  ASSERT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  snaptest::LogLines log;
  ASSERT_EQ(reader.ApplyImage(image), Status::ok);
  EXPECT_EQ(host.Device()->value, 0);
  EXPECT_TRUE(log.Has(1, "[SNPR] The state of the Kempston Joystick Interface could not be restored"));
}

}  // namespace
