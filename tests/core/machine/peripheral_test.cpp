/*
 * Checks the behaviour shared by peripherals through two small subclasses, one that only answers
 * ports and one that pages memory. The base class handles names, feature switches, paging, the
 * text dump and custom ROMs, and calls the subclass or the owner when something changes. The fakes
 * record those calls, so the tests can tell a real change from a request that had no effect.
 */
#include "core/machine/peripheral.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts requests to rebuild the memory map. It has no machine to offer, so code run by these
// tests must not need one.
class FakeOwner : public PeripheralOwner {
 public:
  void ApplyMemoryMaps() override { ++applied; }
  Machine* GetMachine() override { return nullptr; }
  int applied = 0;
};

// A plain port device, like a joystick interface.
class PortDevice : public Peripheral {
 public:
  using Peripheral::Peripheral;
  // A device that does not page memory gets no paged-in line in its dump.
  bool PagesMemory() const override { return false; }
  void DumpState(std::vector<std::string>& lines) override { lines.push_back("  port state"); }
};

// A paging device with features, like the Multiface or the Chroma 81.
class PagingDevice : public Peripheral {
 public:
  // Both masks use one bit per feature: bit 0 is the activation button, bit 1 the character
  // generator and bit 2 the colour board. A feature can be supported without being switchable.
  PagingDevice(PeripheralOwner* owner, PeripheralId id, uint32_t supported, uint32_t switchable)
      : Peripheral(owner, id) {
    m_supportedFeatures = supported;
    m_switchableFeatures = switchable;
  }
  bool PagesMemory() const override { return true; }
  bool RequiresHardReset() const override { return true; }
  void OnFeatureStateChanged(PeripheralFeature feature, bool on) override {
    changes.push_back(PeripheralFeatureName(feature) + (on ? "=on" : "=off"));
  }
  // Sets the ROM directly in the base class. It replaces the vector, so a data pointer taken
  // earlier may no longer be valid.
  void GiveROM(std::vector<uint8_t> bytes, bool loaded) {
    m_rom.bytes = std::move(bytes);
    m_rom.loaded = loaded;
  }
  std::vector<std::string> changes;
};

TEST(PeripheralNames, FeatureNamesKnownAndUnknown) {
  EXPECT_EQ(PeripheralFeatureName(PeripheralFeature::colour_board), "Colour Board");
  // An unknown value gives a text with its number instead of an empty name.
  EXPECT_EQ(PeripheralFeatureName(static_cast<PeripheralFeature>(3)), "<Unknown feature 3>");
}

TEST(Peripheral, NewDeviceState) {
  FakeOwner owner;
  PortDevice device(&owner, PeripheralId::fuller_box);
  EXPECT_EQ(device.GetId(), PeripheralId::fuller_box);
  // The factory names what it builds; a device made without it has no name.
  EXPECT_EQ(device.GetName(), "<Unknown hardware #2>");
  device.SetDisplayName("Fuller Box");
  EXPECT_EQ(device.GetName(), "Fuller Box");
  EXPECT_FALSE(device.IsInitialised());
  EXPECT_FALSE(device.IsPagedIn());
  EXPECT_TRUE(device.GetSupportedFeatures().empty());
  EXPECT_EQ(device.GetROM().type, ROMType::any);
  EXPECT_FALSE(device.GetROM().loaded);
  // A device that does not answer a port returns false and leaves the value as it was, which the
  // 0x5A makes visible.
  uint8_t value = 0x5A;
  EXPECT_FALSE(device.Read(0x1F, value));
  EXPECT_EQ(value, 0x5A);
  EXPECT_FALSE(device.Write(0x1F, 1));
  EXPECT_TRUE(device.Initialise());
  EXPECT_TRUE(device.IsInitialised());
}

