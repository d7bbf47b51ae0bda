// velv functions for machines and their add-ons: resetting and creating
// machines, attaching and detaching peripherals, their features, controller
// profiles and the emulated joysticks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/status.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/controller_profiles.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"

namespace {

// Script arguments are turned into checked ids, features, inputs and joysticks here, and then
// passed to the current machine, its host or the shared profile manager. The argument helpers
// raise a Lua error for a number out of range, and the functions call them before they look up
// what they act on, so a bad call changes nothing. Peripheral ids are limited by the last entry of
// the registry list, which must therefore not be empty and must end with the highest id. Features
// are handled as bit masks, one bit for each feature number.
constexpr uint32_t kLastFeature = 2;
constexpr uint32_t kLastInput = ProfileManager::kInputs - 1;
// This is the upper limit in CheckJoystickArg, so a joystick whose value lies above zebra is
// refused until this constant is changed.
constexpr uint32_t kLastJoystick = static_cast<uint32_t>(EmulatedJoystick::zebra);

// The highest registered peripheral id, and the "none" of velv.peripheral.
uint32_t LastPeripheral() { return static_cast<uint32_t>(RegisteredPeripherals().back().id); }
constexpr uint32_t kNoPeripheral = static_cast<uint32_t>(kPeripheralNone);

Machine* CurrentMachine(lua_State* L) { return script_host::GetMachine(GetHostFromLua(L)); }

// A required integer at `index` that, as an unsigned 32-bit number, is at
// most `last`; otherwise "invalid <what> value at parameter #<index>".
uint32_t CheckRangedArg(lua_State* L, int index, uint32_t last, const char* what) {
  // The unsigned conversion lets one comparison catch negative numbers too: -1 becomes 4294967295,
  // which is above the limit.
  const uint32_t value = static_cast<uint32_t>(luaL_checkinteger(L, index));
  if (value > last) luaL_error(L, "invalid %s value at parameter #%d", what, index);
  return value;
}

// Whether a script's number names a peripheral: an id up to the highest
// registered one, "none" excepted.
bool IsPeripheralNumber(uint32_t value) { return value <= LastPeripheral() && value != kNoPeripheral; }

int32_t CheckPeripheralArg(lua_State* L, int index) {
  const uint32_t value = static_cast<uint32_t>(luaL_checkinteger(L, index));
  // CheckRangedArg would not do here, as the "none" value has to be refused even if it lies below
  // the highest id.
  if (!IsPeripheralNumber(value)) luaL_error(L, "invalid peripheral value at parameter #%d", index);
  return static_cast<int32_t>(value);
}

PeripheralFeature CheckFeatureArg(lua_State* L, int index) {
  return static_cast<PeripheralFeature>(
      CheckRangedArg(L, index, kLastFeature, "peripheral feature"));
}

int CheckInputArg(lua_State* L, int index) {
  return static_cast<int>(CheckRangedArg(L, index, kLastInput, "controller type"));
}

EmulatedJoystick CheckJoystickArg(lua_State* L, int index) {
  return static_cast<EmulatedJoystick>(
      CheckRangedArg(L, index, kLastJoystick, "emulated joystick"));
}

// Argument `index` when it is a Lua string and not empty, else the profile
// that always exists.
std::string ProfileNameArg(lua_State* L, int index) {
  // The type is tested directly, so a number is not converted to text: 5 gives the default
  // profile, not one called "5".
  if (lua_type(L, index) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (length != 0) return std::string(text, length);
  }
  return ProfileManager::kDefaultName;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only the letters A to Z are folded, by adding 32 ('A' is 65, 'a' is 97), so the result does
    // not depend on the locale and other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The model that argument 1 names: an integer 0 to 8, or a text (a float
// counts as its text) equal to a display name or known to ModelFromName.
Model ModelArg(lua_State* L) {
  const int type = lua_type(L, 1);
  if (IsLuaInteger(L, 1)) {
    const lua_Integer value = lua_tointeger(L, 1);
    // An integer out of range ends the search at once; it is not tried as a text afterwards.
    return value >= 0 && value < kModelCount ? static_cast<Model>(value) : Model::none;
  }
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return Model::none;
  lua_pushvalue(L, 1);  // a float becomes its text on the copy only
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  // The text has to be copied before the pop, since Lua may free a string that is no longer on the
  // stack.
  const std::string name(text, length);
  lua_pop(L, 1);
  // Display names are tried before ModelFromName, so they win if a text would match both.
  for (int32_t m = 0; m < kModelCount; ++m) {
    if (SameTextIgnoringCase(ModelToString(static_cast<Model>(m)), name)) {
      return static_cast<Model>(m);
    }
  }
  return ModelFromName(name);
}

// The shared body of attach_peripheral and detach_peripheral.
int AttachDetachPeripheralsFromLua(lua_State* L, bool attach, const char* function) {
  std::vector<int32_t> ids;
  // The list ends at the first argument that is not an integer: for 3, "x", 5 only 3 is used. All
  // ids are checked before the machine is touched, so a bad one in a later position leaves nothing
  // half attached.
  for (int index = 1; IsLuaInteger(L, index); ++index) {
    const uint32_t id = static_cast<uint32_t>(lua_tointeger(L, index));
    if (!IsPeripheralNumber(id)) {
      luaL_error(L, "%s: invalid peripheral constant at position %d", function, index);
    }
    ids.push_back(static_cast<int32_t>(id));
  }
  // An empty list is an error, but a missing machine is not: the call then returns 0 changes.
  if (ids.empty()) luaL_error(L, "%s: no valid peripherals specified", function);
  Machine* machine = CurrentMachine(L);
  lua_Integer changed = 0;
  if (machine) {
    for (int32_t id : ids) {
      // Only calls that return true are counted, so the result can be smaller than the number of
      // ids given.
      if (machine->SetPeripheralAttached(id, attach)) ++changed;
    }
    // The map is rebuilt once after the whole list, and not at all when nothing changed.
    if (changed != 0) machine->BuildMemoryMap();
  }
  lua_pushinteger(L, changed);
  return 1;
}

void PushFeatureArray(lua_State* L, uint32_t mask) {
  lua_newtable(L);
  lua_Integer index = 1;
  for (uint32_t feature = 0; feature < 32; ++feature) {
    // A mask of 5 has bits 0 and 2 set and gives the array {0, 2}: the values are feature numbers,
    // while the positions count from 1 without gaps.
    if (mask & (1u << feature)) {
      lua_pushinteger(L, static_cast<lua_Integer>(feature));
      lua_rawseti(L, -2, index++);
    }
  }
}

// The feature number must be below 32 for the shift to be defined; CheckFeatureArg allows at most
// 2, which gives the mask 4.
uint32_t Bit(PeripheralFeature feature) { return 1u << static_cast<uint32_t>(feature); }

}  // namespace

// ---- Machines -------------------------------------------------------------------

int VelvResetMachine(lua_State* L) {
  // A hard reset needs the boolean true; a missing argument, 1 or a text all mean a soft one.
  const bool hard = lua_type(L, 1) == LUA_TBOOLEAN && lua_toboolean(L, 1);
  if (MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L))) host->ResetMachine(hard);
  return 0;
}

