#pragma once

// The file an animated GIF is written to, fed by the encoder's output
// callback, with frames of its own spliced in: a frame that shows the
// picture before it unchanged is written here as the encoder writes one (a
// single pixel at the top left corner, transparent, or of the colour already
// there, left in place for the next frame) instead of being handed to the
// encoder, which would compare every pixel with the frame before to find
// nothing changed. The encoder holds frames back before writing them, so the
// stream follows the blocks it writes and puts each repeat after the image
// of the frame it repeats.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

class GifStream {
 public:
  GifStream() = default;
  ~GifStream();
  GifStream(const GifStream&) = delete;
  GifStream& operator=(const GifStream&) = delete;

  // Creates (or empties) the file; false, with errno set, when it cannot.
  bool Open(const std::string& path);
  // The encoder's output callback (context: the stream): 0 when the bytes
  // were taken, else non-zero.
  static int Write(void* context, const uint8_t* data, std::size_t size);
  // The encoder took one more frame.
  void FrameGiven() { ++m_framesGiven; }
  // One frame more that repeats the picture of the frame before it, shown
  // for `delay` hundredths of a second: its one pixel is the table's last
  // entry, transparent, or else `pixel`, the colour at the top left corner.
  void AddRepeat(uint16_t delay, bool transparent, uint8_t pixel);
  // Closes the file; false when a write, or the close itself, failed.
  bool Close();

  bool IsOpen() const { return m_file != nullptr; }
  bool Failed() const { return m_failed; }
  // The system's error number of the first write or close that failed (0:
  // none, or none said).
  int Error() const { return m_error; }

 private:
  enum class State : uint8_t { header, colourTable, block, label, descriptor, localTable, codeSize, length, data, done };
  struct Pending {
    uint64_t after;  // the encoder's frame the repeats follow (0 the first)
    uint32_t count;
    std::vector<uint8_t> frame;  // one repeat's bytes
  };

  bool Put(const uint8_t* data, std::size_t size);
  // Writes the repeats due after the images written so far (all of them
  // before the trailer).
  bool PutRepeats(bool all);
  void Parse(const uint8_t* data, std::size_t size);
  std::vector<uint8_t> RepeatFrame(uint16_t delay, bool transparent, uint8_t pixel) const;

  std::FILE* m_file = nullptr;
  bool m_failed = false;
  int m_error = 0;
  // Following the encoder's blocks.
  State m_state = State::header;
  std::size_t m_left = 0;    // bytes still to come of a table or sub-block
  bool m_inImage = false;    // the sub-blocks are an image's data
  uint8_t m_fields[9] = {};  // the image descriptor read so far
  std::size_t m_fieldBytes = 0;  // of the header or the descriptor
  uint32_t m_tableEntries = 0;  // of the global colour table, once read
  uint64_t m_framesGiven = 0;
  uint64_t m_imagesWritten = 0;
  std::deque<Pending> m_pending;
};
