#pragma once

// The process-wide cache of ROM images, and the built-in ROM table.
//
// Every machine and every ROM-carrying peripheral gets its ROM images here,
// by ROMType. The first request for a type reads the image (the user's file
// when the requester's ROM settings choose one, else the built-in file in the
// ROM folder) and keeps it while the ROM folder stays the same; later
// requests with the same choice copy the kept bytes, and a request whose
// settings choose another file for the type reads that one instead.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/status.h"

struct MachineSettings;

// One row of the built-in ROM table.
struct ROMTableRow {
  const char* fileName;     // in the ROM folder; empty for the placeholders
  const char* displayName;  // "48K", "+3 #0", ...
  uint32_t size;            // exact size in bytes
};

// The 21 rows, indexed by ROMType.
const std::array<ROMTableRow, kROMTypeCount>& GetROMTable();
// The row of a type; null for a value outside the table.
const ROMTableRow* GetROMTableRow(ROMType type);

// The ROM types the machine of a model runs on, in page order; empty for a
// value that is no model.
std::vector<ROMType> GetModelROMTypes(Model model);

// The free replacement a type may run on when its own file is missing (the
// OpenSE BASIC ROM for the 16K/48K); null when there is none.
const char* GetFreeROMFileName(ROMType type);

// A ROM image as a requester keeps it.
struct ROMImage {
  std::vector<uint8_t> bytes;
  ROMType type = ROMType::any;  // any (255): holds none
  bool custom = false;          // the bytes came from the user's file
  bool loaded = false;          // a file was read successfully
  bool substitute = false;      // the bytes are the type's free replacement
  // Why the type's own file was not taken, as the end of a sentence about
  // the file ("is missing", "is 8000 bytes long, where a 48K ROM is 16384
  // bytes"); empty when it was.
  std::string problem;
};

class ROMCache {
 public:
  // How the cache reads a file: the whole-file reader's contract (limit,
  // truncation).
  using FileReader = std::function<Status(const std::filesystem::path& path,
                                          std::vector<uint8_t>& buffer, uint64_t maxSize,
                                          bool truncate)>;

  // A cache reading the ROM folder of the support folders at each request;
  // a free replacement is looked for there and then in the folders where
  // the system's packages keep such ROMs.
  ROMCache();
  // A cache reading the given ROM folder through the given reader (tests and
  // tools); a free replacement is looked for in the ROM folder and then in
  // the folders given.
  ROMCache(std::filesystem::path romFolder, FileReader reader,
           std::vector<std::filesystem::path> freeROMFolders = {});
  ROMCache(const ROMCache&) = delete;
  ROMCache& operator=(const ROMCache&) = delete;

  // The process-wide cache, created on first use.
  static ROMCache& Get();

  // Fills `out` with the image of `type` as the settings' ROM slot of the
  // type chooses it and returns its loaded flag. The image always has the
  // table's size: a short or missing ROM is padded with 0xFF bytes (loaded
  // false). A type outside the table gives an empty image and false.
  bool GetROM(ROMType type, const MachineSettings& settings, ROMImage& out);

  // Forgets every image (the ROM settings changed): the next request of each
  // type reads its file again.
  void Invalidate();

  // The folder the built-in files are read from; empty when none was found.
  std::filesystem::path GetRomFolder() const;

 private:
  // Reads one file into a slot; the cache mutex is held. A failure is logged
  // unless `quiet`.
  void LoadROMFile(ROMImage& slot, ROMType type, const std::filesystem::path& path, bool custom,
                   bool quiet = false);
  // Tries the type's free replacement, saying why (the problem of the
  // type's own file); the cache mutex is held.
  void LoadFreeROM(ROMImage& slot, ROMType type, const std::string& problem);

  std::mutex m_mutex;  // guards every slot, for a whole request
  std::array<ROMImage, kROMTypeCount> m_slots;
  // The user's file each kept image was asked for (empty: the built-in one),
  // whether or not it could be read.
  std::array<std::filesystem::path, kROMTypeCount> m_slotChoices;
  bool m_fixedFolder = false;
  std::filesystem::path m_romFolder;
  std::filesystem::path m_slotsFolder;  // the ROM folder the kept images came from
  FileReader m_reader;
  std::vector<std::filesystem::path> m_freeROMFolders;
};
