// Names and arguments: the expression evaluator's view of the assembly ($,
// labels, STRUCT members, identifiers), the label and identifier tables, the
// source locations messages name, and the checks and conversions every
// directive applies to its arguments.

#include "core/devtools/asm_assembler.h"

#include "core/devtools/asm_text.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

using asm_text::IsNameChar;

// ---- expressions ----

Z80AsmExpressionEvaluator::Z80AsmExpressionEvaluator(Z80Assembler* assembler) : m_assembler(assembler) {
  for (const OperatorDefinition& word : kKeywordOperators) AddOperator(word, 0);
  // The ids are handed out at run time, so they are kept in members for EvaluateFunction to
  // recognise its own operators.
  m_high = NextOperatorId();
  AddOperator(OperatorDefinition{"HIGH", m_high, 1, 0}, 3);
  m_low = NextOperatorId();
  AddOperator(OperatorDefinition{"LOW", m_low, 1, 0}, 3);
  m_word = NextOperatorId();
  AddOperator(OperatorDefinition{"WORD", m_word, 1, 0}, 3);
}

bool Z80AsmExpressionEvaluator::ResolveIdentifier(std::string_view identifier, int64_t& value) {
  // The current address is answered here, before the label tables see the name.
  if (identifier == "$") {
    value = m_assembler->m_location.address;
    return true;
  }
  return m_assembler->ResolveLabel(identifier, value);
}

bool Z80AsmExpressionEvaluator::EvaluateFunction(uint32_t id) {
  // A foreign id is refused before anything is popped, so the evaluator's stack stays untouched.
  if (id != m_high && id != m_low && id != m_word) return false;
  const int64_t v = PopValue();
  // For 12345h, HIGH gives 23h, LOW 45h and WORD 2345h; bits above the low word are dropped
  // without an error.
  if (id == m_high) PushValue((v >> 8) & 0xFF);
  if (id == m_low) PushValue(v & 0xFF);
  if (id == m_word) PushValue(v & 0xFFFF);
  return true;
}

// ---- names ----

AsmLabel* Z80Assembler::LookupLabel(std::string_view name) {
  // A successful look-up counts as a use of the label. Code that only wants to inspect a label
  // should call PeekLabel, or the reference count changes.
  auto it = m_labels.find(name);
  if (it == m_labels.end()) return nullptr;
  ++it->second.references;
  return &it->second;
}

const AsmLabel* Z80Assembler::PeekLabel(std::string_view name) const {
  auto it = m_labels.find(name);
  return it == m_labels.end() ? nullptr : &it->second;
}

const AsmIdentifier* Z80Assembler::LookupIdentifier(std::string_view name) const {
  auto it = m_identifiers.find(name);
  return it == m_identifiers.end() ? nullptr : &it->second;
}

AsmStruct* Z80Assembler::LookupStruct(std::string_view name) {
  auto it = m_structs.find(name);
  if (it == m_structs.end()) return nullptr;
  ++it->second.references;
  return &it->second;
}

AsmMacro* Z80Assembler::LookupMacro(std::string_view name) {
  auto it = m_macros.find(name);
  if (it == m_macros.end()) return nullptr;
  ++it->second.references;
  return &it->second;
}

// Enters the statement's label in the tables. The new entry is returned only for a main label, so
// the caller can go on filling it; local labels and the listing pass give null. The label text
// must not be empty, as its first character is read unchecked.
AsmLabel* Z80Assembler::DefineLabel() {
  const std::string_view name = m_statement.label;
  const DefinitionLocation here = Here();
  if (name[0] != '.') {
    // Set even in the listing pass, which defines nothing, because names starting with a dot are
    // resolved against the current main label.
    m_mainLabel = name;
    if (m_pass == AssemblerPass::listing) return nullptr;
    if (const AsmLabel* existing = LookupLabel(name))
      Fail(Status::duplicate_label,
           "Label '" + std::string(name) + "' already exists with address " + utils::PageDescriptorToHex(existing->location) +
               ", defined" + AppendSourceLocation(existing->definition),
           0);
    AsmLabel& label = m_labels[name];
    label.location = m_location;
    label.definition = here;
    return &label;
  }
  if (m_pass == AssemblerPass::listing) return nullptr;
  if (m_mainLabel.empty()) Fail(Status::local_label_without_parent, "Use of local label outside of main label", 0);
  // This look-up also adds a reference to the main label, one for each local label defined under
  // it.
  AsmLabel* main = LookupLabel(m_mainLabel);
  if (!main)
    Fail(Status::internal_error, "Internal error. Couldn't find current label " + std::string(m_mainLabel), 0);
  const std::string_view sub = name.substr(1);
  // The index stored is the size before the push below, so it names the entry about to be added:
  // the third local label gets 2. Both steps must stay together and in this order.
  if (!main->localIndex.emplace(sub, main->localLabels.size()).second)
    Fail(Status::duplicate_label, "Duplicate local label: ." + std::string(sub), 0);
  main->localLabels.push_back(AsmLocalLabel{sub, m_location});
  return nullptr;
}

