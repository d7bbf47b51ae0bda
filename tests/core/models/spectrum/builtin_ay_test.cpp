// The 128K family's built-in AY as the Spectrum makes, decodes and resets
// it, and the AY boards on the Spectrum's ports.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/machine_context.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/peripherals/sound_boards.h"
#include "core/models/spectrum/speccy128.h"
#include "speccy_test_util.h"

namespace {

class FactoryContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                               std::optional<int32_t> option) override {
    return CorePeripheralFactory::Create(m, id, option);
  }
};

std::unique_ptr<Speccy> MakeSpeccy(MachineContext& context, Model model) {
  speccytest::LocateRoms();
  std::unique_ptr<Speccy> m;
  if (model == Model::spectrum_128k || model == Model::spectrum_plus2) {
    m = std::make_unique<Speccy128>(static_cast<int32_t>(model), context);
  } else {
    m = std::make_unique<Speccy48>(static_cast<int32_t>(model), context);
  }
  EXPECT_EQ(m->Initialise(), Status::ok);
  return m;
}

TEST(BuiltInAY, OnlyModelsAbove48KHaveOne) {
  FactoryContext context;
  for (Model model : {Model::spectrum_16k, Model::spectrum_48k}) {
    auto m = MakeSpeccy(context, model);
    EXPECT_EQ(m->GetBuiltInAY(), nullptr);
    // Nothing answers the AY's ports: the floating bus (0xFF in the border).
    m->WritePort(0xFFFD, 7);
    EXPECT_EQ(m->ReadPort(0xFFFD), 0xFF);
  }
  auto m = MakeSpeccy(context, Model::spectrum_128k);
  AYBoard* ay = m->GetBuiltInAY();
  ASSERT_NE(ay, nullptr);
  EXPECT_EQ(ay->GetChip().GetClock(), 1773280u);
  EXPECT_EQ(ay->GetChip().GetDecayOrder(), AY8912::DecayOrder::standard);
  EXPECT_EQ(MakeSpeccy(context, Model::spectrum_plus2)->GetBuiltInAY()->GetChip().GetDecayOrder(),
            AY8912::DecayOrder::plus2);
  const AudioDeviceList& devices = m->GetAudioDevices();
  EXPECT_EQ(std::count(devices.begin(), devices.end(), &ay->GetChip()), 1);
  // Outside the peripheral slots.
  EXPECT_EQ(m->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_128_ay)), nullptr);

  // Initialising again replaces the chip; the list holds the new one only.
  const std::size_t count = devices.size();
  ASSERT_EQ(m->Initialise(), Status::ok);
  EXPECT_EQ(devices.size(), count);
  EXPECT_TRUE(devices.Contains(&m->GetBuiltInAY()->GetChip()));
}

TEST(BuiltInAY, PortsSelectWriteAndRead) {
  FactoryContext context;
  auto m = MakeSpeccy(context, Model::spectrum_128k);
  AY8912& chip = m->GetBuiltInAY()->GetChip();
  m->WritePort(0xFFFD, 8);
  m->WritePort(0xBFFD, 0x1F);
  EXPECT_EQ(chip.GetRegister(8), 0x1F);
  EXPECT_EQ(m->ReadPort(0xFFFD), 0x1F);
  // Partial decoding: bits 15, 14 and 1.
  m->WritePort(0xC000, 9);
  m->WritePort(0x8000, 0x0C);
  EXPECT_EQ(chip.GetRegister(9), 0x0C);
  EXPECT_EQ(m->ReadPort(0xC001), 0x0C);
  // A data write ends the write: the ULA does not see it (0xBFFC is even).
  const uint8_t before = m->GetLastPortFEWrite();
  m->WritePort(0xBFFC, 0x07);
  EXPECT_EQ(m->GetLastPortFEWrite(), before);
  EXPECT_EQ(chip.GetRegister(9), 0x07);
  // Not the AY: 0x7FFD is the paging port's.
  m->WritePort(0x7FFD, 0x10);
  EXPECT_EQ(chip.GetSelectedRegister(), 9);

  // Reset with the machine.
  m->Reset();
  EXPECT_EQ(chip.GetRegister(8), 0);
  EXPECT_EQ(chip.GetSelectedRegister(), 0);
}

TEST(BuiltInAY, StateFollowsThe128KLines) {
  FactoryContext context;
  auto m = MakeSpeccy(context, Model::spectrum_128k);
  std::vector<std::string> lines;
  m->GetStateText(lines);
  const auto own = std::find(lines.begin(), lines.end(), "  Port $7FFD disabled: false");
  ASSERT_NE(own, lines.end());
  ASSERT_EQ(lines.end() - own, 11);
  EXPECT_EQ(own[1], "ZX Spectrum 128 AY Sound Chip");
  EXPECT_EQ(own[9], "  Clock speed: 1773280 hz");
  lines.clear();
  MakeSpeccy(context, Model::spectrum_48k)->AppendBuiltInAYState(lines);
  EXPECT_TRUE(lines.empty());
}

TEST(SpectrumPorts, FullerBoxOnThe48K) {
  FactoryContext context;
  auto m = MakeSpeccy(context, Model::spectrum_48k);
  ASSERT_TRUE(m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::fuller_box), true));
  auto* box = dynamic_cast<FullerBox*>(m->GetPeripheral(2));
  ASSERT_NE(box, nullptr);
  m->WritePort(0xFF3F, 7);     // OUT to 0xFF3F selects
  m->WritePort(0x005F, 0x2A);
  EXPECT_EQ(box->GetChip().GetRegister(7), 0x2A);
  EXPECT_EQ(m->ReadPort(0x003F), 0x2A);
  // 0xFF3F is not the Fuller Box's: the floating bus answers.
  EXPECT_EQ(m->ReadPort(0xFF3F), 0xFF);
  EXPECT_EQ(m->ReadPort(0x007F), 0xFF);  // the joystick, nothing held
  m->Reset();
  EXPECT_EQ(box->GetChip().GetRegister(7), 0);
}

}  // namespace
