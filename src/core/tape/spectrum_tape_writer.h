#pragma once

// The tape writer as the loader-tape builders of the Spectrum and the
// Jupiter Ace use it: files in, the bytes of a tap, tzx or pzx image out.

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
// For tzx the archive-information block comes first and carries the
// TAPEINFO entries and the source file name; pzx carries them in its header.
// A TAPEINFO entry "Category: text" whose category names an archive-
// information field (title, author, ... letter case ignored) fills that
// field; any other entry becomes a comment. Results: ok; unsupported for
// another type (logged); bad_size for a file too long for a tape block.
Status BuildSpectrumTapeImage(FileType type, const std::vector<TapeFile>& files,
                              const std::vector<std::string>& tapeInfo,
                              const std::string& sourceName, std::vector<uint8_t>& image);

// The same for the Jupiter Ace's one bytes file (a header of 25 bytes, no
// flag bytes), in tap or tzx; pzx and other types are unsupported.
Status BuildJupiterTapeImage(FileType type, const TapeFile& file, const std::string& sourceName,
                             std::vector<uint8_t>& image);
