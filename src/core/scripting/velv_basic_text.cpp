// velv functions that turn typed BASIC into the machine's tokens and back,
// and that drive keyboard assist (typing text into the emulated keyboard).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/velv_functions.h"

// Returns a status and the token bytes as a string. The machine is needed only for its model,
// which the tokeniser takes as a parameter; nothing is typed or written to memory.
int VelvTokeniseIntoBasic(lua_State* L) {
  const std::string text = CheckTextArg(L, 1);
  Machine* machine = MachineOrNull(L);
  if (!machine) {
    PushUnsigned(L, static_cast<uint32_t>(Status::no_machine));
    lua_pushliteral(L, "");
    return 2;
  }
  std::vector<uint8_t> bytes;
  const Status status = TokeniseBASIC(text, bytes, static_cast<Model>(machine->GetModel()));
  PushUnsigned(L, static_cast<uint32_t>(status));
  // Whatever the tokeniser left in the buffer is returned on failure too, so scripts should check
  // the status first.
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return 2;
}

// Makes a round trip: the text is turned into token bytes, and these are written out again as text
// through the model's character table. The second result is the input unchanged when there is no
// machine, when tokenising fails or when the model has no table.
int VelvExpandBasicCommand(lua_State* L) {
  const std::string text = CheckTextArg(L, 1);
  Machine* machine = MachineOrNull(L);
  if (!machine) {
    PushUnsigned(L, static_cast<uint32_t>(Status::no_machine));
    lua_pushlstring(L, text.data(), text.size());
    return 2;
  }
  const auto model = static_cast<Model>(machine->GetModel());
  std::vector<uint8_t> bytes;
  const Status status = TokeniseBASIC(text, bytes, model);
  std::string result = text;
  const CharacterTable* table = GetCharacterTable(model);
  if (status == Status::ok && table) {
    result = ZXBytesToText(*table, memview(bytes.data(), bytes.size()));
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  lua_pushlstring(L, result.data(), result.size());
  return 2;
}

// Answers false without a machine; the later tests are then not evaluated.
int VelvIsSystemReadyForKeyboardAssist(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  // Between two keys of a typing job, and while the line it typed runs (a
  // tape's LOAD ""), the ROM may look as if it waited for a key, but what a
  // script types then would be lost: ready means nothing else is typed.
  lua_pushboolean(L, machine && !machine->Spooler().IsKeyboardAssistBusy() &&
                         machine->IsReadyForKeystroke());
  return 1;
}

// Returns the mode as a one-character string, or nil when there is no machine or it reports no
// mode.
int VelvGetSystemEditorCursorMode(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  const std::optional<char> mode = machine ? machine->GetCursorMode() : std::nullopt;
  if (mode) {
    // A lone char has no terminator, so its length of 1 is given.
    lua_pushlstring(L, &*mode, 1);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Queues the text and returns the status without waiting for the typing to finish. Enter is on
// unless the script turns it off. Only a refusal by the spooler is logged; a missing machine shows
// in the status alone.
int VelvKeyboardAssist(lua_State* L) {
  const std::string text = CheckTextArg(L, 1);
  const bool enter = GetFlagArg(L, 2, true);
  Machine* machine = MachineOrNull(L);
  Status status = Status::no_machine;
  if (machine) {
    status = machine->Spooler().QueueKeyboardAssist(text, enter);
    if (status != Status::ok) {
      VelvyLog::Get().Log(2, "[LUAI] Unable to queue keyboard command: \"" + text +
                                 "\". Result: " + StatusToString(status));
    }
  }
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

int VelvKeyboardAssistSelectSystemMenu(lua_State* L) {
  lua_Integer entry = IsLuaInteger(L, 1) ? lua_tointeger(L, 1) : 1;
  // Clamped while still a lua_Integer, before the narrowing to 32 bits: 70000 becomes 65535 and -5
  // becomes 0, whereas 4294967297 would otherwise wrap to 1.
  if (entry < 0) entry = 0;
  if (entry > 65535) entry = 65535;
  Machine* machine = MachineOrNull(L);
  const Status status = machine ? machine->SelectStartupMenuItem(static_cast<int32_t>(entry))
                                : Status::no_machine;
  PushUnsigned(L, static_cast<uint32_t>(status));
  return 1;
}

// Looks at the queue length alone, while the readiness test above asks the spooler whether it is
// busy. A false here therefore does not by itself mean that a script may type.
int VelvIsKeyboardAssistActive(lua_State* L) {
  Machine* machine = MachineOrNull(L);
  lua_pushboolean(L, machine && machine->Spooler().GetKeyboardAssistQueueLength() != 0);
  return 1;
}

// Returns no values, and does nothing when there is no machine.
int VelvStopKeyboardAssist(lua_State* L) {
  if (Machine* machine = MachineOrNull(L)) machine->Spooler().ClearKeyboardAssist();
  return 0;
}
