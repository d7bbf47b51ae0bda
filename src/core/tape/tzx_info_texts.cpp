/*
 * Turns the numeric identifiers of TZX archive-information and hardware entries into readable
 * text. Each lookup indexes a constant table by the identifier itself after checking it against
 * the table's size, so an unlisted value falls back to its number or a placeholder. The hardware
 * texts build on each other: the full line joins the type text, the identifier text and a
 * compatibility phrase.
 */
#include "core/tape/tzx_info_texts.h"

#include <array>

namespace {

// The position is the hardware type, so the order is fixed; TZXHardwareIdText relies on 0 being
// computers and 4 being joysticks.
constexpr std::array<const char*, 17> kHardwareTypes = {
    "Computers",        "External storage", "ROM/RAM type add-ons", "Sound devices",
    "Joysticks",        "Mice",             "Other controllers",    "Serial ports",
    "Parallel ports",   "Printers",         "Modems",               "Digitizers",
    "Network adapters", "Keyboards & keypads", "AD/DA converters",  "EPROM programmers",
    "Graphics"};

// The declared size must match the list: a larger one would leave null pointers at the end that
// the range check lets through.
constexpr std::array<const char*, 46> kComputers = {
    "ZX Spectrum 16k",
    "ZX Spectrum 48k, Plus",
    "ZX Spectrum 48k ISSUE 1",
    "ZX Spectrum 128k +(Sinclair)",
    "ZX Spectrum 128k +2 (grey case)",
    "ZX Spectrum 128k +2A, +3",
    "Timex Sinclair TC-2048",
    "Timex Sinclair TS-2068",
    "Pentagon 128",
    "Sam Coupe",
    "Didaktik M",
    "Didaktik Gama",
    "ZX-80",
    "ZX-81",
    "ZX Spectrum 128k, Spanish version",
    "ZX Spectrum, Arabic version",
    "Microdigital TK 90-X",
    "Microdigital TK 95",
    "Byte",
    "Elwro 800-3",
    "ZS Scorpion 256",
    "Amstrad CPC 464",
    "Amstrad CPC 664",
    "Amstrad CPC 6128",
    "Amstrad CPC 464+",
    "Amstrad CPC 6128+",
    "Jupiter ACE",
    "Enterprise",
    "Commodore 64",
    "Commodore 128",
    "Inves Spectrum+",
    "Profi",
    "GrandRomMax",
    "Kay 1024",
    "Ice Felix HC 91",
    "Ice Felix HC 2000",
    "Amaterske RADIO Mistrum",
    "Quorum 128",
    "MicroART ATM",
    "MicroART ATM Turbo 2",
    "Chrome",
    "ZX Badaloc",
    "TS-1500",
    "Lambda",
    "TK-65",
    "ZX-97"};

constexpr std::array<const char*, 5> kJoysticks = {
    "Kempston", "Cursor, Protek, AGF", "Sinclair 2 Left (12345)", "Sinclair 1 Right (67890)",
    "Fuller"};

constexpr std::array<const char*, 4> kCompatibility = {
    "runs on this machine", "uses this hardware", "doesn't use this hardware",
    "does not run with this hardware"};

}  // namespace

std::string TZXArchiveInfoTypeName(uint8_t id) {
  static constexpr std::array<const char*, 9> kNames = {
      "Title", "Publisher", "Author", "Year", "Language", "Type", "Price", "Protection", "Origin"};
  if (id < kNames.size()) return kNames[id];
  // 255 lies outside the table and needs its own test: 8 gives "Origin", 9 gives "<Unknown info
  // type #9>".
  if (id == 255) return "Comment";
  return "<Unknown info type #" + std::to_string(id) + ">";
}

const std::vector<std::string>& GetTZXArchiveInfoTypeNames() {
  // Built once, on the first call; later calls return a reference to the same list.
  static const std::vector<std::string> kAll = [] {
    std::vector<std::string> names;
    // The bound follows the size of kNames, so a name added there needs a higher bound here.
    for (uint8_t id = 0; id <= 8; ++id) names.push_back(TZXArchiveInfoTypeName(id));
    names.push_back(TZXArchiveInfoTypeName(255));
    return names;
  }();
  return kAll;
}

std::string TZXHardwareTypeText(uint8_t hardwareType) {
  std::string text = std::to_string(hardwareType);
  if (hardwareType < kHardwareTypes.size()) {
    text += std::string(" (") + kHardwareTypes[hardwareType] + ")";
  }
  return text;
}

std::string TZXHardwareIdText(const CassetteBlock::HardwareEntry& entry) {
  std::string text = std::to_string(entry.hardwareId);
  // The same identifier means different things under different types: 2 under type 4 gives "2
  // (Sinclair 2 Left (12345))", under type 3 just "2".
  if (entry.hardwareType == 0 && entry.hardwareId < kComputers.size()) {
    text += std::string(" (") + kComputers[entry.hardwareId] + ")";
  } else if (entry.hardwareType == 4 && entry.hardwareId < kJoysticks.size()) {
    text += std::string(" (") + kJoysticks[entry.hardwareId] + ")";
  }
  return text;
}

std::string TZXHardwareInfoText(const CassetteBlock::HardwareEntry& entry) {
  // Type 0, id 1, info 3 gives "type 0 (Computers), id 1 (ZX Spectrum 48k, Plus) does not run with
  // this hardware".
  std::string compatibility =
      entry.info < kCompatibility.size()
          ? std::string(kCompatibility[entry.info])
          : "<has unrecognised hardware information value of " + std::to_string(entry.info) + ">";
  return "type " + TZXHardwareTypeText(entry.hardwareType) + ", id " + TZXHardwareIdText(entry) +
         " " + compatibility;
}
