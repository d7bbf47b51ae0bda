// The itest table: scripts open named test sets, add tests that compare two
// texts and close the sets; the host's harness keeps the results and writes
// the summary when the outermost set closes.

#include <string>

#include "core/host/machine_host.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/test_harness.h"
#include "core/scripting/velv_module.h"

namespace {

// The bindings share one test harness, reached through the script's host, so results carry over
// from call to call. Only begin creates it, through EnsureTestHarness; the add functions, ende and
// level merely look it up, and without a host or harness they do nothing or report level 0. A
// script therefore calls begin first, adds its tests and calls ende once for each set it opened.
MachineHost* Host(lua_State* L) { return script_host::GetMachineHost(GetHostFromLua(L)); }

int ItestBegin(lua_State* L) {
  const std::string name = CheckTextArg(L, 1);
  if (MachineHost* host = Host(L)) host->Scripting().EnsureTestHarness().BeginTestSet(name);
  return 0;
}

int AddTest(lua_State* L, int32_t kind) {
  const std::string name = CheckTextArg(L, 1);
  const std::string first = CheckTextArg(L, 2);
  const std::string second = CheckTextArg(L, 3);
  MachineHost* host = Host(L);
  if (TestHarness* harness = host ? host->Scripting().GetTestHarness() : nullptr) {
    harness->AddTest(name, first, second, kind);
  }
  return 0;
}

int ItestAddEqual(lua_State* L) { return AddTest(L, TestHarness::kEqual); }
int ItestAddNotEqual(lua_State* L) { return AddTest(L, TestHarness::kNotEqual); }

int ItestEnde(lua_State* L) {
  MachineHost* host = Host(L);
  if (TestHarness* harness = host ? host->Scripting().GetTestHarness() : nullptr) {
    host->Scripting().AddReportedTestFailures(harness->EndTestSet());
  }
  return 0;
}

int ItestLevel(lua_State* L) {
  MachineHost* host = Host(L);
  const TestHarness* harness = host ? host->Scripting().GetTestHarness() : nullptr;
  lua_pushinteger(L, harness ? harness->GetLevel() : 0);
  return 1;
}

const luaL_Reg kItestBindings[] = {
    {"begin", ItestBegin},
    {"add", ItestAddEqual},
    {"add_equal", ItestAddEqual},
    {"add_notequal", ItestAddNotEqual},
    {"ende", ItestEnde},
    {"level", ItestLevel},
    {nullptr, nullptr},
};

}  // namespace

int luaopen_itest(lua_State* L) {
  // The row of null pointers ends the loop in luaL_setfuncs and is not a function, so it is left
  // out of the size hint: seven rows give room for six fields.
  lua_createtable(L, 0, static_cast<int>(std::size(kItestBindings)) - 1);
  luaL_setfuncs(L, kItestBindings, 0);
  return 1;
}