TEST(Peripheral, DumpInfoLines) {
  FakeOwner owner;
  std::vector<std::string> lines;
  PortDevice joystick(&owner, PeripheralId::kempston_joystick);
  joystick.SetDisplayName("Kempston Joystick Interface");
  joystick.DumpInfo(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Kempston Joystick Interface",
                                             "  Requires Hard Reset On Attach/Detach: false",
                                             "  port state"}));

  lines.clear();
  // The button is supported but not switchable, so the dump lists it without a state.
  PagingDevice multiface(&owner, PeripheralId::multiface, 0b001, 0);
  multiface.SetDisplayName("Romantic Robot Multiface");
  multiface.DumpInfo(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Romantic Robot Multiface", "  Paged in: false",
                                             "  Requires Hard Reset On Attach/Detach: true",
                                             "Features:", "  Activation Button"}));

  lines.clear();
  // Bits 1 and 2 are set in both masks, so both features are listed with a state, in bit order.
  // Only the colour board is switched on.
  PagingDevice chroma(&owner, PeripheralId::chroma_81, 0b110, 0b110);
  chroma.SetDisplayName("Chroma 81 Interface");
  chroma.SetFeatureState(PeripheralFeature::colour_board, true);
  chroma.DumpInfo(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Chroma 81 Interface", "  Paged in: false",
                                             "  Requires Hard Reset On Attach/Detach: true",
                                             "Features:", "  Character Generator, state false",
                                             "  Colour Board, state true"}));
}

// Requests for a feature that can't be switched are ignored without an error and without calling
// the change hook. The mask 0b010 lets only the character generator through, so exactly its two
// changes are recorded.
TEST(Peripheral, OnlySwitchableFeaturesChangeState) {
  FakeOwner owner;
  PagingDevice device(&owner, PeripheralId::chroma_81, 0b011, 0b010);
  EXPECT_EQ(device.GetSupportedFeatures(),
            (std::vector<PeripheralFeature>{PeripheralFeature::activation_button,
                                            PeripheralFeature::character_generator}));
  EXPECT_FALSE(device.HasCapability(PeripheralFeature::activation_button));
  device.SetFeatureState(PeripheralFeature::activation_button, true);
  EXPECT_FALSE(device.GetFeatureState(PeripheralFeature::activation_button));
  device.SetFeatureState(PeripheralFeature::character_generator, true);
  device.SetFeatureState(PeripheralFeature::character_generator, false);
  device.SetFeatureState(static_cast<PeripheralFeature>(40), true);  // no such bit
  EXPECT_EQ(device.changes,
            (std::vector<std::string>{"Character Generator=on", "Character Generator=off"}));
}

TEST(Peripheral, PagingReappliesTheMapsOnlyOnChange) {
  FakeOwner owner;
  PagingDevice device(&owner, PeripheralId::zx_if2, 0, 0);
  // The device starts paged out, so this changes nothing and must not trigger a rebuild.
  device.SetPagedIn(false);
  EXPECT_EQ(owner.applied, 0);
  device.SetPagedIn(true);
  device.SetPagedIn(true);
  EXPECT_EQ(owner.applied, 1);
  EXPECT_TRUE(device.IsPagedIn());
  device.SetPagedIn(false);
  EXPECT_EQ(owner.applied, 2);
}

// A custom ROM is written over the existing bytes and never changes their number. Longer data is
// cut and shorter data leaves the tail: {5, 5} over {9, 8, 7, 6} gives {5, 5, 7, 6}.
TEST(Peripheral, CustomROMReplacesOnlyALoadedROMWithinItsLength) {
  FakeOwner owner;
  PagingDevice device(&owner, PeripheralId::zx_if1, 0, 0);
  // The ROM is marked as not loaded, so the custom bytes are refused and the custom flag stays
  // off.
  device.GiveROM({1, 2, 3, 4}, false);
  device.LoadCustomROM({9, 9, 9, 9, 9});
  EXPECT_EQ(device.GetROM().bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(device.GetROM().custom);

  device.GiveROM({1, 2, 3, 4}, true);
  // Taken after GiveROM, which may move the buffer, so that the final comparison covers only the
  // two custom loads.
  const uint8_t* data = device.GetROM().bytes.data();
  device.LoadCustomROM({9, 8, 7, 6, 5});
  EXPECT_EQ(device.GetROM().bytes, (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_TRUE(device.GetROM().custom);
  device.LoadCustomROM({5, 5});
  EXPECT_EQ(device.GetROM().bytes, (std::vector<uint8_t>{5, 5, 7, 6}));
  EXPECT_EQ(device.GetROM().bytes.data(), data);  // the memory map's pointers stay valid
}

}  // namespace
