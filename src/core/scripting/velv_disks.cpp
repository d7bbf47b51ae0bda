// velv functions for the floppy-disk drives of the machine's disk
// controller: what a drive holds, creating, inserting, saving and ejecting
// disk images.

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/foundations/text_utils.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_functions.h"
#include "core/storage/fdc.h"

namespace {

struct DriveArg {
  FDC* fdc = nullptr;  // null: the machine has no controller
  uint8_t drive = 0;
};

// Drive A or B from argument 1 ("A", "a:", 0, "B", "b:" or 1), checked
// before the controller is looked at.
DriveArg GetDiskDriveArg(lua_State* L) {
  DriveArg result;
  if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    std::string upper(text, length);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "A" || upper == "A:") {
      result.drive = 0;
    } else if (upper == "B" || upper == "B:") {
      result.drive = 1;
    } else {
      luaL_error(L, "Invalid disk drive specifier: %s", text);
    }
  } else {
    const lua_Integer number = luaL_checkinteger(L, 1);
    if (number != 0 && number != 1) {
      luaL_error(L, "disk number out of range: %d", static_cast<int32_t>(number));
    }
    result.drive = static_cast<uint8_t>(number);
  }
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  result.fdc = machine ? machine->GetFloppyController() : nullptr;
  return result;
}

bool HoldsDisk(const FloppyDrive& drive) { return drive.connected && drive.disk.inserted; }

}  // namespace

int VelvHasDiskController(lua_State* L) {
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  lua_pushboolean(L, machine && machine->GetFloppyController() != nullptr);
  return 1;
}

int VelvIsDiskInserted(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  lua_pushboolean(L, arg.fdc && HoldsDisk(arg.fdc->GetDrive(arg.drive)));
  return 1;
}

int VelvIsDiskModified(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) {
    lua_pushnil(L);
  } else {
    lua_pushboolean(L, arg.fdc->GetDrive(arg.drive).disk.modified);
  }
  return 1;
}

int VelvIsDriveActive(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) {
    lua_pushnil(L);
  } else {
    // One state for the whole controller: a command is under way.
    lua_pushboolean(L, arg.fdc->GetPhase() != FDCPhase::Idle);
  }
  return 1;
}

int VelvGetDiskImagePath(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) {
    PushStatus(L, Status::hardware_not_present);
    lua_pushnil(L);
    return 2;
  }
  const FloppyDrive& drive = arg.fdc->GetDrive(arg.drive);
  if (!HoldsDisk(drive)) {
    PushStatus(L, Status::no_media);
    lua_pushnil(L);
    return 2;
  }
  PushStatus(L, Status::ok);
  const std::string path = drive.disk.source ? drive.disk.source->GetDisplayPath() : std::string();
  lua_pushlstring(L, path.data(), path.size());
  return 2;
}

int VelvCreateDisk(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) return PushStatus(L, Status::hardware_not_present);
  const lua_Integer capacity = luaL_checkinteger(L, 2);
  if (capacity != 180 && capacity != 720) {
    return luaL_error(L, "Invalid format drive capacity of %d", static_cast<int32_t>(capacity));
  }
  const bool format = GetFlagArg(L, 3, true);
  // A drive that is not connected (the +3's drive B unless the options add
  // it) is refused by the controller.
  return PushStatus(L, arg.fdc->CreateBlankDisk(arg.drive, capacity == 720, format));
}

int VelvSaveDiskAs(lua_State* L) {
  const std::filesystem::path path = utils::UTF8ToPath(CheckTextArg(L, 2));
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) return PushStatus(L, Status::hardware_not_present);
  Status status = arg.fdc->CheckDiskAccess(arg.drive);
  if (status != Status::ok) return PushStatus(L, status);
  DataSource target;
  target.SetPath(path);
  status = arg.fdc->IsImageInUse(arg.drive, target.GetDisplayPath());
  if (status != Status::ok) return PushStatus(L, status);
  FloppyDrive& drive = arg.fdc->GetDrive(arg.drive);
  status = drive.disk.SaveAs(path);
  if (status != Status::ok) return PushStatus(L, status);
  if (MachineContext* host = GetHostFromLua(L)) {
    host->NotifyObservers(ToCode(ObserverEvent::DiskChanged), arg.drive);
  }
  return PushStatus(L, Status::ok);
}

int VelvSaveDisk(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) return PushStatus(L, Status::hardware_not_present);
  return PushStatus(L, arg.fdc->SaveDisk(arg.drive));
}

int VelvInsertDisk(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) return PushStatus(L, Status::hardware_not_present);
  auto source = std::make_shared<DataSource>();
  source->SetPath(utils::UTF8ToPath(CheckTextArg(L, 2)));
  return PushStatus(L, arg.fdc->InsertDisk(arg.drive, source));
}

int VelvEjectDisk(lua_State* L) {
  const DriveArg arg = GetDiskDriveArg(L);
  if (!arg.fdc) return PushStatus(L, Status::hardware_not_present);
  return PushStatus(L, arg.fdc->EjectDisk(arg.drive));
}
