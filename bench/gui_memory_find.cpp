// The memory find dialog's search: one search that fails over the whole
// 64 KB of a 48K as its memory map shows it, for an 8-byte pattern whose
// first six bytes occur all over memory (the slow case), typed as text
// (either case) and as plain bytes. The peer is std::search for the same
// bytes over a plain 64 KB copy of memory. Each figure is the median of 51
// runs, in milliseconds; the goal is at most 10 ms for the search.
// Usage: bench_gui_memory_find (no display needed)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "memory/memory_find_logic.h"

namespace {

template <typename F>
double MedianMs(F&& run) {
  std::vector<double> times;
  for (int i = 0; i < 51; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const bench::PrivateFolders folders("velvmemfindbench");
  if (!folders.Ok()) return 2;
  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  Config::Get().DebuggerExposeSysVars = false;

  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  if (machine == nullptr) {
    std::fprintf(stderr, "No 48K machine (ROMs?)\n");
    return 2;
  }
  // RAM full of "ABCDEF" so that every sixth position matches six bytes.
  const char fill[] = "ABCDEF";
  for (uint32_t a = 0x4000; a < 0x10000; ++a) {
    machine->WriteByte(static_cast<uint16_t>(a), static_cast<uint8_t>(fill[a % 6]));
  }
  memory_find::ByteList text;
  for (const char c : std::string("abcdefXY")) {
    text.bytes.push_back(static_cast<uint8_t>(c));
    text.text.push_back(true);
  }
  memory_find::ByteList plain{{'A', 'B', 'C', 'D', 'E', 'F', 'X', 'Y'}, std::vector<bool>(8, false)};

  bool allFailed = true;
  const double textMs = MedianMs([&] {
    allFailed = !memory_find::FindPattern(*machine, 0x4000, text, false) && allFailed;
  });
  const double plainMs = MedianMs([&] {
    allFailed = !memory_find::FindPattern(*machine, 0x4000, plain, true) && allFailed;
  });
  std::vector<uint8_t> copy(0x10000);
  for (uint32_t a = 0; a < 0x10000; ++a) copy[a] = machine->ReadByte(static_cast<uint16_t>(a));
  bool peerFailed = true;
  const double peerMs = MedianMs([&] {
    peerFailed = std::search(copy.begin(), copy.end(), plain.bytes.begin(), plain.bytes.end()) == copy.end() &&
                 peerFailed;
  });
  if (!allFailed || !peerFailed) {
    std::fprintf(stderr, "A search found the pattern\n");
    return 1;
  }
  std::printf("failing search, text either case: %.3f ms\n", textMs);
  std::printf("failing search, plain bytes:      %.3f ms\n", plainMs);
  std::printf("peer std::search on a 64 KB copy: %.3f ms (ratio plain / peer %.2f)\n", peerMs,
              peerMs > 0 ? plainMs / peerMs : 0.0);
  std::printf("goal: at most 10 ms -> %s\n", std::max(textMs, plainMs) <= 10.0 ? "met" : "NOT met");
  return 0;
}
