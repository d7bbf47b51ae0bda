#pragma once

// The interface between Mp4Writer and the module that does its work over
// FFmpeg. The module is loaded on the first recording (see mp4_writer.cpp);
// both halves are built from this tree by the same compiler, so the
// interface passes the writer's own types.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/mp4_writer.h"

namespace platform {

class Mp4Backend {
 public:
  virtual ~Mp4Backend() = default;
  virtual int Open(const Mp4WriterSettings& settings, std::string& error) = 0;
  virtual int WriteVideoFrame(const uint8_t* indices, std::string& error) = 0;
  virtual int WriteAudio(const int16_t* samples, std::size_t count, std::string& error) = 0;
  virtual int Finish(std::string& error) = 0;
  virtual bool IsOpen() const = 0;
  virtual uint32_t EncodedWidth() const = 0;
  virtual uint32_t EncodedHeight() const = 0;
  virtual uint64_t VideoFramesWritten() const = 0;
  virtual uint64_t AudioSamplesWritten() const = 0;
  virtual std::string ErrorText(int code) const = 0;
};

// The module's one exported function: a new, closed backend.
using Mp4BackendCreate = Mp4Backend* (*)();
inline constexpr const char* kMp4BackendCreateSymbol = "velv_mp4_backend_create";
// The module's file name, looked for beside the program first.
inline constexpr const char* kMp4ModuleFileName = "velvmp4.so";

}  // namespace platform
