#pragma once

// Writing an MP4 file with H.264 video and AAC audio, over the system's
// FFmpeg libraries. Those are loaded with the writer's module on the first
// Open (mp4_writer.cpp); a program that records no video never maps them.
//
// The pictures come in as palette indices, one byte per pixel, top row
// first; the writer converts them to YUV 4:2:0 at the encoded size and hands
// them to libx264. The sound comes in as mono signed 16-bit samples in blocks
// of any length; the writer gathers them into the AAC encoder's frames and
// carries what is left over to the next block. Both streams start at 0:
// picture n is shown at n * frameRateDivisor / framesPerSecond, and the
// sound's time counts samples.
//
// Every operation returns 0 on success and a negative FFmpeg error code on
// failure, with a text naming the step that failed and FFmpeg's own words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The H.264 profile of the encoded pictures.
enum class H264Profile : int32_t {
  baseline = 66,
  main = 77,
  high = 100,
};

struct Mp4WriterSettings {
  std::string pathUTF8;
  // The indexed pictures handed to WriteVideoFrame.
  uint32_t sourceWidth = 0;
  uint32_t sourceHeight = 0;
  // The encoded size; an odd number is rounded up to the next even one.
  uint32_t width = 0;
  uint32_t height = 0;
  // Pictures a second: framesPerSecond / frameRateDivisor (a machine's own
  // frame rate, 50.08 on the 48K, is 15625 / 312).
  uint32_t framesPerSecond = 50;
  uint32_t frameRateDivisor = 1;
  H264Profile profile = H264Profile::main;
  uint32_t videoBitsPerSecond = 800000;
  uint32_t audioBitsPerSecond = 96000;
  uint32_t audioSampleRate = 44100;
  // The colours of the palette indices 0-15 as red, green, blue; indices
  // above 15 show black.
  std::array<uint8_t, 48> paletteRGB{};
  // The libx264 speed preset ("ultrafast" ... "placebo").
  std::string x264Preset = kDefaultX264Preset;

  // The fastest preset that keeps B-frames and CABAC: about 1.4 ms a
  // bordered 48K picture on one core (an AMD EPYC), against 2.2 ms for
  // "veryfast", so a recording leaves the 20 ms frame most of its time
  // (bench/media_recording.cpp).
  static constexpr const char* kDefaultX264Preset = "superfast";
};

// The text of an FFmpeg error code (a system error's text when the encoder
// module cannot be loaded).
std::string FFmpegErrorText(int code);

class Mp4Backend;

class Mp4Writer {
 public:
  Mp4Writer();
  // An open file is closed without its trailer (use Finish to complete it).
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // Sets up both encoders, the converters and the muxer, creates the file
  // (replacing one) and writes its header. On failure nothing stays open;
  // a module that cannot be loaded fails with "loading the MP4 encoder: ".
  int Open(const Mp4WriterSettings& settings, std::string& error);
  // One picture of sourceWidth x sourceHeight indices, top row first.
  int WriteVideoFrame(const uint8_t* indices, std::string& error);
  // Mono samples at the sample rate.
  int WriteAudio(const int16_t* samples, std::size_t count, std::string& error);
  // Encodes the sound still gathered, drains both encoders, writes the
  // trailer and closes the file. The writer is closed afterwards whatever
  // the result; nothing happens when it is not open.
  int Finish(std::string& error);

  bool IsOpen() const;
  // The size the pictures are encoded at.
  uint32_t EncodedWidth() const;
  uint32_t EncodedHeight() const;
  // Pictures and samples handed to the encoders so far.
  uint64_t VideoFramesWritten() const;
  uint64_t AudioSamplesWritten() const;


 private:
  std::unique_ptr<Mp4Backend> m_backend;
};

}  // namespace platform