int VelvCreateMachine(lua_State* L) {
  const Model model = ModelArg(L);
  // The peripherals are checked before the model, so a bad peripheral is
  // reported even when the model is wrong too.
  std::set<int32_t> ids;
  for (int index = 2; IsLuaInteger(L, index); ++index) {
    const lua_Integer value = lua_tointeger(L, index);
    // Unlike attach_peripheral, this accepts the "none" value, and taking the larger of the two
    // limits keeps it valid even when it lies above the highest registered id.
    if (static_cast<uint32_t>(value) > std::max(LastPeripheral(), kNoPeripheral)) {
      luaL_error(L, "create_machine: invalid peripheral constant at position %d: %I",
                 index, value);
    }
    // The set drops duplicates, so naming a peripheral twice has the same effect as naming it
    // once.
    ids.insert(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
  if (model == Model::none) luaL_error(L, "create_machine: unrecognised machine name or id");
  MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L));
  // A missing host and a machine that could not be created both give false; only bad arguments
  // raise an error.
  lua_pushboolean(L, host && host->CreateMachineWithPeripheralSet(model, ids) != nullptr);
  return 1;
}

// ---- Peripherals ----------------------------------------------------------------

int VelvAttachPeripheral(lua_State* L) {
  return AttachDetachPeripheralsFromLua(L, true, "attach_peripheral");
}

int VelvDetachPeripheral(lua_State* L) {
  return AttachDetachPeripheralsFromLua(L, false, "detach_peripheral");
}

int VelvIsPeripheralAttached(lua_State* L) {
  const int32_t id = CheckPeripheralArg(L, 1);
  const Machine* machine = CurrentMachine(L);
  // Without a machine the answer is simply false, whereas the feature functions below go through
  // MachineOf.
  lua_pushboolean(L, machine && machine->IsPeripheralAttached(id));
  return 1;
}

int VelvGetAttachedPeripherals(lua_State* L) {
  const PeripheralSet mask = MachineOf(L, "get_attached_peripherals").GetAttachedPeripheralMask();
  lua_newtable(L);
  lua_Integer index = 1;
  // Walking the mask from bit 0 upwards returns the ids in ascending order, whatever order they
  // were attached in.
  for (int32_t id = 0; id < kPeripheralIdLimit; ++id) {
    if (mask & PeripheralBit(id)) {
      lua_pushinteger(L, static_cast<lua_Integer>(id));
      lua_rawseti(L, -2, index++);
    }
  }
  return 1;
}

