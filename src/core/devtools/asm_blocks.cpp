// Conditional and block directives: IF and its kin, ELSE and ENDIF; STRUCT,
// MACRO and REPT with their closing directives, the block stack they open,
// and the expansion of a macro call and of a REPT body with their local
// labels renamed.

#include "core/devtools/asm_assembler.h"

#include <algorithm>
#include <cstdio>

#include "core/devtools/asm_text.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// The 100th nested expansion still runs and the 101st is refused, which stops a macro that calls
// itself without an end.
constexpr int32_t kMaxMacroDepth = 100;

using asm_text::IsNameChar;

// Replaces every occurrence of name in line that is a whole name (no name
// character just before or after it) with the text make gives, asked for
// once, at the first occurrence. True when anything was replaced.
template <typename Make>
bool ReplaceWholeName(std::string& line, std::string_view name, const Make& make) {
  std::string replacement;
  bool changed = false;
  size_t pos = 0;
  while ((pos = line.find(name, pos)) != std::string::npos) {
    const bool before = pos > 0 && IsNameChar(line[pos - 1]);
    const bool after = pos + name.size() < line.size() && IsNameChar(line[pos + name.size()]);
    // Only one character is skipped, since a whole match may begin inside the rejected one. With
    // name n and line "inc n", the n at index 1 is refused because i stands before it, and the one
    // at index 4 is replaced.
    if (before || after) {
      pos += 1;
      continue;
    }
    if (!changed) replacement = make();
    line.replace(pos, name.size(), replacement);
    // The scan goes on after the inserted text, so a replacement that holds the name itself is not
    // replaced again without end. The name must not be empty, because an empty one would match at
    // every position.
    pos += replacement.size();
    changed = true;
  }
  return changed;
}

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

// ---- conditionals ----

void Z80Assembler::DirectiveIF() {
  if (m_statement.arguments.empty()) Fail(Status::insufficient_arguments, "Missing argument", m_statement.endColumn);
  DirectiveIfFound(EvaluateFrom(0, false) != 0, true);
}

// IFDEF passes wanted as true and IFNDEF as false, so for IFNDEF a missing name makes found equal
// wanted and the branch is taken. A taken branch inherits the parent's active flag instead of
// getting 1, so a true IF inside a skipped region stays skipped.
void Z80Assembler::DirectiveIfFound(bool found, bool wanted) {
  const uint8_t parent = m_blocks.back().active;
  if (found == wanted)
    PushBlock(AsmBlockKind::ifTrue, parent);
  else
    PushBlock(AsmBlockKind::ifFalse, 0);
}

// Looks only in the identifier table, so a name that exists just as a label does not count here;
// IFLABEL asks for those. A hit is counted as a reference to the identifier.
bool Z80Assembler::ArgumentIsIdentifier() {
  CheckArgumentCount(1);
  auto it = m_identifiers.find(m_statement.arguments[0].text);
  if (it == m_identifiers.end()) return false;
  ++it->second.references;
  return true;
}

void Z80Assembler::DirectiveIFDEF() { DirectiveIfFound(ArgumentIsIdentifier(), true); }

void Z80Assembler::DirectiveIFNDEF() { DirectiveIfFound(ArgumentIsIdentifier(), false); }

void Z80Assembler::DirectiveIFLABEL() {
  CheckArgumentCount(1);
  DirectiveIfFound(LookupLabel(m_statement.arguments[0].text) != nullptr, true);
}

void Z80Assembler::DirectiveIFNLABEL() {
  CheckArgumentCount(1);
  DirectiveIfFound(LookupLabel(m_statement.arguments[0].text) != nullptr, false);
}

void Z80Assembler::DirectiveELSE() {
  AsmBlock& top = m_blocks.back();
  if (top.elseSeen) Fail(Status::multiple_elses, "Multiple ELSEs", m_statement.operationColumn);
  if (top.kind != AsmBlockKind::ifTrue && top.kind != AsmBlockKind::ifFalse)
    Fail(Status::out_of_context, "ELSE outside of an IF", m_statement.operationColumn);
  top.elseSeen = 1;
  // Only an active parent lets the branch flip; under an inactive one both branches stay off. The
  // kind changes in either case, so it still tells whether the current branch is the one whose
  // condition held.
  if (top.parentActive) top.active = !top.active;
  top.kind = top.kind == AsmBlockKind::ifTrue ? AsmBlockKind::ifFalse : AsmBlockKind::ifTrue;
}

