// libFuzzer entry point for one snapshot decoder (VELV_FUZZ_CODEC: sna, z80
// or szx): the input is decoded with no machine, an image that decodes is
// encoded again in every format, and an image beyond a Spectrum's bounds
// stops the run. The checks are those of the unit tests' mutation loop.

#include <cstddef>
#include <cstdint>

#include "snapshot_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!snapfuzz::FuzzOne(snapfuzz::Codec::VELV_FUZZ_CODEC, data, size)) __builtin_trap();
  return 0;
}
