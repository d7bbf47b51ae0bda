/*
 * Supplies the options pages with computed values and texts, working on plain values rather than
 * controls. A program path is cut to its file name to choose an argument template, and a ROM type
 * is turned into a start page or a list entry. PlanRomStore compares the settings before and after
 * an edit and returns the follow-up work for the caller to carry out. The cache texts go through
 * an optional translate function. Nothing is kept between calls.
 */
#include "options/options_tools_logic.h"

#include <cctype>
#include <ctime>

#include <fmt/format.h>

#include "core/devtools/symbol_reader_cache.h"

namespace options {

namespace {

// A null translate returns the text unchanged, so callers can leave the function out.
std::string Pass(std::string (*translate)(const char*), const char* text) {
  return translate != nullptr ? translate(text) : std::string(text);
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // The casts matter because std::tolower is undefined for negative values, which a plain char
    // above 127 can give.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // The loop stops at the end of the shorter text, so both must have ended: "scite" against
  // "scite.exe" stops at 5 and is unequal.
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  // A path ending in a separator gives an empty name, since substr may start at the very end.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSciteProgram(const std::string& fileName) {
  return EqualsIgnoringCase(fileName, "scite.exe") || EqualsIgnoringCase(fileName, "scite");
}

std::string ErrorProgramArguments(const std::string& programPath) {
  return IsSciteProgram(FileNamePart(programPath)) ? "$(PATH) -goto:$(LINE),$(COL)" : "$(PATH)";
}

ROMType InitialRomType(bool hasMachine, ROMType lastMapped, const std::vector<ROMType>& images) {
  if (!hasMachine) return ROMType::zx_48k;
  // These two values never become the page's first ROM; the machine's image list decides instead.
  if (lastMapped != ROMType::any && lastMapped != ROMType::zx_if2) return lastMapped;
  return images.empty() ? ROMType::zx_48k : images.front();
}

int RomChoiceIndex(ROMType type) {
  for (std::size_t i = 0; i < kRomChoiceEntries.size(); ++i) {
    if (kRomChoiceEntries[i].type == type) return static_cast<int>(i);
  }
  // Entry 0 is also the 16k/48k ROM, so a caller cannot tell a missing type from that one.
  return 0;
}

bool CustomRomInEffect(const RomSlotSettings& slot) {
  // The switch alone is not enough: with no path the built-in image still counts as the one in
  // use.
  return slot.use_custom_rom && !slot.custom_rom_file.empty();
}

bool RomSlotChanged(const RomSlotSettings& before, const RomSlotSettings& after) {
  return before.custom_rom_file != after.custom_rom_file || before.symbol_file != after.symbol_file ||
         before.listing_file != after.listing_file || before.symbol_file_type != after.symbol_file_type ||
         before.use_custom_rom != after.use_custom_rom || before.use_symbol_file != after.use_symbol_file ||
         before.use_listing_file != after.use_listing_file;
}

RomStoreActions PlanRomStore(const std::array<RomSlotSettings, kRomSlotCount>& before,
                             const std::array<RomSlotSettings, kRomSlotCount>& after,
                             bool symbolLoadingChanged) {
  RomStoreActions actions;
  // The snapshot placeholder (the last type) is never compared.
  for (uint8_t type = 0; type + 1u < kRomSlotCount; ++type) {
    const RomSlotSettings& old = before[type];
    const RomSlotSettings& now = after[type];
    const bool changed = RomSlotChanged(old, now);
    // An unchanged slot is still reloaded when the symbol-loading switch changed, but it neither
    // empties the ROM cache nor asks for a reset.
    if (!changed && !symbolLoadingChanged) continue;
    if (changed) {
      actions.emptyRomCache = true;
      const bool oldCustom = CustomRomInEffect(old);
      const bool newCustom = CustomRomInEffect(now);
      // Only the image in effect matters here. Editing the path while the switch is off empties
      // the cache and reloads symbols, but sets no reset; swapping one active file for another
      // does.
      if (oldCustom != newCustom || (oldCustom && old.custom_rom_file != now.custom_rom_file)) {
        actions.resetDue = true;
      }
    }
    actions.reloadSymbols.push_back(type);
  }
  return actions;
}

std::string CacheStatusText(std::size_t count, std::string (*translate)(const char*)) {
  const std::string pattern = Pass(translate, "%d Symbol And Listing Files Are Cached");
  const std::size_t at = pattern.find("%d");
  // A translation that lost its placeholder is shown as it is, without the count.
  if (at == std::string::npos) return pattern;
  // The 2 skips the placeholder's own length; a count of 12 gives "12 Symbol And Listing Files Are
  // Cached".
  return pattern.substr(0, at) + std::to_string(count) + pattern.substr(at + 2);
}

std::vector<std::string> CacheListingLines(bool listed, const std::vector<CachedSymbolFile>& files,
                                           std::string (*translate)(const char*)) {
  constexpr const char* kTag = "[OPRM] ";
  std::vector<std::string> lines;
  if (!listed) {
    lines.push_back(kTag + Pass(translate, "Unable to retrieve cache details"));
    return lines;
  }
  lines.push_back(kTag + Pass(translate, "There are ") + std::to_string(files.size()) +
                  Pass(translate, " cached symbol and listing files."));
  std::size_t number = 0;
  for (const CachedSymbolFile& file : files) {
    // The number is raised before use, so entries count from 1.
    lines.push_back(fmt::format("{}{}{}: {}. Timestamp: {}. Original size: {}. Stored size: {}", kTag,
                                Pass(translate, "  entry #"), ++number, file.file.string(),
                                IsoFileTime(file.fileTime), file.uncompressedSize, file.storedSize));
  }
  return lines;
}

std::string IsoFileTime(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (gmtime_r(&time, &parts) == nullptr) return std::string();
  // tm_year counts from 1900 and tm_mon from 0, so 86400 seconds gives 1970-01-02T00:00:00.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace options