void Z80Assembler::DirectiveENDIF() {
  CheckArgumentCount(0);
  const AsmBlockKind k = m_blocks.back().kind;
  if (k != AsmBlockKind::ifTrue && k != AsmBlockKind::ifFalse)
    Fail(Status::out_of_context, "ENDIF without IF", m_statement.operationColumn);
  CloseBlock();
}

// ---- STRUCT, MACRO, REPT ----

void Z80Assembler::DirectiveSTRUCT() {
  // The listing pass only opens the block: the STRUCT is already in the table by then, and
  // defining it again would be reported as a duplicate.
  if (m_pass != AssemblerPass::listing) {
    CheckMinArgumentCount(1);
    const StatementArgument& nameArg = m_statement.arguments[0];
    CheckNotNested(AsmBlockKind::structure);
    CheckName(nameArg.text, nameArg.column, Status::bad_struct_name, "Bad STRUCT name: ");
    if (const AsmStruct* existing = LookupStruct(nameArg.text))
      Fail(Status::duplicate_struct_name,
           "STRUCT '" + std::string(nameArg.text) + "' already defined" + AppendSourceLocation(existing->definition),
           m_statement.operationColumn);
    AsmStruct s;
    if (m_statement.arguments.size() >= 2) {
      // A second argument that names a STRUCT copies its members and layout, so new members follow
      // the inherited ones. Otherwise it is a number for the starting offset: with 4, the first
      // member sits at offset 4, and if it takes 2 bytes the next sits at 6.
      if (const AsmStruct* base = LookupStruct(m_statement.arguments[1].text)) {
        s.members = base->members;
        s.initialOffset = base->initialOffset;
        s.size = base->size;
      } else {
        const int64_t v = EvaluateFrom(1, true);
        s.initialOffset = static_cast<uint16_t>(v);
        s.size = static_cast<uint16_t>(v);
      }
    }
    s.definition = Here();
    m_structs[nameArg.text] = std::move(s);
  }
  const uint8_t active = m_blocks.back().active;
  PushBlock(AsmBlockKind::structure, active);
  if (!m_statement.arguments.empty()) m_structName = m_statement.arguments[0].text;
}

void Z80Assembler::DirectiveENDS() {
  CheckArgumentCount(0);
  if (m_blocks.back().kind != AsmBlockKind::structure)
    Fail(Status::out_of_context, "ENDS outside of STRUCT", m_statement.operationColumn);
  CloseBlock();
}

void Z80Assembler::DirectiveMACRO() {
  CheckMinArgumentCount(1);
  const StatementArgument& nameArg = m_statement.arguments[0];
  if (m_pass != AssemblerPass::listing) {
    CheckNotNested(AsmBlockKind::macro);
    CheckName(nameArg.text, nameArg.column, Status::invalid_macro_name, "Bad MACRO name: ");
    if (const AsmMacro* existing = LookupMacro(nameArg.text))
      Fail(Status::duplicate_macro_name,
           "MACRO '" + std::string(nameArg.text) + "' already defined" + AppendSourceLocation(existing->definition),
           m_statement.operationColumn);
    AsmMacro m;
    m.name = nameArg.text;
    for (size_t i = 1; i < m_statement.arguments.size(); ++i) {
      const StatementArgument& p = m_statement.arguments[i];
      for (const char c : p.text)
        if (!IsNameChar(c) || p.text == ".")
          Fail(Status::invalid_macro_name, "Bad MACRO parameter name \"" + std::string(p.text) + "\"", p.column);
      if (std::find(m.parameters.begin(), m.parameters.end(), p.text) != m.parameters.end())
        Fail(Status::duplicate_macro_name,
             "Duplicate MACRO parameter name \"" + std::string(p.text) + "\" in MACRO " + std::string(m.name),
             p.column);
      m.parameters.push_back(p.text);
    }
    m.definition = Here();
    m_macros[m.name] = std::move(m);
  }
  const uint8_t active = m_blocks.back().active;
  PushBlock(AsmBlockKind::macro, active);
  m_macroName = nameArg.text;
}

void Z80Assembler::DirectiveENDM() {
  // ExpandMacro pushes no block, so an ENDM met during an expansion has nothing to close and is
  // passed over.
  if (m_expansion == ExpansionKind::macro) return;
  if (m_blocks.back().kind != AsmBlockKind::macro)
    Fail(Status::out_of_context, "ENDM outside of MACRO", m_statement.operationColumn);
  CloseBlock();
}

