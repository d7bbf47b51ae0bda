// The debugger's symbol collection.

#include "core/devtools/symbol_collection.h"

#include <optional>

#include "core/devtools/symbol_reader_cache.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/text_utils.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"

namespace {

// The ROM of the program slot's keys: none.
constexpr uint8_t kProgramSlotRom = 255;
// Model key offset of a machine with an Interface 1.
constexpr int32_t kInterface1Key = 128;

}  // namespace

SymbolCollection::SymbolCollection(MachineCreationContext& owner, const MachineSettings& settings)
    : m_owner(owner), m_settings(settings) {}

bool SymbolCollection::ExposeSysVars() const { return m_settings.DebuggerExposeSysVars; }

SymbolCollection::~SymbolCollection() = default;

Machine* SymbolCollection::GetMachine() const { return m_owner.GetMachine(); }

bool SymbolCollection::HasSymbols() {
  if (ExposeSysVars()) return true;
  const auto& program = m_slots[kProgramSlot].reader;
  if (program && program->GetSymbolCount() > 0) return true;
  Machine* machine = GetMachine();
  if (!machine) return false;
  machine->Memory().UpdateReferencedPages();
  for (uint8_t rom : machine->Memory().GetReferencedROMPages()) {
    if (rom >= kSlotCount) continue;
    const auto& reader = m_slots[rom].reader;
    if (reader && reader->GetSymbolCount() > 0) return true;
  }
  return false;
}

bool SymbolCollection::LoadSymbols(uint8_t slot, AssemblerImportType type,
                                   const std::filesystem::path& path) {
  return Load(slot, type, path, SymbolReader::kSymbols);
}

bool SymbolCollection::LoadListing(uint8_t slot, AssemblerImportType type,
                                   const std::filesystem::path& path) {
  return Load(slot, type, path, SymbolReader::kListing);
}

bool SymbolCollection::Load(uint8_t slot, AssemblerImportType type,
                            const std::filesystem::path& path, int kind) {
  if (slot >= kSlotCount) return false;
  const MachineSettings& config = m_settings;
  std::optional<ScopedTimer> timer;
  if (config.DebuggerLogLevel != 0) {
    timer.emplace(std::string(kind == SymbolReader::kSymbols
                                  ? "SymbolCollection::LoadSymbols from "
                                  : "SymbolCollection::LoadListing from ") +
                  utils::PathToUTF8(path));
  }
  SymbolSlot& target = m_slots[slot];
  target.importType = type;
  (kind == SymbolReader::kSymbols ? target.symbolFile : target.listingFile) = path;
  if (!target.reader) target.reader = std::make_unique<SymbolReader>();
  SymbolReader& reader = *target.reader;
  reader.SetLogLevel(config.DebuggerLogLevel);

  const bool useCache = m_cache && config.DebuggerUseAsmCache;
  if (useCache && m_cache->LoadContainer(path, reader, kind)) return true;

  // The program slot's TASM keys carry no ROM: its look-ups by address ask
  // for ROM 255.
  const uint8_t slotRom = slot == kProgramSlot ? kProgramSlotRom : slot;
  const bool loaded = kind == SymbolReader::kSymbols
                          ? reader.LoadSymbolFile(slotRom, type, path)
                          : reader.LoadListingFile(slotRom, type, path);
  if (loaded && useCache) m_cache->StoreContainer(path, reader, kind);
  return loaded;
}

void SymbolCollection::ClearSlot(uint8_t slot) {
  if (slot < kSlotCount && m_slots[slot].reader) m_slots[slot].reader->Clear();
}

SymbolReader& SymbolCollection::GetSystemVariableSymbols() {
  Machine* machine = GetMachine();
  if (!machine) return m_noSystemVariables;
  int32_t key = machine->GetModel();
  if ((machine->GetAttachedPeripheralMask() & sysvars::kInterface1Bit) != 0) key += kInterface1Key;
  auto found = m_sysVarReaders.find(key);
  if (found != m_sysVarReaders.end()) return *found->second;

  auto reader = std::make_unique<SymbolReader>();
  SystemVariableTables tables{};
  machine->GetSystemVariableTables(tables);
  for (const SystemVariable* table : tables) {
    if (!table) continue;
    for (const SystemVariable* row = table; row->address != 0; ++row) {
      reader->AddSymbol(PageDescriptor{row->address, RAMPage::any, ROMType::any}, row->name);
    }
  }
  SymbolReader& result = *reader;
  m_sysVarReaders.emplace(key, std::move(reader));
  return result;
}

void SymbolCollection::ForEachSymbol(
    const std::function<void(const PageDescriptor&, const std::string&)>& callback) {
  auto visit = [&callback](const SymbolReader* reader) {
    if (!reader) return;
    for (const auto& [key, name] : reader->GetSymbols()) callback(key, name);
  };
  visit(m_slots[kProgramSlot].reader.get());
  Machine* machine = GetMachine();
  if (!machine) return;
  machine->Memory().UpdateReferencedPages();
  for (uint8_t rom : machine->Memory().GetReferencedROMPages()) {
    if (rom < kProgramSlot) visit(m_slots[rom].reader.get());
  }
  if (ExposeSysVars()) visit(&GetSystemVariableSymbols());
}

const SymbolReader* SymbolCollection::SlotReaderFor(const PageDescriptor& where) const {
  const uint8_t rom = static_cast<uint8_t>(where.rom);
  if (rom == kProgramSlotRom) return m_slots[kProgramSlot].reader.get();
  if (rom < kSlotCount) return m_slots[rom].reader.get();
  return nullptr;
}

bool SymbolCollection::FindSymbolExact(const PageDescriptor& where, std::string& name) const {
  const SymbolReader* reader = SlotReaderFor(where);
  return reader && reader->FindName(where, name);
}

bool SymbolCollection::FindSymbol(const PageDescriptor& where, std::string& name) {
  if (FindSymbolExact(where, name)) return true;
  const PageDescriptor unmapped{where.address, RAMPage::any, ROMType::any};
  const SymbolReader* program = m_slots[kProgramSlot].reader.get();
  if (program && program->FindName(unmapped, name)) return true;
  if (ExposeSysVars() && where.ramPage != RAMPage::any && GetMachine()) {
    return GetSystemVariableSymbols().FindName(unmapped, name);
  }
  return false;
}

bool SymbolCollection::FindAddress(std::string_view name, PageDescriptor& out) {
  if (name.empty()) return false;
  SymbolReader* program = m_slots[kProgramSlot].reader.get();
  if (program && program->FindAddress(name, out)) return true;
  Machine* machine = GetMachine();
  if (!machine) return false;
  machine->Memory().UpdateReferencedPages();
  for (uint8_t rom : machine->Memory().GetReferencedROMPages()) {
    if (rom >= kProgramSlot) continue;
    SymbolReader* reader = m_slots[rom].reader.get();
    if (reader && reader->FindAddress(name, out)) return true;
  }
  return ExposeSysVars() && GetSystemVariableSymbols().FindAddress(name, out);
}

bool SymbolCollection::FindListingLine(const PageDescriptor& where, std::string& text) const {
  const SymbolReader* reader = SlotReaderFor(where);
  return reader && reader->FindListingText(where, text);
}
