#pragma once

// Moving an area of the machine's memory to and from a file: the areas a
// machine offers (addressable memory, all RAM pages, one RAM page), reading
// and writing them, and memory files as raw bytes or Intel HEX text (by the
// extension ".hex" in any case). No toolkit here: the "Save Memory" and
// "Load Memory" dialog is built on it. The caller holds the machine lock.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/memview.h"
#include "core/foundations/status.h"

class Machine;

namespace memory_file {

// What a machine reports of its memory.
struct RAMRange {
  uint16_t firstAddress = 0;
  uint16_t lastAddress = 0;
  uint16_t pagedAddress = 0;  // where RAM pages are switched in
  uint16_t pageSize = 0;
  uint8_t pagedPage = 0;      // the page switched in now
  uint8_t pageCount = 0;      // 0: no paged RAM
};

// The areas, by their index in the dialog's choice.
inline constexpr int kAddressableArea = 0;
inline constexpr int kAllPagesArea = 1;
inline constexpr int kFirstPageArea = 2;  // + n: RAM page n

// The most data a load takes, whatever the file holds (all eight RAM pages
// of a 128K machine).
inline constexpr uint32_t kMaxLoadBytes = 0x20000;

RAMRange GetRAMRange(const Machine& machine);

// "Addressable Memory", then with paged RAM "All RAM pages" and "RAM Page 0"
// onwards.
std::vector<std::string> AreaNames(const RAMRange& range);

// Whether the path's extension (that of its last component, from its last
// '.'; a name whose only '.' comes first has none) is ".hex" in any case.
bool IsIntelHexPath(const std::filesystem::path& path);

enum class RangeProblem { none, start, length };
// Start above 0xFFFF, or a length of 0 or above 0x10000; a range running past
// 0xFFFF is fine (it continues at 0).
RangeProblem CheckRange(uint32_t start, uint32_t length);

// The bytes of an area: for addressable memory `length` bytes from `start`
// as the Z80 reads them now (wrapping at 64 KB); for the page areas the
// whole pages, page 0 first. Empty for an area the machine lacks.
std::vector<uint8_t> ReadArea(const Machine& machine, const RAMRange& range, int area, uint16_t start,
                              uint32_t length);

// Puts bytes into an area: into addressable memory from `start` through the
// current write map, every byte (ROM and unmapped memory drop theirs, data
// above 64 KB wraps and writes again); into the page areas from the start of
// the first page, as far as the data or the area goes. The number of bytes
// taken from the data.
size_t WriteArea(Machine& machine, const RAMRange& range, int area, uint16_t start, memview bytes);

// Writes the bytes to the file: Intel HEX from `start` for a ".hex" path,
// raw bytes otherwise. error_saving_file when it cannot be written.
Status SaveFile(const std::filesystem::path& path, memview bytes, uint16_t start);

struct LoadedFile {
  Status status = Status::ok;
  bool decodeFailed = false;              // status is the Intel HEX decoder's
  std::vector<uint8_t> bytes;             // at most kMaxLoadBytes
  std::optional<uint16_t> firstAddress;   // of the first data record
};
// Reads a memory file: a raw file's first kMaxLoadBytes bytes (not_found
// when it cannot be opened, incomplete when fewer bytes arrive than it
// holds); a ".hex" file decoded as one block of records, cut at
// kMaxLoadBytes bytes of data. On failure the bytes mean nothing.
LoadedFile LoadFile(const std::filesystem::path& path);

}  // namespace memory_file
