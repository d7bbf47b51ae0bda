// velv functions for the Microdrive units of the machine's Interface 1: new
// cartridges, inserting, saving and ejecting images, checking a cartridge,
// its catalogue and files, and which unit's motor runs.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/basic/basic_listing.h"
#include "core/basic/spectrum_texts.h"
#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/foundations/text_utils.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/microdrive_chain.h"
#include "core/machine/peripheral.h"
#include "core/scripting/lua_binding.h"
#include "core/scripting/script_host.h"
#include "core/scripting/velv_basic_programs.h"
#include "core/scripting/velv_functions.h"
#include "core/storage/mdr_sector.h"
#include "core/storage/microdrive.h"

namespace {

// The microdrive units of the host's machine (its Interface 1's); null
// without them.
MicrodriveChain* Interface1Of(lua_State* L) {
  // Looked up anew on each call, so no pointer to the chain is kept between script calls.
  Machine* machine = script_host::GetMachine(GetHostFromLua(L));
  return machine ? machine->GetMicrodrives() : nullptr;
}

// The unit named by the argument at `index` (1 when it is not an integer);
// null when the machine has no such unit.
Microdrive* UnitArg(lua_State* L, int index) {
  const unsigned unit = CheckMicrodriveUnitArg(L, index);
  MicrodriveChain* interface1 = Interface1Of(L);
  return interface1 ? interface1->GetUnit(unit) : nullptr;
}

// The unit and a status: 20 when it is missing, 36 when it holds no
// cartridge, else 0.
Microdrive* FindMicrodriveUnit(lua_State* L, int index, Status& status) {
  // The pointer and the status answer different questions: a unit without a cartridge is returned
  // non-null together with no_media. Callers that test only the pointer therefore go on to work
  // with an empty unit.
  Microdrive* unit = UnitArg(L, index);
  if (!unit) {
    status = Status::hardware_not_present;
  } else {
    status = unit->m_cartridgePresent ? Status::ok : Status::no_media;
  }
  return unit;
}

// Expects the table on top of the stack. The pushed value moves it to -2, and lua_setfield pops
// the value, so the table is on top again for the next field.
void SetInteger(lua_State* L, const char* key, lua_Integer value) {
  lua_pushinteger(L, value);
  lua_setfield(L, -2, key);
}

// The match is exact and case-sensitive. Any other text throws, which VelvCreateMdrvCart turns
// into a Lua error.
CartridgeFormatter FormatterFromText(const std::string& text) {
  if (text == "none") return CartridgeFormatter::none;
  if (text == "quick") return CartridgeFormatter::quick;
  if (text == "command") return CartridgeFormatter::command;
  if (text == "command_without_enter") return CartridgeFormatter::command_without_enter;
  throw std::invalid_argument("Unknown formatting method: " + text);
}

// The options of a new cartridge from the named parameters, in declaration
// order: path, cartname, sectors, add_rw_marker, formatter, cat.
NewCartridgeOptions ReadCartridgeOptions(const LuaNamedParams& params) {
  // The indexes below are positions in the name list of VelvCreateMdrvCart; a name added or moved
  // there has to be matched here. A parameter that was not found keeps its default, such as 180
  // sectors and the quick formatter.
  NewCartridgeOptions options;
  options.sectors = 180;
  options.formatter = CartridgeFormatter::quick;
  if (params[0].found) options.path = utils::UTF8ToPath(NamedParamAs<std::string>(params[0]));
  if (params[1].found) options.cartname = NamedParamAs<std::string>(params[1]);
  if (params[2].found) {
    // Out of range in either direction stays out of range for the check.
    const int64_t sectors = NamedParamAs<int64_t>(params[2]);
    // Both bounds are tested on the 64-bit value before narrowing. Cast directly, 4294967476 would
    // become an ordinary 180; here it becomes 0, as does -1.
    options.sectors = sectors < 0 || sectors > 0xFFFF ? 0 : static_cast<uint32_t>(sectors);
  }
  if (params[3].found) options.add_rw_marker = NamedParamAs<bool>(params[3]);
  if (params[4].found) options.formatter = FormatterFromText(NamedParamAs<std::string>(params[4]));
  if (params[5].found) options.cat = NamedParamAs<bool>(params[5]);
  return options;
}

}  // namespace

int VelvCreateMdrvCart(lua_State* L) {
  LuaNamedParams params;
  // This order fixes the indexes that ReadCartridgeOptions uses.
  for (const char* name : {"path", "cartname", "sectors", "add_rw_marker", "formatter", "cat"}) {
    params.Declare(name, false);
  }
  params.Require(L, 1);
  NewCartridgeOptions options;
  std::string failure;
  // Covers wrong value types as well as an unknown formatter name. The text is kept and the Lua
  // error raised after the handler, because luaL_error does not return.
  try {
    options = ReadCartridgeOptions(params);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) return luaL_error(L, "create_mdrv_cart: incorrect value type: %s", failure.c_str());
  Status status = Status::ok;
  Microdrive* unit = FindMicrodriveUnit(L, 2, status);
  // Only a missing unit ends the call. The no_media status of an empty unit is ignored, since a
  // new cartridge does not need an old one in place.
  if (!unit) return PushStatus(L, status);
  return PushStatus(L, unit->NewCartridge(options));
}

