#pragma once

// The debugger's names for addresses: one set of symbols and listing lines
// per ROM image (slots 0 to 19, by ROM type) and one for the program in RAM
// (slot 20, shared with the snapshot's placeholder ROM), plus the system
// variables of the current machine. Each host owns one; the debugger
// windows, breakpoint texts and the debugger's evaluator ask it for the name
// at an address, the address of a name and the listing line at an address.
//
// The collection has no lock: its owner serialises use.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/devtools/symbol_reader.h"
#include "core/foundations/page_descriptor.h"

class ISymbolReaderCache;
class Machine;
class MachineCreationContext;
struct MachineSettings;

class SymbolCollection {
 public:
  static constexpr uint8_t kProgramSlot = 20;
  static constexpr std::size_t kSlotCount = 21;

  struct SymbolSlot {
    std::filesystem::path symbolFile;   // last symbol file asked for
    std::filesystem::path listingFile;  // last listing file asked for
    std::unique_ptr<SymbolReader> reader;
    AssemblerImportType importType = AssemblerImportType::automatic;
  };

  // The owner through which the current machine is reached (it may have
  // none).
  // The settings are the owner's (DebuggerExposeSysVars, DebuggerUseAsmCache
  // and DebuggerLogLevel are read from them as they are used).
  SymbolCollection(MachineCreationContext& owner, const MachineSettings& settings);
  ~SymbolCollection();
  SymbolCollection(const SymbolCollection&) = delete;
  SymbolCollection& operator=(const SymbolCollection&) = delete;

  // The database cache the windowed program hands over (not owned; null for
  // none).
  void SetCache(ISymbolReaderCache* cache) { m_cache = cache; }
  ISymbolReaderCache* GetCache() const { return m_cache; }

  // Whether the debugger has any name to show: the system variables when
  // they are exposed, the program's symbols, or those of a ROM the machine
  // uses. Listing lines do not count.
  bool HasSymbols();

  // Adds a file's symbols or listing lines to a slot (from the cache when
  // allowed and fresh, else parsed and then cached). The caller empties the
  // slot first when it replaces its content. False when nothing was read;
  // the path and type stay recorded.
  bool LoadSymbols(uint8_t slot, AssemblerImportType type, const std::filesystem::path& path);
  bool LoadListing(uint8_t slot, AssemblerImportType type, const std::filesystem::path& path);

  // Empties a slot's reader (the recorded paths stay).
  void ClearSlot(uint8_t slot);
  const SymbolSlot& GetSlot(uint8_t slot) const { return m_slots.at(slot); }

  // The system variables of the current machine (an empty reader without
  // one), built once per model and Interface 1 choice.
  SymbolReader& GetSystemVariableSymbols();

  // Every symbol: the program's, those of the ROMs the machine uses in
  // ascending order, then the exposed system variables.
  void ForEachSymbol(const std::function<void(const PageDescriptor&, const std::string&)>& callback);

  // The first name stored under exactly that key, in the slot the key's ROM
  // picks (255: the program slot).
  bool FindSymbolExact(const PageDescriptor& where, std::string& name) const;
  // FindSymbolExact, then the program slot by address alone, then (exposed,
  // and only for a key with a RAM page) the system variables.
  bool FindSymbol(const PageDescriptor& where, std::string& name);
  // The address of a name: the program first, then the ROMs in use, then the
  // exposed system variables. Letter case counts.
  bool FindAddress(std::string_view name, PageDescriptor& out);
  // The listing line under exactly that key.
  bool FindListingLine(const PageDescriptor& where, std::string& text) const;

 private:
  bool Load(uint8_t slot, AssemblerImportType type, const std::filesystem::path& path,
            int kind);
  const SymbolReader* SlotReaderFor(const PageDescriptor& where) const;
  Machine* GetMachine() const;

  bool ExposeSysVars() const;

  MachineCreationContext& m_owner;
  const MachineSettings& m_settings;  // the owner's
  ISymbolReaderCache* m_cache = nullptr;
  std::array<SymbolSlot, kSlotCount> m_slots;
  std::map<int32_t, std::unique_ptr<SymbolReader>> m_sysVarReaders;
  SymbolReader m_noSystemVariables;
};
