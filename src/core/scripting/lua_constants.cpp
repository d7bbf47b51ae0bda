#include "core/scripting/lua_constants.h"

#include <iterator>


namespace {

// One entry: the name with its length taken at compile time.
template <std::size_t N>
constexpr LuaConstant C(const char (&name)[N], int64_t value) {
  return LuaConstant{name, N - 1, value};
}

}  // namespace

// The values are those of the program's own enumerations (Status, Model,
// ROMType, RAMPage, PeripheralId, PeripheralFeature, EmulatedJoystick,
// ControllerType, FileType, FileClass, Z80State, MessageStyle,
// CassetteBlockType and the edition). The unknown file type is the 32-bit
// value of -1 handed to scripts as a positive integer.

const LuaConstant kLuaStatusConstants[] = {
    C("ok", 0),
    C("not_a_file", 1),
    C("bad_param", 2),
    C("error_opening_file", 3),
    C("incomplete", 4),
    C("bad_size", 5),
    C("out_of_memory", 6),
    C("unsupported", 7),
    C("malformed", 8),
    C("unsupported_hardware", 9),
    C("nested_rzx", 10),
    C("incomplete_rzx", 11),
    C("error_creating_machine", 12),
    C("unsupported_by_snapshot", 13),
    C("error_saving_file", 14),
    C("error_generating_snapshot", 15),
    C("rzx_recording_error", 16),
    C("recording_in_progress", 17),
    C("in_use", 18),
    C("no_machine", 19),
    C("hardware_not_present", 20),
    C("cancelled", 21),
    C("database_error", 22),
    C("not_found", 23),
    C("not_recording", 24),
    C("device_busy", 25),
    C("compression_error", 26),
    C("ambiguous_input", 27),
    C("locked", 28),
    C("read_only", 29),
    C("script_error", 30),
    C("post_assembler_error", 31),
    C("prohibited", 32),
    C("unexpected", 33),
    C("already_exists", 34),
    C("too_big", 35),
    C("no_media", 36),
    C("not_implemented", 37),
    C("codec_error", 38),
    C("no_target", 39),
    C("target_unsupported", 40),
    C("unknown_target", 41),
    C("save_file_error", 42),
    C("load_file_error", 43),
    C("bad_path", 44),
    C("max_nested_includes", 45),
    C("max_nested_macros", 46),
    C("insufficient_arguments", 47),
    C("extra_arguments", 48),
    C("unknown_directive", 49),
    C("bad_instruction", 50),
    C("forward_reference_failure", 51),
    C("bad_label", 52),
    C("local_label_without_parent", 53),
    C("duplicate_label", 54),
    C("duplicate_identifier", 55),
    C("internal_error", 56),
    C("struct_without_label", 57),
    C("duplicate_struct_member", 58),
    C("address_overflow", 59),
    C("evaluator_error", 60),
    C("number_out_of_range", 61),
    C("nesting_prohibited", 62),
    C("decode_error", 63),
    C("multiple_elses", 64),
    C("out_of_context", 65),
    C("bad_struct_name", 66),
    C("duplicate_struct_name", 67),
    C("invalid_macro_name", 68),
    C("duplicate_macro_name", 69),
    C("assert_failed", 70),
    C("unrecognised_value", 71),
    C("bad_value", 72),
    C("expected_value", 73),
    C("local_label_prohibited", 74),
    C("unknown_break_type", 75),
    {"", 0, 0},
};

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

// velv.peripheral: the script names of the peripheral table, in id order,
// then "none", one past the highest id.
constexpr int64_t kNoPeripheral = [] {
  int64_t next = 0;
#define VELV_PERIPHERAL(id, ...) next = int64_t{id} + 1;
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
  return next;
}();

const LuaConstant kLuaPeripheralConstants[] = {
#define VELV_PERIPHERAL(id, scriptName, ...) C(#scriptName, id),
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
    C("none", kNoPeripheral),
    {"", 0, 0},
};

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

