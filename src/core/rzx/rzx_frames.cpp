/*
 * Packs recorded frames into bytes and reads full frame records from bytes. A record is a 16-bit
 * fetch count, a 16-bit count of IN values and the values themselves, low bytes first. Serialise
 * can shorten repeated frames and deflate the result; Deserialise has no inflating step and
 * expects plain bytes.
 */
#include "core/rzx/rzx_frames.h"

#include <algorithm>

#include "core/foundations/compression.h"

namespace RZXFrames {

namespace {

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

bool Serialise(const RZXFrameList& frames, std::vector<uint8_t>& out, bool compress,
               bool repeatOptimisation) {
  // Sized as if each frame were written in full; repeats take only 4 bytes, and the resize after
  // the loop trims the rest.
  std::size_t size = 0;
  for (const RZXFrame& frame : frames) size += 4 + frame.inValues.size();
  out.assign(size, 0);

  std::size_t at = 0;
  const RZXFrame* previous = nullptr;  // the last frame written in full
  for (const RZXFrame& frame : frames) {
    Put16(&out[at], frame.fetchCount);
    at += 2;
    // Three frames with the same two IN values take 6 + 4 + 4 bytes; each keeps its own fetch
    // count.
    if (repeatOptimisation && previous != nullptr && previous->inValues == frame.inValues) {
      Put16(&out[at], kRepeatCode);
      at += 2;
      continue;
    }
    Put16(&out[at], static_cast<uint16_t>(frame.inValues.size()));
    at += 2;
    if (!frame.inValues.empty()) {
      std::copy(frame.inValues.begin(), frame.inValues.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
      at += frame.inValues.size();
    }
    previous = &frame;
  }
  out.resize(at);

  if (!compress || out.empty()) return false;
  std::vector<uint8_t> packed;
  if (!utils::ZlibDeflate(packed, out.data(), out.size(), 9)) return false;
  // Packed data that saves nothing is dropped; false then means plain bytes, not failure.
  if (packed.empty() || packed.size() >= out.size()) return false;
  out.swap(packed);
  return true;
}

bool Deserialise(RZXFrameList& frames, const uint8_t* bytes, std::size_t length) {
  std::size_t at = 0;
  while (length - at >= 4) {
    const uint16_t fetches = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    const uint16_t count = static_cast<uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
    at += 4;
    // Keeps `at` within `length`, so the subtractions cannot wrap. Frames already appended stay in
    // the list.
    if (count > length - at) return false;
    RZXFrame frame;
    frame.fetchCount = fetches;
    frame.inValues.assign(bytes + at, bytes + at + count);
    frames.push_back(std::move(frame));
    at += count;
  }
  return at == length;
}

}  // namespace RZXFrames
