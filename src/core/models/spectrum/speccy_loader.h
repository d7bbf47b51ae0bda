#pragma once

// Auto-starting Spectrum tapes made from assembled code: the files the tape
// carries, the BASIC loader that loads and starts them, and the seam through
// which the tape image itself is written.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/machine/assembled_pages.h"
#include "core/tape/spectrum_tape_writer.h"

namespace speccy_loader {

// The routine loaded at 26000 on a tape with RAM pages: byte 26000 holds the
// page to page in, USR 26003 pages it in at 0xC000, USR 26001 answers 255 on
// a machine that pages (a 128K) and 0 on one that does not.
inline constexpr uint16_t kSupportAddress = 26000;
extern const std::vector<uint8_t> kSupportRoutine;

inline constexpr uint32_t kScreenBytes = 6912;
// A tape block holds at most this many bytes of a file.
inline constexpr uint32_t kMaxFileBytes = 65278;

// One file of the loader tape.
struct LoaderFile {
  std::string name;
  std::vector<uint8_t> data;
  uint16_t loadAddress = 0;
  uint8_t pageId = 0xFF;  // 0xFF for none
  bool isRAMPage = false;
  bool needs128K = false;
};

// The files in tape order and the address the loader CLEARs to. Problems
// with the loading screen are logged and leave it out (or cut it).
struct LoaderPlan {
  std::vector<LoaderFile> files;
  uint16_t clearAddress = 0x7FFF;
};
LoaderPlan PlanLoaderFiles(const AssembledProgram& program);

// The text of each loader line, in order (numbered 10, 20, ... once
// generated).
std::vector<std::string> LoaderLines(const AssembledProgram& program, const LoaderPlan& plan);

}  // namespace speccy_loader
