// The peripheral table as its readers see it: names, the script names and
// the "none" after the highest id, and the factory building by the table.

#include "core/peripherals/peripheral_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/scripting/lua_constants.h"

namespace {

TEST(PeripheralRegistry, NamesKnownAndUnknown) {
  EXPECT_EQ(PeripheralName(PeripheralId::kempston_joystick), "Kempston Joystick Interface");
  EXPECT_EQ(PeripheralName(PeripheralId::zx_if1), "ZX Interface 1");
  EXPECT_EQ(PeripheralName(PeripheralId::kempston_55_joystick), "Kempston '55' Joystick Interface");
  EXPECT_EQ(PeripheralName(PeripheralId::zebra_joystick), "Zebra Systems Joystick Interface");
  EXPECT_EQ(PeripheralName(static_cast<PeripheralId>(31)), "<Unknown hardware #31>");
  EXPECT_EQ(PeripheralName(static_cast<PeripheralId>(-1)), "<Unknown hardware #-1>");
  EXPECT_EQ(FindPeripheralDescriptor(-1), nullptr);
  EXPECT_EQ(FindPeripheralDescriptor(PeripheralNoneValue()), nullptr);
}

// velv.peripheral, the console's --peripheral names and the table are one
// list: the script names in id order, then "none" one past the last id (31
// for the built-in peripherals, as scripts have always seen it).
TEST(PeripheralRegistry, ScriptTableFollowsTheRegistry) {
  EXPECT_EQ(PeripheralNoneValue(), 31);
  const LuaConstant* entry = kLuaPeripheralConstants;
  for (const PeripheralDescriptor& d : RegisteredPeripherals()) {
    ASSERT_NE(entry->length, 0u);
    EXPECT_EQ(std::string(entry->name, entry->length), d.scriptName);
    EXPECT_EQ(entry->value, static_cast<int32_t>(d.id));
    EXPECT_EQ(FindPeripheralByScriptName(d.scriptName), &d);
    ++entry;
  }
  EXPECT_EQ(std::string(entry->name, entry->length), "none");
  EXPECT_EQ(entry->value, PeripheralNoneValue());
  EXPECT_EQ((entry + 1)->length, 0u);
  EXPECT_EQ(FindPeripheralByScriptName("none"), nullptr);
}

TEST(PeripheralRegistry, FactoryBuildsNamedDevicesOfTheTableOnly) {
  NullMachineContext context;
  Speccy48 machine(static_cast<int32_t>(Model::spectrum_48k), context);
  struct Case {
    int32_t id;
    bool built;
    const char* name;
  };
  const Case cases[] = {
      {0, true, "Kempston Joystick Interface"},
      {22, true, "Kempston '55' Joystick Interface"},
      {2, true, "Fuller Box"},
      {6, true, "ZX Printer"},
      {19, true, "Chroma 81 Interface"},  // built whatever the machine takes
      {31, false, nullptr},
      {-1, false, nullptr},
      {kPeripheralIdLimit, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::unique_ptr<Peripheral> device = CorePeripheralFactory::Create(machine, c.id);
    ASSERT_EQ(device != nullptr, c.built);
    if (!device) continue;
    EXPECT_EQ(static_cast<int32_t>(device->GetId()), c.id);
    EXPECT_EQ(device->GetName(), c.name);
    EXPECT_TRUE(device->IsInitialised());
  }
}

}  // namespace
