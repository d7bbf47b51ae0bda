// velv functions for the emulation speed, pausing, full addresses (an
// address with the ROM or RAM page that holds it) and memory access.

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"

namespace {

constexpr int64_t kMaxSpeedPercent = 100000;
constexpr uint8_t kScriptNoPage = 255;

// The host's machine; a Lua error when the host has none, so that no
// function touches a missing machine.
Machine& RequireMachine(lua_State* L, MachineContext* host, const char* function) {
  Machine* machine = script_host::GetMachine(host);
  if (!machine) luaL_error(L, "%s: no machine", function);
  return *machine;
}

PageDescriptor NoPages(uint16_t address = 0) {
  PageDescriptor where;
  where.address = address;
  return where;
}

void PushDescriptor(lua_State* L, const PageDescriptor& where) {
  lua_pushinteger(L, where.address);
  if (where.IsRAMPageSet()) {
    lua_pushinteger(L, static_cast<lua_Integer>(where.ramPage));
  } else {
    lua_pushnil(L);
  }
  if (where.IsROMSet()) {
    lua_pushinteger(L, static_cast<lua_Integer>(where.rom));
  } else {
    lua_pushnil(L);
  }
}

// Argument 1 as text, or nothing when it is not a Lua string.
bool StringArg(lua_State* L, int index, std::string& out) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  out.assign(text, length);
  return true;
}

// The address arguments of get_full_address, get_full_address_str, peek and
// peek_a; reads the byte there and completes `where` with its page.
uint8_t ParseFullAddressArg(lua_State* L, MachineContext* host, PageDescriptor& where,
                            const char* function) {
  Machine& machine = RequireMachine(L, host, function);
  where = NoPages();
  std::string text;
  if (StringArg(L, 1, text)) {
    if (!script_host::ParseAddress(host, where, text)) {
      luaL_error(L, "invalid page descriptor (%s)", text.c_str());
    }
  } else {
    const lua_Integer address = luaL_checkinteger(L, 1);
    if (address < 0 || address > 0xFFFF) luaL_error(L, "address out of range (%I)", address);
    where.address = static_cast<uint16_t>(address);
    if (IsLuaInteger(L, 2)) {
      const lua_Integer page = lua_tointeger(L, 2);
      if (!((page >= 0 && page <= 9) || page == kScriptNoPage)) {
        luaL_error(L, "invalid ram value (%I)", page);
      }
      where.ramPage = static_cast<RAMPage>(page);
    }
    if (IsLuaInteger(L, 3)) {
      const lua_Integer rom = lua_tointeger(L, 3);
      if (!((rom >= 0 && rom <= 20) || rom == kScriptNoPage)) {
        luaL_error(L, "invalid rom value (%I)", rom);
      }
      where.rom = static_cast<ROMType>(rom);
    }
  }
  return machine.Memory().PeekMemory(where);
}

// The first memory-map entry of an attached peripheral that covers the
// address in the page `where` names (a page that is none matches nothing).
const MemoryMapEntry* FindPeripheralEntry(const Machine& machine, const PageDescriptor& where) {
  for (int32_t id : machine.GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = machine.GetPeripheral(id);
    if (!peripheral) continue;
    for (const MemoryMapEntry& entry : peripheral->GetMemoryMap()) {
      const uint32_t start = entry.start;
      if (where.address < start || where.address >= start + entry.length) continue;
      const bool romMatch = where.IsROMSet() && entry.romPage == where.rom;
      const bool ramMatch = where.IsRAMPageSet() && entry.ramPage == where.ramPage;
      if (romMatch || ramMatch) return &entry;
    }
  }
  return nullptr;
}

void TakeMappedPages(const Machine& machine, PageDescriptor& where) {
  const uint32_t slot = where.address >> 10;
  where.rom = machine.Memory().GetSlotROMPage(slot);
  where.ramPage = machine.Memory().GetSlotRAMPage(slot);
}

// The byte `where` names before a write; completes `where` with its page.
uint8_t ReadBeforeWrite(const Machine& machine, PageDescriptor& where) {
  if (where.IsRAMPageSet() || where.IsROMSet()) {
    uint8_t value = 0;
    if (machine.ReadBankedMemory(where, value)) return value;
    if (const MemoryMapEntry* entry = FindPeripheralEntry(machine, where)) {
      where.rom = entry->romPage;
      where.ramPage = entry->ramPage;
      return entry->readData ? entry->readData[where.address - entry->start] : 0xFF;
    }
  }
  TakeMappedPages(machine, where);
  return machine.ReadByte(where.address);
}

