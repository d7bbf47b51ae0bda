#pragma once

// TAP images of the ZX Spectrum and of the Jupiter Ace: blocks of a 2-byte
// length and that many stored bytes, to the end of the file.

#include "core/tape/cassette_tape.h"

class CassetteTapeTAP : public CassetteTape {
 public:
  using CassetteTape::CassetteTape;
  Status Parse() override;
  Model GetPreferredModel() override;

  static constexpr const char* kTag = "[TAPC] ";

 protected:
  const char* Tag() const override { return kTag; }
};

// True when the image starts the way a Jupiter Ace tape does: a 26-byte
// header block whose type byte is a dictionary (0x00) or bytes (0x20) file,
// whose name holds no control characters, and which, when a second block
// follows, announces that block's size (its data length plus the checksum
// byte). A Spectrum tape
// whose first block merely happens to be 26 bytes long is not taken for one.
bool IsJupiterAceTapImage(const std::vector<uint8_t>& bytes);
