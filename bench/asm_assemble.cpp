// The Z80 assembler on a generated source of 200,000 lines: macro calls,
// REPT blocks and forward references (every chunk jumps to and loads the
// next chunk's label), in the syntax pasmo shares with us.
//
//  ours   lines per second of a whole assembly (pass 0 and the fix-up pass),
//         no output files;
//  listing  the same with a listing file written (the cost of a listing);
//  pasmo  the same source assembled by pasmo to a binary file (the process
//         run included), when pasmo is installed;
// and the ratio pasmo / ours (above 1: we are faster). Each figure is the
// best of five.
// Usage: bench_asm_assemble

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/devtools/asm_assembler.h"

#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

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

// The source; endRept closes a REPT block (ENDR for us, ENDM for pasmo).
std::string MakeSource(int lines, const char* endRept) {
  std::string s;
  s.reserve(static_cast<size_t>(lines) * 24);
  s += "\tORG 4000h\n";
  s += "\tMACRO ldpair, rg, vl\n\tld rg,vl\n\tinc rg\n\tENDM\n";
  s += "\tMACRO addsum, a1, a2\n\tadd a,a1\n\tadc a,a2\n\tENDM\n";
  int written = 7;
  char buf[512];
  int chunk = 0;
  for (; written < lines; ++chunk) {
    if (chunk % 800 == 799) {
      s += "\tORG 4000h\n";
      ++written;
    }
    std::snprintf(buf, sizeof buf,
                  "L%d:\tld a,(ix+%d)\n"
                  "\taddsum b, %d\n"
                  "\tldpair hl, L%d\n"
                  "\tjp nz,L%d\n"
                  "\tREPT 2\n"
                  "\tinc de\n"
                  "\t%s\n"
                  "\tjr L%d\n"
                  "\tld (L%d+2),a\t; next chunk\n",
                  chunk, chunk % 100, chunk & 255, chunk + 1, chunk + 1, endRept, chunk, chunk + 1);
    s += buf;
    written += 9;
  }
  std::snprintf(buf, sizeof buf, "L%d:\tnop\n", chunk);
  s += buf;
  s += "\tEND\n";
  return s;
}

}  // namespace

int main() {
  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  const fs::path dir = fs::temp_directory_path() / ("velv_bench_asm_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const int kLines = 200000;
  {
    std::ofstream(dir / "ours.asm", std::ios::binary) << MakeSource(kLines, "ENDR");
    std::ofstream(dir / "pasmo.asm", std::ios::binary) << MakeSource(kLines, "ENDM");
  }

  velvz80::Z80Assembler assembler(nullptr);
  uint64_t lines = 0;
  Status result = Status::ok;
  const double ours = BestOfFive([&] {
    velvz80::AssemblyRequest request;
    request.source = std::make_shared<DataSource>();
    request.source->SetPath(dir / "ours.asm");
    request.summary = 0;
    result = assembler.Assemble(request);
    lines = assembler.linesProcessed;
  });
  if (result != Status::ok) {
    std::printf("assembly failed: %s\n", assembler.errorText.c_str());
    return 1;
  }
  std::printf("ours:  %llu lines, %llu forward references, %.1f ms, %.0f lines/s\n",
              static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(assembler.forwardReferences), ours, lines / (ours / 1000.0));

  const double listed = BestOfFive([&] {
    velvz80::AssemblyRequest request;
    request.source = std::make_shared<DataSource>();
    request.source->SetPath(dir / "ours.asm");
    request.summary = 0;
    request.listing = 1;
    request.listingPath = dir / "ours.lst";
    result = assembler.Assemble(request);
  });
  std::printf("listing: %.1f ms (%.0f%% more), %llu bytes of listing\n", listed, (listed / ours - 1.0) * 100.0,
              static_cast<unsigned long long>(fs::file_size(dir / "ours.lst")));

  if (std::system("command -v pasmo >/dev/null 2>&1") == 0) {
    const std::string command = "pasmo " + (dir / "pasmo.asm").string() + " " + (dir / "pasmo.bin").string() +
                                " >/dev/null 2>&1";
    int status = 0;
    const double pasmo = BestOfFive([&] { status = std::system(command.c_str()); });
    if (status != 0) {
      std::printf("pasmo failed on the source\n");
    } else {
      std::printf("pasmo: %.1f ms, %.0f lines/s\n", pasmo, kLines / (pasmo / 1000.0));
      std::printf("ratio pasmo / ours: %.2f\n", pasmo / ours);
    }
  } else {
    std::printf("pasmo is not installed\n");
  }
  if (!std::getenv("VELV_BENCH_KEEP")) fs::remove_all(dir);
  return 0;
}
