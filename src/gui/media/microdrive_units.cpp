#include "media/microdrive_units.h"

#include <fmt/format.h>

#include "core/basic/character_table.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/microdrive_chain.h"
#include "core/machine/peripheral.h"
#include "core/foundations/data_source.h"
#include "core/storage/microdrive.h"

namespace microdrive_units {

MicrodriveChain* InterfaceOf(MachineHost* host) {
  Machine* machine = host != nullptr ? host->GetMachine() : nullptr;
  return machine != nullptr ? machine->GetMicrodrives() : nullptr;
}

Microdrive* UnitOf(MachineHost* host, int unit) {
  MicrodriveChain* interface1 = InterfaceOf(host);
  if (interface1 == nullptr || unit < 1 || unit > static_cast<int>(MicrodriveChain::kMaxUnits)) return nullptr;
  return interface1->GetUnit(static_cast<uint32_t>(unit));
}

bool DrivesBusy(const MicrodriveChain* interface1) {
  if (interface1 == nullptr) return false;
  for (uint32_t unit = 1; unit <= interface1->GetMicrodriveCount(); ++unit) {
    if (const Microdrive* drive = interface1->GetUnit(unit); drive != nullptr && drive->m_motorOn) return true;
  }
  return false;
}

bool IsReadOnly(const Microdrive& unit) {
  return unit.m_writeProtected || (unit.m_hasWriteProtectByte && unit.m_writeProtectByte);
}

std::optional<CartridgeRecord> CopyCartridge(MachineHost* host, int unit) {
  const Microdrive* drive = UnitOf(host, unit);
  if (drive == nullptr) return std::nullopt;
  CartridgeRecord record;
  if (drive->m_source && !drive->m_source->GetPath().empty()) record.displayPath = drive->m_source->GetDisplayPath();
  record.sectors = drive->m_sectors;
  record.selectedFile = drive->m_selectedFile;
  record.hasWriteProtectByte = drive->m_hasWriteProtectByte;
  record.writeProtectByte = drive->m_writeProtectByte;
  return record;
}

std::set<MicrodriveName> FileNames(const std::vector<MDRSector>& sectors) {
  // std::array compares its bytes as unsigned values.
  std::set<MicrodriveName> names;
  for (const MDRSector& sector : sectors) {
    if (sector.IsValidRecord()) names.insert(sector.recname());
  }
  return names;
}

std::string QuickLoadCommand(MachineHost* host, int unit, const MicrodriveFileEntry& entry) {
  size_t length = entry.raw_filename.size();
  while (length > 0 && (entry.raw_filename[length - 1] == ' ' || entry.raw_filename[length - 1] == '\t')) {
    --length;
  }
  Machine* machine = host != nullptr ? host->GetMachine() : nullptr;
  const Model model = machine != nullptr ? static_cast<Model>(machine->GetModel()) : Model::none;
  const std::string name = ZXBytesToDisplayText(model, memview(entry.raw_filename.data(), length));
  std::string command = fmt::format("LOAD *\"m\";{};\"{}\"", unit, name);
  if (entry.type == 3) command += "CODE";
  return command;
}

std::string PlainFileName(const std::string& name) {
  std::string plain;
  plain.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    plain += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
  }
  if (plain.empty() || plain == "." || plain == "..") plain = "_" + plain;
  return plain;
}

}  // namespace microdrive_units
