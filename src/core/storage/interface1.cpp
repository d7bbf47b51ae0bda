#include "core/storage/interface1.h"

#include <fmt/format.h>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"

namespace {

constexpr int32_t kIf1LogVerbose = 3;
constexpr uint32_t kROMBytes = 8192;

}  // namespace

Interface1::Interface1(Machine& machine, std::optional<int32_t> units)
    : Peripheral(&machine, PeripheralId::zx_if1), m_machine(machine) {
  const int32_t count = units.value_or(machine.GetSettings().IF1Microdrives);
  SetMicrodriveCount(count < 0 ? kMaxUnits + 1 : static_cast<uint32_t>(count));
}

Interface1::~Interface1() {
  m_serialInput.reset();
  m_units.clear();
}

bool Interface1::Initialise() {
  ROMImage rom;
  if (!ROMCache::Get().GetROM(ROMType::zx_if1, GetSettings(), rom) || !rom.loaded) return m_initialised;
  m_rom = std::move(rom);
  m_memoryMap.clear();
  MemoryMapEntry entry;
  entry.start = 0x0000;
  entry.length = static_cast<uint16_t>(m_rom.bytes.size());
  entry.dataSize = static_cast<uint16_t>(m_rom.bytes.size());
  entry.readData = m_rom.bytes.data();
  entry.writeTarget = nullptr;
  entry.romPage = ROMType::zx_if1;
  entry.ramPage = RAMPage::any;
  m_memoryMap.push_back(entry);
  if (m_rom.bytes.size() <= kROMBytes) {
    entry.start = 0x2000;
    m_memoryMap.push_back(entry);
  }
  m_pagedIn = false;
  m_initialised = true;
  m_lastClock = m_lastData = false;
  return true;
}

void Interface1::Reset() {
  m_pagedIn = false;
  m_lastClock = m_lastData = false;
}

Microdrive* Interface1::GetUnit(uint32_t unit) const {
  if (unit < 1 || unit > m_units.size()) return nullptr;
  return m_units[unit - 1].get();
}

bool Interface1::AnyMotorOn() const {
  for (const auto& unit : m_units) {
    if (unit->m_motorOn) return true;
  }
  return false;
}

void Interface1::SetSerialInput(std::shared_ptr<DataSource> input) {
  m_serialInput = std::move(input);
  m_serialReadIndex = 0;
}

void Interface1::SetMicrodriveCount(uint32_t count) {
  if (count <= kMaxUnits) {
    m_units.clear();  // each unit ejects (and saves) its cartridge
    for (uint32_t i = 0; i < count; ++i) m_units.push_back(std::make_unique<Microdrive>(this, i + 1));
  }
  m_activeUnit = 0;
}

// ---- Ports ---------------------------------------------------------------------

bool Interface1::Read(uint16_t port, uint8_t& value) {
  switch (port & 0x18) {
    case 0x00: value = ReadData(); return true;
    case 0x08: value = ReadStatus(m_machine.GetTotalTStates()); return true;
    case 0x10: value = ReadSerialPort(m_machine.GetTotalTStates()); return true;
    default: return false;
  }
}

bool Interface1::Write(uint16_t port, uint8_t value) {
  switch (port & 0x18) {
    case 0x00:
      for (const auto& unit : m_units) {
        if (unit->IsRunning()) unit->WriteByte(value);
      }
      return true;
    case 0x08: WriteControl(value, m_machine.GetTotalTStates()); return true;
    case 0x10: return true;
    default: return false;
  }
}

uint8_t Interface1::ReadData() {
  for (const auto& unit : m_units) {
    if (unit->IsRunning()) return unit->ReadDataByte();
  }
  if (!m_frozenWarningShown) {
    m_frozenWarningShown = true;
    m_machine.GetContext().AddMessageForUser(
        "Interface 1's Port $E7 has been read without any Microdrive units being ready and\n"
        "containing formatted cartridges. This would have frozen a real ZX Spectrum.",
        MessageStyle::warning, 0);
  }
  return 0xFF;
}

uint8_t Interface1::ReadStatus(uint64_t time) {
  uint8_t value = 0xFF;
  for (const auto& unit : m_units) {
    if (!unit->IsRunning()) continue;
    if (unit->IsWriteProtected()) value &= 0xFE;
    if (unit->StepStatusCountdown()) value &= 0xF9;
  }
  AdvanceRunningUnits(time);
  if (m_activeUnit != m_notifiedActiveUnit) NotifyActivity(m_activeUnit);
  return value;
}

