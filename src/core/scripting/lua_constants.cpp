/*
 * Holds the name and value pairs that scripts see as constants, one array per subtable, each
 * closed by an entry of length 0. Two readers walk the arrays up to that closing entry:
 * LuaInterface::Init, through GetLuaConstantSubtables, copies them into Lua tables, and
 * GetLuaConstantTables collects the names alone. The two keep separate orders, and a compile-time
 * check holds them to the same set of subtables. Arrays built from .inc lists follow those lists,
 * while the others are written out by hand. Nothing here changes at run time, so the views handed
 * out stay valid.
 */
#include "core/scripting/lua_constants.h"

#include <array>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/machine/peripheral.h"

namespace {

// One entry: the name with its length taken at compile time.
template <std::size_t N>
constexpr LuaConstant C(const char (&name)[N], int64_t value) {
  // N counts the terminating null, which is taken off: "ace" has N = 4 and length 3. An empty name
  // would get length 0 and end every walk over its array early.
  return LuaConstant{name, N - 1, value};
}

}  // namespace

// The values are those of the program's own enumerations (Status, Model,
// ROMType, RAMPage, PeripheralId, PeripheralFeature, EmulatedJoystick,
// ControllerType, FileType, FileClass, Z80State, MessageStyle,
// CassetteBlockType and the edition). The unknown file type is the 32-bit
// value of -1 handed to scripts as a positive integer.

const LuaConstant kLuaStatusConstants[] = {
#define VELV_STATUS(value, id, text, dialogText) C(#id, value),
#include "core/foundations/status_list.inc"
#undef VELV_STATUS
    {"", 0, 0},
};

// The values are literals and no static_assert below covers them, so a renumbered enumeration must
// be matched here by hand. Were a name entered twice, the later value would win in the Lua table,
// while the word list would show both.
const LuaConstant kLuaModelConstants[] = {
    C("spectrum_16k", 0),
    C("spectrum_48k", 1),
    C("spectrum_128k", 2),
    C("spectrum_plus2", 3),
    C("spectrum_plus2A", 4),
    C("spectrum_plus3", 5),
    C("zx80", 6),
    C("zx81", 7),
    C("ace", 8),
    C("none", 9),
    {"", 0, 0},
};

// "any" is 255, well clear of the run 0 to 20, so the highest value says nothing about the number
// of entries.
const LuaConstant kLuaROMConstants[] = {
    C("zx_48k", 0),
    C("zx_128k_0", 1),
    C("zx_128k_1", 2),
    C("zx_plus2_0", 3),
    C("zx_plus2_1", 4),
    C("zx_if1", 5),
    C("zx_if2", 6),
    C("zx80", 7),
    C("zx81", 8),
    C("zx_plus3_0", 9),
    C("zx_plus3_1", 10),
    C("zx_plus3_2", 11),
    C("zx_plus3_3", 12),
    C("ace", 13),
    C("currah_uspeech", 14),
    C("currah_usource", 15),
    C("mf1", 16),
    C("mf128", 17),
    C("mf3", 18),
    C("specmate", 19),
    C("snapshot", 20),
    C("any", 255),
    {"", 0, 0},
};

const LuaConstant kLuaRAMConstants[] = {
    C("page_0", 0),
    C("page_1", 1),
    C("page_2", 2),
    C("page_3", 3),
    C("page_4", 4),
    C("page_5", 5),
    C("page_6", 6),
    C("page_7", 7),
    C("page_mf", 8),
    C("page_chroma", 9),
    C("any", 255),
    {"", 0, 0},
};

// velv.peripheral: the script names of the peripheral table and "none", in
// value order, so "none" stands between ids 30 and 32.
constexpr std::size_t kPeripheralNames = [] {
  std::size_t count = 1;  // "none"
// Every row counts, whatever its id, so each must also be stored by one of the two passes below.
#define VELV_PERIPHERAL(...) ++count;
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
  return count;
}();

