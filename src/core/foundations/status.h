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

// The codes are registered once, one line each, in status_list.inc; the
// enumeration, the table below and the scripting constants read that list.
enum class [[nodiscard]] Status : int32_t {
#define VELV_STATUS(value, id, text, dialogText) id = value,
#include "core/foundations/status_list.inc"
#undef VELV_STATUS
};

struct StatusInfo {
  Status status;
  std::string_view name;        // "not_a_file"
  std::string_view text;        // "Not a file"
  std::string_view dialogText;  // "Not a file"
};

// Indexed by value.
inline constexpr StatusInfo kStatuses[] = {
#define VELV_STATUS(value, id, text, dialogText) {Status::id, #id, text, dialogText},
#include "core/foundations/status_list.inc"
#undef VELV_STATUS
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
