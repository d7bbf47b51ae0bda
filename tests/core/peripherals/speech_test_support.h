#pragma once

// Tiny allophone packs and a 48K Spectrum whose peripherals come from the
// speech-board constructor, for the speech chip and board tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/machine/machine_context.h"
#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/sp0256al2.h"
#include "core/peripherals/speech_boards.h"
#include "platform/folders.h"
#include "test_support.h"

namespace speechtest {

// T-states of a 48K frame.
constexpr uint32_t kSpeccyFrame = 69888;

using Recordings = std::vector<std::vector<uint8_t>>;

// `count` recordings of `length` bytes, each byte `value`.
inline Recordings SameRecordings(std::size_t count, std::size_t length, uint8_t value = 200) {
  return Recordings(count, std::vector<uint8_t>(length, value));
}

inline void PutLE32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A well-formed pack: the header (count taken from the recordings unless
// given), one table entry per recording plus the closing one, then the
// samples. Blocking time of allophone k is 10 * k.
inline std::vector<uint8_t> BuildPack(const Recordings& recordings, uint16_t rate,
                                      std::optional<uint16_t> headerCount = {}) {
  const std::size_t n = recordings.size();
  std::vector<uint8_t> b(12 + 8 * (n + 1), 0);
  b[0] = 'A', b[1] = 'P', b[2] = 'C', b[3] = '2';
  const uint16_t count = headerCount.value_or(static_cast<uint16_t>(n));
  b[4] = static_cast<uint8_t>(count), b[5] = static_cast<uint8_t>(count >> 8);
  b[6] = static_cast<uint8_t>(rate), b[7] = static_cast<uint8_t>(rate >> 8);
  uint32_t offset = static_cast<uint32_t>(b.size());
  for (std::size_t k = 0; k <= n; ++k) {
    PutLE32(b, 12 + 8 * k, offset);
    PutLE32(b, 16 + 8 * k, static_cast<uint32_t>(10 * k));
    if (k < n) offset += static_cast<uint32_t>(recordings[k].size());
  }
  for (const auto& r : recordings) b.insert(b.end(), r.begin(), r.end());
  return b;
}

// Makes the peripherals through the speech-board constructor.
class SpeechContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t>) override {
    return CreateSpeechBoard(machine, static_cast<PeripheralId>(id));
  }
};

// A support folder of the test's own whose "Roms" is a real folder (the
// 48K ROM linked in), so that packs can be written there; no pack loaded at
// the start, the speech settings at their defaults.
class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    m_base = velvtest::MakeTempDir("speech");
    fs::create_directories(m_base / "Roms");
    const fs::path rom = velvtest::SharedPath("roms/48.rom");
    std::error_code ec;
    if (fs::exists(rom)) fs::create_symlink(rom, m_base / "Roms" / "48.rom", ec);
    FoldersWin::Get().SetBaseFolder(m_base, AppMode::Development);
    SP0256AL2::UnloadAllophonePack();
    MachineSettings& settings = m_context.Settings();
    settings.AYLogLevel = 0;
    settings.SpeechVolume = 100;
    settings.LogSpeech = true;
  }

  void TearDown() override {
    m_machine.reset();
    SP0256AL2::UnloadAllophonePack();
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
  }

  std::filesystem::path PackPath() const { return m_base / "Roms" / kAllophonePackFileName; }
  void WritePack(const std::vector<uint8_t>& bytes) {
    velvtest::WriteFileBytes(PackPath(), std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }

  // A 48K at the start of a frame, interrupts off.
  Speccy48& Machine48() {
    m_machine = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), m_context);
    EXPECT_EQ(m_machine->Initialise(), Status::ok);
    m_machine->GetZ80().IFF1 = m_machine->GetZ80().IFF2 = 0;
    return *m_machine;
  }

  // The board of the id attached to the 48K; null when that failed.
  template <class Board>
  Board* Attach(PeripheralId id) {
    if (!m_machine->SetPeripheralAttached(static_cast<int32_t>(id), true)) return nullptr;
    return dynamic_cast<Board*>(m_machine->GetPeripheral(static_cast<int32_t>(id)));
  }

  // Puts the machine's clock at T-state t of the current frame.
  void At(uint32_t t) { m_machine->GetZ80().TStates = t; }

  std::filesystem::path m_base;
  SpeechContext m_context;
  std::unique_ptr<Speccy48> m_machine;
};

}  // namespace speechtest