void Z80Assembler::DirectiveREPT() {
  CheckNotNested(AsmBlockKind::rept);
  const int64_t count = GetNumericArgument(true, true);
  // Each REPT statement has its own record: a second REPT at the same address
  // under the same main label (the first one having emitted nothing) gets a
  // numbered key. Statements run in the same order in every pass, so the keys
  // are the same in every pass.
  const std::string base = std::string(m_mainLabel) + "_" + utils::HexWord(m_location.address).substr(1);
  auto seen = m_reptKeysThisPass.find(base);
  uint32_t ordinal = 1;
  if (seen == m_reptKeysThisPass.end())
    m_reptKeysThisPass.emplace(Keep(base), 1);
  else
    ordinal = ++seen->second;
  // The first REPT at a place keeps the plain key, the second gets _2 and the third _3, because
  // the stored count starts at 1 and is raised before use.
  const std::string key = ordinal == 1 ? base : base + "_" + std::to_string(ordinal);
  auto it = m_repts.find(key);
  if (it == m_repts.end()) {
    AsmRept rept;
    rept.file = m_currentFile.value_or(0);
    rept.line = CurrentLine();
    rept.statement = m_statement.line;
    it = m_repts.emplace(Keep(key), std::move(rept)).first;
  }
  // Set on every run, also when the record already existed, so each pass repeats the body by its
  // own value of the count. File, line and statement stay as first recorded.
  it->second.count = static_cast<uint16_t>(count);
  const uint8_t active = m_blocks.back().active;
  PushBlock(AsmBlockKind::rept, active);
  m_reptKey = it->first;
}

void Z80Assembler::DirectiveENDR() {
  if (m_expansion == ExpansionKind::rept) return;
  if (m_blocks.back().kind != AsmBlockKind::rept)
    Fail(Status::out_of_context, "ENDR outside of REPT", m_statement.operationColumn);
  CloseBlock();
}

// ---- the block stack ----

void Z80Assembler::PushBlock(AsmBlockKind kind, uint8_t active) {
  AsmBlock block;
  block.kind = kind;
  block.parentActive = m_blocks.back().active;
  block.active = active;
  block.file = m_currentFile.value_or(0);
  block.line = CurrentLine();
  m_blocks.push_back(block);
}

// IF blocks are looked through, so a line inside an IF within a STRUCT still belongs to the
// STRUCT. The first block of another kind, counted from the top, decides.
bool Z80Assembler::InStructBody() const {
  for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it)
    if (it->kind != AsmBlockKind::ifTrue && it->kind != AsmBlockKind::ifFalse)
      return it->kind == AsmBlockKind::structure;
  return false;
}

void Z80Assembler::CloseBlock() {
  // Only the block closed forgets its name: an ENDIF inside a STRUCT leaves
  // the STRUCT being defined.
  switch (m_blocks.back().kind) {
    case AsmBlockKind::structure: m_structName = {}; break;
    case AsmBlockKind::macro: m_macroName = {}; break;
    case AsmBlockKind::rept: m_reptKey = {}; break;
    default: break;
  }
  m_blocks.pop_back();
}

// Searches the whole stack, not just its top, so a STRUCT inside an IF inside a STRUCT is refused
// too. The names are indexed by the enum's value, so their order must follow AsmBlockKind.
void Z80Assembler::CheckNotNested(AsmBlockKind kind) {
  static const char* kNames[] = {"Code", "Struct", "Macro", "Rept", "Within If (true)", "Within If (false)"};
  for (const AsmBlock& b : m_blocks)
    if (b.kind == kind)
      Fail(Status::nesting_prohibited,
           std::string("Nested ") + kNames[static_cast<int>(kind)] + " prohibited - previous one at " +
               FileNumberToName(static_cast<uint32_t>(b.file)) + "(" + std::to_string(b.line) + ")",
           m_statement.operationColumn);
}

void Z80Assembler::DefineStructMember() {
  if (m_statement.label.empty())
    Fail(Status::struct_without_label, "Expected label within STRUCT block " + std::string(m_statement.line), 0);
  if (m_statement.label.size() > 1 && m_statement.label[0] == '.')
    Fail(Status::local_label_prohibited, "Local labels not allowed in STRUCT block " + std::string(m_statement.label), 0);
  if (m_pass == AssemblerPass::listing) return;
  // A member's bytes are fixed when the STRUCT is defined: a name that is not
  // known yet cannot be filled in later.
  if (m_encoder->unresolvedUsed) {
    const std::string_view text = m_statement.line.substr(m_statement.operationColumn, m_statement.endColumn - m_statement.operationColumn);
    Fail(Status::forward_reference_failure,
         "Failed to resolve \"" + std::string(text) + "\": a STRUCT member cannot name a later label",
         m_statement.operationColumn);
  }
  auto it = m_structs.find(m_structName);
  if (it == m_structs.end())
    Fail(Status::internal_error, "Internal error. Couldn't find current STRUCT " + std::string(m_structName),
         m_statement.operationColumn);
  AsmStruct& s = it->second;
  for (const AsmStructMember& m : s.members)
    if (m.name == m_statement.label)
      Fail(Status::duplicate_struct_member,
           "Duplicate member '" + std::string(m_statement.label) + "' in STRUCT " + std::string(m_structName), 0);
  AsmStructMember member;
  member.name = m_statement.label;
  member.initialBytes = m_encoder->bytes;
  // The offset is the size before this member's bytes are added. At size 6, a member of 2 bytes
  // gets offset 6 and leaves size 8; one without bytes shares its offset with the next.
  member.offset = s.size;
  member.instruction = 1;
  s.members.push_back(std::move(member));
  s.size = static_cast<uint16_t>(s.size + m_encoder->bytes.size());
}

