#pragma once

// One recorded input frame of an RZX recording and the codec of a list of
// them as the frame data of an input recording block.
//
// Frame data, per frame: the opcode fetch count (16-bit), the IN count
// (16-bit; 0xFFFF repeats the previous frame's values) and the IN values.
// All numbers little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

struct RZXFrame {
  std::vector<uint8_t> inValues;  // the values of the frame's port reads, in order
  uint16_t fetchCount = 0;        // opcode fetches made in the frame
};

using RZXFrameList = std::vector<RZXFrame>;

namespace RZXFrames {

// The IN count that repeats the previous frame's values.
inline constexpr uint16_t kRepeatCode = 0xFFFF;
// The most IN values one frame can carry.
inline constexpr std::size_t kMaxInValues = 0xFFFE;

// Encodes the frames into `out` (replacing it). With `repeatOptimisation`
// a frame whose values equal those of the last frame written in full is
// written as a repeat. With `compress`, the data is deflated at level 9 when
// that makes it shorter; answers whether `out` is compressed.
bool Serialise(const RZXFrameList& frames, std::vector<uint8_t>& out, bool compress,
               bool repeatOptimisation);

// Decodes uncompressed frame data without repeat codes, appending one frame
// per frame to `frames`. True when the bytes were consumed exactly; false for
// a frame cut short or 1 to 3 trailing bytes (the frames before the fault
// stay appended).
bool Deserialise(RZXFrameList& frames, const uint8_t* bytes, std::size_t length);

}  // namespace RZXFrames
