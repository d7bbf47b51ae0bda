// The machine's memory map (MachineMemory): page tables built from entry
// lists, page peeks, block reads and writes, and digests of memory and pages.

#include "core/machine/machine_memory.h"

#include <zlib.h>

#include <algorithm>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_internal.h"

using machine_detail::EntriesOf;
using machine_detail::IsPagedIn;

namespace {

// Longest text ReadBit7TerminatedString gives back.
constexpr uint32_t kBit7StringLimit = 100;

}  // namespace

MachineMemory::MachineMemory(Machine& machine) : m_machine(machine) {
  m_slotROMPage.fill(ROMType::any);
  m_slotRAMPage.fill(RAMPage::any);
}

void Machine::ApplyMemoryMaps() { m_memoryMap.Apply(); }

void MachineMemory::Apply() {
  if (m_machine.GetSettings().HardwareLogLevel >= 1) {
    VelvyLog::Get().Log(0, "[MACH] Applying memory maps");
  }
  m_machine.m_memory.FillPages(memory_pages::Unmapped(), memory_pages::Discard());
  m_slotROMPage.fill(ROMType::any);
  m_slotRAMPage.fill(RAMPage::any);
  m_lastROMPageMapped = ROMType::any;

  ApplyMemoryMapEntries(m_mapEntries);
  // Ascending id order: a later list overrides an earlier one slot by slot.
  for (int32_t id : m_machine.GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = m_machine.GetPeripheral(id);
    if (!peripheral || !IsPagedIn(*peripheral)) continue;
    const MemoryMapEntries& entries = EntriesOf(*peripheral);
    if (!entries.empty()) ApplyMemoryMapEntries(entries);
  }
}

void MachineMemory::ApplyMemoryMapEntries(const MemoryMapEntries& entries) {
  const uint8_t* unmapped = memory_pages::Unmapped();
  uint8_t* discard = memory_pages::Discard();
  for (const MemoryMapEntry& entry : entries) {
    // Whole kilobytes only: a tail shorter than 1 KB maps nothing.
    const uint32_t kilobytes = entry.length / kMemorySlotSize;
    for (uint32_t k = 0; k < kilobytes; ++k) {
      const uint32_t offset = k * kMemorySlotSize;
      const uint32_t slot = ((entry.start + offset) & 0xFFFF) / kMemorySlotSize;
      m_machine.m_memory.SetPages(slot, entry.readData ? entry.readData + offset : unmapped,
                        entry.writeTarget ? entry.writeTarget + offset : discard);
      m_slotROMPage[slot] = entry.romPage;
      m_slotRAMPage[slot] = entry.ramPage;
    }
    // Only an entry that mapped something can have paged its ROM in.
    if (kilobytes > 0 && entry.romPage != ROMType::any) m_lastROMPageMapped = entry.romPage;
  }
}

const MemoryMapEntry* MachineMemory::FindPeripheralEntry(PageDescriptor& where) const {
  for (int32_t id : m_machine.GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = m_machine.GetPeripheral(id);
    if (!peripheral) continue;
    for (const MemoryMapEntry& entry : EntriesOf(*peripheral)) {
      const uint32_t start = entry.start;
      if (where.address < start || where.address >= start + entry.length) continue;
      const bool romMatch = where.IsROMSet() && entry.romPage == where.rom;
      const bool ramMatch = where.IsRAMPageSet() && entry.ramPage == where.ramPage;
      if (!romMatch && !ramMatch) continue;
      where.rom = entry.romPage;
      where.ramPage = entry.ramPage;
      return &entry;
    }
  }
  return nullptr;
}

uint8_t MachineMemory::PeekMemory(PageDescriptor& where) const {
  if (where.IsROMSet() || where.IsRAMPageSet()) {
    uint8_t value = 0;
    if (m_machine.ReadBankedMemory(where, value)) return value;

    // Paged out or not, a peripheral's page can be looked at.
    if (const MemoryMapEntry* entry = FindPeripheralEntry(where)) {
      return entry->readData ? entry->readData[where.address - entry->start] : 0xFF;
    }
  }
  const uint32_t slot = where.address / kMemorySlotSize;
  where.rom = m_slotROMPage[slot];
  where.ramPage = m_slotRAMPage[slot];
  return m_machine.ReadByte(where.address);
}

void MachineMemory::PokeMemory(PageDescriptor& where, uint8_t value) {
  if (where.IsRAMPageSet() && m_machine.WriteBankedMemory(where, value)) return;
  if (where.IsROMSet() || where.IsRAMPageSet()) {
    if (const MemoryMapEntry* entry = FindPeripheralEntry(where)) {
      // Only writable memory changes: a read-only image may be shared.
      if (entry->writeTarget) entry->writeTarget[where.address - entry->start] = value;
      return;
    }
  }
  const uint32_t slot = where.address / kMemorySlotSize;
  where.rom = m_slotROMPage[slot];
  where.ramPage = m_slotRAMPage[slot];
  m_machine.WriteByte(where.address, value);
}