uint8_t Interface1::ReadSerialPort(uint64_t time) {
  if (m_serialEnable) {
    ++m_rxBitCount;
    if (m_rxBitCount == 4) {
      if (m_serialInput && m_serialReadIndex < m_serialInput->GetData().size()) {
        m_rxShift = m_serialInput->GetData()[m_serialReadIndex++];
        m_receiving = true;
      } else {
        m_receiving = false;
      }
      m_rxBit = m_rxShift & 1;
      m_rxShift >>= 1;
    } else if (m_rxBitCount > 4) {
      m_rxBit = m_rxShift & 1;
      m_rxShift >>= 1;
      if (m_rxBitCount >= 12) {
        m_rxBitCount = 0;
        m_receiving = false;
      }
    }
  } else {
    m_rxBitCount = 0;
    m_rxShift = 0;
  }
  AdvanceRunningUnits(time);
  return static_cast<uint8_t>(0x7E | m_rxBit | (m_receiving ? 0x80 : 0));
}

void Interface1::SetMotor(Microdrive& unit, bool on) {
  if (on && !unit.m_motorOn) {
    unit.m_lastAdvanceTState = 0;
    unit.ResetStatusCountdown();
    unit.AdvanceTape(uint64_t{0});
  }
  unit.m_motorOn = on;
}

void Interface1::WriteControl(uint8_t value, uint64_t time) {
  const bool data = (value & 0x01) != 0;
  const bool clock = (value & 0x02) != 0;
  if (data && !m_lastData) m_rxBitCount = 0;
  if (!clock && m_lastClock) {
    m_activeUnit = 0;
    const size_t count = m_units.size();
    for (size_t i = count; i-- > 1;) {
      SetMotor(*m_units[i], m_units[i - 1]->m_motorOn);
      if (m_units[i]->m_motorOn) m_activeUnit = static_cast<uint32_t>(i + 1);
    }
    if (count > 0) {
      SetMotor(*m_units[0], !data);
      if (m_units[0]->m_motorOn) m_activeUnit = 1;
    }
    AdvanceRunningUnits(time);
    if (m_activeUnit == 0 && m_notifiedActiveUnit != 0) NotifyActivity(0);
    if (m_machine.GetSettings().ZXInterface1LogLevel >= kIf1LogVerbose) {
      std::vector<std::string> lines;
      DumpState(lines);
      for (const std::string& line : lines) VelvyLog::Get().Log(0, "[IF1 ] " + line);
    }
  }
  m_lastData = data;
  m_lastClock = clock;
  m_serialEnable = (value & 0x10) != 0;
}

void Interface1::AdvanceRunningUnits(uint64_t time) {
  for (const auto& unit : m_units) {
    if (unit->IsRunning()) unit->AdvanceTape(time);
  }
}

void Interface1::NotifyActivity(uint32_t value) {
  m_notifiedActiveUnit = value;
  m_machine.GetContext().NotifyObservers(ToCode(ObserverEvent::MicrodriveActivity), static_cast<int32_t>(value));
}

// ---- Cartridges ------------------------------------------------------------------

Status Interface1::InsertCartridge(uint32_t unit, const std::shared_ptr<DataSource>& source,
                                   bool writeProtect) {
  Microdrive* drive = GetUnit(unit);
  if (drive == nullptr || !source) return Status::bad_param;
  if (AnyMotorOn()) return Status::device_busy;
  const Status inUse = IsImageInUse(unit, *source);
  if (inUse != Status::ok) return inUse;
  return drive->ReplaceCartridge(source, writeProtect);
}

Status Interface1::IsImageInUse(uint32_t unit, const DataSource& source) const {
  // Paths are compared as the file system does: letter case counts.
  for (uint32_t n = 1; n <= m_units.size(); ++n) {
    if (n == unit) continue;
    const Microdrive& other = *m_units[n - 1];
    if (other.m_cartridgePresent && other.m_source &&
        other.m_source->GetDisplayPath() == source.GetDisplayPath()) {
      return Status::in_use;
    }
  }
  return Status::ok;
}

void Interface1::DumpState(std::vector<std::string>& lines) {
  lines.push_back("  Microdrives Present:");
  for (size_t i = 0; i < m_units.size(); ++i) {
    lines.push_back(fmt::format("    Microdrive #{} - Has Power: {}, Has Cart: {}", i + 1,
                                utils::BoolText(m_units[i]->m_motorOn), utils::BoolText(m_units[i]->m_cartridgePresent)));
  }
}
