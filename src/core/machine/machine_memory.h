#pragma once

// MachineMemory: the memory map of one machine, reached as machine.Memory().
//
// Owns: the machine's own map entries (the list its model's BuildMemoryMap
// fills), which ROM and RAM page each of the 64 slots of 1 KB shows, the
// ROM page mapped last, and the cached lists of the ROM and RAM pages the
// machine and its peripherals have. It turns the entry lists into the
// machine's page tables (Apply), and gives the tools (debugger, scripts,
// snapshots, state dump) page-aware reads and writes, block reads and
// writes and digests of memory and pages.
//
// Does not own: the page tables themselves and the byte reads and writes
// the processor runs on (Machine::ReadByte, WriteByte, GetMemorySlots stay
// with the machine, always inlined); the ROM images and RAM bytes (the
// model's). The slot pages are read on the models' paging paths: the
// accessors are inline and the object is a member of the machine, so they
// cost what a field of the machine costs.
//
// Callers: the machine (Apply, from Machine::ApplyMemoryMaps, which paging
// peripherals call), its model (EditEntries in BuildMemoryMap; the Set*
// slot calls only from a model's fast paging, which keeps the tables and
// the slot pages in step itself), and anyone holding the machine on its
// thread for the rest. Needs the machine it belongs to: its banked reads
// and writes, RAM pages, ROM images, attached peripherals and settings.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"
#include "core/foundations/page_descriptor.h"
#include "core/machine/memory_map.h"

class Machine;

class MachineMemory {
 public:
  explicit MachineMemory(Machine& machine);

  MachineMemory(const MachineMemory&) = delete;
  MachineMemory& operator=(const MachineMemory&) = delete;

  // Rebuilds the machine's page tables and the slot pages from the
  // machine's entries and those of the paged-in peripherals (higher ids
  // win, every peripheral wins over the machine).
  void Apply();
  // Applies one list of entries on top of the current tables.
  void ApplyMemoryMapEntries(const MemoryMapEntries& entries);

  // Reads one byte, from the page asked for when where names one, and fills
  // in where's page fields with the page the byte came from.
  uint8_t PeekMemory(PageDescriptor& where) const;
  // Writes one byte where PeekMemory would read it: into the RAM page named
  // (the model's banked write), else into the matching memory of an
  // attached peripheral (dropped when that memory cannot be written), else
  // through the current map, where ROM and unmapped slots drop it. Fills in
  // where's page fields with the page that took the byte; the address stays.
  void PokeMemory(PageDescriptor& where, uint8_t value);
  // The memory of an attached peripheral, paged in or not, that holds the
  // address in the ROM or RAM page `where` names; fills in both pages.
  // Null when no peripheral has it.
  const MemoryMapEntry* FindPeripheralEntry(PageDescriptor& where) const;
  // Block operations through the current map; addresses wrap from 0xFFFF
  // to 0x0000.
  std::vector<uint8_t> ReadMemoryBlock(uint16_t address, uint32_t count) const;
  uint32_t PokeBytes(memview bytes, uint16_t address);
  // Up to and including the first byte with bit 7 set (stored without it),
  // at most 100 bytes.
  std::vector<uint8_t> ReadBit7TerminatedString(uint16_t address) const;
  // CRC-32 as eight upper-case hex digits; SHA-1 as 40 lower-case ones. Up
  // to 65536 bytes, wrapping from 0xFFFF to 0x0000.
  std::string Crc32OfMemory(uint16_t address, uint32_t count) const;
  std::string Sha1OfMemory(uint16_t address, uint32_t count) const;

  // Refreshes the cached lists of referenced ROM and RAM pages when the
  // machine's configuration stamp moved on.
  void UpdateReferencedPages();
  const std::vector<uint8_t>& GetReferencedROMPages() const { return m_referencedROMPages; }
  const std::vector<uint8_t>& GetReferencedRAMPages() const { return m_referencedRAMPages; }
  std::vector<std::pair<std::string, ROMType>> GetROMPageHashes();
  std::vector<std::pair<RAMPage, std::string>> GetRAMPageHashes();

  ROMType GetSlotROMPage(uint32_t slot) const { return m_slotROMPage[slot]; }
  RAMPage GetSlotRAMPage(uint32_t slot) const { return m_slotRAMPage[slot]; }
  ROMType GetLastROMPageMapped() const { return m_lastROMPageMapped; }
  const MemoryMapEntries& GetMemoryMapEntries() const { return m_mapEntries; }

  // ---- For the model only ----------------------------------------------------

  // The machine's own entries, as the model's BuildMemoryMap fills them.
  MemoryMapEntries& EditEntries() { return m_mapEntries; }
  // A model's fast paging, which sets the page-table slots itself.
  void SetSlotROMPage(uint32_t slot, ROMType rom) { m_slotROMPage[slot] = rom; }
  void SetSlotRAMPage(uint32_t slot, RAMPage ram) { m_slotRAMPage[slot] = ram; }
  void SetLastROMPageMapped(ROMType rom) { m_lastROMPageMapped = rom; }

 private:
  Machine& m_machine;
  MemoryMapEntries m_mapEntries;
  std::array<ROMType, kMemorySlotCount> m_slotROMPage{};
  std::array<RAMPage, kMemorySlotCount> m_slotRAMPage{};
  std::vector<uint8_t> m_referencedROMPages;
  std::vector<uint8_t> m_referencedRAMPages;
  int32_t m_referencedPagesStamp = 0;
  ROMType m_lastROMPageMapped = ROMType::any;
};
