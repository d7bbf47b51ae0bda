/*
 * Turns an area index from the dialog's choice into memory accesses and moves the bytes to or from
 * disk. GetRAMRange takes a snapshot of the paging layout, and the page areas in AreaNames,
 * ReadArea and WriteArea are worked out from it. Addressable memory goes through the machine's
 * current map, while page areas are reached by page number through a PageDescriptor. SaveFile and
 * LoadFile do not touch the machine and pick the format from the path alone.
 */
#include "memory/memory_file.h"

#include <cctype>
#include <locale>

#include "core/devtools/asm_intel_hex.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/page_descriptor.h"
#include "core/machine/machine.h"

namespace memory_file {

namespace {

// Text of a whole Intel HEX file holding kMaxLoadBytes of data is well
// below this even in one-byte records; a longer file is read this far.
constexpr uint64_t kMaxHexText = 64ull * 1024 * 1024;

// False leaves first and count untouched, and is also the answer for addressable memory. With 8
// pages, area 5 gives first 3 and count 1, while area 10 would be page 8 and is refused.
bool PageOfArea(const RAMRange& range, int area, uint8_t& first, uint8_t& count) {
  if (range.pageCount == 0) return false;
  if (area == kAllPagesArea) {
    first = 0;
    count = range.pageCount;
    return true;
  }
  if (area >= kFirstPageArea && area - kFirstPageArea < range.pageCount) {
    first = static_cast<uint8_t>(area - kFirstPageArea);
    count = 1;
    return true;
  }
  return false;
}

// The address lies in the window where pages are switched in: page 3 at offset 0x10 becomes 0xC010
// with ramPage 3, whichever page is mapped there now.
PageDescriptor InPage(const RAMRange& range, uint8_t page, uint32_t offset) {
  PageDescriptor where;
  where.address = static_cast<uint16_t>(range.pagedAddress + offset);
  where.ramPage = static_cast<RAMPage>(page);
  where.rom = ROMType::any;
  return where;
}

}  // namespace

RAMRange GetRAMRange(const Machine& machine) {
  RAMRange range;
  machine.GetRAMRange(range.firstAddress, range.lastAddress);
  if (machine.SupportsMemoryPaging()) {
    std::vector<uint8_t> pages;
    machine.AppendRAMPageIds(pages);
    uint8_t paged = 0;
    machine.GetPagedRAMPage(paged);
    range.pagedAddress = 0xC000;
    range.pageSize = 0x4000;
    range.pagedPage = paged;
    // Only the number of ids is kept, so the page areas count from 0 to pageCount - 1. Without
    // paging it stays 0, and PageOfArea then refuses every page area.
    range.pageCount = static_cast<uint8_t>(pages.size());
  }
  return range;
}

std::vector<std::string> AreaNames(const RAMRange& range) {
  std::vector<std::string> names{"Addressable Memory"};
  if (range.pageCount > 0) {
    names.emplace_back("All RAM pages");
    for (int n = 0; n < range.pageCount; ++n) names.push_back("RAM Page " + std::to_string(n));
  }
  return names;
}

bool IsIntelHexPath(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name == "." || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string extension = name.substr(dot);
  static const std::string kHex = ".hex";
  if (extension.size() != kHex.size()) return false;
  const std::locale locale;
  for (std::size_t i = 0; i < kHex.size(); ++i) {
    if (std::tolower(extension[i], locale) != kHex[i]) return false;
  }
  return true;
}

RangeProblem CheckRange(uint32_t start, uint32_t length) {
  if (start > 0xFFFF) return RangeProblem::start;
  if (length == 0 || length > 0x10000) return RangeProblem::length;
  return RangeProblem::none;
}

std::vector<uint8_t> ReadArea(const Machine& machine, const RAMRange& range, int area, uint16_t start,
                              uint32_t length) {
  std::vector<uint8_t> bytes;
  if (area == kAddressableArea) {
    bytes.reserve(length);
    // The cast wraps past the top: from 0xFFF0 with length 0x20, i = 0x10 reads address 0.
    for (uint32_t i = 0; i < length; ++i) bytes.push_back(machine.ReadByte(static_cast<uint16_t>(start + i)));
    return bytes;
  }
  uint8_t first = 0, count = 0;
  if (!PageOfArea(range, area, first, count)) return bytes;
  bytes.reserve(static_cast<std::size_t>(count) * range.pageSize);
  for (uint8_t page = first; page < first + count; ++page) {
    for (uint32_t offset = 0; offset < range.pageSize; ++offset) {
      PageDescriptor where = InPage(range, page, offset);
      bytes.push_back(machine.Memory().PeekMemory(where));
    }
  }
  return bytes;
}

size_t WriteArea(Machine& machine, const RAMRange& range, int area, uint16_t start, memview bytes) {
  if (area == kAddressableArea) {
    for (uint64_t i = 0; i < bytes.size; ++i) machine.WriteByte(static_cast<uint16_t>(start + i), bytes.data[i]);
    return static_cast<size_t>(bytes.size);
  }
  uint8_t first = 0, count = 0;
  if (!PageOfArea(range, area, first, count)) return 0;
  size_t used = 0;
  // Both loops stop when the data runs out: 0x5000 bytes for all pages fill page 0 and the first
  // 0x1000 bytes of page 1, and the rest is not written.
  for (uint8_t page = first; page < first + count && used < bytes.size; ++page) {
    for (uint32_t offset = 0; offset < range.pageSize && used < bytes.size; ++offset) {
      PageDescriptor where = InPage(range, page, offset);
      machine.Memory().PokeMemory(where, bytes.data[used++]);
    }
  }
  return used;
}

Status SaveFile(const std::filesystem::path& path, memview bytes, uint16_t start) {
  if (IsIntelHexPath(path)) return intel_hex::EncodeIntelHex(path, bytes, start);
  return utils::WriteFileBytes(path, bytes.data, static_cast<size_t>(bytes.size));
}

LoadedFile LoadFile(const std::filesystem::path& path) {
  LoadedFile file;
  const bool hex = IsIntelHexPath(path);
  std::vector<uint8_t> text;
  // For a hex file this limit applies to the text, which is longer than the data it encodes; the
  // data has its own limit in the decoder call below.
  file.status = utils::ReadFileBytes(path, text, hex ? kMaxHexText : kMaxLoadBytes, true);
  if (file.status != Status::ok) return file;
  if (!hex) {
    file.bytes = std::move(text);
    return file;
  }
  file.status = intel_hex::DecodeIntelHex(text, file.bytes, file.firstAddress, kMaxLoadBytes);
  // Set only after a successful read, so a caller can tell an unreadable file from one whose text
  // did not decode.
  file.decodeFailed = file.status != Status::ok;
  return file;
}

}  // namespace memory_file
