/*
 * Prints the console program's reference listings: script functions, script constants, assembler
 * directives and the stored database log. The first three gather names from the tables or objects
 * that define them and pass them to the shared column printer, which sorts them and adds the
 * heading. The log is streamed to the UTF-8 output as the database delivers it in batches, with
 * colour changes sent through standard output.
 */
#include "console_reference.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "console_output.h"
#include "core/database/trevix3.h"
#include "core/devtools/asm_assembler.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_constants.h"
#include "core/scripting/velv_module.h"

namespace {

constexpr const char kProduct[] = "Velvane";
constexpr const char kModule[] = "velv";

// The names of up to two binding tables (an absent one is skipped), without
// those that begin with '_', in columns.
void CollectBindingNames(const luaL_Reg* first, const luaL_Reg* second, int32_t width,
                         const std::string& title) {
  std::vector<std::string> names;
  for (const luaL_Reg* table : {first, second}) {
    if (!table) continue;
    // The table carries no length: an entry with a null or empty name ends it, and a table without
    // one would be read past its end.
    for (const luaL_Reg* entry = table; entry->name && entry->name[0]; ++entry) {
      if (entry->name[0] != '_') names.emplace_back(entry->name);
    }
  }
  console::PrintColumns(std::cout, width, title, std::move(names));
}

}  // namespace

void ListLuaFunctions() {
  std::cout << "Lua extension functions supplied by " << kProduct << ":\n\n";
  CollectBindingNames(GetVelvBindings(), nullptr, console::ConsoleWidth(),
                      std::string("Functions in the ") + kModule + " table:");
  std::cout.flush();
}

void ListLuaConstants() {
  std::cout << "Lua extension constants supplied by " << kProduct << ":\n\n";
  for (const auto& [table, constants] : GetLuaConstantTables()) {
    // Copied into strings because the column printer takes its list by value and sorts it, while
    // the shared constant tables must stay as they are.
    std::vector<std::string> names(constants.begin(), constants.end());
    console::PrintColumns(std::cout, console::ConsoleWidth(),
                          std::string(kModule) + "." + std::string(table) + ":", std::move(names));
  }
  std::cout.flush();
}

void ListAssemblerDirectives() {
  // A host of its own only to reach an assembler; nothing else of it is used.
  MachineHost host;
  if (host.GetAssembler() == nullptr) host.CreateAssembler();
  velvz80::Z80Assembler* assembler = host.GetAssembler();
  std::vector<std::string> names;
  // Without an assembler the list stays empty, and the heading is still printed, with 0 items.
  if (assembler) names = assembler->GetDirectiveNames();
  console::PrintColumns(std::cout, console::ConsoleWidth(), "Assembler Directives:",
                        std::move(names));
  std::cout.flush();
}

bool DumpDBLogEntries(Trevix3& database) {
  if (!database.IsOpen()) {
    std::cout.flush();
    std::cerr << "Unable to list the database log: the settings database could not be opened"
              << std::endl;
    return false;
  }
  // Empty at first, so the first entry sets its colour whatever its severity. It lives outside the
  // callback so that the last colour carries over from one batch to the next.
  std::optional<int32_t> colour;
  std::ostream& out = console::Utf8Out();
  database.ReadDBLog([&](const std::vector<VelvyLog::Entry>& entries) {
    for (const VelvyLog::Entry& entry : entries) {
      if (!colour || *colour != entry.severity) {
        out.flush();
        console::SetConsoleColour(static_cast<MessageStyle>(entry.severity));
        colour = entry.severity;
      }
      out << entry.time << " " << entry.text << std::endl;
    }
    return true;
  });
  out.flush();
  // Without this reset the last entry's colour would stay on for whatever the terminal shows next.
  console::SetColour(std::cout, console::Colour::Normal);
  return true;
}
