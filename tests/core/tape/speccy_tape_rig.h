#pragma once

// A booted 48K Spectrum with the shared 48K ROM and a deck on its port FE,
// with the keys and memory reads the tape-loading tests need.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "../models/spectrum/speccy_test_util.h"
#include "core/models/spectrum/speccy48.h"
#include "core/foundations/data_source.h"
#include "deck_test_support.h"
#include "test_support.h"

namespace tapetest {

// The shared data's sierpinsky.tap, a standard-speed program tape.
inline std::shared_ptr<DataSource> Sierpinsky() {
  return std::make_shared<DataSource>(velvtest::SharedPath("testdata/tapes/sierpinsky.tap").string());
}

// A 48K Spectrum with the 48K ROM, booted, with a deck on its port FE.
struct SpeccyRig {
  decktest::FakeDeckHost host;
  TapeDeck deck{host};
  Speccy48 m{static_cast<int32_t>(Model::spectrum_48k), host};

  SpeccyRig() {
    speccytest::LocateRoms();
    host.machine = &m;
    host.deckLink = &deck;
    EXPECT_EQ(m.Initialise(), Status::ok);
    speccytest::RunFrames(m, 100);
  }
  ~SpeccyRig() {
    deck.Reset();
    host.machine = nullptr;
  }

  // Holds the keys (half-row, bit) for a few frames, then lets go.
  void Tap(const std::vector<std::pair<int, int>>& pressed) {
    KeyboardState keys;
    for (auto [row, bit] : pressed) keys.matrix[static_cast<std::size_t>(row)] |= static_cast<uint8_t>(1u << bit);
    m.SetInputState(keys);
    speccytest::RunFrames(m, 5);
    m.SetInputState(KeyboardState{});
    speccytest::RunFrames(m, 5);
  }
  // Types LOAD "" and ENTER.
  void TypeLoad() {
    const std::pair<int, int> j{6, 3}, symbol{7, 1}, p{5, 0}, enter{6, 0};
    Tap({j});
    Tap({symbol, p});
    Tap({symbol, p});
    Tap({enter});
  }
  uint16_t Word(uint16_t address) const {
    return static_cast<uint16_t>(m.ReadByte(address) | (m.ReadByte(static_cast<uint16_t>(address + 1)) << 8));
  }
  // The program area after a LOAD: PROG onwards.
  std::vector<uint8_t> Program(std::size_t length) const {
    std::vector<uint8_t> out;
    const uint16_t prog = Word(0x5C53);
    for (std::size_t i = 0; i < length; ++i) out.push_back(m.ReadByte(static_cast<uint16_t>(prog + i)));
    return out;
  }
};

}  // namespace tapetest
