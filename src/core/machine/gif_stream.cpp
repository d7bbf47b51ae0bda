/*
 * Passes an encoder's GIF bytes on to a file while tracking the block structure, so that one-pixel
 * repeat frames can go in at image boundaries. Write hands each chunk to Parse, whose position in
 * the format lives in members because a chunk may end anywhere, even inside a table. Two counters
 * decide the timing, the frames given to the encoder and the images it has written; a repeat whose
 * image is still to come waits in m_pending. FrameGiven must have counted a frame before AddRepeat
 * can repeat it. The first failed write stops further output until the next Open.
 */
#include "core/machine/gif_stream.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImage = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr std::size_t kHeaderBytes = 13;     // signature, version, screen descriptor
constexpr std::size_t kDescriptorBytes = 9;  // after the image separator

// The entries of a colour table whose size field is `field`.
uint32_t TableEntries(uint8_t field) { return 2u << (field & 7); }

}  // namespace

GifStream::~GifStream() { Close(); }

bool GifStream::Open(const std::string& path) {
  Close();
  m_failed = false;
  m_error = 0;
  m_state = State::header;
  m_left = 0;
  m_fieldBytes = 0;
  m_inImage = false;
  m_tableEntries = 0;
  m_framesGiven = 0;
  m_imagesWritten = 0;
  m_pending.clear();
  m_file = std::fopen(path.c_str(), "wb");
  return m_file != nullptr;
}

bool GifStream::Close() {
  if (m_file == nullptr) return !m_failed;
  // Cleared first so that Error() gives 0, not a stale number, when the library fails without
  // setting errno.
  errno = 0;
  if (std::fclose(m_file) != 0) {
    if (!m_failed) m_error = errno;
    m_failed = true;
  }
  m_file = nullptr;
  m_pending.clear();
  return !m_failed;
}

bool GifStream::Put(const uint8_t* data, std::size_t size) {
  if (size == 0 || m_failed) return !m_failed;
  errno = 0;
  if (std::fwrite(data, 1, size, m_file) != size) {
    m_error = errno;
    m_failed = true;
  }
  return !m_failed;
}

bool GifStream::PutRepeats(bool all) {
  // Frame numbers only grow, so the queue is in order and its front is enough to look at. With 2
  // images written, repeats after frames 0 and 1 are due and those after frame 2 wait.
  while (!m_pending.empty() && (all || m_pending.front().after < m_imagesWritten)) {
    const Pending& p = m_pending.front();
    for (uint32_t i = 0; i < p.count; ++i) Put(p.frame.data(), p.frame.size());
    m_pending.pop_front();
  }
  return !m_failed;
}

std::vector<uint8_t> GifStream::RepeatFrame(uint16_t delay, bool transparent, uint8_t pixel) const {
  // The table's size gives the codes' least width (2 at the least).
  const uint32_t entries = m_tableEntries != 0 ? m_tableEntries : 256;
  uint32_t codeSize = 2;
  while ((1u << codeSize) < entries) ++codeSize;
  const uint8_t last = static_cast<uint8_t>(entries - 1);
  const uint8_t index = transparent ? last : pixel;
  // The frame is left in place for the next (disposal 1).
  std::vector<uint8_t> frame = {kExtension, 0xF9, 4, static_cast<uint8_t>((1 << 2) | (transparent ? 1 : 0)),
                                static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8),
                                transparent ? last : uint8_t{0}, 0,
                                kImage, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                static_cast<uint8_t>(codeSize)};
  // Clear, the pixel, end: three codes one bit wider than the least width.
  const uint32_t clear = 1u << codeSize;
  const uint32_t width = codeSize + 1;
  // Codes are packed from the lowest bit up. For a table of 4 entries codeSize is 2, clear 4, end
  // 5 and width 3; with index 3 the bits are 4 + (3 << 3) + (5 << 6) = 348, sent as the two bytes
  // 0x5C and 0x01.
  const uint32_t bits = clear | (uint32_t{index} << width) | ((clear + 1) << (2 * width));
  const uint8_t bytes = static_cast<uint8_t>((3 * width + 7) / 8);
  frame.push_back(bytes);
  for (uint8_t i = 0; i < bytes; ++i) frame.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  frame.push_back(0);
  return frame;
}

