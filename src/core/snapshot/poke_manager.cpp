// POK trainer files: reading them and writing their pokes into memory.

#include "core/snapshot/poke_manager.h"

#include <optional>

#include "core/foundations/data_source.h"
#include "core/foundations/page_descriptor.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"

namespace {

// Turns the text of a POK file into a list of trainers and later plays a chosen one against the
// machine's memory. LoadPOKFile fetches the bytes and ParsePOKFile cuts them into lines. ParseLine
// acts on a line's first character and hands poke lines to ParsePokeLine, which fills the trainer
// held in ParseState and lists it at its 'Z'. Parsing only peeks at memory; writing waits for
// ApplyTrainer, with SetUserValue called first where a trainer takes a byte from the user.
constexpr uint8_t kCurrentMapBit = 8;
constexpr int64_t kMaxBank = 15;
constexpr int64_t kMaxAddress = 65535;
constexpr int64_t kUserValue = 256;
constexpr int64_t kMaxOldValue = 255;
constexpr size_t kPokeFields = 5;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal integer as a string-to-int conversion reads it: white space
// and a sign first, digits up to the first other character, at least one
// digit, and the number within a signed 32-bit integer.
std::optional<int64_t> ToInt32(std::string_view text) {
  // "12abc" gives 12, while "abc", "+" and an empty text give nothing.
  size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // One more than INT32_MAX passes here because the sign is applied later: "-2147483648" is
    // accepted, while "2147483648" is turned down by the last range check. Stopping here also
    // keeps a long row of digits from overflowing value.
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return value;
}

// The location of a poke: its RAM page, or the current map when bit 3 of
// the bank is set.
PageDescriptor LocationOf(uint16_t address, uint8_t bank) {
  // Bank 5 gives RAM page 5. Bank 13 has bit 3 set (13 & 8 = 8), so its low three bits are ignored
  // and the address is taken in the current map.
  PageDescriptor where;
  where.address = address;
  where.ramPage = (bank & kCurrentMapBit) ? RAMPage::any : static_cast<RAMPage>(bank);
  where.rom = ROMType::any;
  return where;
}

}  // namespace

struct SGDPokeManager::ParseState {
  Machine* machine = nullptr;
  uint32_t validTrainers = 0;
  uint32_t userValues = 0;  // in the trainer being built
  bool inTrainer = false;
  bool endSeen = false;
  Trainer trainer;
  // Views into the line being parsed, usable only while the file's bytes exist.
  std::vector<std::string_view> fields;
  std::string messages;

  void Add(const std::string& text) {
    messages += text;
    messages += '\n';
  }
  // Later problems of the same trainer still reach the messages, but the first one stays as its
  // problem. valid becomes true again only when a fresh Trainer replaces this one.
  void MarkInvalid(const char* problem) {
    if (trainer.problem.empty()) trainer.problem = problem;
    trainer.valid = false;
  }
};

SGDPokeManager::SGDPokeManager(MachineCreationContext& owner) : m_owner(owner) {}

Status SGDPokeManager::LoadPOKFile(const std::shared_ptr<DataSource>& source) {
  m_trainers.clear();
  m_messages.clear();
  // Stored before the null check, so a null source also drops the previous one, and a source that
  // fails to load is still what GetSource returns.
  m_source = source;
  if (!source) return Status::not_found;
  source->SetWantedExtensions({".pok"});
  std::vector<uint8_t> bytes;
  const Status loaded = source->LoadInto(bytes, kMaxFileSize);
  if (loaded != Status::ok) return loaded;
  return ParsePOKFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void SGDPokeManager::Reset() {
  m_trainers.clear();
  m_messages.clear();
  m_source.reset();
}

Status SGDPokeManager::ParsePOKFile(std::string_view bytes) {
  m_trainers.clear();
  m_messages.clear();
  ParseState state;
  state.machine = m_owner.GetMachine();
  if (state.machine == nullptr) return Status::hardware_not_present;

  // Lines end with LF, CR or CR LF; a last line without an end counts.
  uint32_t number = 1;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    // A stopped parse keeps the trainers already closed by a 'Z'; one still open is dropped with
    // state.
    if (!ParseLine(state, bytes.substr(start, end - start), number)) break;
    ++number;
    // For "A\r\nB" the line ends at 1, end moves on to 2 and the next line starts at 3. Without
    // this step the LF would count as an empty line and shift the later line numbers.
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }

  if (!state.endSeen) state.Add("Missing 'Y' file end marker");
  m_messages = std::move(state.messages);
  // Messages alone do not fail the parse: one valid trainer is enough for ok.
  return state.validTrainers == 0 ? Status::malformed : Status::ok;
}

