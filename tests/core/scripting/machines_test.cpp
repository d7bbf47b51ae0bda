// velv machine and peripheral functions on a host that has no machine, and
// on a stand-in host that cannot create one. The cases with a machine run as
// a script (cases/machines.lua, velv_cases_test.cpp).

#include <gtest/gtest.h>

#include <memory>

#include "core/scripting/lua_interface.h"
#include "fake_host.h"
#include "lua_test_util.h"
#include "velv_cases.h"

using luatest::FakeHost;
using luatest::RunCases;

TEST(VelvMachines, WithoutAMachine) {
  FakeHost host;
  std::unique_ptr<LuaInterface> lua = LuaInterface::Create(host.Self());
  EXPECT_EQ(RunCases(*lua,
                     {{"velv.is_peripheral_attached(0)", "false"},
                      {"velv.attach_peripheral(0, 1)", "0"},
                      {"velv.detach_peripheral(0)", "0"},
                      {"velv.attach_peripheral()", "error: no valid peripherals specified"},
                      {"velv.get_attached_peripherals()", "error: get_attached_peripherals: no machine"},
                      {"velv.get_peripheral_features(0)", "error: get_peripheral_features: no machine"},
                      {"velv.query_peripheral_feature(0, 0)", "error: no machine"},
                      {"velv.query_peripheral_feature_state(0, 0)", "error: no machine"},
                      {"velv.set_peripheral_feature_state(0, 0, true)", "error: no machine"},
                      {"velv.set_peripheral_feature_state(0, 3)", "error: parameter #2"},
                      {"velv.peripheral_name(13)", "Romantic Robot Multiface"},
                      // A stand-in host creates no machines and resets none.
                      {"velv.create_machine(1)", "false"},
                      {"velv.create_machine(1, 31)", "false"},
                      {"velv.create_machine(10)", "error: unrecognised machine name or id"},
                      {"velv.reset_machine(true)", ""}}),
            "");
  EXPECT_TRUE(host.notifications.empty());
}
