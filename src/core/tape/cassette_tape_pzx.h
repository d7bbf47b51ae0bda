#pragma once

// PZX images: a "PZXT" header block, then tagged blocks of pulse runs, bit
// streams with their pulse patterns, pauses, stops and browse texts. Each
// block becomes one record, its values stored as the file gives them.

#include "core/tape/cassette_tape.h"

class CassetteTapePZX : public CassetteTape {
 public:
  using CassetteTape::CassetteTape;
  Status Parse() override;

  static constexpr const char* kTag = "[PZXC] ";

 protected:
  const char* Tag() const override { return kTag; }

 private:
  // Reads one body of s bytes at `body` and appends its record.
  Status ParseBlock(const uint8_t* tag, const uint8_t* body, uint32_t s);
  Status ParsePZXT(const uint8_t* body, uint32_t s);
  Status ParsePULS(const uint8_t* body, uint32_t s);
  Status ParseDATA(const uint8_t* body, uint32_t s);
  Status Append(CassetteBlockType kind, uint32_t s, std::any payload);

  uint64_t readPosition = 0;
  uint64_t blockOffset = 0;
};
