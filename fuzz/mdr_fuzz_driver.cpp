// libFuzzer entry point for the Microdrive cartridge reader: the input is
// loaded as an .mdr image into a unit of no interface, write-protected (so
// nothing is ever saved back). Of a loaded cartridge the catalogue, every
// file it lists (read, and read as the checker does), the checker and the
// BASIC listing run, and each file is selected by its name.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "core/storage/microdrive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VelvyLog::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Microdrive unit(nullptr, 1);
  if (unit.LoadCartridge(velvfuzz::MemorySource("fuzz.mdr", data, size), true) != Status::ok) return 0;
  velvfuzz::Check(unit.IsWriteProtected());
  std::vector<MicrodriveFileEntry> catalogue;
  unit.Catalogue(catalogue);
  for (const MicrodriveFileEntry& entry : catalogue) {
    for (const bool checking : {false, true}) {
      MicrodriveFileData file;
      (void)unit.ReadFile(entry, file, checking);
    }
    (void)unit.SelectFile(entry.raw_filename);
  }
  (void)unit.CheckCartridge();
  // Both forms of the BASIC listing; the export lists through the same path.
  for (const bool option : {false, true}) (void)unit.ListBASICPrograms(option);
  return 0;
}
