#pragma once

// CSW (compressed square wave) images, versions 1 and 2, and the decoder of
// run-length coded CSW data shared with the TZX reader's CSW block.

#include "core/tape/cassette_tape.h"

class CassetteTapeCSW : public CassetteTape {
 public:
  using CassetteTape::CassetteTape;
  Status Parse() override;

  static constexpr const char* kTag = "[CSWC] ";

 protected:
  const char* Tag() const override { return kTag; }
};

// The most RLE bytes the Z-RLE payloads of one tape may inflate to, all
// together: the size of the largest image the deck loads. Small hostile
// streams, one or many, cannot take all memory.
inline constexpr uint64_t kMaxCSWInflatedBytes = kDataSourceDefaultLimit;

// Decodes the stored payload (RLE, or Z-RLE per block.compression) into
// block.pulses and appends one csw_recording block through the list. The
// caller has set sampleRate, compression, totalPulses and its other fields.
// On failure nothing is appended.
Status ParseCSWPayload(TapeBlockList& deck, CassetteBlock::CSWBlock& block,
                       const uint8_t* payload, uint64_t length, uint64_t imageOffset);
