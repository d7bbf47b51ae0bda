#pragma once

// SnapshotZ80: the reader of .z80 snapshots, versions 1 (a 48K after a
// 30-byte register header), 2 and 3 (an extra header naming the hardware, the
// paging, the AY and, in version 3, the position in the frame, then a list
// of 16 KB memory blocks). The file is decoded into an image (z80_codec.h)
// and applied to the machine it names.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/snapshot/formats/z80_codec.h"
#include "core/snapshot/formats/z80_format.h"
#include "core/snapshot/snapshot_reader.h"

class SnapshotZ80 : public SnapshotReader {
 public:
  SnapshotZ80(MachineContext& context, std::shared_ptr<DataSource> source);

  Status Decode() override;

  // Offset just past the Z80 data once a decode got that far (the SLT reader
  // finds its level table there); 0 before.
  std::size_t GetDataEndOffset() const { return m_decoded.dataEnd; }
  // The model a version 2 or 3 header named; Model::none otherwise.
  Model GetDecidedModel() const { return m_decoded.decidedModel; }

  // The run-length decoder (ED ED n b), shared with the SLT reader.
  static Status DecompressBlock(const uint8_t* source, std::size_t sourceLength,
                                uint8_t* destination, std::size_t destinationLength,
                                std::size_t& consumed, std::size_t& produced) {
    return z80format::Decode(source, sourceLength, destination, destinationLength, consumed,
                             produced);
  }
  static uint8_t NativeBank(Model model, uint8_t page) {
    return z80format::NativeBank(model, page);
  }

 private:
  z80codec::DecodeResult m_decoded;
};
