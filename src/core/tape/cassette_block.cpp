/*
 * Keeps the table that pairs each block kind with its script name, and hands out a block's cached
 * texts. The number test and the name lookup both search that one table, so a kind left out of it
 * would be unknown to both. The text getters only read what was stored in the record through
 * Texts(); they neither build a description nor allocate the store.
 */
#include "core/tape/cassette_block.h"

#include <algorithm>

const std::vector<std::pair<CassetteBlockType, const char*>>& GetCassetteBlockTypes() {
  using T = CassetteBlockType;
  // Built on the first call and kept until the program ends, so references to it stay valid. A new
  // kind needs its own line, placed by ascending number.
  static const std::vector<std::pair<CassetteBlockType, const char*>> kTypes = {
      {T::none, "none"},
      {T::tzx_standard_speed_data, "tzx_standard_speed_data"},
      {T::tzx_turbo_speed_data, "tzx_turbo_speed_data"},
      {T::tzx_pure_tone, "tzx_pure_tone"},
      {T::tzx_pulse_sequence, "tzx_pulse_sequence"},
      {T::tzx_pure_data, "tzx_pure_data"},
      {T::tzx_direct_recording, "tzx_direct_recording"},
      {T::csw_recording, "csw_recording"},
      {T::tzx_generalised_data, "tzx_generalised_data"},
      {T::tzx_pause_command, "tzx_pause_command"},
      {T::tzx_group_start, "tzx_group_start"},
      {T::tzx_group_end, "tzx_group_end"},
      {T::tzx_jump_to_block, "tzx_jump_to_block"},
      {T::tzx_loop_start, "tzx_loop_start"},
      {T::tzx_loop_end, "tzx_loop_end"},
      {T::tzx_call_sequence, "tzx_call_sequence"},
      {T::tzx_return_from_sequence, "tzx_return_from_sequence"},
      {T::tzx_select_block, "tzx_select_block"},
      {T::tzx_stop_tape_if_48k, "tzx_stop_tape_if_48k"},
      {T::tzx_set_signal_level, "tzx_set_signal_level"},
      {T::tzx_text_description, "tzx_text_description"},
      {T::tzx_message, "tzx_message"},
      {T::tzx_archive_info, "tzx_archive_info"},
      {T::tzx_hardware_type, "tzx_hardware_type"},
      {T::tzx_custom_info, "tzx_custom_info"},
      {T::tzx_glue, "tzx_glue"},
      {T::zx_spectrum, "zx_spectrum"},
      {T::jupiter_ace, "jupiter_ace"},
      {T::pzx_pzxt, "pzx_pzxt"},
      {T::pzx_brws, "pzx_brws"},
      {T::pzx_puls, "pzx_puls"},
      {T::pzx_data, "pzx_data"},
      {T::pzx_paus, "pzx_paus"},
      {T::pzx_stop, "pzx_stop"},
      {T::wav, "wav"},
      {T::zx80, "zx80"},
      {T::zx81, "zx81"},
  };
  return kTypes;
}

// Takes a raw number, so a value can be tested before it is cast to the enum. The numbering has
// gaps: 21 and 24 pass, 22 and 23 do not.
bool IsCassetteBlockType(int32_t value) {
  const auto& types = GetCassetteBlockTypes();
  return std::any_of(types.begin(), types.end(),
                     [value](const auto& t) { return static_cast<int32_t>(t.first) == value; });
}

const char* CassetteBlockTypeName(CassetteBlockType type) {
  for (const auto& t : GetCassetteBlockTypes()) {
    if (t.first == type) return t.second;
  }
  // An empty string rather than null, so the result can go straight into a std::string.
  return "";
}

const std::string& CassetteBlock::GetDescription() const {
  static const std::string kNone;
  return texts.Get() ? texts.Get()->description : kNone;
}

const std::vector<std::string>& CassetteBlock::GetDescriptionLines() const {
  static const std::vector<std::string> kNone;
  return texts.Get() ? texts.Get()->descriptionLines : kNone;
}

// An empty result means either that the block has not been described yet or that its description
// found no file name.
const std::optional<std::string>& CassetteBlock::GetFileName() const {
  static const std::optional<std::string> kNone;
  return texts.Get() ? texts.Get()->fileName : kNone;
}