// The machine of the script's host for the quick forms below: straight
// from the interface that owns the state (null when there is none).
Machine* QuickMachine(lua_State* L) {
  LuaInterface* lua = LuaInterface::FromLua(L);
  return lua != nullptr ? lua->GetContext().GetMachine() : nullptr;
}

// A plain address as scripts mostly give it: a Lua integer in range as the
// first of `arguments` arguments. False for anything else (a page, a text,
// a float), which the full readers take.
bool PlainAddressArg(lua_State* L, int arguments, uint16_t& address) {
  if (lua_gettop(L) != arguments || !lua_isinteger(L, 1)) return false;
  const lua_Integer given = lua_tointeger(L, 1);
  if (given < 0 || given > 0xFFFF) return false;
  address = static_cast<uint16_t>(given);
  return true;
}

// The common body of poke and poke_a.
int PokeFromLua(lua_State* L, bool fullResult) {
  MachineContext* host = GetHostFromLua(L);
  Machine& machine = RequireMachine(L, host, "poke");
  PageDescriptor where = NoPages();
  std::string text;
  if (StringArg(L, 1, text)) {
    if (!script_host::ParseAddress(host, where, text)) {
      luaL_error(L, "poke: invalid page descriptor (%s)", text.c_str());
    }
  } else {
    const lua_Integer address = luaL_checkinteger(L, 1);
    if (address < 0 || address > 0xFFFF) luaL_error(L, "poke: address out of range (%I)", address);
    where.address = static_cast<uint16_t>(address);
    if (IsLuaInteger(L, 3)) {
      const lua_Integer page = lua_tointeger(L, 3);
      if (page < 0 || page > 20) luaL_error(L, "poke: page number out of range (%I)", page);
      where.ramPage = static_cast<RAMPage>(page);
    }
  }
  const uint8_t value = static_cast<uint8_t>(luaL_checkinteger(L, 2) & 0xFF);

  const uint8_t old = ReadBeforeWrite(machine, where);
  machine.Memory().PokeMemory(where, value);
  script_host::NoteMemoryEdited(host);

  lua_pushinteger(L, old);
  if (!fullResult) return 1;
  PushDescriptor(L, where);
  return 4;
}

}  // namespace

int VelvThrottle(lua_State* L) {
  const bool throttle = GetFlagArg(L, 1, true);
  lua_pushboolean(L, script_host::SetThrottle(GetHostFromLua(L), throttle));
  return 1;
}

int VelvPause(lua_State* L) {
  const bool pause = GetFlagArg(L, 1, true);
  lua_pushboolean(L, script_host::SetPaused(GetHostFromLua(L), pause));
  return 1;
}

int VelvIsPaused(lua_State* L) {
  lua_pushboolean(L, script_host::IsPaused(GetHostFromLua(L)));
  return 1;
}

// The speed of the script's host, which paces by its own settings; the
// program's stored speed for a script without a host.
int VelvGetSpeed(lua_State* L) {
  const MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L));
  const int32_t speed =
      host != nullptr ? host->GetSettings().EmulationSpeedPercent : Config::Get().EmulationSpeedPercent;
  lua_pushinteger(L, static_cast<uint32_t>(speed));
  return 1;
}

int VelvSetSpeed(lua_State* L) {
  const lua_Integer speed = luaL_checkinteger(L, 1);
  if (speed < 1) luaL_error(L, "set_speed: speed out of range (%I)", speed);
  const int64_t stored = std::min<int64_t>(speed, kMaxSpeedPercent);
  Config::Get().EmulationSpeedPercent = static_cast<int32_t>(stored);
  if (MachineHost* host = script_host::GetMachineHost(GetHostFromLua(L))) {
    MachineSettings changed = host->GetSettings();
    changed.EmulationSpeedPercent = static_cast<int32_t>(stored);
    host->ApplySettings(changed);
  }
  lua_pushinteger(L, stored);
  return 1;
}

int VelvGetFullAddressFromStr(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  PageDescriptor where = NoPages();
  const bool ok = script_host::ParseAddress(GetHostFromLua(L), where, std::string(text, length));
  lua_pushboolean(L, ok);
  PushDescriptor(L, where);
  return 4;
}

int VelvGetFullAddress(lua_State* L) {
  PageDescriptor where;
  ParseFullAddressArg(L, GetHostFromLua(L), where, "get_full_address");
  PushDescriptor(L, where);
  return 3;
}

