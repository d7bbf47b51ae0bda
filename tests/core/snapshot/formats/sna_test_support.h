#pragma once

// Helpers of the SNA tests: a stand-in 128K machine (pages and port 7FFD
// only; enough for the file layout), machine filling and comparison.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../snapshot_test_host.h"
#include "core/snapshot/formats/snapshot_sna.h"
#include "core/models/spectrum/speccy48.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/snapshot/snapshot_writer.h"

namespace snatest {

using snaptest::Bytes;

// Eight 16 KB pages and the paging port of the 128K; the 48K's timings
// and ROM are good enough for the file side.
class Paged128 : public Speccy48 {
 public:
  explicit Paged128(MachineContext& context)
      : Speccy48(static_cast<int32_t>(Model::spectrum_128k), context) {
    for (auto& page : pages) page.assign(0x4000, 0);
  }
  uint8_t* GetRAMPagePointer(uint8_t page) override { return page < 8 ? pages[page].data() : nullptr; }
  const uint8_t* GetRAMPagePointer(uint8_t page) const override {
    return page < 8 ? pages[page].data() : nullptr;
  }
  bool Has7FFDPort() const override { return true; }
  void Write7FFD(uint8_t value) override {
    if (last7FFD & 0x20) return;  // paging locked
    last7FFD = value;
    ++writes7FFD;
  }
  uint8_t GetLast7FFD() const override { return last7FFD; }
  bool GetPagedRAMPage(uint8_t& page) const override {
    page = last7FFD & 7;
    return true;
  }

  std::array<std::vector<uint8_t>, 8> pages;
  uint8_t last7FFD = 0;
  int writes7FFD = 0;
};

// A host that also builds the stand-in 128K, and a +3 stand-in (the same
// machine claiming port 1FFD) for the writer's refusal.
class Host128 : public snaptest::TestHost {
 public:
  Machine* InstantiateMachine(Model model) override {
    if (model == Model::spectrum_128k) {
      machine.reset();
      ++instantiations;
      auto m = std::make_unique<Paged128>(*this);
      if (m->Initialise() == Status::ok) machine = std::move(m);
      return machine.get();
    }
    return TestHost::InstantiateMachine(model);
  }
  Paged128* Machine128() { return dynamic_cast<Paged128*>(machine.get()); }
};

inline void FillRandom(uint8_t* p, std::size_t n, std::mt19937& rng) {
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
}

// Random registers (PC and SP chosen by the caller), IM 0-2, border.
inline void RandomRegisters(Speccy& m, std::mt19937& rng) {
  velvz80::Z80& z = m.GetZ80();
  auto w = [&] { return static_cast<uint16_t>(rng()); };
  z.AF.W = w(); z.BC.W = w(); z.DE.W = w(); z.HL.W = w();
  z.AF_.W = w(); z.BC_.W = w(); z.DE_.W = w(); z.HL_.W = w();
  z.IX.W = w(); z.IY.W = w();
  z.I = static_cast<uint8_t>(rng());
  z.SetR(static_cast<uint8_t>(rng()));
  z.IFF1 = z.IFF2 = static_cast<uint8_t>(rng() & 1);
  z.InterruptMode = static_cast<uint8_t>(rng() % 3);
  m.SetBorderColour(static_cast<uint8_t>(rng() & 7));
}

// The registers an SNA file carries, as one comparable list.
inline std::vector<uint32_t> SnaRegisters(const Speccy& m) {
  const velvz80::Z80& z = m.GetZ80();
  return {z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.AF_.W, z.BC_.W, z.DE_.W, z.HL_.W, z.IX.W, z.IY.W,
          z.SP, z.PC, z.I, z.GetR(), z.IFF1, z.IFF2, z.InterruptMode,
          static_cast<uint32_t>(m.GetLastPortFEWrite() & 7)};
}

// Loads the bytes as an SNA file into the host's machine.
inline Status LoadSNA(MachineContext& host, const Bytes& bytes) {
  SnapshotSNA reader(host, snaptest::MemorySource("t.sna", bytes));
  return reader.Load();
}

inline Bytes Written(SnapshotWriter& writer) {
  EXPECT_EQ(writer.Write(), Status::ok);
  return writer.ConcatenateBlocks();
}

}  // namespace snatest
