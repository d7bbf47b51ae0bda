// Debugger symbols and disassembly: what the symbol cache saves, and how long
// a whole 64 KiB disassembly with labels takes.
//
//  parse  a 200,000-line sjasmplus symbol file (names of ten characters) is
//         read and parsed into a symbol reader (the work done without a
//         cache);
//  cache  the same file's symbols read back from a database file through the
//         symbol reader cache (the work done on a cache hit);
//  dasm   64 KiB of pseudo-random bytes disassembled to a file with labels
//         (two passes), as the debugger's "save disassembly" does.
// Each figure is the best of five; the ratio parse / cache is printed.
// Usage: bench_symbol_cache

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/database/trevix3.h"
#include "core/devtools/korridan.h"
#include "core/devtools/symbol_reader.h"
#include "core/devtools/symbol_reader_cache.h"

#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using bench::CpuModel;

template <typename F>
double BestOfFive(F&& run) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  std::printf("CPU: %s\n", CpuModel().c_str());
  const fs::path dir = fs::temp_directory_path() / ("velv_bench_symbols_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path symbols = dir / "big.sym";
  {
    std::ofstream out(symbols, std::ios::binary);
    char line[80];
    for (int i = 0; i < 200000; ++i) {
      // Names as short as a commented ROM disassembly's ("KEY_SCAN", "L028E").
      std::snprintf(line, sizeof line, "%s%06d: EQU 0x%08X\n", (i & 1) ? "LOOP" : "DATA", i,
                    static_cast<unsigned>((i * 7) & 0xFFFF));
      out << line;
    }
  }

  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(dir / "Velvane.sqlite");
  if (!db.OpenDatabase()) {
    std::printf("cannot open the database\n");
    return 1;
  }
  db.SetOpen(true);
  SymbolReaderCache cache(&db);
  {
    SymbolReader reader;
    if (!reader.LoadSymbolFile(20, AssemblerImportType::automatic, symbols)) return 1;
    cache.StoreContainer(symbols, reader, SymbolReader::kSymbols);
  }

  std::size_t parsedCount = 0;
  const double parse = BestOfFive([&] {
    SymbolReader reader;
    (void)reader.LoadSymbolFile(20, AssemblerImportType::automatic, symbols);
    parsedCount = reader.GetSymbolCount();
  });
  std::size_t cachedCount = 0;
  const double cached = BestOfFive([&] {
    SymbolReader reader;
    (void)cache.LoadContainer(symbols, reader, SymbolReader::kSymbols);
    cachedCount = reader.GetSymbolCount();
  });
  // Where a cache hit spends its time: the blob alone, then the map.
  std::vector<uint8_t> blob;
  const double readBlob = BestOfFive([&] {
    int64_t id = 0;
    (void)db.GetDatabase().QueryInt64("SELECT dch_blobid FROM dbgcache;", id);
    std::string label, stamp;
    (void)db.ReadBlob(id, "bench", label, stamp, blob);
  });
  const double fill = BestOfFive([&] {
    SymbolReader reader;
    (void)reader.Deserialise(SymbolReader::kSymbols, blob);
  });
  std::printf("parse  200000 lines: %8.1f ms (%zu symbols)\n", parse, parsedCount);
  std::printf("cache  200000 lines: %8.1f ms (%zu symbols)\n", cached, cachedCount);
  std::printf("parse / cache: %.2f\n", parse / cached);
  std::printf("  of a hit: blob read and inflated %.1f ms (%zu bytes), map filled %.1f ms\n", readBlob,
              blob.size(), fill);
  db.CloseDatabase();

  std::vector<uint8_t> memory(65536);
  std::mt19937 random(1234);
  for (auto& b : memory) b = static_cast<uint8_t>(random());
  const fs::path out = dir / "all.asm";
  const double dasm = BestOfFive([&] {
    KorridanContext c{};
    std::snprintf(c.commentPrefix, sizeof c.commentPrefix, "; ");
    std::snprintf(c.numberPrefix, sizeof c.numberPrefix, "$");
    std::snprintf(c.dataDirective, sizeof c.dataDirective, "db");
    std::snprintf(c.outputFileName, sizeof c.outputFileName, "%s", out.c_str());
    std::snprintf(c.sourceFileName, sizeof c.sourceFileName, ":memory:");
    c.cpuType = KORRIDAN_CPU_Z80;
    c.memory = memory.data();
    c.start = 0;
    c.end = 0xFFFF;
    c.flags = KORRIDAN_QUIET | KORRIDAN_LABELS | KORRIDAN_BLANK_AFTER_FLOW;
    (void)Korridan_Disassemble(&c);
  });
  std::printf("dasm   64 KiB with labels: %8.1f ms (%ju bytes written)\n", dasm,
              static_cast<uintmax_t>(fs::file_size(out)));
  fs::remove_all(dir);
  return cachedCount == parsedCount && cached < parse ? 0 : 2;
}
