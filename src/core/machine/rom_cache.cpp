#include "core/machine/rom_cache.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_settings.h"
#include "platform/folders.h"

static_assert(kRomSlotCount == kROMTypeCount, "one ROM slot setting per ROM type");

namespace {

const std::array<ROMTableRow, kROMTypeCount> kROMTable = {{
    {"48.rom", "48K", 16384},
    {"128-0.rom", "128K #0", 16384},
    {"128-1.rom", "128K #1", 16384},
    {"plus2-0.rom", "+2 #0", 16384},
    {"plus2-1.rom", "+2 #1", 16384},
    {"if1-2.rom", "IF1", 8192},
    {"", "IF2-ROM Placeholder", 16384},
    {"zx80.rom", "ZX80", 4096},
    {"zx81.rom", "ZX81", 8192},
    {"plus3-40-0.rom", "+3 #0", 16384},
    {"plus3-40-1.rom", "+3 #1", 16384},
    {"plus3-40-2.rom", "+3 #2", 16384},
    {"plus3-40-3.rom", "+3 #3", 16384},
    {"ace.rom", "ACE", 8192},
    {"currah.rom", "uSpeech", 2048},
    {"microsource.rom", "uSource", 8192},
    {"mf1.rom", "Romantic Robot Multiface 1", 8192},
    {"mf128.rom", "Romantic Robot Multiface 128", 8192},
    {"mf3.rom", "Romantic Robot Multiface 3", 8192},
    {"specmate.rom", "Spec-Mate", 8192},
    {"", "Symbol File Placeholder", 16384},
}};

// The free OpenSE BASIC ROM runs whatever the 48K ROM runs that keeps to its
// documented entry points.
constexpr const char kOpenSEFileName[] = "opense.rom";

}  // namespace

const std::array<ROMTableRow, kROMTypeCount>& GetROMTable() { return kROMTable; }

std::vector<ROMType> GetModelROMTypes(Model model) {
  switch (model) {
    case Model::spectrum_16k:
    case Model::spectrum_48k: return {ROMType::zx_48k};
    case Model::spectrum_128k: return {ROMType::zx_128k_0, ROMType::zx_128k_1};
    case Model::spectrum_plus2: return {ROMType::zx_plus2_0, ROMType::zx_plus2_1};
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3:
      return {ROMType::zx_plus3_0, ROMType::zx_plus3_1, ROMType::zx_plus3_2,
              ROMType::zx_plus3_3};
    case Model::zx80: return {ROMType::zx80};
    case Model::zx81: return {ROMType::zx81};
    case Model::ace: return {ROMType::ace};
    default: return {};
  }
}

const char* GetFreeROMFileName(ROMType type) {
  return type == ROMType::zx_48k ? kOpenSEFileName : nullptr;
}

const ROMTableRow* GetROMTableRow(ROMType type) {
  const std::size_t n = static_cast<std::size_t>(type);
  return n < kROMTable.size() ? &kROMTable[n] : nullptr;
}

ROMCache::ROMCache() : m_reader(utils::ReadFileBytes), m_freeROMFolders(GetSystemROMFolders()) {}

ROMCache::ROMCache(std::filesystem::path romFolder, FileReader reader,
                   std::vector<std::filesystem::path> freeROMFolders)
    : m_fixedFolder(true),
      m_romFolder(std::move(romFolder)),
      m_reader(std::move(reader)),
      m_freeROMFolders(std::move(freeROMFolders)) {
  if (!m_reader) m_reader = utils::ReadFileBytes;
}

ROMCache& ROMCache::Get() {
  static ROMCache instance;  // one-time construction is thread-safe
  return instance;
}

std::filesystem::path ROMCache::GetRomFolder() const {
  return m_fixedFolder ? m_romFolder : Folders::Get().GetRomFolder();
}