// Collects the body's dot labels, the names that ExpandMacro later renames. A lone dot and
// ordinary labels are passed over. The listing pass adds nothing, since a second insert of the
// same name would be reported as a duplicate.
void Z80Assembler::RegisterMacroLocalLabel() {
  if (m_pass == AssemblerPass::listing || m_statement.label.size() < 2 || m_statement.label[0] != '.') return;
  auto it = m_macros.find(m_macroName);
  if (it == m_macros.end())
    Fail(Status::internal_error, "Internal error. Couldn't find current MACRO " + std::string(m_macroName), 0);
  if (!it->second.localLabels.insert(m_statement.label).second)
    Fail(Status::duplicate_label,
         "Duplicate label " + std::string(m_statement.label) + " in MACRO " + std::string(m_macroName), 0);
}

void Z80Assembler::RegisterReptLocalLabel() {
  if (m_pass == AssemblerPass::listing || m_statement.label.size() < 2 || m_statement.label[0] != '.') return;
  auto it = m_repts.find(m_reptKey);
  if (it == m_repts.end()) Fail(Status::internal_error, "Internal error. Couldn't find REPT " + std::string(m_reptKey), 0);
  if (!it->second.localLabels.insert(m_statement.label).second)
    Fail(Status::duplicate_label,
         "Duplicate label " + std::string(m_statement.label) + " in REPT in file " +
             FileNumberToName(static_cast<uint32_t>(it->second.file)) + "(" + std::to_string(it->second.line) + ")",
         0);
}

// ---- expansion ----

void Z80Assembler::ExpandMacro(AsmMacro* macro) {
  if (++m_macroDepth > kMaxMacroDepth)
    Fail(Status::max_nested_macros, "Maximum macro recursion depth reached", m_statement.operationColumn);
  CountRound();
  // Running the body can overwrite m_statement, so the call's statement is copied first: its
  // arguments are needed for each body line, and the caller gets it back at the end. The address
  // is taken now too, because the body can move it and the label suffix must be the same on all
  // lines.
  const StatementState saved = m_statement;
  const uint16_t callAddress = m_location.address;
  const ExpansionKind before = m_expansion;
  uint64_t line = macro->definition.line;
  std::string text;
  for (size_t i = 0; i < macro->body.size(); ++i, ++line) {
    m_expansion = ExpansionKind::macro;
    m_positions.push_back(SourcePosition{macro->definition.file, line, ExpansionKind::macro});
    text.assign(macro->body[i]);
    std::string_view view = macro->body[i];
    // The buffer is reused for the next line, so a changed line goes through Keep, while an
    // unchanged one uses the stored body directly.
    if (SubstituteMacroArguments(text, *macro, saved, callAddress)) view = Keep(text);
    ProcessSourceLine(view, line);
    m_positions.pop_back();
  }
  --m_macroDepth;
  m_expansion = before;
  m_statement = saved;
}

void Z80Assembler::RunRept(std::string_view key) {
  auto it = m_repts.find(key);
  if (it == m_repts.end()) Fail(Status::internal_error, "Internal error. Couldn't find REPT " + std::string(key), 0);
  AsmRept& rept = it->second;
  const ExpansionKind before = m_expansion;
  m_expansion = ExpansionKind::rept;
  m_runningRepts.push_back(&rept);
  std::string text;
  for (uint32_t index = 0; index < rept.count; ++index) {
    // Counted per repetition, not per line, so even an empty body with a large count uses up the
    // limit. A count of 0 runs nothing.
    CountRound();
    for (size_t i = 0; i < rept.lines.size(); ++i) {
      const auto [line, body] = rept.lines[i];
      text.assign(body);
      std::string_view view = body;
      if (!rept.localLabels.empty() &&
          ReplaceLocalLabelNames(text, rept.localLabels, [&](std::string_view name) {
            // The suffix holds the REPT's key and the repetition's index, so .loop under key K
            // becomes .loop_K_0, then .loop_K_1, and the repetitions do not clash.
            return std::string(name) + "_" + std::string(key) + "_" + std::to_string(index);
          }))
        view = Keep(text);
      ProcessSourceLine(view, line - 1);
    }
  }
  m_runningRepts.pop_back();
  m_expansion = before;
}

