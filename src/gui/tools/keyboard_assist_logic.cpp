/*
 * Holds the decisions behind the dialog: which history belongs to a model, how a line previews,
 * and how it is sent. MakePreview tokenises a trimmed copy and queues nothing. Send passes the
 * line on as typed and records it in the history that RecentLines later reads.
 */
#include "tools/keyboard_assist_logic.h"

#include <cctype>
#include <vector>

#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/database/config.h"
#include "core/machine/machine.h"

namespace keyboard_assist {

namespace {

bool IsBlank(char c) {
  // The cast is needed because a negative char, such as a UTF-8 lead byte, is undefined input for
  // isspace.
  const auto u = static_cast<unsigned char>(c);
  return std::isspace(u) != 0 || std::isblank(u) != 0;
}

std::string Trimmed(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  // "  RUN " gives first 2 and last 5, hence "RUN"; a text of blanks ends with both equal and
  // gives an empty string.
  return text.substr(first, last - first);
}

}  // namespace

int32_t HistoryType(int32_t model) {
  switch (static_cast<Model>(model)) {
    case Model::spectrum_128k:
    case Model::spectrum_plus2:
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3: return recent_type::kKeyAssist128K;
    case Model::zx80: return recent_type::kKeyAssistZX80;
    case Model::zx81: return recent_type::kKeyAssistZX81;
    case Model::ace: return recent_type::kKeyAssistAce;
    default: return recent_type::kKeyAssist48K;
  }
}

// Dereferenced untested, so the settings must hold a list for every type HistoryType can return.
HistoryList& HistoryOf(int32_t model) { return *Config::Get().HistoryOfType(HistoryType(model)); }

std::vector<std::string> RecentLines(int32_t model) {
  const auto& items = HistoryOf(model).Items();
  // Items are stored oldest first, hence the reverse iterators.
  return std::vector<std::string>(items.rbegin(), items.rend());
}

std::string RefusalText(Status status) {
  return status == Status::ambiguous_input ? "Input matches more than one token" : "Unable to tokenise";
}

Preview MakePreview(const std::string& line, int32_t model) {
  Preview preview;
  const std::string text = Trimmed(line);
  if (text.empty()) return preview;
  std::vector<uint8_t> codes;
  // The ZX81 and the Spectrum type a listing's own forms (escapes, block
  // graphics, inverse letters, quote images) as they stand; the preview
  // shows them so.
  TokeniseOptions options;
  options.listingForms = static_cast<Model>(model) == Model::zx81 || (model >= 0 && model <= 5);
  const Status status = TokeniseBASIC(text, codes, static_cast<Model>(model), options);
  const CharacterTable* table = GetCharacterTable(static_cast<Model>(model));
  if (status != Status::ok || table == nullptr) {
    // An ok status here means that only the character table is missing; bad_param then selects the
    // general refusal text.
    preview.text = RefusalText(status == Status::ok ? Status::bad_param : status);
    return preview;
  }
  // Converted back from the codes, so it shows what the tokeniser understood rather than what was
  // typed.
  preview.text = ZXBytesToText(*table, memview(codes.data(), codes.size()));
  preview.sendable = true;
  return preview;
}

Status Send(Machine& machine, const std::string& line, bool followWithEnter) {
  // Queued first, so a line the spooler refuses never reaches the history.
  const Status status = machine.Spooler().QueueKeyboardAssist(line, followWithEnter);
  // A blank line (a lone ENTER) is sent but not remembered.
  if (status == Status::ok && !Trimmed(line).empty()) HistoryOf(machine.GetModel()).Add(line);
  return status;
}

}  // namespace keyboard_assist
