/*
 * Turns the shared enumerations into display text and turns typed machine names back into models.
 * Each table is indexed by the enumerator's number, so its order must follow the enum in enums.h.
 * The conversions to text cast the value to an integer, check it against the table's count and
 * copy the entry out, with separate texts for values that have no entry. ModelFromName goes the
 * other way, searching three name tables. The tables are constant and nothing else is kept between
 * calls.
 */
#include "core/foundations/enums.h"

#include <cctype>
#include <string_view>

#include "core/foundations/formatting.h"
#include "core/foundations/memview.h"

namespace {

// An initialiser list shorter than the count still compiles and leaves empty names at the end, so
// a new model needs an entry in all five model tables.
constexpr std::string_view kModelDisplayNames[kModelCount] = {
    "ZX Spectrum 16k", "ZX Spectrum 48k", "ZX Spectrum 128", "ZX Spectrum +2", "ZX Spectrum +2A",
    "ZX Spectrum +3",  "ZX80",            "ZX81",            "Jupiter ACE",
};

constexpr std::string_view kModelShortDisplayNames[kModelCount] = {
    "16k", "48k", "128k", "+2", "+2A", "+3", "ZX80", "ZX81", "ACE",
};

// Names accepted for a machine on command lines and in assembler sources,
// one per model in model order.
constexpr std::string_view kModelShortNames[kModelCount] = {
    "16k", "48k", "128k", "plus2", "plus2a", "plus3", "zx80", "zx81", "ace",
};
constexpr std::string_view kModelLongNames[kModelCount] = {
    "ZXSPECTRUM16",     "ZXSPECTRUM48",    "ZXSPECTRUM128", "ZXSPECTRUMPLUS2", "ZXSPECTRUMPLUS2A",
    "ZXSPECTRUMPLUS3", "ZX80",            "ZX81",          "JUPITERACE",
};
// Differs from the short names only at models 3 to 5, where the plus sign replaces the word.
constexpr std::string_view kModelSymbolNames[kModelCount] = {
    "16k", "48k", "128k", "+2", "+2a", "+3", "zx80", "zx81", "ace",
};

constexpr std::string_view kROMLongNames[kROMTypeCount] = {
    "ZX Spectrum 48K",
    "ZX Spectrum 128 ROM 0",
    "ZX Spectrum 128 ROM 1",
    "ZX Spectrum +2 ROM 0",
    "ZX Spectrum +2 ROM 1",
    "ZX Interface 1",
    "ZX Interface 2",
    "ZX80",
    "ZX81",
    "ZX Spectrum +3 ROM 0",
    "ZX Spectrum +3 ROM 1",
    "ZX Spectrum +3 ROM 2",
    "ZX Spectrum +3 ROM 3",
    "Jupiter ACE",
    "Currah uSpeech",
    "Currah uSource",
    "Multiface 1",
    "Multiface 128",
    "Multiface 3",
    "Spec-Mate",
    "Snapshot placeholder",
};

// Five characters each, padded on the left, so that they line up in columns.
constexpr std::string_view kROMTags[kROMTypeCount] = {
    " SPEC", "128R0", "128R1", " +2R0", " +2R1", "ZXIF1", "ZXIF2", " ZX80", " ZX81", " +3R0", " +3R1",
    " +3R2", " +3R3", "  ACE", "USPCH", " USRC", "  MF1", "MF128", "  MF3", "SPCMT", "SNPPH",
};

constexpr std::string_view kRAMLongNames[kRAMPageCount] = {
    "RAM Page 0", "RAM Page 1", "RAM Page 2", "RAM Page 3",    "RAM Page 4",
    "RAM Page 5", "RAM Page 6", "RAM Page 7", "Multiface RAM", "Chroma RAM",
};
constexpr std::string_view kRAMTags[kRAMPageCount] = {
    "RAM00", "RAM01", "RAM02", "RAM03", "RAM04", "RAM05", "RAM06", "RAM07", "RAMMF", "RAMCH",
};

// Kept by hand, as enums.h has no count for joysticks: one more than the highest enumerator, zebra
// = 12.
constexpr int kJoystickCount = 13;
constexpr std::string_view kJoystickNames[kJoystickCount] = {
    "None",
    "Native Cursor Keys",
    "Cursor / AGF / Protek",
    "Sinclair Interface 2, Port 1",
    "Sinclair Interface 2, Port 2",
    "Kempston Interface",
    "Fuller Joystick",
    "Boldfield Joystick",
    "COMCON Interface",
    "Kempston '55' Interface",
    "Mikro-Gen Analogue Joystick Interface",
    "Mikro-Gen Digital Joystick Interface",
    "Zebra Systems Ltd. Joystick Interface",
};

constexpr int kControllerTypeCount = 3;
constexpr std::string_view kControllerTypeNames[kControllerTypeCount] = {
    "Keyboard", "Controller 1", "Controller 2"};

std::string Text(std::string_view s) { return std::string(s.data(), s.size()); }

// Lengths are compared first, so a prefix never matches: "plus2" is not taken for "plus2a", and
// the loop can index both names with one counter.
bool EqualsIgnoringCase(std::string_view a, memview b) {
  if (a.size() != b.size) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(b.data[i])) return false;
  }
  return true;
}

}  // namespace

