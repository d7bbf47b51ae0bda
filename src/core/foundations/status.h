#pragma once

// The result code of most operations, with its one-line text. Including this
// header also brings in the shared enumerations, memview and PageDescriptor.

#include <cstdint>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"
#include "core/foundations/page_descriptor.h"

enum class [[nodiscard]] Status : int32_t {
  ok = 0,
  not_a_file = 1,
  bad_param = 2,
  error_opening_file = 3,
  incomplete = 4,
  bad_size = 5,
  out_of_memory = 6,
  unsupported = 7,
  malformed = 8,
  unsupported_hardware = 9,
  nested_rzx = 10,
  incomplete_rzx = 11,
  error_creating_machine = 12,
  unsupported_by_snapshot = 13,
  error_saving_file = 14,
  error_generating_snapshot = 15,
  rzx_recording_error = 16,
  recording_in_progress = 17,
  in_use = 18,
  no_machine = 19,
  hardware_not_present = 20,
  cancelled = 21,
  database_error = 22,
  not_found = 23,
  not_recording = 24,
  device_busy = 25,
  compression_error = 26,
  ambiguous_input = 27,
  locked = 28,
  read_only = 29,
  script_error = 30,
  post_assembler_error = 31,
  prohibited = 32,
  unexpected = 33,
  already_exists = 34,
  too_big = 35,
  no_media = 36,
  not_implemented = 37,
  codec_error = 38,
  no_target = 39,
  target_unsupported = 40,
  unknown_target = 41,
  save_file_error = 42,
  load_file_error = 43,
  bad_path = 44,
  max_nested_includes = 45,
  max_nested_macros = 46,
  insufficient_arguments = 47,
  extra_arguments = 48,
  unknown_directive = 49,
  bad_instruction = 50,
  forward_reference_failure = 51,
  bad_label = 52,
  local_label_without_parent = 53,
  duplicate_label = 54,
  duplicate_identifier = 55,
  internal_error = 56,
  struct_without_label = 57,
  duplicate_struct_member = 58,
  address_overflow = 59,
  evaluator_error = 60,
  number_out_of_range = 61,
  nesting_prohibited = 62,
  decode_error = 63,
  multiple_elses = 64,
  out_of_context = 65,
  bad_struct_name = 66,
  duplicate_struct_name = 67,
  invalid_macro_name = 68,
  duplicate_macro_name = 69,
  assert_failed = 70,
  unrecognised_value = 71,
  bad_value = 72,
  expected_value = 73,
  local_label_prohibited = 74,
  unknown_break_type = 75,
};

// Number of Status values (0 to 75).
inline constexpr int32_t kStatusCount = 76;

// The text of a status: "Ok" for ok, and so on. A value outside the
// enumeration gives "Status out of range (" + the value in unsigned decimal + ")".
std::string StatusToString(Status status);

// Every Status must be looked at. Where ignoring one is correct, pass it here
// with the reason, so the choice is written down at the call.
inline void IgnoreStatus(Status, const char* reason) { static_cast<void>(reason); }
