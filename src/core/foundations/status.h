#pragma once

// The result code of most operations, with its one-line text. Including this
// header also brings in the shared enumerations, memview and PageDescriptor.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"
#include "core/foundations/page_descriptor.h"

// The result codes in value order: X(id, value, text, dialog text). The id is
// the enumerator and the code's name for scripts (velv.status.<id>); the text
// is the core's (StatusToString, logs, scripts), the dialog text the one the
// windowed program's message boxes show.
#define VELV_STATUSES(X) \
  X(ok, 0, "Ok", "OK")                                                                             \
  X(not_a_file, 1, "Not a file", "Not a file")                                                     \
  X(bad_param, 2, "Bad parameter", "Bad parameter")                                                \
  X(error_opening_file, 3, "Could not open file", "Unable to open file")                           \
  X(incomplete, 4, "Incomplete file", "Incomplete")                                                \
  X(bad_size, 5, "Bad size", "Bad size")                                                           \
  X(out_of_memory, 6, "Out of memory", "Out of memory")                                            \
  X(unsupported, 7, "Unsupported", "Unsupported")                                                  \
  X(malformed, 8, "Malformed", "Object is malformed")                                              \
  X(unsupported_hardware, 9, "Unsupported hardware", "Hardware is unsupported")                    \
  X(nested_rzx, 10, "Nested rzx", "Nested RZX files not supported")                                \
  X(incomplete_rzx, 11, "Incomplete rzx", "Incomplete RZX file")                                   \
  X(error_creating_machine, 12, "Can't create machine", "Unable to create machine")                \
  X(unsupported_by_snapshot, 13, "Unsupported by snapshot", "Unsupported by snapshot type")        \
  X(error_saving_file, 14, "Error saving file", "Error while saving file")                         \
  X(error_generating_snapshot, 15, "Error generating snapshot", "Error generating snapshot image") \
  X(rzx_recording_error, 16, "General rzx generation error", "Error while generating RZX")         \
  X(recording_in_progress, 17, "Recording in progress", "A recording is in progress")              \
  X(in_use, 18, "In use", "Resource in use")                                                       \
  X(no_machine, 19, "No machine available", "No machine available")                                \
  X(hardware_not_present, 20, "Hardware not present", "Hardware is not present")                   \
  X(cancelled, 21, "Operation cancelled", "Operation cancelled")                                   \
  X(database_error, 22, "Database error", "Problem accessing the database")                        \
  X(not_found, 23, "Not found", "Not found")                                                       \
  X(not_recording, 24, "Not recording", "Not recording")                                           \
  X(device_busy, 25, "Device is busy", "Device is busy")                                           \
  X(compression_error, 26, "Compression error", "Compression error")                               \
  X(ambiguous_input, 27, "Ambiguous input", "Ambiguous input")                                     \
  X(locked, 28, "Object is locked", "Object is locked")                                            \
  X(read_only, 29, "Object is read-only", "Object is read-only")                                   \
  X(script_error, 30, "Script error", "Script error")                                              \
  X(post_assembler_error, 31, "Post-assembler error", "Post-assembler error")                      \
  X(prohibited, 32, "Prohibited", "Prohibited")                                                    \
  X(unexpected, 33, "Unexpected", "Unexpected")                                                    \
  X(already_exists, 34, "Already exists", "Already exists")                                        \
  X(too_big, 35, "Too big", "Too big")                                                             \
  X(no_media, 36, "No media", "No Media")                                                          \
  X(not_implemented, 37, "Not implemented", "Not implemented")                                     \
  X(codec_error, 38, "Codec error", "Codec error")                                                 \
  X(no_target, 39, "No target", "No Target")                                                       \
  X(target_unsupported, 40, "Target unsupported", "Target_unsupported")                            \
  X(unknown_target, 41, "Unknown target", "Unknown target")                                        \
  X(save_file_error, 42, "Save file error", "Save file error")                                     \
  X(load_file_error, 43, "Load file error", "Load file error")                                     \
  X(bad_path, 44, "Bad path", "Bad path")                                                          \
  X(max_nested_includes, 45, "Max nested includes", "Max nested includes")                         \
  X(max_nested_macros, 46, "Max nested macros", "Max nested macros")                               \
  X(insufficient_arguments, 47, "Insufficient arguments", "Insufficient arguments")                \
  X(extra_arguments, 48, "Extra arguments", "Extra arguments")                                     \
  X(unknown_directive, 49, "Unknown directive", "Unknown directive")                               \
  X(bad_instruction, 50, "Bad instruction", "Bad instruction")                                     \
  X(forward_reference_failure, 51, "Forward reference failure", "Forward reference failure")       \
  X(bad_label, 52, "Bad label", "Bad label")                                                       \
  X(local_label_without_parent, 53, "Local label without parent", "Local label without parent")    \
  X(duplicate_label, 54, "Duplicate label", "Duplicate label")                                     \
  X(duplicate_identifier, 55, "Duplicate identifier", "Duplicate identifier")                      \
  X(internal_error, 56, "Internal error", "Internal error")                                        \
  X(struct_without_label, 57, "Struct without label", "Struct without label")                      \
  X(duplicate_struct_member, 58, "Duplicate struct member", "Duplicate struct member")             \
  X(address_overflow, 59, "Address overflow", "Address overflow")                                  \
  X(evaluator_error, 60, "Evaluator error", "Evaluator error")                                     \
  X(number_out_of_range, 61, "Number out of range", "Number out of range")                         \
  X(nesting_prohibited, 62, "Nesting prohibited", "Nesting prohibited")                            \
  X(decode_error, 63, "Decode error", "Decode error")                                              \
  X(multiple_elses, 64, "Multiple elses", "Multiple elses")                                        \
  X(out_of_context, 65, "Out of context", "Out of context")                                        \
  X(bad_struct_name, 66, "Bad struct name", "Bad struct name")                                     \
  X(duplicate_struct_name, 67, "Duplicate struct name", "Duplicate struct name")                   \
  X(invalid_macro_name, 68, "Invalid macro name", "Invalid macro name")                            \
  X(duplicate_macro_name, 69, "Duplicate macro name", "Duplicate macro name")                      \
  X(assert_failed, 70, "Assert failed", "Assert failed")                                           \
  X(unrecognised_value, 71, "Unrecognised value", "Unrecognised value")                            \
  X(bad_value, 72, "Bad value", "Bad value")                                                       \
  X(expected_value, 73, "Expected value", "Expected value")                                        \
  X(local_label_prohibited, 74, "Local label prohibited", "Local label prohibited")                \
  X(unknown_break_type, 75, "Unknown break type", "Unknown break type")

