// The assertion directives: ASSERT stops the assembly when its expression is
// zero, naming the symbols it read; ASSERTIFDEF and ASSERTIFNDEF when a name
// is or is not defined in any table; ASSERTSTR when two texts differ.

#include "core/devtools/asm_assembler.h"

#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// A negative value is shown as its unsigned 64-bit pattern, so -1 takes the widest form, while 42
// takes the byte form and 300 the word form.
std::string HexOf(int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  if (u < 0x100) return utils::HexByte(static_cast<uint8_t>(u));
  if (u < 0x10000) return utils::HexWord(static_cast<uint16_t>(u));
  if (u < 0xFFFFFFFF) return utils::HexDword(static_cast<uint32_t>(u));
  return utils::HexQword(u);
}

}  // namespace

void Z80Assembler::DirectiveASSERT() {
  if (m_statement.arguments.empty())
    Fail(Status::assert_failed, "ASSERT specified without an argument", m_statement.operationColumn);
  const std::string_view expression = GetArgumentText(0);
  // Names left from an earlier recording must go before this expression is read. Recording is
  // switched off again ahead of the failure check, so it does not stay on when that check throws.
  m_evaluator->ClearRecordedIdentifiers();
  m_evaluator->SetRecordIdentifiers(true);
  int64_t value = 0;
  const bool ok = m_evaluator->Evaluate(expression, value);
  m_evaluator->SetRecordIdentifiers(false);
  if (!ok) ThrowCannotEvaluate(expression, FirstArgumentColumn());
  const auto& recorded = m_evaluator->RecordedIdentifiers();
  // A true assertion lists its symbols only in a verbose or trace run, a false one in any run,
  // ahead of the failure. An expression that read no symbols, such as a bare 0, gives just the
  // failure.
  if (!recorded.empty() && (value == 0 || m_request.verbose || m_request.trace)) {
    std::string list;
    for (const auto& [name, v] : recorded)
      list += (list.empty() ? "" : ",") + name + "=" + std::to_string(v) + "(" + HexOf(v) + ")";
    Message(MessageStyle::info, value != 0 ? "ASSERT '" + std::string(expression) + "' is true. " + list
                                           : "ASSERT symbols referenced: " + list);
  }
  // The list belongs to the evaluator and is held here by reference, so it is emptied only after
  // the message is built, and before Fail leaves the method.
  m_evaluator->ClearRecordedIdentifiers();
  if (value == 0) Fail(Status::assert_failed, "ASSERT failed: " + std::string(expression), FirstArgumentColumn());
}

// The tables are tried in a fixed order and the first hit wins, so a name that is both an
// identifier and a macro reports the identifier's place. When nothing matches, text is left as it
// was.
bool Z80Assembler::FindSymbolLocation(std::string_view name, std::string& text) {
  if (auto it = m_identifiers.find(name); it != m_identifiers.end()) {
    text = FormatLocation(it->second.definition);
    return true;
  }
  if (const AsmLabel* label = PeekLabel(name)) {
    text = FormatLocation(label->definition);
    return true;
  }
  if (auto it = m_structs.find(name); it != m_structs.end()) {
    text = FormatLocation(it->second.definition);
    return true;
  }
  if (auto it = m_macros.find(name); it != m_macros.end()) {
    text = FormatLocation(it->second.definition);
    return true;
  }
  return false;
}

void Z80Assembler::AssertDefinition(bool failWhenDefined) {
  const std::string name = CurrentDirectiveName();
  if (m_statement.arguments.size() != 1)
    Fail(Status::assert_failed, name + " expected one argument, got " + std::to_string(m_statement.arguments.size()),
         m_statement.operationColumn);
  const std::string symbol(m_statement.arguments[0].text);
  std::string where;
  const bool defined = FindSymbolLocation(symbol, where);
  if (defined && failWhenDefined)
    Fail(Status::assert_failed, name + " identifier '" + symbol + "' is defined at " + where, FirstArgumentColumn());
  if (!defined && !failWhenDefined)
    Fail(Status::assert_failed, name + " identifier '" + symbol + "' is not defined", FirstArgumentColumn());
}

// Fails when the name is defined, the reverse of IFDEF, which takes its branch in that case.
void Z80Assembler::DirectiveASSERTIFDEF() { AssertDefinition(true); }

void Z80Assembler::DirectiveASSERTIFNDEF() { AssertDefinition(false); }

void Z80Assembler::DirectiveASSERTSTR() {
  CheckArgumentCount(2);
  std::string_view a, b;
  if (!GetStringArgument(m_statement.arguments[0], a) || !GetStringArgument(m_statement.arguments[1], b))
    Fail(Status::assert_failed, "ASSERTSTR expected two strings", m_statement.operationColumn);
  // The comparison is exact, so case, spaces and length all count.
  if (a != b)
    Fail(Status::assert_failed, "ASSERTSTR failed: " + std::string(a) + " != " + std::string(b), FirstArgumentColumn());
}

}  // namespace velvz80