bool Z80Assembler::ResolveIdentifierValue(AsmIdentifier& id, std::string_view& text, bool& isString,
                                          int64_t& value) {
  text = id.text;
  isString = id.isString != 0;
  value = id.value;
  // Without a view clock the current value stands. With one, a redefinable identifier is read as
  // it was at that clock.
  if (m_viewClock && id.redefinable && !id.history.empty()) {
    // The value in force when the statement being fixed up was recorded.
    const AsmIdentifier::Assignment* pick = &id.history.front();
    // Clocks rise along the history, so the last entry not beyond the view clock wins: with
    // entries at 3, 7 and 12 and a view of 9, the one at 7 is taken. A view before the first entry
    // falls back to that entry.
    for (const auto& a : id.history) {
      if (a.clock > *m_viewClock) break;
      pick = &a;
    }
    text = pick->text;
    isString = pick->isString != 0;
    value = pick->value;
  }
  return true;
}

// Resolves a name to a number, trying labels first, then structures, then identifiers, so a label
// hides the other two. Once a label or structure matches the main part, an unknown part after the
// dot ends the search with false.
bool Z80Assembler::ResolveLabel(std::string_view name, int64_t& value) {
  std::string_view mainPart = name, sub;
  bool hasSub = false;
  if (!name.empty() && name[0] == '.') {
    mainPart = m_mainLabel;
    sub = name.substr(1);
    // A name of three or more characters with an underscore in first or second place is not split
    // at a dot; it is looked up as a whole.
    hasSub = true;
  } else if (name.size() >= 3 && (name[0] == '_' || name[1] == '_')) {
    // whole
  } else if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
    mainPart = name.substr(0, dot);
    sub = name.substr(dot + 1);
    // A trailing dot with nothing after it is ignored, so the main part is resolved alone.
    hasSub = !sub.empty();
  }
  const AsmLabel* typed = nullptr;
  std::string_view structName = mainPart;
  if (!mainPart.empty()) {
    if (AsmLabel* label = LookupLabel(mainPart)) {
      if (!hasSub) {
        value = label->location.address;
        return true;
      }
      if (label->structType.empty()) {
        const auto local = label->localIndex.find(sub);
        if (local == label->localIndex.end()) return false;
        value = label->localLabels[local->second].location.address;
        return true;
      }
      // A label with a structure type has its part after the dot looked up among the structure's
      // members instead of its local labels.
      typed = label;
      structName = label->structType;
    }
  }
  if (AsmStruct* s = LookupStruct(structName)) {
    if (!hasSub) {
      // A structure's bare name stands for its size.
      value = s->size;
      return true;
    }
    for (const AsmStructMember& m : s->members)
      if (m.name == sub) {
        // With a member at offset 4, the structure's name gives 4, while a label of that type at
        // 8000h gives 8004h.
        value = m.offset + (typed ? typed->location.address : 0);
        return true;
      }
    return false;
  }
  // Identifiers are looked up by the full name, dot included, not by the split parts.
  auto it = m_identifiers.find(name);
  if (it == m_identifiers.end()) return false;
  std::string_view text;
  bool isString = false;
  int64_t v = 0;
  ResolveIdentifierValue(it->second, text, isString, v);
  // Text has no numeric value here, so the name counts as unresolved and gains no reference.
  if (isString) return false;
  ++it->second.references;
  value = v;
  return true;
}

// Unlike ResolveLabel, this accepts string identifiers too and hands their text to the encoder.
// Labels are not consulted, and a reference is counted for either type.
bool Z80Assembler::OperandResolver(std::string_view text, Z80Instruction::ValuePack& pack) {
  auto it = m_identifiers.find(text);
  if (it == m_identifiers.end()) return false;
  ++it->second.references;
  std::string_view t;
  bool isString = false;
  int64_t v = 0;
  ResolveIdentifierValue(it->second, t, isString, v);
  pack.isNumber = !isString;
  pack.text = isString ? t : std::string_view();
  pack.value = isString ? 0 : v;
  return true;
}

