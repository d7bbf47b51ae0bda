#pragma once

// Helpers of the 128K and +2 snapshot tests: saving and loading a host's
// machine in each format, a machine filled with a known state, and the
// state that a snapshot must carry, gathered for comparison.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/models/spectrum/speccy128.h"
#include "core/peripherals/sound_boards.h"
#include "core/snapshot/formats/snapshot_sna.h"
#include "core/snapshot/formats/snapshot_writer_z80.h"
#include "core/snapshot/formats/snapshot_z80.h"
#include "formats/szx_test_support.h"
#include "settings_value.h"

namespace snap128test {

enum class Format { sna, z80, szx };

inline const char* Extension(Format format) {
  switch (format) {
    case Format::sna: return "sna";
    case Format::z80: return "z80";
    case Format::szx: return "szx";
  }
  return "";
}

// The file the format's writer makes of the host's machine, compressed or
// not where the format can be; empty when the writer fails.
inline std::vector<uint8_t> Save(NullMachineContext& host, Format format, bool compress = true) {
  if (format == Format::szx) return szxtest::Save(host, compress);
  velvtest::ScopedSetting<bool> compressed(host.Settings().CompressZ80Snapshot, compress);
  std::unique_ptr<SnapshotWriter> writer;
  if (format == Format::sna) {
    writer = std::make_unique<SnapshotWriterSNA>(host);
  } else {
    writer = std::make_unique<SnapshotWriterZ80>(host);
  }
  const Status status = writer->Write();
  return status == Status::ok ? writer->ConcatenateBlocks() : std::vector<uint8_t>{};
}

inline Status Load(MachineContext& host, Format format, const std::vector<uint8_t>& bytes) {
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData(std::string("test.") + Extension(format), bytes);
  switch (format) {
    case Format::sna: return SnapshotSNA(host, source).Load();
    case Format::z80: return SnapshotZ80(host, source).Load();
    case Format::szx: return SnapshotSZX(host, source).Load();
  }
  return Status::unexpected;
}

// A new machine of the model (the 128K or +2) held by the host; throws
// (failing the test) when the host cannot build it.
inline Speccy128& Make(szxtest::TestHost& host, Model model) {
  auto* m = dynamic_cast<Speccy128*>(host.InstantiateMachine(model));
  if (m == nullptr) throw std::runtime_error("no 128K-family machine was built");
  return *m;
}

inline AY8912& Chip(Speccy& m) { return m.GetBuiltInAY()->GetChip(); }

inline std::string Sha1(const uint8_t* bytes, std::size_t n) {
  DataSource source;
  source.SetNameAndData("page", bytes, n);
  return source.GetSHA1();
}

// What a 128K snapshot holds beyond the processor: the RAM pages (as SHA-1),
// the paging port and what follows from it, and the sound chip.
struct PagedState {
  std::array<std::string, 8> pages;
  uint8_t port7FFD = 0;
  bool locked = false;
  uint8_t pagedAtC000 = 0;
  uint8_t screenPage = 0;
  uint8_t aySelected = 0;
  std::array<uint8_t, 16> ayRegisters{};
  bool operator==(const PagedState&) const = default;
};

inline PagedState Paged(Speccy128& m) {
  PagedState s;
  for (uint8_t page = 0; page < 8; ++page) {
    s.pages[page] = Sha1(m.GetRAMPagePointer(page), Speccy128::kPageSize);
  }
  s.port7FFD = m.GetLast7FFD();
  s.locked = m.IsLocked();
  s.pagedAtC000 = m.GetRAMPageAtC000();
  s.screenPage = m.GetVisibleScreenPage();
  const AY8912& chip = Chip(m);
  s.aySelected = chip.GetSelectedRegister();
  for (uint8_t reg = 0; reg < 16; ++reg) s.ayRegisters[reg] = chip.GetRegister(reg);
  return s;
}

// Random RAM and registers (SP in RAM, IFF1 = IFF2), the paging port, a
// sound chip with every register written and the selected register, and a
// position within the frame.
inline void Prepare(Speccy128& m, uint32_t seed, uint8_t port7FFD, uint8_t selected) {
  std::mt19937 rng(seed);
  for (uint8_t page = 0; page < 8; ++page) {
    uint8_t* p = m.GetRAMPagePointer(page);
    for (uint32_t k = 0; k < Speccy128::kPageSize; ++k) p[k] = static_cast<uint8_t>(rng());
  }
  velvz80::Z80& z = m.GetZ80();
  auto w = [&] { return static_cast<uint16_t>(rng()); };
  z.AF.W = w(); z.BC.W = w(); z.DE.W = w(); z.HL.W = w();
  z.AF_.W = w(); z.BC_.W = w(); z.DE_.W = w(); z.HL_.W = w();
  z.IX.W = w(); z.IY.W = w();
  z.PC = w();
  z.SP = static_cast<uint16_t>(0x8000 + rng() % 0x3F00);
  z.I = static_cast<uint8_t>(rng());
  z.SetR(static_cast<uint8_t>(rng()));
  z.IFF1 = z.IFF2 = 1;
  z.InterruptMode = 2;
  m.SetBorderColour(static_cast<uint8_t>(rng() & 7));
  m.Write7FFD(port7FFD);
  AY8912& chip = Chip(m);
  for (uint8_t reg = 0; reg < 16; ++reg) chip.SetRegister(reg, static_cast<uint8_t>(rng()));
  chip.SelectRegister(selected);
  m.SetTStates(1000 + rng() % 60000);
}

}  // namespace snap128test