enum class [[nodiscard]] Status : int32_t {
#define VELV_STATUS_ENUMERATOR(id, value, text, dialogText) id = value,
  VELV_STATUSES(VELV_STATUS_ENUMERATOR)
#undef VELV_STATUS_ENUMERATOR
};

struct StatusInfo {
  Status status;
  std::string_view name;        // "not_a_file"
  std::string_view text;        // "Not a file"
  std::string_view dialogText;  // "Not a file"
};

// Indexed by value.
inline constexpr StatusInfo kStatuses[] = {
#define VELV_STATUS_INFO(id, value, text, dialogText) {Status::id, #id, text, dialogText},
    VELV_STATUSES(VELV_STATUS_INFO)
#undef VELV_STATUS_INFO
};
inline constexpr int32_t kStatusCount = static_cast<int32_t>(std::size(kStatuses));

constexpr bool StatusesInValueOrder() {
  for (int32_t i = 0; i < kStatusCount; ++i) {
    if (static_cast<int32_t>(kStatuses[i].status) != i) return false;
  }
  return true;
}
static_assert(StatusesInValueOrder(), "statuses must be listed in value order from 0");

// The text of a status: "Ok" for ok, and so on. A value outside the
// enumeration gives "Status out of range (" + the value in unsigned decimal + ")".
std::string StatusToString(Status status);
// The windowed program's wording: "OK", "Unable to open file" and so on;
// "Unknown" outside the enumeration.
std::string StatusToDialogText(Status status);

// Every Status must be looked at. Where ignoring one is correct, pass it here
// with the reason, so the choice is written down at the call.
inline void IgnoreStatus(Status, const char* reason) { static_cast<void>(reason); }
