// libFuzzer entry point for the symbol reader. The first byte of the input
// chooses what the rest is read as: its low three bits the assembler (the
// five import types, 5 to 7 being automatic again), bit 3 a listing instead
// of a symbol file, bit 4 the reader's own cached form of either map. Every
// name read is found again by its name and by its key, and whatever was
// read, written to the cached form and read back, gives a map of the same
// size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/devtools/symbol_reader.h"
#include "core/foundations/velvy_log.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VelvyLog::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const int which = (mode & 0x08) ? SymbolReader::kListing : SymbolReader::kSymbols;
  const auto type = static_cast<AssemblerImportType>((mode & 7) < 5 ? (mode & 7) : 0);
  SymbolReader reader;
  if (mode & 0x10) {
    (void)reader.Deserialise(which, bytes);
  } else if (which == SymbolReader::kListing) {
    (void)reader.ParseListing(0, type, bytes);
  } else {
    (void)reader.ParseSymbols(0, type, bytes, "fuzz.sym");
  }
  for (const auto& [key, name] : reader.GetSymbols()) {
    PageDescriptor found;
    velvfuzz::Check(reader.FindAddress(name, found));
    std::string again;
    velvfuzz::Check(reader.FindName(key, again));
  }
  // The cached form leaves out texts longer than 65535 bytes.
  std::size_t kept = 0;
  for (const auto& entry : which == SymbolReader::kListing ? reader.GetListing() : reader.GetSymbols())
    if (entry.second.size() <= 0xFFFF) ++kept;
  std::vector<uint8_t> cached;
  reader.Serialise(which, cached);
  SymbolReader back;
  velvfuzz::Check(back.Deserialise(which, cached) == (kept > 0));
  velvfuzz::Check((which == SymbolReader::kListing ? back.GetListing() : back.GetSymbols()).size() == kept);
  return 0;
}