bool SGDPokeManager::ParseLine(ParseState& state, std::string_view line, uint32_t number) {
  const std::string n = std::to_string(number);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) {
    state.Add("Empty line #" + n);
    return true;
  }

  const char code = line.front();
  // Tested before the length check, because a bare "Y" is a complete line.
  if (code == 'Y') {
    state.endSeen = true;
    if (state.inTrainer) state.Add("Missing m_trainer endmarker 'Z' at line #" + n);
    return false;
  }
  const std::string unrecognised =
      "Unrecognised code '" + std::string(1, code) + "' at line #" + n + ":\n\"" +
      std::string(line) + "\"";
  // Trailing blanks are gone by now, so an "N" followed only by spaces is too short as well and
  // opens no trainer.
  if (line.size() == 1) {
    state.Add("Line #" + n + " is too short");
    state.Add(unrecognised);
    return true;
  }
  if (code == 'N') {
    if (state.inTrainer) {
      // Stopping before a 'Y' also brings up ParsePOKFile's message about the missing end marker.
      state.Add("Nested m_trainer at line #" + n);
      return false;
    }
    state.trainer = Trainer{};
    state.trainer.name = TrimWhiteSpace(line.substr(1));
    state.userValues = 0;
    state.inTrainer = true;
    return true;
  }
  if (code == 'M' || code == 'Z') {
    if (!state.inTrainer) {
      state.Add("Got a poke line outside of a N-Z set at line #" + n);
      return false;
    }
    return ParsePokeLine(state, line, number);
  }
  state.Add(unrecognised);
  return true;
}

bool SGDPokeManager::ParsePokeLine(ParseState& state, std::string_view line, uint32_t number) {
  const std::string n = std::to_string(number);
  state.fields.clear();
  // The code counts as a field: "M 8 35899 0 0" gives five, while "M8 35899 0 0" gives four and
  // stops the parse.
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    const size_t begin = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    state.fields.push_back(line.substr(begin, i - begin));
  }
  if (state.fields.size() != kPokeFields) {
    state.Add("Expected 5 parameters on line #" + n + ", but got " +
              std::to_string(state.fields.size()) + ":\n  " + std::string(line));
    return false;
  }

  // Holds bank, address, value and old value from fields 1 to 4. The zeros keep the copy below
  // defined when a conversion fails early.
  int64_t numbers[4] = {};
  bool converted = true;
  for (size_t f = 0; f < 4 && converted; ++f) {
    const std::optional<int64_t> value = ToInt32(state.fields[f + 1]);
    if (value) {
      numbers[f] = *value;
    } else {
      converted = false;
    }
  }
  const auto [bank, address, value, oldValue] = numbers;
  if (!converted) {
    state.Add("Invalid value on line #" + n + "\n  " + std::string(line));
    state.MarkInvalid("Contains an invalid value");
  } else if (bank < 0 || bank > kMaxBank || address < 0 || address > kMaxAddress || value < 0 ||
             value > kUserValue || oldValue < 0 || oldValue > kMaxOldValue) {
    state.Add("Value out of range on line #" + n + "\n" + std::string(line));
    state.MarkInvalid("Value out of range");
  } else {
    if (value == kUserValue) {
      // The size before push_back is the index this poke is about to get: with two pokes stored it
      // is 2. A second user value leaves the index alone and makes the trainer invalid.
      if (!state.trainer.usesUserValue) state.trainer.userValuePoke = state.trainer.pokes.size();
      state.trainer.usesUserValue = true;
      if (++state.userValues > 1) state.MarkInvalid("Multiple user values in m_trainer");
    }
    Poke poke;
    poke.address = static_cast<uint16_t>(address);
    poke.bank = static_cast<uint8_t>(bank);
    PageDescriptor where = LocationOf(poke.address, poke.bank);
    // Nothing is written during the parse, so two pokes of one address record the same original
    // byte.
    poke.original = state.machine->Memory().PeekMemory(where);
    // 256 does not fit in a byte, so the byte found stands in. Applying the trainer before
    // SetUserValue writes that byte back.
    poke.value = value == kUserValue ? poke.original : static_cast<uint8_t>(value);
    poke.oldValue = static_cast<uint8_t>(oldValue);
    state.trainer.pokes.push_back(poke);
  }

  // A 'Z' line with a bad number gets here too, so its trainer is closed and listed as invalid. A
  // valid trainer has at least one poke, the one from its 'Z' line.
  if (line.front() == 'Z') {
    if (state.trainer.valid) ++state.validTrainers;
    m_trainers.push_back(std::move(state.trainer));
    state.trainer = Trainer{};
    state.inTrainer = false;
  }
  return true;
}

bool SGDPokeManager::SetUserValue(size_t index, uint8_t value) {
  if (index >= m_trainers.size()) return false;
  Trainer& trainer = m_trainers[index];
  if (!trainer.valid || !trainer.usesUserValue || trainer.userValuePoke >= trainer.pokes.size()) return false;
  // Only the stored poke changes; memory follows at the next ApplyTrainer in apply mode.
  trainer.pokes[trainer.userValuePoke].value = value;
  return true;
}

bool SGDPokeManager::ApplyTrainer(size_t index, TrainerMode mode) {
  Machine* machine = m_owner.GetMachine();
  if (machine == nullptr || index >= m_trainers.size() || !m_trainers[index].valid) return false;
  for (const Poke& poke : m_trainers[index].pokes) {
    PageDescriptor where = LocationOf(poke.address, poke.bank);
    switch (mode) {
      case TrainerMode::apply:
        machine->Memory().PokeMemory(where, poke.value);
        break;
      case TrainerMode::undo:
        // An old value of 53 in the file is written as 53; with 0, the byte peeked during the
        // parse goes back instead.
        machine->Memory().PokeMemory(where, poke.oldValue != 0 ? poke.oldValue : poke.original);
        break;
      case TrainerMode::test:
        if (machine->Memory().PeekMemory(where) != poke.value) return false;
        break;
    }
  }
  return true;
}