int VelvSaveMdrvCartAs(lua_State* L) {
  const std::string path = CheckTextArg(L, 1);
  Microdrive* unit = UnitArg(L, 2);
  // Only the missing unit is answered here; for an empty one the status comes from
  // SaveCartridgeAs.
  if (!unit) return PushStatus(L, Status::hardware_not_present);
  return PushStatus(L, unit->SaveCartridgeAs(utils::UTF8ToPath(path)));
}

int VelvSaveMdrvCart(lua_State* L) {
  Microdrive* unit = UnitArg(L, 1);
  if (!unit) return PushStatus(L, Status::hardware_not_present);
  return PushStatus(L, unit->SaveCartridge());
}

int VelvGetBasicProgramsFromMdrv(lua_State* L) {
  const bool byLine = GetFlagArg(L, 1, false);
  Status status = Status::ok;
  const Microdrive* unit = FindMicrodriveUnit(L, 2, status);
  // All arguments are read before the first result is pushed. With only two arguments given, a
  // pushed status would land at index 3 and be taken for this flag.
  const std::optional<bool> hiddenNumbers = OptionalFlagArg(L, 3);
  BasicProgramListing listing;
  if (unit) {
    // Without a unit the listing stays empty, and the script still gets a status and a table.
    listing = unit->ListBASICPrograms(hiddenNumbers);
  }
  PushStatus(L, status);
  PushBasicProgramsTable(L, listing, byLine, true);
  return 2;
}

int VelvIsMdrvUnitPresent(lua_State* L) {
  lua_pushboolean(L, UnitArg(L, 1) != nullptr);
  return 1;
}

int VelvIsMdrvCartInserted(lua_State* L) {
  const Microdrive* unit = UnitArg(L, 1);
  // The && yields false for a missing unit, so the script cannot tell it from an empty one here;
  // VelvIsMdrvUnitPresent can.
  lua_pushboolean(L, unit && unit->m_cartridgePresent);
  return 1;
}

int VelvIsMdrvCartModified(lua_State* L) {
  const Microdrive* unit = UnitArg(L, 1);
  lua_pushboolean(L, unit && unit->m_modified);
  return 1;
}

int VelvInsertMdrvCart(lua_State* L) {
  const std::string path = CheckTextArg(L, 1);
  const bool writeProtect = GetFlagArg(L, 2, false);
  // The number is kept instead of the unit because inserting goes through the chain, which takes a
  // unit number. The unit is looked up only to answer hardware_not_present before a source is
  // made.
  const unsigned number = CheckMicrodriveUnitArg(L, 3);
  MicrodriveChain* interface1 = Interface1Of(L);
  if (!interface1 || !interface1->GetUnit(number)) return PushStatus(L, Status::hardware_not_present);
  auto source = std::make_shared<DataSource>();
  source->SetPath(utils::UTF8ToPath(path));
  return PushStatus(L, interface1->InsertCartridge(number, source, writeProtect));
}

int VelvGetMdrvCartImagePath(lua_State* L) {
  const Microdrive* unit = UnitArg(L, 1);
  std::string path;
  // The path stays empty for a missing unit, an empty one, or a cartridge that has no source.
  if (unit && unit->m_cartridgePresent && unit->m_source) path = unit->m_source->GetDisplayPath();
  PushText(L, path);
  return 1;
}

int VelvEjectMdrvCart(lua_State* L) {
  Microdrive* unit = UnitArg(L, 1);
  // The tests run left to right, so EjectCartridge is called only on a unit that holds a
  // cartridge. False means there was nothing to eject or the ejection itself returned false.
  lua_pushboolean(L, unit && unit->m_cartridgePresent && unit->EjectCartridge());
  return 1;
}

int VelvCheckMdrvCart(lua_State* L) {
  Status status = Status::ok;
  const Microdrive* unit = FindMicrodriveUnit(L, 1, status);
  // -1 stands for a missing unit and so differs from a check that found 0 issues.
  lua_Integer issues = -1;
  if (unit) issues = static_cast<lua_Integer>(unit->CheckCartridge());
  PushStatus(L, status);
  lua_pushinteger(L, issues);
  return 2;
}

int VelvGetMdrvCartName(lua_State* L) {
  Status status = Status::ok;
  const Microdrive* unit = FindMicrodriveUnit(L, 1, status);
  PushStatus(L, status);
  // The placeholder is for a missing unit only. An empty unit gives its own volume name, and the
  // no_media status tells the two apart.
  PushText(L, unit ? unit->GetVolumeName() : std::string("<NO-CART.>"));
  return 2;
}