int VelvGetFullAddressStr(lua_State* L) {
  PageDescriptor where;
  ParseFullAddressArg(L, GetHostFromLua(L), where, "get_full_address_str");
  std::string text = PageDescriptorToString(where);
  text.erase(0, text.find_first_not_of(" \t"));
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int VelvPeek(lua_State* L) {
  // The common form, peek(address): the byte where the address is mapped.
  uint16_t plain = 0;
  if (PlainAddressArg(L, 1, plain)) {
    if (const Machine* machine = QuickMachine(L)) {
      lua_pushinteger(L, machine->ReadByte(plain));
      return 1;
    }
  }
  PageDescriptor where;
  lua_pushinteger(L, ParseFullAddressArg(L, GetHostFromLua(L), where, "peek"));
  return 1;
}

int VelvPeekA(lua_State* L) {
  PageDescriptor where;
  const uint8_t value = ParseFullAddressArg(L, GetHostFromLua(L), where, "peek_a");
  lua_pushinteger(L, value);
  PushDescriptor(L, where);
  return 4;
}

int VelvPoke(lua_State* L) {
  // The common form, poke(address, value), the byte where the address is
  // mapped: straight to the machine, whose page tables send the write where
  // the full form's page lookups would (RAM, a peripheral's writable page,
  // nowhere for ROM).
  uint16_t address = 0;
  if (PlainAddressArg(L, 2, address)) {
    int isNumber = 0;
    const lua_Integer value = lua_tointegerx(L, 2, &isNumber);  // what luaL_checkinteger takes
    if (isNumber != 0) {
      if (Machine* machine = QuickMachine(L)) {
        const uint8_t old = machine->ReadByte(address);
        machine->WriteByte(address, static_cast<uint8_t>(value & 0xFF));
        script_host::NoteMemoryEdited(&LuaInterface::FromLua(L)->GetContext());
        lua_pushinteger(L, old);
        return 1;
      }
    }
  }
  return PokeFromLua(L, false);
}

int VelvPokeA(lua_State* L) { return PokeFromLua(L, true); }

int VelvPokeM(lua_State* L) {
  MachineContext* host = GetHostFromLua(L);
  Machine& machine = RequireMachine(L, host, "poke_m");
  PageDescriptor start = NoPages();
  std::string text;
  if (StringArg(L, 1, text)) {
    if (!script_host::ParseAddress(host, start, text)) {
      luaL_error(L, "invalid page descriptor (%s)", text.c_str());
    }
  } else {
    const lua_Integer address = luaL_checkinteger(L, 1);
    if (address < 0 || address > 0xFFFF) luaL_error(L, "address out of range (%I)", address);
    start.address = static_cast<uint16_t>(address);
  }

  uint16_t address = start.address;
  lua_Integer written = 0;
  auto writeOne = [&](uint8_t value) {
    PageDescriptor where = start;
    where.address = address;
    machine.Memory().PokeMemory(where, value);
    address = static_cast<uint16_t>(address + 1);
    ++written;
  };
  const int count = lua_gettop(L);
  for (int i = 2; i <= count; ++i) {
    if (lua_type(L, i) == LUA_TSTRING) {
      std::size_t length = 0;
      const char* bytes = lua_tolstring(L, i, &length);
      for (std::size_t b = 0; b < length; ++b) writeOne(static_cast<uint8_t>(bytes[b]));
    } else {
      const lua_Integer value = luaL_checkinteger(L, i);
      if (value < 0 || value > 255) {
        luaL_error(L, "val at argument #%d is out of range (%I)", i, value);
      }
      writeOne(static_cast<uint8_t>(value));
    }
  }
  lua_pushinteger(L, written);
  return 1;
}

int VelvClearRAM(lua_State* L) {
  Machine& machine = RequireMachine(L, GetHostFromLua(L), "clear_ram");
  lua_Integer value = 0;
  if (IsLuaInteger(L, 1)) value = lua_tointeger(L, 1);
  if (value < 0 || value > 255) {
    luaL_error(L, "clear_ram: initialisation value out of range (%I)", value);
  }
  std::vector<uint8_t>& ram = machine.GetRAM();
  std::fill(ram.begin(), ram.end(), static_cast<uint8_t>(value));
  return 0;
}

int VelvRandomiseRAM(lua_State* L) {
  MachineContext* host = GetHostFromLua(L);
  Machine& machine = RequireMachine(L, host, "randomise_ram");
  const bool useHostRandom = GetFlagArg(L, 1, false);
  std::vector<uint8_t>& ram = machine.GetRAM();
  const std::size_t words = ram.size() / 2;
  uint32_t seed = machine.GetRAMFillSeed();
  for (std::size_t i = 0; i < words; ++i) {
    uint16_t word = 0;
    if (useHostRandom) {
      word = static_cast<uint16_t>(script_host::DrawRandom31(host));
    } else {
      word = Machine::NextRAMFillWord(seed);
    }
    ram[2 * i] = static_cast<uint8_t>(word);
    ram[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  if (!useHostRandom) machine.SetRAMFillSeed(seed);
  return 0;
}
