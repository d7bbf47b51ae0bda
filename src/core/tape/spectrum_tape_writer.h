#pragma once

// The tape writer as the Spectrum's loader-tape builder uses it: files in,
// the bytes of a tap, tzx or pzx image out.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"

// One Spectrum file as the tape writer takes it: a header of the type (0
// program, 3 code) with the name and parameter, then the data.
struct TapeFile {
  std::vector<uint8_t> data;
  std::string name;
  uint8_t type = 3;
  uint16_t parameter = 0;  // the autostart line or the load address
};

// The image of the files in the container of the type (tap, tzx or pzx).
// For tzx the description blocks come first and carry the TAPEINFO entries
// and the source file name. No container can be written yet: every call
// logs that and answers unsupported, leaving the image untouched.
Status BuildSpectrumTapeImage(FileType type, const std::vector<TapeFile>& files,
                              const std::vector<std::string>& tapeInfo,
                              const std::string& sourceName, std::vector<uint8_t>& image);