int VelvReadMdrvCartFile(lua_State* L) {
  const std::string text = CheckTextArg(L, 1);
  MicrodriveFileEntry key;
  char name[mdr::kNameBytes];
  TextToZXFileName(name, text);
  // Files are looked up by their raw name, so the text is first brought into the fixed-size form
  // and then copied byte by byte as unsigned values.
  for (uint32_t i = 0; i < mdr::kNameBytes; ++i) key.raw_filename[i] = static_cast<uint8_t>(name[i]);
  Microdrive* unit = UnitArg(L, 2);
  if (!unit) {
    // Three results are returned on this path too, so scripts can unpack the call the same way
    // whether or not the unit exists.
    PushStatus(L, Status::hardware_not_present);
    lua_pushliteral(L, "");
    lua_pushinteger(L, 0);
    return 3;
  }
  MicrodriveFileData file;
  const Status status = unit->ReadFile(key, file, false);
  PushStatus(L, status);
  // Data and issue count are handed over whatever the status is. The explicit length keeps zero
  // bytes in the file's contents.
  lua_pushlstring(L, reinterpret_cast<const char*>(file.data.data()), file.data.size());
  lua_pushinteger(L, static_cast<lua_Integer>(file.issues));
  return 3;
}

int VelvMdrvCat(lua_State* L) {
  Status status = Status::ok;
  const Microdrive* unit = FindMicrodriveUnit(L, 1, status);
  PushStatus(L, status);
  if (!unit) {
    lua_newtable(L);
    return 2;
  }
  std::vector<MicrodriveFileEntry> catalogue;
  unit->Catalogue(catalogue);
  // Sized in advance: one array slot for each file and seven named fields, from cartname to
  // num_files. A change to the fields should keep this number in step; it is only a size hint.
  lua_createtable(L, static_cast<int>(catalogue.size()), 7);
  PushText(L, unit->GetVolumeName());
  lua_setfield(L, -2, "cartname");
  lua_Integer total = 0;
  lua_Integer available = 0;
  for (const MDRSector& sector : unit->m_sectors) {
    // Sectors that are not present count neither as total nor as available, so the totals can be
    // lower than the number of entries in m_sectors.
    if (!sector.IsPresent()) continue;
    ++total;
    if (!sector.IsInUse()) ++available;
  }
  // Example: 101 free sectors give 101 here, 101 times kDataBytes as bytes and 101 / 2 = 50 in the
  // CAT figure. That last one wraps: 256 free sectors give 128 % 128 = 0.
  SetInteger(L, "sectors_available", available);
  SetInteger(L, "bytes_available", available * mdr::kDataBytes);
  // What the Interface 1's CAT shows: half the free sectors, in seven bits.
  SetInteger(L, "cat_kbytes_available", (available / 2) % 128);
  SetInteger(L, "sectors_total", total);
  SetInteger(L, "bytes_total", total * mdr::kDataBytes);
  SetInteger(L, "num_files", static_cast<lua_Integer>(catalogue.size()));
  lua_Integer index = 1;
  for (const MicrodriveFileEntry& entry : catalogue) {
    lua_createtable(L, 0, 9);
    PushText(L, entry.filename);
    lua_setfield(L, -2, "filename");
    // The raw name goes out with all its bytes, so it can be compared exactly where the readable
    // filename may not be enough.
    lua_pushlstring(L, reinterpret_cast<const char*>(entry.raw_filename.data()), entry.raw_filename.size());
    lua_setfield(L, -2, "raw_filename");
    SetInteger(L, "length", entry.length);
    SetInteger(L, "type", entry.type);
    lua_pushboolean(L, entry.hidden);
    lua_setfield(L, -2, "hidden");
    SetInteger(L, "num_sectors", entry.num_sectors);
    // These three fields are set only when the entry has a value. Otherwise the script reads nil,
    // which keeps an autorun line of 0 apart from none.
    if (entry.autorun_line) SetInteger(L, "autorun_line", *entry.autorun_line);
    if (entry.program_length) SetInteger(L, "program_length", *entry.program_length);
    if (entry.load_address) SetInteger(L, "load_address", *entry.load_address);
    // Pops the finished entry and stores it at the next position, counting from 1 as Lua sequences
    // do. The catalogue table is then on top again for the next round.
    lua_rawseti(L, -2, index++);
  }
  return 2;
}

int VelvGetActiveMdrv(lua_State* L) {
  const MicrodriveChain* interface1 = Interface1Of(L);
  // -1 means the machine has no microdrive units to ask, 0 that no motor runs, and a positive
  // number is the unit.
  lua_Integer active = -1;
  if (interface1) {
    active = 0;
    // Units are numbered from 1, so the count itself is a valid number. The search stops at the
    // first running motor: if units 2 and 5 both ran, the result would be 2.
    for (uint32_t n = 1; n <= interface1->GetMicrodriveCount(); ++n) {
      const Microdrive* unit = interface1->GetUnit(n);
      if (unit && unit->m_motorOn) {
        active = n;
        break;
      }
    }
  }
  lua_pushinteger(L, active);
  return 1;
}