bool ROMCache::GetROM(ROMType type, const MachineSettings& settings, ROMImage& out) {
  const ROMTableRow* row = GetROMTableRow(type);
  if (row == nullptr) {
    out = ROMImage{};
    return false;
  }

  // Held for the whole request, file reading included: hosts on other
  // threads asking for the same type wait and then copy what was read.
  std::lock_guard<std::mutex> lock(m_mutex);
  // Images read from another ROM folder (the base folder changed since) are
  // read again from the one in use now.
  const std::filesystem::path folder = GetRomFolder();
  if (folder != m_slotsFolder) {
    for (ROMImage& kept : m_slots) kept = ROMImage{};
    m_slotsFolder = folder;
  }
  const std::size_t index = static_cast<std::size_t>(type);
  const RomSlotSettings& choice = settings.rom_slots[index];
  const std::filesystem::path wanted =
      choice.use_custom_rom ? choice.custom_rom_file : std::filesystem::path();
  ROMImage& slot = m_slots[index];
  if (slot.loaded && m_slotChoices[index] != wanted) slot = ROMImage{};
  if (!slot.loaded) {
    slot.type = type;
    m_slotChoices[index] = wanted;
    if (!wanted.empty()) LoadROMFile(slot, type, wanted, true);
    if (!slot.loaded) {
      // Without a located ROM folder there is nothing to read: a bare file
      // name would be looked up in whatever the current directory is.
      LoadROMFile(slot, type, folder.empty() ? folder : folder / row->fileName, false);
    }
    if (!slot.loaded) {
      // What kept the type's own file out is what the user is told.
      const std::string problem = slot.problem;
      LoadFreeROM(slot, type, problem);
      slot.problem = problem;
    }
    // A machine without its ROM still runs, on 0xFF bytes.
    if (slot.bytes.size() < row->size) slot.bytes.resize(row->size, 0xFF);
  }
  if (&out != &slot) out.bytes = slot.bytes;
  out.type = slot.type;
  out.custom = slot.custom;
  out.loaded = slot.loaded;
  out.substitute = slot.substitute;
  out.problem = slot.problem;
  return slot.loaded;
}

void ROMCache::LoadFreeROM(ROMImage& slot, ROMType type, const std::string& problem) {
  const char* name = GetFreeROMFileName(type);
  if (name == nullptr) return;
  std::vector<std::filesystem::path> folders;
  if (std::filesystem::path folder = GetRomFolder(); !folder.empty()) folders.push_back(folder);
  folders.insert(folders.end(), m_freeROMFolders.begin(), m_freeROMFolders.end());
  for (const std::filesystem::path& folder : folders) {
    if (folder.empty()) continue;
    const std::filesystem::path path = folder / name;
    LoadROMFile(slot, type, path, false, true);
    if (!slot.loaded) continue;
    slot.substitute = true;
    const ROMTableRow& row = kROMTable[static_cast<std::size_t>(type)];
    VelvyLog::Get().Log(1, std::string("[ROMC] The ROM file \"") + row.fileName + "\" " +
                               (problem.empty() ? std::string("is missing") : problem) +
                               ": using the free replacement \"" + path.string() +
                               "\" in its place");
    return;
  }
}

namespace {

// Why a file that is there cannot be opened for reading ("permission
// denied"), in brackets; empty when it can be.
std::string OpenFailure(const std::filesystem::path& path) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) {
    std::fclose(file);
    return {};
  }
  std::string cause = errno != 0 ? std::strerror(errno) : "";
  if (cause.empty()) return {};
  cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
  return " (" + cause + ")";
}

}  // namespace

void ROMCache::LoadROMFile(ROMImage& slot, ROMType type, const std::filesystem::path& path,
                           bool custom, bool quiet) {
  const ROMTableRow& row = kROMTable[static_cast<std::size_t>(type)];
  const uint32_t size = row.size;
  Status status = m_reader(path, slot.bytes, size, true);
  if (status == Status::ok && slot.bytes.size() == size) {
    // The type too: a failed user file before this read had cleared it.
    slot.type = type;
    slot.loaded = true;
    slot.custom = custom;
    slot.substitute = false;
    slot.problem.clear();
    return;
  }
  std::error_code ec;
  if (status == Status::ok) {
    slot.problem = "is " + std::to_string(slot.bytes.size()) + " bytes long, where a " +
                   row.displayName + " ROM is " + std::to_string(size) + " bytes";
  } else if (status == Status::not_found) {
    slot.problem = std::filesystem::exists(path, ec) ? "could not be opened" + OpenFailure(path) : "is missing";
  } else if (status == Status::not_a_file) {
    slot.problem = "is not a regular file";
  } else {
    slot.problem = "could not be read (" + StatusToString(status) + ")";
  }
  if (!quiet) {
    VelvyLog::Get().Log(2, "[ROMC] Unable to read ROM: \"" + path.string() + "\" " + slot.problem);
  }
  slot.type = ROMType::any;
  slot.bytes.clear();
  slot.custom = false;
  slot.loaded = false;
  slot.substitute = false;
}

void ROMCache::Invalidate() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (ROMImage& slot : m_slots) slot = ROMImage{};
}
