#pragma once

// A stand-in deck for the tests that play a signal alone: it states the
// roles past the signal and the ULA port as a deck without a tape does (no
// tape to describe or move, no save of the other machines taken). What the
// test needs (the edges, the level, the port) it states itself.

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundations/status.h"
#include "core/machine/machine_tape_deck.h"

namespace machinetest {

class SignalOnlyDeck : public MachineTapeDeck {
 public:
  bool RecordJupiterSave(Machine&, uint16_t, uint16_t, bool) override { return false; }
  bool RecordZX80Save(Machine&, uint16_t) override { return false; }
  bool RecordZX81Save(Machine&, uint16_t, const std::string&) override { return false; }

  const CassetteBlock* GetDescribedBlock(uint64_t) override { return nullptr; }
  uint64_t GetCurrentBlock() const override { return 0; }
  bool HasBlockInPlay() const override { return false; }
  bool IsPaused() const override { return false; }
  bool IsFlashLoadEnabled() const override { return false; }
  uint64_t GetBytePosition() const override { return 0; }
  uint8_t ReadNextByte() override { return 0; }
  std::shared_ptr<const DataSource> GetImageSource() const override { return nullptr; }

  Status InsertTape(std::shared_ptr<DataSource>) override { return Status::hardware_not_present; }
  void Eject() override {}
  void Play() override {}
  void Pause() override {}
  void Resume() override {}
  void Stop() override {}
  bool MoveToBlock(uint64_t) override { return false; }
  bool NextBlock() override { return false; }
};

}  // namespace machinetest
