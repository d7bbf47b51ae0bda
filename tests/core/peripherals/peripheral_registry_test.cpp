// The peripheral table as its readers see it: names, the script names with
// their "none", and the factory building by the table.

#include "core/peripherals/peripheral_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/scripting/lua_constants.h"

namespace {

// An id with no table entry still gets a printable name that carries its number, sign included,
// while the descriptor lookup gives null. Code that takes an id from outside can therefore print
// its name without a check, but must test the descriptor pointer before using it.
TEST(PeripheralRegistry, NamesKnownAndUnknown) {
  EXPECT_EQ(PeripheralName(PeripheralId::kempston_joystick), "Kempston Joystick Interface");
  EXPECT_EQ(PeripheralName(PeripheralId::zx_if1), "ZX Interface 1");
  EXPECT_EQ(PeripheralName(PeripheralId::kempston_55_joystick), "Kempston '55' Joystick Interface");
  EXPECT_EQ(PeripheralName(PeripheralId::zebra_joystick), "Zebra Systems Joystick Interface");
  EXPECT_EQ(PeripheralName(static_cast<PeripheralId>(31)), "<Unknown hardware #31>");
  EXPECT_EQ(PeripheralName(static_cast<PeripheralId>(-1)), "<Unknown hardware #-1>");
  EXPECT_EQ(FindPeripheralDescriptor(-1), nullptr);
  EXPECT_EQ(FindPeripheralDescriptor(kPeripheralNone), nullptr);
}

// velv.peripheral, the console's --peripheral names and the table are one
// list: the script names and "none" (31, as scripts have always seen it, an
// id no peripheral takes) in value order.
TEST(PeripheralRegistry, ScriptTableFollowsTheRegistry) {
  static_assert(kPeripheralNone == 31);
  // Id 31 is taken by "none", so the limit has to be at least 33 for 32 to be a usable id.
  static_assert(kPeripheralIdLimit > kPeripheralNone + 1, "room for ids past none");
  const LuaConstant* entry = kLuaPeripheralConstants;
  const auto registered = RegisteredPeripherals();
  std::size_t next = 0;
  // Starts below id 0 so that the first entry passes the strict comparison, which also rules out
  // two entries with the same value.
  int64_t last = -1;
  bool none = false;
  // The script table has no count; an entry of length 0 ends it.
  for (; entry->length != 0; ++entry) {
    const std::string name(entry->name, entry->length);
    SCOPED_TRACE(name);
    EXPECT_GT(entry->value, last);
    last = entry->value;
    // "none" has no registry entry, so it is passed over without advancing `next`; otherwise each
    // later name would be compared with the wrong descriptor.
    if (entry->value == kPeripheralNone) {
      EXPECT_EQ(name, "none");
      none = true;
      continue;
    }
    // Stops the test before an extra script name could index past the registry.
    ASSERT_LT(next, registered.size());
    const PeripheralDescriptor& d = registered[next++];
    EXPECT_EQ(name, d.scriptName);
    EXPECT_EQ(entry->value, static_cast<int32_t>(d.id));
    // Compares addresses: the lookup has to return the registry's own entry, not an equal one.
    EXPECT_EQ(FindPeripheralByScriptName(d.scriptName), &d);
  }
  EXPECT_TRUE(none);
  // Without this a script table that ended early would pass, since the loop checks just the
  // entries it meets.
  EXPECT_EQ(next, registered.size());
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
    // Fatal in both directions, so that the checks below run on a device that exists; the cases
    // that expect none leave at the next line.
    ASSERT_EQ(device != nullptr, c.built);
    if (!device) continue;
    EXPECT_EQ(static_cast<int32_t>(device->GetId()), c.id);
    EXPECT_EQ(device->GetName(), c.name);
    EXPECT_TRUE(device->IsInitialised());
  }
}

}  // namespace
