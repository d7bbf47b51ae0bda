#pragma once

// SnapshotWriterSZX: encodes the host's Spectrum as an SZX file: the header,
// then one block per piece of machine state (creator, processor, ports,
// keyboard, joysticks, custom ROM, RAM pages, the tape in the host's deck),
// each in the layout that
// SnapshotSZX reads back. Write only reads the machine, the settings and the
// controller profiles.

#include <cstdint>
#include <string>
#include <vector>

#include "core/snapshot/snapshot_writer.h"

class Speccy;

class SnapshotWriterSZX : public SnapshotWriter {
 public:
  explicit SnapshotWriterSZX(MachineContext& context);

  // Ok, or error_generating_snapshot (logged) when a block cannot be made or
  // the host's machine is no Spectrum. Blocks made before a failure stay in
  // the list; callers use the list only after ok.
  Status Write() override;

  static constexpr const char* kSZXTag = "[SZXW] ";

 private:
  void WriteHeader(const Speccy& speccy);
  void WriteCreatorBlock();
  void WriteZ80RBlock(const Speccy& speccy);
  void WriteSPCRBlock(const Speccy& speccy);
  void WriteKeyboardBlock(const Speccy& speccy);
  void WriteJoystickBlock(const Speccy& speccy);
  void WriteROMBlock(const Speccy& speccy);
  void WriteRAMPages(const Speccy& speccy, uint8_t page, std::vector<uint8_t>& scratch);
  void WriteTapeBlock();

  void Append(const std::vector<uint8_t>& block);
  bool Compressing() const;
};