void Z80Assembler::CountRound() {
  if (++m_rounds > kMaxAssemblyRounds)
    FailTooMuchWork("More than " + std::to_string(kMaxAssemblyRounds) + " REPT repetitions and macro expansions");
}

void Z80Assembler::CountStatement() {
  if (m_expansion != ExpansionKind::none && ++m_expandedStatements > kMaxExpandedStatements)
    FailTooMuchWork("More than " + std::to_string(kMaxExpandedStatements) +
                    " statements from REPT repetitions and macro expansions");
  // This counter also takes statements outside expansions. Its low ten bits are zero at 1024, 2048
  // and so on, so the interrupt flag is looked at only once in 1024 statements.
  if ((++m_statementsRun & 0x3FF) == 0 && m_interrupt != nullptr && *m_interrupt != 0)
    Fail(Status::cancelled, "Assembly stopped: the program was asked to end", 0);
}

void Z80Assembler::FailTooMuchWork(const std::string& what) {
  std::string text = what + " in one pass of the assembly";
  if (m_runningRepts.empty()) Fail(Status::too_big, text, m_statement.operationColumn);
  // Pointed at the innermost REPT running, with those that repeat it.
  const AsmRept& inner = *m_runningRepts.back();
  // Goes from the innermost REPT outward, giving for example ": REPT 200 at a.asm(12) inside REPT
  // 500 at a.asm(3)".
  for (size_t i = m_runningRepts.size(); i-- > 0;) {
    const AsmRept& r = *m_runningRepts[i];
    text += i + 1 == m_runningRepts.size() ? ": REPT " : " inside REPT ";
    text += std::to_string(r.count) + " at " + FileNumberToName(static_cast<uint32_t>(r.file)) + "(" +
            std::to_string(r.line) + ")";
  }
  // The error's position is the REPT statement where the current line is
  // in its file (not inside a file its body includes).
  if (m_positions.empty() || m_positions.back().file.value_or(0) != inner.file)
    Fail(Status::too_big, text, m_statement.operationColumn);
  m_positions.back().line = inner.line;
  m_statement.line = inner.statement;
  // Skips a label, if there is one, to reach the operation: in "loop REPT 5" the first blank is at
  // 4 and the column becomes 5; in a line that starts with two blanks before REPT it is 2. Without
  // any blank the search gives npos and column 0 is used.
  const size_t column = inner.statement.find_first_not_of(" \t", inner.statement.find_first_of(" \t"));
  Fail(Status::too_big, text, column == std::string_view::npos ? 0 : column);
}

bool Z80Assembler::SubstituteMacroArguments(std::string& line, const AsmMacro& macro, const StatementState& call,
                                            uint16_t callAddress) {
  bool changed = false;
  // Stops at the shorter list, so a parameter without an argument keeps its own name in the line.
  for (size_t i = 0; i < macro.parameters.size() && i < call.arguments.size(); ++i) {
    const std::string_view param = macro.parameters[i];
    const std::string_view arg = call.arguments[i].text;
    if (arg == param || param.empty()) continue;
    if (ReplaceWholeName(line, param, [arg] { return std::string(arg); })) changed = true;
  }
  if (!macro.localLabels.empty() &&
      ReplaceLocalLabelNames(line, macro.localLabels, [&](std::string_view name) {
        // The call's address tells expansions apart: .loop in a macro WAIT called at 0x8010
        // becomes .loop_WAIT_8010, both where it is defined and where it is used.
        return std::string(name) + "_" + std::string(macro.name) + "_" + Hex4(callAddress);
      }))
    changed = true;
  return changed;
}

// The formatter must give the same text for a name throughout one expansion or repetition, because
// it is asked again for each line and a label's definition and uses may be on different lines.
bool Z80Assembler::ReplaceLocalLabelNames(std::string& line, const std::set<std::string_view>& names,
                                          const std::function<std::string(std::string_view)>& formatter) {
  bool changed = false;
  for (const std::string_view name : names)
    if (ReplaceWholeName(line, name, [&formatter, name] { return formatter(name); })) changed = true;
  return changed;
}

}  // namespace velvz80