int VelvPeripheralName(lua_State* L) {
  const std::string name = PeripheralName(static_cast<PeripheralId>(CheckPeripheralArg(L, 1)));
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int VelvPeripheralFeatureName(lua_State* L) {
  const std::string name = PeripheralFeatureName(CheckFeatureArg(L, 1));
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int VelvGetPeripheralFeatures(lua_State* L) {
  const int32_t id = CheckPeripheralArg(L, 1);
  const Peripheral* peripheral = MachineOf(L, "get_peripheral_features").GetPeripheral(id);
  if (!peripheral) {
    // Nil means the machine has no such peripheral; one that is there but supports no features
    // gives an empty table.
    lua_pushnil(L);
  } else {
    PushFeatureArray(L, peripheral->GetSupportedFeatureBits());
  }
  return 1;
}

int VelvQueryPeripheralFeature(lua_State* L) {
  const int32_t id = CheckPeripheralArg(L, 1);
  const PeripheralFeature feature = CheckFeatureArg(L, 2);
  const Peripheral* peripheral = MachineOf(L, "query_peripheral_feature").GetPeripheral(id);
  if (!peripheral) {
    lua_pushnil(L);
    lua_pushnil(L);
    return 2;
  }
  lua_pushboolean(L, (peripheral->GetSupportedFeatureBits() & Bit(feature)) != 0);
  // The second result is a boolean only for a switchable feature. True followed by nil therefore
  // means the feature is supported but has no state to ask for.
  if (peripheral->GetSwitchableFeatureBits() & Bit(feature)) {
    lua_pushboolean(L, peripheral->GetFeatureState(feature));
  } else {
    lua_pushnil(L);
  }
  return 2;
}

int VelvQueryPeripheralFeatureState(lua_State* L) {
  const int32_t id = CheckPeripheralArg(L, 1);
  const PeripheralFeature feature = CheckFeatureArg(L, 2);
  const Peripheral* peripheral =
      MachineOf(L, "query_peripheral_feature_state").GetPeripheral(id);
  const uint32_t bit = Bit(feature);
  // A missing peripheral, an unsupported feature and one that cannot be switched all give the same
  // nil; query_peripheral_feature tells the last two apart.
  if (peripheral && (peripheral->GetSupportedFeatureBits() & bit) &&
      (peripheral->GetSwitchableFeatureBits() & bit)) {
    lua_pushboolean(L, peripheral->GetFeatureState(feature));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int VelvSetPeripheralFeatureState(lua_State* L) {
  const int32_t id = CheckPeripheralArg(L, 1);
  const PeripheralFeature feature = CheckFeatureArg(L, 2);
  const bool on = lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3);
  Peripheral* peripheral = MachineOf(L, "set_peripheral_feature_state").GetPeripheral(id);
  // The status stays ok on both paths that act, and also when a momentary feature is asked to go
  // off, which does nothing.
  Status status = Status::ok;
  if (!peripheral) {
    status = Status::hardware_not_present;
  } else if ((peripheral->GetSupportedFeatureBits() & Bit(feature)) == 0) {
    status = Status::unsupported;
  } else if (peripheral->HasCapability(feature)) {
    peripheral->SetFeatureState(feature, on);
  } else if (on) {
    // A momentary feature: the button latches until the device releases it
    // itself, so only a press does anything.
    peripheral->PressButton();
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

// ---- Profiles and joysticks -------------------------------------------------------

int VelvDefaultProfileName(lua_State* L) {
  lua_pushstring(L, ProfileManager::kDefaultName);
  return 1;
}

int VelvDumpProfiles(lua_State*) {
  ProfileManager::Get().DumpProfiles();
  return 0;
}

int VelvSetProfile(lua_State* L) {
  const int input = CheckInputArg(L, 1);
  std::string name = ProfileManager::kDefaultName;
  // An empty text is passed on as it is here, while ProfileNameArg would replace it with the
  // default name. Whether such a profile exists is not looked at.
  if (lua_type(L, 2) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    name.assign(text, length);
  }
  ProfileManager::Get().SetSelectedProfileName(input, name);
  return 0;
}

int VelvSetProfileJoystick(lua_State* L) {
  const int input = CheckInputArg(L, 1);
  const EmulatedJoystick joystick = CheckJoystickArg(L, 2);
  const std::string name = ProfileNameArg(L, 3);
  ProfileManager& profiles = ProfileManager::Get();
  // A record is found by profile name together with the controller now selected for this input, so
  // the same name under another controller is left alone.
  ControllerProfile* record = profiles.Find(name, profiles.GetSelection(input).controllerName);
  Status status = Status::not_found;
  if (record) {
    // The record is edited in place before the other two calls, so that applying the selection
    // again works with the new joystick.
    record->emulatedJoystick = joystick;
    profiles.SetChanged(true);
    profiles.ApplySelection(input);
    status = Status::ok;
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

int VelvJoystickName(lua_State* L) {
  const std::string name = EmulatedJoystickToString(CheckJoystickArg(L, 1));
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}
