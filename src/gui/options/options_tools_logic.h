#pragma once

// The arithmetic of the ZX Interface 1, Assembler, ROM Management and
// Logging pages, apart from the controls so that it can be checked without
// a display: the error program's argument template, the ROM list and the
// ROM shown first, what storing the ROM settings asks for, and the texts
// of the symbol cache.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/enums.h"

struct CachedSymbolFile;

namespace options {

// ---- ZX Interface 1 --------------------------------------------------------------

// The models the cartridge-load choice offers, in row order (Model::none:
// the current machine).
inline constexpr std::array<Model, 5> kCartridgeLoadModels{
    Model::spectrum_16k, Model::spectrum_48k, Model::spectrum_128k, Model::spectrum_plus2,
    Model::none};
inline constexpr int kMaxMicrodrives = 8;

// ---- Assembler --------------------------------------------------------------------

// The file-name part of a path: the text after the last slash or
// backslash, the whole text when there is none.
std::string FileNamePart(const std::string& path);
// Whether a file name is the SciTE editor's: "scite.exe", or "scite" as
// it is named on this system, in any letter case.
bool IsSciteProgram(const std::string& fileName);
// The argument template Browse puts in for a program path.
std::string ErrorProgramArguments(const std::string& programPath);

// ---- ROM Management ---------------------------------------------------------------

struct RomChoiceEntry {
  const char* text;
  ROMType type;
};
// The ROMs the page lists, in entry order; the Interface 2 and Spec-Mate
// ROMs and the snapshot placeholder have no entry.
inline constexpr std::array<RomChoiceEntry, 18> kRomChoiceEntries{{
    {"ZX Spectrum 16k/48k", ROMType::zx_48k},
    {"ZX Spectrum 128k ROM 0", ROMType::zx_128k_0},
    {"ZX Spectrum 128k ROM 1", ROMType::zx_128k_1},
    {"ZX Spectrum +2 ROM 0", ROMType::zx_plus2_0},
    {"ZX Spectrum +2 ROM 1", ROMType::zx_plus2_1},
    {"ZX Interface 1", ROMType::zx_if1},
    {"ZX80", ROMType::zx80},
    {"ZX81", ROMType::zx81},
    {"ZX Spectrum +3 ROM 0", ROMType::zx_plus3_0},
    {"ZX Spectrum +3 ROM 1", ROMType::zx_plus3_1},
    {"ZX Spectrum +3 ROM 2", ROMType::zx_plus3_2},
    {"ZX Spectrum +3 ROM 3", ROMType::zx_plus3_3},
    {"Jupiter ACE", ROMType::ace},
    {"Currah Microspeech", ROMType::currah_uspeech},
    {"Currah Microsource", ROMType::currah_usource},
    {"Romantic Robot Multiface 1", ROMType::mf1},
    {"Romantic Robot Multiface 128", ROMType::mf128},
    {"Romantic Robot Multiface 3", ROMType::mf3},
}};

// The producers of symbol and listing files; the index is the
// AssemblerImportType value.
inline constexpr std::array<const char*, 5> kAssemblerNames{
    "Automatically Detect Assembler", "SjASMPlus", "Pasmo", "TASM", "TASM (Semi-Colon Labels)"};

// The ROM the page opens on: the one the machine mapped last, or its first
// image when that is none or the Interface 2 ROM; 0 without a machine.
ROMType InitialRomType(bool hasMachine, ROMType lastMapped, const std::vector<ROMType>& images);
// The entry of a ROM type in the list; 0 when it has none.
int RomChoiceIndex(ROMType type);

// Whether a record puts a custom image in place of the built-in one.
bool CustomRomInEffect(const RomSlotSettings& slot);
// Whether two records differ in a path, the producer or a switch.
bool RomSlotChanged(const RomSlotSettings& before, const RomSlotSettings& after);

// What storing the ROM settings asks for.
struct RomStoreActions {
  std::vector<uint8_t> reloadSymbols;  // ROM types, ascending
  bool emptyRomCache = false;
  bool resetDue = false;
};
// Compares the records of ROM types 0 to 19; a change of the symbol-loading
// switch reloads every one of them.
RomStoreActions PlanRomStore(const std::array<RomSlotSettings, kRomSlotCount>& before,
                             const std::array<RomSlotSettings, kRomSlotCount>& after,
                             bool symbolLoadingChanged);

// "n Symbol And Listing Files Are Cached", the pattern passing through
// `translate`.
std::string CacheStatusText(std::size_t count, std::string (*translate)(const char*) = nullptr);
// The log lines of View Cache, each with its tag; listed false gives the
// single line of a listing that could not be read.
std::vector<std::string> CacheListingLines(bool listed, const std::vector<CachedSymbolFile>& files,
                                           std::string (*translate)(const char*) = nullptr);
// A count of seconds since 1970 as UTC "YYYY-MM-DDTHH:MM:SS".
std::string IsoFileTime(int64_t seconds);

}  // namespace options
