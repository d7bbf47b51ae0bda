// libFuzzer entry point for one tape reader (VELV_FUZZ_TAPE: tap, tzx, pzx,
// csw, wav, p or o, the file type it is read as): the input is parsed as a
// loaded image is, with no machine. A failed parse leaves no blocks; every
// block of an accepted image lies within the input (sampled recordings, whose
// length is that of the inflated samples, aside), has a description and
// plays: its pulses are drawn up to a budget per block and per input.

#include <cstddef>
#include <cstdint>

#include "core/foundations/velvy_log.h"
#include "core/tape/block_description.h"
#include "core/tape/cassette_tape.h"
#include "core/tape/tape_pulses.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VelvyLog::Get();  // the readers log every failure; the hub outlives them
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr FileType type = FileType::VELV_FUZZ_TAPE;
  TapeBlockList list;
  const TapeImageParse parse =
      ParseTapeImage(velvfuzz::MemorySource("fuzz" + FileTypeToExtension(type), data, size), type, list);
  if (parse.status != Status::ok) {
    velvfuzz::Check(list.Empty());
    return 0;
  }
  velvfuzz::Check(!list.Empty());
  uint64_t pulses = 200000;
  for (CassetteBlock& block : list.Blocks()) {
    if (block.type != CassetteBlockType::csw_recording)
      velvfuzz::Check(block.imageOffset <= size && block.imageLength <= size - block.imageOffset);
    (void)TapeBlockDescription(block);
    BlockPulseSource source(block, kDefaultTapeClockHz);
    for (int n = 0; n < 20000 && pulses > 0 && source.Next(); ++n) --pulses;
  }
  return 0;
}
