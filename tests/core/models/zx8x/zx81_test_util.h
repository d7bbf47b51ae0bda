#pragma once

// Helpers for the ZX80 and ZX81 tests: a machine with the shared ROMs, a
// host stand-in that owns a tape deck, key presses held over whole frames
// and the picture read back cell by cell.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/machine/machine_context.h"
#include "core/models/zx8x/zx81.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/tape/tape_deck.h"
#include "platform/folders.h"
#include "../../peripherals/profile_context.h"

namespace zx81test {

// Key indices (row x 5 + bit).
namespace key {
inline constexpr uint8_t shift = 0, z = 1, x = 2, a = 5, s = 6, q = 10, w = 11, e = 12,
                         one = 15, five = 19, zero = 20, eight = 22, seven = 23, six = 24, p = 25,
                         y = 29, enter = 30, l = 31, k = 32, j = 33, space = 35, dot = 36;
}  // namespace key

// Points the support folders at the test's base folder, whose "Roms" holds
// the shared ROMs.
inline void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

// The machine with the fields the tests set directly.
class TestZX81 : public ZX81 {
 public:
  using ZX81::ZX81;
  void SetCompletedFrameTStates(uint64_t t) { m_completedFrameTStates = t; }
};

// The host as the machine and its deck see it.
class Host : public profiletest::WithProfiles<NullMachineContext> {
 public:
  Machine* GetMachine() override { return machine; }
  MachineTapeDeck* GetTapeDeck() override { return deck.get(); }
  // Auto-loading (off unless a test turns it on) keeps the machine when it
  // is of the tape's model.
  Host() { Settings().TapeAutoLoad = false; }
  Machine* CreateMachineWithPeripherals(Model model) override {
    return machine && machine->GetModel() == static_cast<int32_t>(model) ? machine : nullptr;
  }
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& target, int32_t id,
                                               std::optional<int32_t> argument) override {
    return CorePeripheralFactory::Create(target, id, argument);
  }
  Machine* machine = nullptr;
  std::unique_ptr<TapeDeck> deck;
};

// A machine of the model on a host with a deck; the RAM setting in KB. The
// host's settings are the machine's.
struct Rig {
  Host host;
  KeyboardState keys{};
  std::unique_ptr<TestZX81> m;

  explicit Rig(Model model = Model::zx81, uint16_t ramKB = 16, bool zx80UsesZX81ROM = false) {
    LocateRoms();
    MachineSettings& c = host.Settings();
    c.ZX80RAMSize = ramKB;
    c.ZX81RAMSize = ramKB;
    c.ZX80UseZX81ROM = zx80UsesZX81ROM;
    m = std::make_unique<TestZX81>(static_cast<int32_t>(model), host);
    host.machine = m.get();
    host.deck = std::make_unique<TapeDeck>(host);
  }
  ~Rig() {
    host.deck->Reset();
    host.machine = nullptr;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) m->RunFrame();
  }
  // Hands `keys` to the machine: what it holds from now on.
  void HoldKeys() { m->SetInputState(keys); }
  // Holds the keys down for some frames, then lets go for some more.
  void Type(std::initializer_list<uint8_t> held, int holdFrames = 6, int gapFrames = 6) {
    for (uint8_t k : held) keys.matrix[k / 5] |= static_cast<uint8_t>(1u << (k % 5));
    HoldKeys();
    Frames(holdFrames);
    keys.matrix.fill(0);
    HoldKeys();
    Frames(gapFrames);
  }
  uint16_t Word(uint16_t address) const { return m->ReadWord(address); }
};

// The 8 pattern bytes of the picture shown from scan line `line` down in
// one character column.
inline std::array<uint8_t, 8> ShownCell(const ZX81& m, int line, int column) {
  const auto& buffer = m.displayBuffers[m.shownDisplayBuffer & 1u];
  std::array<uint8_t, 8> cell{};
  for (int k = 0; k < 8; ++k) {
    cell[static_cast<std::size_t>(k)] = buffer[static_cast<std::size_t>((line + k) * 64 + column)];
  }
  return cell;
}

// The glyph of a character code from the ROM's character set at `base`,
// inverted for an inverse code.
inline std::array<uint8_t, 8> Glyph(const ZX81& m, uint16_t base, uint8_t code) {
  std::array<uint8_t, 8> glyph{};
  for (int k = 0; k < 8; ++k) {
    uint8_t b = m.ReadByte(static_cast<uint16_t>(base + (code & 0x3F) * 8 + k));
    glyph[static_cast<std::size_t>(k)] = (code & 0x80) ? static_cast<uint8_t>(~b) : b;
  }
  return glyph;
}

// The scan line and column where the picture shows the character (its top
// row need not fall on a multiple of 8); empty when nowhere.
inline std::optional<std::pair<int, int>> FindShown(const ZX81& m, uint16_t charset, uint8_t code) {
  const auto glyph = Glyph(m, charset, code);
  for (int line = 0; line + 8 <= 192; ++line) {
    for (int column = 0; column < 32; ++column) {
      if (ShownCell(m, line, column) == glyph) return std::make_pair(line, column);
    }
  }
  return std::nullopt;
}

// Whether the display file (from D_FILE) holds the byte within its first
// 800 bytes.
inline bool DisplayFileHolds(const ZX81& m, uint8_t code) {
  const uint16_t dFile = m.ReadWord(0x400C);
  for (uint32_t i = 0; i < 800; ++i) {
    if (m.ReadByte(static_cast<uint16_t>(dFile + i)) == code) return true;
  }
  return false;
}

// Whether the display file holds the run of codes within its first 800
// bytes.
inline bool DisplayFileHoldsText(const ZX81& m, const uint8_t* codes, std::size_t length) {
  const uint16_t dFile = m.ReadWord(0x400C);
  for (uint32_t i = 0; i < 800; ++i) {
    std::size_t k = 0;
    while (k < length && m.ReadByte(static_cast<uint16_t>(dFile + i + k)) == codes[k]) ++k;
    if (k == length) return true;
  }
  return false;
}

}  // namespace zx81test
