#include "core/tape/spectrum_tape_writer.h"

#include <fmt/format.h>

#include "core/foundations/velvy_log.h"

Status BuildSpectrumTapeImage(FileType type, const std::vector<TapeFile>&,
                              const std::vector<std::string>&, const std::string&,
                              std::vector<uint8_t>&) {
  VelvyLog::Get().Log(2, fmt::format("[SPEC] Unable to write a tape image of file type {}: no "
                                     "tape writer is available",
                                     static_cast<int32_t>(type)));
  return Status::unsupported;
}
