#pragma once

// What the sound and speech boards share: the board owns one sound chip,
// which it may put among the machine's audio devices and which leaves them
// when the board is destroyed; the board's reset and state dump are the
// chip's.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/peripheral.h"

class EmulatedAudioDevice;
class Machine;

// The part that does not depend on the chip: the machine and the device the
// board put among its audio devices.
class ChipBoardBase : public Peripheral {
 public:
  bool PagesMemory() const override { return false; }

 protected:
  ChipBoardBase(Machine& machine, PeripheralId id);
  // Puts the device among the machine's audio devices.
  void AddAudio(EmulatedAudioDevice* device);
  // Takes out the device AddAudio put in; nothing when there is none.
  void RemoveAudio();

  Machine& m_machine;  // not owned

 private:
  EmulatedAudioDevice* m_audio = nullptr;  // not owned
};

template <class Chip>
class ChipBoard : public ChipBoardBase {
 public:
  // The chip leaves the audio devices before it is destroyed.
  ~ChipBoard() override { RemoveAudio(); }

  void Reset() override { m_chip->Reset(); }
  void DumpState(std::vector<std::string>& lines) override { m_chip->DumpState(lines); }

  Chip& GetChip() { return *m_chip; }
  const Chip& GetChip() const { return *m_chip; }

 protected:
  ChipBoard(Machine& machine, PeripheralId id, std::unique_ptr<Chip> chip)
      : ChipBoardBase(machine, id), m_chip(std::move(chip)) {}
  void AddChipToAudio() { AddAudio(m_chip.get()); }

  std::unique_ptr<Chip> m_chip;
};