// The extra element is for the closing entry. The table is filled in two passes over the same
// list, split at kPeripheralNone.
constexpr std::array<LuaConstant, kPeripheralNames + 1> kPeripheralTable = [] {
  std::array<LuaConstant, kPeripheralNames + 1> table{};
  std::size_t n = 0;
// First pass: ids below kPeripheralNone, so id 30 is stored here and 32 is skipped. Rows keep
// their list order, so the result is in value order only if the list itself ascends.
#define VELV_PERIPHERAL(id, scriptName, ...) \
  if ((id) < kPeripheralNone) table[n++] = C(#scriptName, id);
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
  table[n++] = C("none", kPeripheralNone);
// Second pass: ids above kPeripheralNone. A row with exactly that id would be counted but stored
// by neither pass, leaving the count one too high.
#define VELV_PERIPHERAL(id, scriptName, ...) \
  if ((id) > kPeripheralNone) table[n++] = C(#scriptName, id);
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
  // The array starts zeroed, with null names; this gives the closing entry an empty text instead,
  // as in the other arrays.
  table[n] = {"", 0, 0};
  return table;
}();

// A bare pointer carries no length and CountOf accepts only arrays, which is why this subtable's
// size is given as kPeripheralNames.
const LuaConstant* const kLuaPeripheralConstants = kPeripheralTable.data();

const LuaConstant kLuaPeripheralFeatureConstants[] = {
    C("activation_button", 0),
    C("character_generator", 1),
    C("colour_board", 2),
    {"", 0, 0},
};

const LuaConstant kLuaJoystickConstants[] = {
    C("none", 0),
    C("native_cursor_keys", 1),
    C("cursor", 2),
    C("sinclair_if2_port_1", 3),
    C("sinclair_if2_port_2", 4),
    C("kempston", 5),
    C("fuller", 6),
    C("boldfield", 7),
    C("comcon", 8),
    C("kempston_55", 9),
    C("mikrogen_analogue", 10),
    C("mikrogen_digital", 11),
    C("zebra", 12),
    {"", 0, 0},
};

const LuaConstant kLuaControllerConstants[] = {
    C("keyboard", 0),
    C("controller_1", 1),
    C("controller_2", 2),
    {"", 0, 0},
};

// The script name comes from the list as a string of its own, unlike the status and file class
// arrays, which turn the id into text. Without the cast to uint32_t, "none" would reach scripts as
// -1 instead of 4294967295.
const LuaConstant kLuaFileTypeConstants[] = {
#define VELV_FILE_TYPE(value, id, extension, scriptName, ...) C(scriptName, value),
#include "core/foundations/file_type_list.inc"
#undef VELV_FILE_TYPE
    C("none", static_cast<uint32_t>(FileType::none)),
    {"", 0, 0},
};

const LuaConstant kLuaFileClassConstants[] = {
#define VELV_FILE_CLASS(value, id, title) C(#id, value),
#include "core/foundations/file_class_list.inc"
#undef VELV_FILE_CLASS
    {"", 0, 0},
};

const LuaConstant kLuaZ80StateConstants[] = {
    C("running", 0),
    C("exhausted", 1),
    C("ddfd_loop", 2),
    C("exit_requested", 3),
    C("r_countdown_zero", 4),
    {"", 0, 0},
};

const LuaConstant kLuaMsgTypeConstants[] = {
    C("info", 0),
    C("warning", 1),
    C("error", 2),
    C("success", 3),
    {"", 0, 0},
};

// The values have gaps (21 is followed by 24, 53 by 90), so an entry's position can't stand in for
// its value.
const LuaConstant kLuaTapeBlockTypeConstants[] = {
    C("none", 0),
    C("tzx_standard_speed_data", 16),
    C("tzx_turbo_speed_data", 17),
    C("tzx_pure_tone", 18),
    C("tzx_pulse_sequence", 19),
    C("tzx_pure_data", 20),
    C("tzx_direct_recording", 21),
    C("csw_recording", 24),
    C("tzx_generalised_data", 25),
    C("tzx_pause_command", 32),
    C("tzx_group_start", 33),
    C("tzx_group_end", 34),
    C("tzx_jump_to_block", 35),
    C("tzx_loop_start", 36),
    C("tzx_loop_end", 37),
    C("tzx_call_sequence", 38),
    C("tzx_return_from_sequence", 39),
    C("tzx_select_block", 40),
    C("tzx_stop_tape_if_48k", 42),
    C("tzx_set_signal_level", 43),
    C("tzx_text_description", 48),
    C("tzx_message", 49),
    C("tzx_archive_info", 50),
    C("tzx_hardware_type", 51),
    C("tzx_custom_info", 53),
    C("tzx_glue", 90),
    C("zx_spectrum", 128),
    C("jupiter_ace", 129),
    C("pzx_pzxt", 130),
    C("pzx_brws", 131),
    C("pzx_puls", 132),
    C("pzx_data", 133),
    C("pzx_paus", 134),
    C("pzx_stop", 135),
    C("wav", 136),
    C("zx80", 137),
    C("zx81", 138),
    {"", 0, 0},
};

const LuaConstant kLuaEditionConstants[] = {
    C("gui", 0),
    C("cli", 1),
    C("screensaver", 2),
    {"", 0, 0},
};

namespace {

// The number of entries of a constant array, without its closing entry.
template <std::size_t N>
constexpr int32_t CountOf(const LuaConstant (&)[N]) {
  // The RAM array has 12 elements with its closing one, giving 11.
  return static_cast<int32_t>(N - 1);
}

}  // namespace

// In the order they are attached to the module.
constexpr LuaConstantSubtable kSubtables[] = {
    {"status", kLuaStatusConstants, CountOf(kLuaStatusConstants)},
    {"model", kLuaModelConstants, CountOf(kLuaModelConstants)},
    {"rom", kLuaROMConstants, CountOf(kLuaROMConstants)},
    {"ram", kLuaRAMConstants, CountOf(kLuaRAMConstants)},
    {"peripheral", kLuaPeripheralConstants, static_cast<int32_t>(kPeripheralNames)},
    {"peripheral_feature", kLuaPeripheralFeatureConstants, CountOf(kLuaPeripheralFeatureConstants)},
    {"joystick", kLuaJoystickConstants, CountOf(kLuaJoystickConstants)},
    {"controller", kLuaControllerConstants, CountOf(kLuaControllerConstants)},
    {"file_type", kLuaFileTypeConstants, CountOf(kLuaFileTypeConstants)},
    {"file_class", kLuaFileClassConstants, CountOf(kLuaFileClassConstants)},
    {"z80_state", kLuaZ80StateConstants, CountOf(kLuaZ80StateConstants)},
    {"msg_type", kLuaMsgTypeConstants, CountOf(kLuaMsgTypeConstants)},
    {"tape_block_type", kLuaTapeBlockTypeConstants, CountOf(kLuaTapeBlockTypeConstants)},
    {"edition", kLuaEditionConstants, CountOf(kLuaEditionConstants)},
};
// These tie the generated arrays to the counts declared elsewhere, so a list and its count can't
// drift apart unnoticed.
static_assert(CountOf(kLuaStatusConstants) == kStatusCount);
static_assert(CountOf(kLuaFileTypeConstants) == kFileTypeCount + 1);  // and "none"
static_assert(CountOf(kLuaFileClassConstants) == kFileClassCount);

void AddLuaConstantTable(LuaConstantTableList& list, std::string_view name,
                         const LuaConstant* entries) {
  LuaConstantNames names;
  // The length ends the walk, not the name pointer; an array without a closing entry would be read
  // past its end.
  for (const LuaConstant* c = entries; c->length != 0; ++c) {
    names.emplace_back(c->name, c->length);
  }
  // The list keeps `name` as a view, so its text must outlive the list.
  list.emplace_back(name, std::move(names));
}

std::span<const LuaConstantSubtable> GetLuaConstantSubtables() { return kSubtables; }

namespace {

// The word lists show the same subtables in an order of their own.
constexpr std::string_view kWordListOrder[] = {
    "file_type",  "file_class", "model",     "rom",    "ram",      "peripheral",      "peripheral_feature",
    "joystick",   "controller", "z80_state", "status", "msg_type", "tape_block_type", "edition",
};

// Equal sizes alone would miss a swap: with "ram" listed twice and "rom" left out, both still have
// 14 entries, but "rom" is seen 0 times and the check fails.
constexpr bool WordListNamesEverySubtableOnce() {
  if (std::size(kWordListOrder) != std::size(kSubtables)) return false;
  for (const LuaConstantSubtable& table : kSubtables) {
    int32_t seen = 0;
    // Compares the texts, not the pointers, and adds 1 for a match.
    for (std::string_view name : kWordListOrder) seen += name == table.name;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(WordListNamesEverySubtableOnce(), "the word lists must show every subtable once");

}  // namespace

LuaConstantTableList GetLuaConstantTables() {
  LuaConstantTableList list;
  for (std::string_view name : kWordListOrder) {
    for (const LuaConstantSubtable& table : kSubtables) {
      // The check above guarantees exactly one match per name, so no subtable is dropped or
      // repeated.
      if (name == table.name) AddLuaConstantTable(list, name, table.entries);
    }
  }
  return list;
}
