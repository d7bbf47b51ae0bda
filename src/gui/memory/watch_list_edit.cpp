#include "memory/watch_list_edit.h"

#include <cctype>
#include <vector>

#include "core/foundations/formatting.h"
#include "core/machine/system_variables.h"

namespace watch_list {

namespace {

bool IsTrailingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDialogSpace(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 127 && std::isspace(byte) != 0;
}

}  // namespace

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsTrailingSpace(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string TrimBoth(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsDialogSpace(text[begin])) ++begin;
  while (end > begin && IsDialogSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

void SetExpression(WatchList& list, std::string_view text, std::size_t index) {
  std::string trimmed = TrimRight(text);
  auto& entries = list.expressions;
  if (index < entries.size()) {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(trimmed));
  } else {
    entries.push_back(std::move(trimmed));
  }
  list.modified = true;
}

void SetLabel(WatchList& list, std::string_view text, std::size_t index) {
  if (index >= list.expressions.size()) return;
  std::string trimmed = TrimRight(text);
  if (trimmed == list.expressions[index]) return;
  list.expressions[index] = std::move(trimmed);
  list.modified = true;
}

void Remove(WatchList& list, std::size_t index) {
  if (index >= list.expressions.size()) return;
  list.expressions.erase(list.expressions.begin() + static_cast<std::ptrdiff_t>(index));
  list.modified = true;
}

void Clear(WatchList& list) {
  if (list.expressions.empty()) return;
  list.expressions.clear();
  list.modified = true;
}

std::string BuildSysVarWatchExpression(const SystemVariable& row) {
  const std::string count = std::to_string(row.count);
  switch (static_cast<SystemVariableKind>(row.kind)) {
    case SystemVariableKind::byte: return ",b" + count;
    case SystemVariableKind::word: return ",w" + count;
    case SystemVariableKind::pointer: return ",b";
    case SystemVariableKind::three_bytes: return ",t" + count;
    case SystemVariableKind::four_bytes: return ",q" + count;
    case SystemVariableKind::zx_float: return ",f" + count;
    case SystemVariableKind::text_ptr_80: return ",e";
    case SystemVariableKind::text_ptr_76: return ",h";
  }
  return ",";
}

std::string CutWatchFormat(std::string_view watch) {
  // Split as the watch evaluator splits it, so that the part cut off is the
  // part the evaluator reads as formats.
  std::vector<std::string_view> pieces;
  utils::SplitOutsideQuotes(watch, pieces, ',');
  return pieces.empty() ? std::string() : std::string(pieces.front());
}

bool PrepareSysVarExpression(const SystemVariable& row, bool shiftHeld, bool exposeNames,
                             std::string& expression, std::string* tabName) {
  const auto kind = static_cast<SystemVariableKind>(row.kind);
  const bool pointer = kind == SystemVariableKind::pointer || kind == SystemVariableKind::text_ptr_80 ||
                       kind == SystemVariableKind::text_ptr_76;
  const bool follow = pointer && !shiftHeld;
  // The debugger knows the names only while they are exposed.
  if (!exposeNames) expression = utils::HexWord(row.address);
  if (follow) {
    expression.insert(expression.begin(), '*');
    if (tabName != nullptr && !tabName->empty()) tabName->insert(tabName->begin(), '*');
  }
  return follow;
}

}  // namespace watch_list