const LuaConstant kLuaFileTypeConstants[] = {
    C("sna", 0),
    C("snx", 1),
    C("z80", 2),
    C("slt", 3),
    C("rzx", 4),
    C("scr", 5),
    C("mlt", 6),
    C("szx", 7),
    C("rom", 8),
    C("sp", 9),
    C("tap", 10),
    C("csw", 11),
    C("tzx", 12),
    C("pzx", 13),
    C("wav", 14),
    C("dsk", 15),
    C("e80", 16),
    C("o", 17),
    C("e81", 18),
    C("p", 19),
    C("p81", 20),
    C("ace", 21),
    C("mdr", 22),
    C("pok", 23),
    C("lua", 24),
    C("s", 25),
    C("asm", 26),
    C("zxs", 27),
    C("z81", 28),
    C("zip", 29),
    C("none", 4294967295),
    {"", 0, 0},
};

const LuaConstant kLuaFileClassConstants[] = {
    C("unknown", 0),
    C("snapshot", 1),
    C("tape", 2),
    C("mdrv", 3),
    C("disk", 4),
    C("poke", 5),
    C("script", 6),
    C("assembly", 7),
    C("screenshot", 8),
    C("archive", 9),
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
const LuaConstantSubtable kLuaConstantSubtables[kLuaConstantSubtableCount] = {
    {"status", kLuaStatusConstants, 76},
    {"model", kLuaModelConstants, 10},
    {"rom", kLuaROMConstants, 22},
    {"ram", kLuaRAMConstants, 11},
    {"peripheral", kLuaPeripheralConstants, static_cast<int32_t>(std::size(kLuaPeripheralConstants) - 1)},
    {"peripheral_feature", kLuaPeripheralFeatureConstants, 3},
    {"joystick", kLuaJoystickConstants, 13},
    {"controller", kLuaControllerConstants, 3},
    {"file_type", kLuaFileTypeConstants, 31},
    {"file_class", kLuaFileClassConstants, 10},
    {"z80_state", kLuaZ80StateConstants, 5},
    {"msg_type", kLuaMsgTypeConstants, 4},
    {"tape_block_type", kLuaTapeBlockTypeConstants, 37},
    {"edition", kLuaEditionConstants, 3},
};

void AddLuaConstantTable(LuaConstantTableList& list, std::string_view name,
                         const LuaConstant* entries) {
  LuaConstantNames names;
  for (const LuaConstant* c = entries; c->length != 0; ++c) {
    names.emplace_back(c->name, c->length);
  }
  list.emplace_back(name, std::move(names));
}

LuaConstantTableList GetLuaConstantTables() {
  LuaConstantTableList list;
  AddLuaConstantTable(list, "file_type", kLuaFileTypeConstants);
  AddLuaConstantTable(list, "file_class", kLuaFileClassConstants);
  AddLuaConstantTable(list, "model", kLuaModelConstants);
  AddLuaConstantTable(list, "rom", kLuaROMConstants);
  AddLuaConstantTable(list, "ram", kLuaRAMConstants);
  AddLuaConstantTable(list, "peripheral", kLuaPeripheralConstants);
  AddLuaConstantTable(list, "peripheral_feature", kLuaPeripheralFeatureConstants);
  AddLuaConstantTable(list, "joystick", kLuaJoystickConstants);
  AddLuaConstantTable(list, "controller", kLuaControllerConstants);
  AddLuaConstantTable(list, "z80_state", kLuaZ80StateConstants);
  AddLuaConstantTable(list, "status", kLuaStatusConstants);
  AddLuaConstantTable(list, "msg_type", kLuaMsgTypeConstants);
  AddLuaConstantTable(list, "tape_block_type", kLuaTapeBlockTypeConstants);
  AddLuaConstantTable(list, "edition", kLuaEditionConstants);
  return list;
}