std::string ModelToString(Model model) {
  const int32_t v = static_cast<int32_t>(model);
  // The number is signed, so both ends are checked. Model::none is 9, equal to kModelCount, and so
  // falls through to its own text below.
  if (v >= 0 && v < kModelCount) return Text(kModelDisplayNames[v]);
  if (model == Model::none) return "<none>";
  return "<unknown Model>";
}

std::string ModelToShortName(Model model) {
  const int32_t v = static_cast<int32_t>(model);
  if (v >= 0 && v < kModelCount) return Text(kModelShortDisplayNames[v]);
  if (model == Model::none) return "<none>";
  return "<unknown Model>";
}

Model ModelFromName(memview name) {
  if (name.empty()) return Model::none;
  // The arrays decay to pointers here and lose their length, so the inner loop relies on all three
  // holding kModelCount entries. "+2A" fails in the first two tables and matches "+2a" at index 4
  // of the third, giving spectrum_plus2A. A spelling found in several tables, such as "zx80", has
  // the same index in each.
  for (const auto* table : {kModelShortNames, kModelLongNames, kModelSymbolNames}) {
    for (int m = 0; m < kModelCount; ++m) {
      if (EqualsIgnoringCase(table[m], name)) return static_cast<Model>(m);
    }
  }
  return Model::none;
}

std::vector<std::string> GetModelNameList() {
  std::vector<std::string> lines;
  lines.reserve(kModelCount);
  for (int m = 0; m < kModelCount; ++m) {
    lines.push_back(Text(kModelShortNames[m]) + " = " + Text(kModelDisplayNames[m]));
  }
  return lines;
}

// The symbol names are left out, so "+2", "+2a" and "+3" are accepted by ModelFromName but not
// listed here.
std::vector<std::string> GetAllModelNames() {
  std::vector<std::string> names;
  names.reserve(2 * kModelCount);
  for (auto n : kModelShortNames) names.push_back(Text(n));
  for (auto n : kModelLongNames) names.push_back(Text(n));
  return names;
}

std::string ROMTypeToString(ROMType rom) {
  // Tested before the range check, because 255 would otherwise be reported as out of range.
  if (rom == ROMType::any) return "None";
  const unsigned v = static_cast<uint8_t>(rom);
  if (v < static_cast<unsigned>(kROMTypeCount)) return Text(kROMLongNames[v]);
  return "ROM # out of range (" + utils::HexByte(static_cast<uint8_t>(v)) + ")";
}

std::string ROMTypeToShortString(ROMType rom) {
  // The leading space pads the text to the five-character width of the tags.
  if (rom == ROMType::any) return " NONE";
  const unsigned v = static_cast<uint8_t>(rom);
  if (v < static_cast<unsigned>(kROMTypeCount)) return Text(kROMTags[v]);
  return "ROM" + utils::HexByte(static_cast<uint8_t>(v));
}

std::string RAMPageToString(RAMPage page) {
  if (page == RAMPage::any) return "None";
  const unsigned v = static_cast<uint8_t>(page);
  if (v < static_cast<unsigned>(kRAMPageCount)) return Text(kRAMLongNames[v]);
  return "RAM # out of range (" + utils::HexByte(static_cast<uint8_t>(v)) + ")";
}

std::string RAMPageToShortString(RAMPage page) {
  if (page == RAMPage::any) return " NONE";
  const unsigned v = static_cast<uint8_t>(page);
  if (v < static_cast<unsigned>(kRAMPageCount)) return Text(kRAMTags[v]);
  return "RAM" + utils::HexByte(static_cast<uint8_t>(v));
}

std::string EmulatedJoystickToString(EmulatedJoystick joystick) {
  const uint32_t v = static_cast<uint32_t>(joystick);
  if (v < static_cast<uint32_t>(kJoystickCount)) return Text(kJoystickNames[v]);
  return "<Unknown EmulatedJoystick type #" + std::to_string(v) + ">";
}

std::string ControllerTypeToString(ControllerType type) {
  const uint32_t v = static_cast<uint32_t>(type);
  // The unsigned cast lets one comparison reject negative values too: -1 becomes 4294967295, which
  // is also the number shown in the fallback text.
  if (v < static_cast<uint32_t>(kControllerTypeCount)) return Text(kControllerTypeNames[v]);
  return "<Unknown ControllerType type #" + std::to_string(v) + ">";
}