void Z80Assembler::SetIdentifier(std::string_view name, const AsmIdentifier& value, bool keepReferences) {
  auto it = m_identifiers.find(name);
  if (it == m_identifiers.end()) {
    it = m_identifiers.emplace(name, value).first;
  } else {
    // The assignment below overwrites the whole entry, so the history and reference count are
    // saved first. The history is put back only when the new value is redefinable.
    std::vector<AsmIdentifier::Assignment> history = std::move(it->second.history);
    const uint64_t refs = it->second.references;
    it->second = value;
    if (keepReferences) it->second.references = refs;
    if (value.redefinable) it->second.history = std::move(history);
  }
  // Only main-pass assignments are recorded, each with a fresh clock. This keeps the history in
  // rising order, which ResolveIdentifierValue relies on when it stops at the first later entry.
  if (value.redefinable && m_pass == AssemblerPass::main) {
    ++m_identifierClock;
    it->second.history.push_back(
        AsmIdentifier::Assignment{m_identifierClock, value.text, value.isString, value.value});
  }
}

std::string Z80Assembler::FileNumberToName(std::optional<uint32_t> file) const {
  // A missing file number is treated as 0, the first source. A number beyond the table yields a
  // placeholder such as bad_filenum_7 rather than an invalid access.
  const uint32_t n = file.value_or(0);
  if (n < m_sources.size()) return m_sources[n]->GetDisplayPath();
  return "bad_filenum_" + std::to_string(n);
}

std::filesystem::path Z80Assembler::FileNumberToWidePath(std::optional<uint32_t> file) const {
  return std::filesystem::path(FileNumberToName(file));
}

std::string Z80Assembler::FormatLocation(const DefinitionLocation& location) const {
  return FileNumberToName(location.file) + ":" + std::to_string(location.line);
}

std::string Z80Assembler::AppendSourceLocation(const DefinitionLocation& location) const {
  // Without a file there is nothing to point at, so the message simply gets no suffix.
  if (!location.file) return {};
  return " @ " + FileNumberToName(location.file) + "(" + std::to_string(location.line) + ")";
}

// ---- arguments ----

void Z80Assembler::ThrowCannotEvaluate(std::string_view text, size_t column) {
  // The reason and offset come from the evaluator's last run, so no other expression may be
  // evaluated between the failure and this call.
  Fail(Status::evaluator_error,
       "Cannot evaluate: \"" + std::string(asm_text::TrimTrailingBlanks(text)) + "\" : " +
           utils::Evaluator::ResultToString(m_evaluator->LastResult()),
       column + m_evaluator->ErrorOffset());
}

void Z80Assembler::FailWithSuggestions(Status code, std::string message, const std::vector<std::string>& names,
                                       std::string_view word, size_t column) {
  std::string suggestion;
  if (utils::DidYouMean(names, word, suggestion)) message += suggestion;
  Fail(code, message, column);
}

bool Z80Assembler::ParseNumber(std::string_view text, int64_t& value, size_t column, bool throwIfUnresolved,
                               bool word) {
  // Empty text raises an error even when the caller asked not to throw for unresolved expressions.
  if (text.empty()) Fail(Status::expected_value, "Missing number", column);
  if (!m_evaluator->Evaluate(text, value)) {
    if (throwIfUnresolved) ThrowCannotEvaluate(text, column);
    return false;
  }
  if (word && (value < 0 || value > 65535))
    Fail(Status::number_out_of_range, "Number out of range: " + std::string(text) + " (" + std::to_string(value) + ")",
         column);
  return true;
}

// Returns false only for an unknown symbol in the main pass, when a later definition may still
// supply it. Other evaluation failures, and unknown symbols in other passes, raise an error.
bool Z80Assembler::EvaluateOrDefer(std::string_view text, size_t column, bool word, int64_t& value) {
  if (ParseNumber(text, value, column, false, word)) return true;
  if (m_pass == AssemblerPass::main && m_evaluator->LastResult() == utils::Evaluator::Result::unknown_symbol)
    return false;
  ThrowCannotEvaluate(text, column);
}