void GifStream::AddRepeat(uint16_t delay, bool transparent, uint8_t pixel) {
  if (m_file == nullptr || m_framesGiven == 0) return;
  const uint64_t after = m_framesGiven - 1;
  // Repeats of one frame share an entry: only the count grows, and each is written with the bytes
  // built for the first.
  if (!m_pending.empty() && m_pending.back().after == after) {
    ++m_pending.back().count;
    return;
  }
  Pending p{after, 1, RepeatFrame(delay, transparent, pixel)};
  // With 3 frames given and 2 images written, frame 2 is still held by the encoder, so its repeat
  // has to queue even when nothing else waits.
  if (m_pending.empty() && after < m_imagesWritten) {
    // The frame it repeats is out already, and nothing after it.
    Put(p.frame.data(), p.frame.size());
    return;
  }
  m_pending.push_back(std::move(p));
}

int GifStream::Write(void* context, const uint8_t* data, std::size_t size) {
  auto* stream = static_cast<GifStream*>(context);
  if (stream->m_file == nullptr) return 1;
  stream->Parse(data, size);
  return stream->m_failed ? 1 : 0;
}

void GifStream::Parse(const uint8_t* data, std::size_t size) {
  std::size_t start = 0;  // the first byte not written yet
  std::size_t at = 0;
  while (at < size) {
    switch (m_state) {
      case State::header:
        // Of the screen descriptor only the flags (byte 10) matter here.
        if (m_fieldBytes == 10) m_tableEntries = (data[at] & 0x80) ? TableEntries(data[at]) : 0;
        ++at;
        if (++m_fieldBytes == kHeaderBytes) {
          // Three bytes per entry: a size field of 7 means 256 entries, so 768 bytes to pass over.
          m_left = 3 * std::size_t{m_tableEntries};
          m_state = m_left != 0 ? State::colourTable : State::block;
        }
        break;
      case State::colourTable:
      case State::localTable:
      case State::data: {
        const std::size_t n = std::min(m_left, size - at);
        at += n;
        m_left -= n;
        if (m_left == 0) {
          m_state = m_state == State::colourTable ? State::block
                    : m_state == State::localTable ? State::codeSize
                                                   : State::length;
        }
        break;
      }
      case State::block:
        if (data[at] == kExtension) {
          m_state = State::label;
        } else if (data[at] == kImage) {
          m_state = State::descriptor;
          m_fieldBytes = 0;
        } else if (data[at] == kTrailer) {
          // The repeats left go before the end of the file.
          Put(data + start, at - start);
          // The trailer byte is not consumed here: it stays at `start` and goes out with the last
          // Put, after the repeats.
          start = at;
          PutRepeats(true);
          m_state = State::done;
          break;
        } else {
          m_state = State::done;  // not a block the stream knows: passed on as it is
          break;
        }
        ++at;
        break;
      case State::label:
        ++at;
        // An extension's sub-blocks end with the same zero byte as an image's; the cleared flag
        // keeps them from being counted as an image.
        m_inImage = false;
        m_state = State::length;
        break;
      case State::descriptor:
        m_fields[m_fieldBytes++] = data[at++];
        if (m_fieldBytes == kDescriptorBytes) {
          const uint8_t flags = m_fields[kDescriptorBytes - 1];
          m_left = (flags & 0x80) ? 3 * std::size_t{TableEntries(flags)} : 0;
          m_state = m_left != 0 ? State::localTable : State::codeSize;
        }
        break;
      case State::codeSize:
        ++at;
        m_inImage = true;
        m_state = State::length;
        break;
      case State::length:
        m_left = data[at++];
        if (m_left != 0) {
          m_state = State::data;
          break;
        }
        m_state = State::block;
        if (m_inImage) {
          // An image is out whole: the repeats of its frame follow it.
          ++m_imagesWritten;
          // Flushes up to and including the zero terminator first; otherwise the repeats would
          // land ahead of image bytes from this chunk.
          Put(data + start, at - start);
          start = at;
          PutRepeats(false);
        }
        break;
      case State::done:
        at = size;
        break;
    }
  }
  Put(data + start, size - start);
}