std::vector<uint8_t> MachineMemory::ReadMemoryBlock(uint16_t address, uint32_t count) const {
  std::vector<uint8_t> bytes;
  bytes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    bytes.push_back(m_machine.ReadByte(static_cast<uint16_t>(address + i)));
  }
  return bytes;
}

uint32_t MachineMemory::PokeBytes(memview bytes, uint16_t address) {
  for (uint64_t i = 0; i < bytes.size; ++i) {
    m_machine.WriteByte(static_cast<uint16_t>(address + i), bytes.data[i]);
  }
  return static_cast<uint32_t>(bytes.size);
}

std::vector<uint8_t> MachineMemory::ReadBit7TerminatedString(uint16_t address) const {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < kBit7StringLimit; ++i) {
    const uint8_t value = m_machine.ReadByte(static_cast<uint16_t>(address + i));
    bytes.push_back(value & 0x7F);
    if (value & 0x80) break;
  }
  return bytes;
}

std::string MachineMemory::Crc32OfMemory(uint16_t address, uint32_t count) const {
  const std::vector<uint8_t> bytes = ReadMemoryBlock(address, count);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
  return utils::ToHex32(static_cast<uint32_t>(crc));
}

std::string MachineMemory::Sha1OfMemory(uint16_t address, uint32_t count) const {
  return utils::SHA1Hex(ReadMemoryBlock(address, count));
}

void MachineMemory::UpdateReferencedPages() {
  if (m_machine.GetConfigurationStamp() == m_referencedPagesStamp) return;
  m_referencedPagesStamp = m_machine.GetConfigurationStamp();

  m_referencedRAMPages.clear();
  m_machine.AppendRAMPageIds(m_referencedRAMPages);
  m_referencedROMPages.clear();
  const std::vector<MachineROMImage>& images = m_machine.GetROMImages();
  for (const MachineROMImage& image : images) {
    m_referencedROMPages.push_back(static_cast<uint8_t>(image.page));
  }

  auto addOnce = [](std::vector<uint8_t>& list, uint8_t page) {
    if (page == 0xFF) return;
    if (std::find(list.begin(), list.end(), page) == list.end()) list.push_back(page);
  };
  for (int32_t id : m_machine.GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = m_machine.GetPeripheral(id);
    if (!peripheral) continue;
    for (const MemoryMapEntry& entry : EntriesOf(*peripheral)) {
      addOnce(m_referencedROMPages, static_cast<uint8_t>(entry.romPage));
      addOnce(m_referencedRAMPages, static_cast<uint8_t>(entry.ramPage));
    }
  }
  std::sort(m_referencedROMPages.begin(), m_referencedROMPages.end());
  std::sort(m_referencedRAMPages.begin(), m_referencedRAMPages.end());
}

std::vector<std::pair<std::string, ROMType>> MachineMemory::GetROMPageHashes() {
  UpdateReferencedPages();
  const std::vector<MachineROMImage>& images = m_machine.GetROMImages();
  std::vector<std::pair<std::string, ROMType>> hashes;
  for (uint8_t page : m_referencedROMPages) {
    const auto image = std::find_if(images.begin(), images.end(),
                                    [page](const MachineROMImage& rom) {
                                      return static_cast<uint8_t>(rom.page) == page;
                                    });
    if (image != images.end()) {
      hashes.emplace_back(utils::SHA1Hex(image->bytes), static_cast<ROMType>(page));
    }
  }
  for (int32_t id : m_machine.GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = m_machine.GetPeripheral(id);
    if (!peripheral) continue;
    for (const MemoryMapEntry& entry : EntriesOf(*peripheral)) {
      if (entry.romPage == ROMType::any || !entry.readData) continue;
      hashes.emplace_back(utils::SHA1Hex(memview(entry.readData, entry.dataSize)), entry.romPage);
    }
  }
  return hashes;
}

std::vector<std::pair<RAMPage, std::string>> MachineMemory::GetRAMPageHashes() {
  UpdateReferencedPages();
  std::vector<std::pair<RAMPage, std::string>> hashes;
  for (uint8_t page : m_referencedRAMPages) {
    const memview bytes = m_machine.GetRAMPage(page);
    if (!bytes.empty()) hashes.emplace_back(static_cast<RAMPage>(page), utils::SHA1Hex(bytes));
  }
  for (int32_t id : m_machine.GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = m_machine.GetPeripheral(id);
    if (!peripheral) continue;
    for (const MemoryMapEntry& entry : EntriesOf(*peripheral)) {
      if (entry.ramPage == RAMPage::any || !entry.readData) continue;
      hashes.emplace_back(entry.ramPage, utils::SHA1Hex(memview(entry.readData, entry.dataSize)));
    }
  }
  return hashes;
}