// Returns the raw text from the given argument to the end of the statement, later arguments and
// commas included. With arguments at columns 5 and 8 and the end at 12, index 0 covers columns 5
// to 11 and index 1 covers 8 to 11. An index past the last argument gives empty text, but a
// statement without arguments gives the text from the operation on.
std::string_view Z80Assembler::GetArgumentText(size_t index) const {
  const size_t from = index < m_statement.arguments.size() ? m_statement.arguments[index].column
                                                   : (m_statement.arguments.empty() ? m_statement.operationColumn : m_statement.endColumn);
  if (from >= m_statement.endColumn) return {};
  return m_statement.line.substr(from, m_statement.endColumn - from);
}

size_t Z80Assembler::FirstArgumentColumn() const {
  return m_statement.arguments.empty() ? m_statement.operationColumn : m_statement.arguments[0].column;
}

size_t Z80Assembler::ArgumentColumn(size_t index) const {
  return index < m_statement.arguments.size() ? m_statement.arguments[index].column : m_statement.endColumn;
}

int64_t Z80Assembler::EvaluateFrom(size_t index, bool word) {
  const std::string_view text = GetArgumentText(index);
  const size_t column = ArgumentColumn(index);
  int64_t value = 0;
  ParseNumber(text, value, column, true, false);
  // The cast turns a negative value into a huge unsigned one, so a single comparison refuses both
  // -1 and 65536.
  if (word && static_cast<uint64_t>(value) > 65535)
    Fail(Status::number_out_of_range, "Number out of range: " + std::string(text) + " (" + std::to_string(value) + ")",
         column);
  return value;
}

int64_t Z80Assembler::GetNumericArgument(bool word, bool positive) {
  if (m_statement.arguments.empty()) Fail(Status::insufficient_arguments, "Missing argument", m_statement.endColumn);
  const int64_t value = EvaluateFrom(0, word);
  // Zero passes this check; only values below it are refused.
  if (positive && value < 0) Fail(Status::number_out_of_range, "Positive number expected", FirstArgumentColumn());
  return value;
}

bool Z80Assembler::GetStringArgument(const StatementArgument& argument, std::string_view& text) {
  const std::string_view a = argument.text;
  // The length test keeps a lone quote from serving as both ends. A pair of quotes with nothing
  // between them is a valid, empty string.
  if (a.size() >= 2 && a.front() == '"' && a.back() == '"') {
    text = a.substr(1, a.size() - 2);
    return true;
  }
  auto it = m_identifiers.find(a);
  if (it != m_identifiers.end()) {
    bool isString = false;
    int64_t v = 0;
    ResolveIdentifierValue(it->second, text, isString, v);
    // The text is filled in for a numeric identifier as well, so callers may use it only when the
    // result is true. No reference is counted on this path.
    return isString;
  }
  return false;
}

void Z80Assembler::CheckArgumentCount(size_t count) {
  const size_t n = m_statement.arguments.size();
  if (n == count) return;
  const std::string message = "Expected " + std::to_string(count) + " arguments, but got " + std::to_string(n);
  if (n < count) Fail(Status::insufficient_arguments, message, m_statement.operationColumn);
  // The column is that of the first surplus argument: with two expected and three given, the error
  // points at index 2.
  Fail(Status::extra_arguments, message, m_statement.arguments[count].column);
}

void Z80Assembler::CheckMinArgumentCount(size_t count) {
  const size_t n = m_statement.arguments.size();
  if (n < count)
    Fail(Status::insufficient_arguments,
         "Expected at least " + std::to_string(count) + " arguments, but got " + std::to_string(n),
         FirstArgumentColumn());
}

void Z80Assembler::CheckOneOrTwoArguments() {
  CheckMinArgumentCount(1);
  if (m_statement.arguments.size() > 2)
    Fail(Status::extra_arguments, "Expected at most 2 arguments, but got " + std::to_string(m_statement.arguments.size()),
         m_statement.arguments[2].column);
}

void Z80Assembler::CheckName(std::string_view name, size_t column, Status code, const std::string& prefix) {
  // A dot alone is refused here, before the character loop, and both cases are reported at the
  // start of the name.
  if (name == "." || name.empty()) Fail(code, prefix + std::string(name), column);
  for (size_t i = 0; i < name.size(); ++i)
    if (!IsNameChar(name[i])) Fail(code, prefix + std::string(name), column + i);
}

}  // namespace velvz80
