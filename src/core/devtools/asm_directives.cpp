// The assembler's directive table and the handlers of the memory, symbol,
// source, conditional and block directives; the output paths and the binary
// and Intel HEX files.

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/devtools/asm_assembler.h"
#include "core/devtools/asm_intel_hex.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

constexpr uint64_t kMaxIncbin = 65536;
constexpr uint64_t kMaxInchex = 200000;

std::string ReplaceExtension(const std::string& name, const std::string& extension) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// True when path lies inside folder (both made absolute and normal).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(path, ec);
  const auto f = std::filesystem::weakly_canonical(folder, ec);
  const auto rel = p.lexically_relative(f);
  if (rel.empty()) return false;
  const std::string first = rel.begin()->string();
  return first != ".." && !rel.is_absolute();
}

}  // namespace

void Z80Assembler::AddDirective(const char* name, int32_t id, Handler handler, uint32_t flags) {
  m_directives[name] = DirectiveEntry{id, flags, handler};
  m_directiveNames[id] = name;
}

void Z80Assembler::RegisterDirectives() {
  using Z = Z80Assembler;
  AddDirective("ALIGN", 1, &Z::DirectiveALIGN, 0);
  AddDirective("INCBIN", 2, &Z::DirectiveINCBIN, 0);
  AddDirective("INCHEX", 3, &Z::DirectiveINCHEX, 0);
  AddDirective("DEVICE", 4, &Z::DirectiveTARGET, 0);
  AddDirective("TARGET", 4, &Z::DirectiveTARGET, 0);
  AddDirective("INCLUDE", 5, &Z::DirectiveINCLUDE, 0);
  AddDirective("DISPLAY", 6, &Z::DirectiveDISPLAY, 0);
  AddDirective("ORG", 7, &Z::DirectiveORG, 0);
  AddDirective("BANK", 8, &Z::DirectiveBANK, 0);
  AddDirective("DEFINE", 9, &Z::DirectiveDEFINE, 0);
  AddDirective("DEFL", 10, &Z::DirectiveDEFL, kExpressionArguments);
  AddDirective("=", 10, &Z::DirectiveDEFL, kExpressionArguments);
  AddDirective("DEFNM", 11, &Z::DirectiveDEFNM, 0);
  AddDirective("EQU", 12, &Z::DirectiveEQU, kExpressionArguments);
  AddDirective("IFDEF", 14, &Z::DirectiveIFDEF, kConditional);
  AddDirective("IFNDEF", 15, &Z::DirectiveIFNDEF, kConditional);
  AddDirective("IFLABEL", 16, &Z::DirectiveIFLABEL, kConditional);
  AddDirective("IFNLABEL", 17, &Z::DirectiveIFNLABEL, kConditional);
  AddDirective("ENDIF", 18, &Z::DirectiveENDIF, kConditional);
  AddDirective("ELSE", 19, &Z::DirectiveELSE, kConditional);
  AddDirective("STRUCT", 20, &Z::DirectiveSTRUCT, 0);
  AddDirective("ENDS", 21, &Z::DirectiveENDS, 0);
  AddDirective("MACRO", 22, &Z::DirectiveMACRO, 0);
  AddDirective("ENDM", 23, &Z::DirectiveENDM, 0);
  AddDirective("REPT", 24, &Z::DirectiveREPT, 0);
  AddDirective("ENDR", 25, &Z::DirectiveENDR, 0);
  AddDirective("IF", 13, &Z::DirectiveIF, kConditional);
  AddDirective("ASSERT", 26, &Z::DirectiveASSERT, 0);
  AddDirective("ASSERTIFDEF", 27, &Z::DirectiveASSERTIFDEF, 0);
  AddDirective("ASSERTIFNDEF", 28, &Z::DirectiveASSERTIFNDEF, 0);
  AddDirective("ASSERTSTR", 29, &Z::DirectiveASSERTSTR, 0);
  AddDirective("END", 30, &Z::DirectiveEND, 0);
  AddDirective("SAVESYMBOLS", 31, &Z::DirectiveSAVESYMBOLS, 0);
  AddDirective("LABELSLIST", 31, &Z::DirectiveSAVESYMBOLS, 0);
  AddDirective("SAVELISTING", 32, &Z::DirectiveSAVELISTING, 0);
  AddDirective("SAVESNAP", 33, &Z::DirectiveSAVESNAP, 0);
  AddDirective("SAVESNA", 33, &Z::DirectiveSAVESNAP, 0);
  AddDirective("SAVEBIN", 34, &Z::DirectiveSAVEBIN, 0);
  AddDirective("SAVEHEX", 35, &Z::DirectiveSAVEHEX, 0);
  AddDirective("SAVETAP", 36, &Z::DirectiveSAVETAP, 0);
  AddDirective("SAVETAPE", 37, &Z::DirectiveSAVETAPE, 0);
  AddDirective("TAPEINFO", 38, &Z::DirectiveTAPEINFO, 0);
  AddDirective("EXECUTE", 40, &Z::DirectiveEXECUTE, 0);
  AddDirective("TAPELOADEREXEC", 41, &Z::DirectiveTAPELOADEREXEC, 0);
  AddDirective("TAPEPROGNAME", 42, &Z::DirectiveTAPEPROGNAME, 0);
  AddDirective("SAVEPOK", 46, &Z::DirectiveSAVEPOK, 0);
  AddDirective("POKTRAINER", 47, &Z::DirectivePOKTRAINER, 0);
  AddDirective("ENDPOKTRAINER", 48, &Z::DirectiveENDPOKTRAINER, 0);
  AddDirective("BREAK", 51, &Z::DirectiveBREAK, kExpressionArguments);
  AddDirective("UNREFS", 39, &Z::DirectiveUNREFS, 0);
  AddDirective("IMPORT", 43, &Z::DirectiveIMPORT, 0);
  AddDirective("SETREGISTER", 44, &Z::DirectiveSETREGISTER, 0);
  AddDirective("MEMCOPYMODE", 45, &Z::DirectiveMEMCOPYMODE, 0);
  AddDirective("VERBOSE", 49, &Z::DirectiveVERBOSE, 0);
  AddDirective("TRACE", 50, &Z::DirectiveTRACE, 0);
}

std::string Z80Assembler::GetDirectiveName(int32_t id) const {
  auto it = m_directiveNames.find(id);
  return it == m_directiveNames.end() ? "<BadDirectiveEnum>" : it->second;
}

const std::vector<std::string>& Z80Assembler::GetDirectiveNames() {
  if (m_directives.empty()) RegisterDirectives();
  if (m_directiveNameList.empty())
    for (const auto& [name, entry] : m_directives) m_directiveNameList.emplace_back(name);
  return m_directiveNameList;
}

// ---- memory ----

void Z80Assembler::DirectiveORG() { m_location.address = static_cast<uint16_t>(GetNumericArgument(true, true)); }

void Z80Assembler::DirectiveALIGN() {
  const int64_t n = GetNumericArgument(true, true);
  if (n == 0) Fail(Status::number_out_of_range, GetDirectiveName(m_statement.directiveId) + ": invalid value 0", m_statement.operationColumn);
  const uint16_t a = m_location.address;
  if (a % n != 0) m_location.address = static_cast<uint16_t>(a + n - (a % n));
}

void Z80Assembler::DirectiveBANK() {
  if (!m_banksAllowed)
    Fail(Status::target_unsupported,
         "The current target does not support the BANK command: " + ModelToString(m_request.target),
         m_statement.operationColumn);
  const int64_t b = GetNumericArgument(true, false);
  if (b < 0 || b > 7) Fail(Status::number_out_of_range, "BANK out of range: " + std::to_string(b), FirstArgumentColumn());
  SelectBank(static_cast<uint8_t>(b));
}

void Z80Assembler::DirectiveTARGET() {
  CheckArgumentCount(1);
  const std::string_view name = m_statement.arguments[0].text;
  const Model model = ModelFromName(memview(name));
  if (model == Model::none) {
    std::string message = "Unknown target '" + std::string(name) + "'";
    std::string suggestion;
    if (utils::DidYouMean(GetAllModelNames(), name, suggestion)) message += suggestion;
    Fail(Status::unknown_target, message, m_statement.arguments[0].column);
  }
  m_request.target = model;
  m_banksAllowed = model == Model::spectrum_128k || model == Model::spectrum_plus2 ||
                  model == Model::spectrum_plus2A || model == Model::spectrum_plus3;
  std::optional<uint16_t> origin;
  if (model == Model::ace) origin = 15600;
  if ((model == Model::zx80 || model == Model::zx81) && m_services) origin = m_services->LoaderCodeAddress(model);
  if (origin) {
    m_location.address = *origin;
    Message(MessageStyle::info, "TARGET setting ORG to " + utils::HexWord(m_location.address));
  }
}

void Z80Assembler::DirectiveINCBIN() {
  const std::shared_ptr<DataSource> source = MakeArgumentDataSource();
  if (source->Load(kMaxIncbin) != Status::ok)
    Fail(Status::load_file_error, "INCBIN: Unable to load: " + source->GetDisplayPath(), m_statement.operationColumn);
  const std::vector<uint8_t>& data = source->GetData();
  if (m_pass == AssemblerPass::main && m_request.verbose)
    Message(MessageStyle::info,
            "INCBIN " + std::to_string(data.size()) + " bytes from \"" + source->GetDisplayPath() + "\"");
  EmitBytes(data.data(), data.size());
}

void Z80Assembler::DirectiveINCHEX() {
  const std::shared_ptr<DataSource> source = MakeArgumentDataSource();
  std::optional<uint16_t> start;
  if (m_statement.arguments.size() >= 2) start = static_cast<uint16_t>(EvaluateFrom(1, true));
  if (source->Load(kMaxInchex) != Status::ok)
    Fail(Status::load_file_error, "INCHEX: Unable to load: " + source->GetDisplayPath(), m_statement.operationColumn);
  std::vector<uint8_t> bytes;
  const Status decoded = intel_hex::DecodeIntelHex(source->GetData(), bytes, start);
  if (decoded != Status::ok)
    Fail(Status::decode_error,
         "INCHEX: Unable to decode: " + source->GetDisplayPath() + " (" + StatusToString(decoded) + ")",
         m_statement.operationColumn);
  if (m_pass == AssemblerPass::main && m_request.verbose)
    Message(MessageStyle::info, "INCHEX decoded " + std::to_string(bytes.size()) + " bytes to address " +
                                    utils::HexWord(start.value_or(0)) + ", from file \"" +
                                    source->GetDisplayPath() + "\"");
  if (start) m_location.address = *start;
  EmitBytes(bytes.data(), bytes.size());
}

void Z80Assembler::DirectiveDEFNM() {
  CheckMinArgumentCount(1);
  std::vector<uint8_t> buffer;
  bool deferred = false;
  for (const StatementArgument& a : m_statement.arguments) {
    std::string_view text;
    if (GetStringArgument(a, text)) {
      const Model target = m_request.target;
      if (target == Model::none) Fail(Status::no_target, "DEFNM used without a TARGET model specified", 0);
      if (!m_services || !m_services->HasCharacterTable(target))
        Fail(Status::target_unsupported, "DEFNM not supported with a TARGET of " + ModelToString(target), 0);
      std::vector<uint8_t> bytes;
      const Status converted = m_services->TokeniseText(target, std::string(text), bytes);
      if (converted != Status::ok)
        Fail(Status::decode_error,
             "DEFNM unable to convert message to native bytes: " + std::string(text) + " (" +
                 StatusToString(converted) + ")",
             a.column);
      buffer.insert(buffer.end(), bytes.begin(), bytes.end());
      continue;
    }
    int64_t value = 0;
    if (!ParseNumber(a.text, value, a.column, m_pass == AssemblerPass::fixup, false)) {
      if (m_evaluator->LastResult() != utils::Evaluator::Result::unknown_symbol || m_pass != AssemblerPass::main)
        ThrowCannotEvaluate(a.text, a.column);
      if (!deferred) RecordForwardReference();
      deferred = true;
      value = 0;  // the fix-up pass writes the real byte
    }
    if (static_cast<uint64_t>(value) >= 256)
      Fail(Status::number_out_of_range, "DEFNM byte out of range: " + std::to_string(value), a.column);
    buffer.push_back(static_cast<uint8_t>(value));
  }
  EmitBytes(buffer.data(), buffer.size());
}

// ---- symbols ----

void Z80Assembler::DirectiveDEFINE() {
  if (m_pass == AssemblerPass::listing) return;
  CheckOneOrTwoArguments();
  const StatementArgument& nameArg = m_statement.arguments[0];
  const std::string_view name = nameArg.text;
  if (const AsmIdentifier* existing = LookupIdentifier(name); existing && !existing->redefinable)
    Fail(Status::duplicate_identifier,
         "Identifier '" + std::string(name) + "' already exists with value: " +
             (existing->isString ? std::string(existing->text) : std::to_string(existing->value)) +
             AppendSourceLocation(existing->definition) +
             ". Use DEFL if you wish to create an identifier that can be redefined.",
         nameArg.column);
  CheckName(name, nameArg.column, Status::bad_label, "Invalid DEFINE identifier name: ");
  AsmIdentifier id;
  id.value = 1;
  if (m_statement.arguments.size() == 2) {
    std::string_view text;
    if (GetStringArgument(m_statement.arguments[1], text)) {
      id.isString = 1;
      id.text = text;
    } else {
      ParseNumber(m_statement.arguments[1].text, id.value, m_statement.arguments[1].column, true, false);
    }
  }
  id.definition = DefinitionLocation{m_currentFile, m_positions.empty() ? 0 : m_positions.back().line};
  SetIdentifier(name, id, false);
}

void Z80Assembler::DirectiveDEFL() {
  if (m_statement.label.empty()) Fail(Status::insufficient_arguments, "DEFL: expected label", 0);
  if (m_statement.label[0] == '.') Fail(Status::local_label_prohibited, "DEFL: cannot use local", 0);
  CheckArgumentCount(1);
  if (m_pass != AssemblerPass::listing) CheckName(m_statement.label, 0, Status::bad_label, "Invalid DEFL name: ");
  AsmIdentifier id;
  id.redefinable = 1;
  std::string_view text;
  if (GetStringArgument(m_statement.arguments[0], text)) {
    id.isString = 1;
    id.text = text;
  } else {
    id.value = EvaluateFrom(0, false);
  }
  SetIdentifier(m_statement.label, id, true);
}

void Z80Assembler::DirectiveEQU() {
  if (m_statement.label.empty()) Fail(Status::insufficient_arguments, "EQU: expected label", 0);
  CheckOneOrTwoArguments();
  auto word = [this](size_t index) {
    const StatementArgument& a = m_statement.arguments[index];
    int64_t v = 0;
    ParseNumber(a.text, v, a.column, true, false);
    if (static_cast<uint64_t>(v) > 65535)
      Fail(Status::number_out_of_range, "Number out of range: " + std::string(a.text) + " (" + std::to_string(v) + ")",
           a.column);
    return v;
  };
  const int64_t value = word(0);
  std::optional<int64_t> bank;
  if (m_statement.arguments.size() == 2) {
    bank = word(1);
    if (*bank > 7)
      Fail(Status::number_out_of_range, "EQU: bank number must be between 0 and 7", m_statement.arguments[1].column);
  }
  auto it = m_labels.find(m_statement.label);
  if (it == m_labels.end()) {
    if (m_pass == AssemblerPass::listing) return;
    Fail(Status::internal_error, "Internal error. Couldn't find label " + std::string(m_statement.label), 0);
  }
  it->second.location.address = static_cast<uint16_t>(value);
  if (bank) it->second.location.ramPage = static_cast<RAMPage>(*bank);
}

void Z80Assembler::DirectiveDISPLAY() {
  if (m_pass != AssemblerPass::main) return;
  CheckMinArgumentCount(1);
  std::string out;
  for (const StatementArgument& a : m_statement.arguments) {
    std::string_view text;
    if (GetStringArgument(a, text)) {
      out += text;
    } else {
      int64_t v = 0;
      ParseNumber(a.text, v, a.column, true, false);
      out += std::to_string(v);
    }
  }
  Message(MessageStyle::info, out);
}

void Z80Assembler::DirectiveINCLUDE() {
  CheckMinArgumentCount(1);
  auto source = std::make_shared<DataSource>();
  source->SetPath(MakeAbsolutePath(m_statement.arguments[0].text));
  const StatementState saved = m_statement;
  if (m_recordListing && m_pass == AssemblerPass::main) RecordListingLine(m_blocks.back().kind, m_statement.directiveId);
  Include(source);
  m_statement = saved;
  m_includeListed = m_recordListing && m_pass == AssemblerPass::main;
}

void Z80Assembler::DirectiveEND() {
  if (!m_statement.arguments.empty()) {
    const int64_t v = GetNumericArgument(true, false);
    startAddress = static_cast<uint16_t>(v);
  }
  m_lineContinue = false;
}

// ---- control ----

namespace {
const std::vector<std::string> kSwitches{"OFF", "ON"};
const std::vector<std::string> kImportKinds{"SYSVARS"};
const std::vector<std::string> kCopyModes{"NEW", "SPARSE", "EXTENT"};
}  // namespace

size_t Z80Assembler::MatchKeyword(std::string_view word, const std::vector<std::string>& list) const {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].size() != word.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) {
      const char c = (word[k] >= 'a' && word[k] <= 'z') ? static_cast<char>(word[k] - 32) : word[k];
      same = c == list[i][k];
    }
    if (same) return i;
  }
  return list.size();
}

void Z80Assembler::ParseOnOffArgument(int32_t id, bool& value) {
  if (m_statement.arguments.empty()) {
    value = true;
    return;
  }
  const StatementArgument& a = m_statement.arguments[0];
  const size_t k = MatchKeyword(a.text, kSwitches);
  if (k == kSwitches.size()) {
    std::string message = "Unrecognised " + GetDirectiveName(id) + " argument '" + std::string(a.text) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kSwitches, a.text, suggestion)) message += suggestion;
    Fail(Status::unrecognised_value, message, a.column);
  }
  value = k == 1;
}

void Z80Assembler::DirectiveUNREFS() { ParseOnOffArgument(39, m_unrefs); }

void Z80Assembler::DirectiveVERBOSE() {
  bool on = m_request.verbose != 0;
  ParseOnOffArgument(49, on);
  m_request.verbose = on;
}

void Z80Assembler::DirectiveTRACE() {
  bool on = m_request.trace != 0;
  ParseOnOffArgument(50, on);
  m_request.trace = on;
}

void Z80Assembler::DirectiveIMPORT() {
  CheckArgumentCount(1);
  const StatementArgument& a = m_statement.arguments[0];
  if (MatchKeyword(a.text, kImportKinds) == kImportKinds.size()) {
    std::string message = "Unrecognised IMPORT type '" + std::string(a.text) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kImportKinds, a.text, suggestion)) message += suggestion;
    Fail(Status::unrecognised_value, message, a.column);
  }
  ImportSystemVariables();
}

void Z80Assembler::ImportSystemVariables() {
  if (m_pass != AssemblerPass::main) return;
  const Model target = m_request.target;
  if (target == Model::none) {
    Message(MessageStyle::warning, "No system variables imported because TARGET is NONE");
    return;
  }
  std::vector<std::span<const SystemVariable>> tables;
  switch (target) {
    case Model::spectrum_16k:
    case Model::spectrum_48k: tables = {sysvars::Table48K()}; break;
    case Model::spectrum_128k:
    case Model::spectrum_plus2: tables = {sysvars::Table128K(), sysvars::Table48K()}; break;
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3: tables = {sysvars::TablePlus3(), sysvars::Table48K()}; break;
    case Model::zx80: tables = {sysvars::TableZX80()}; break;
    case Model::zx81: tables = {sysvars::TableZX81()}; break;
    case Model::ace: tables = {sysvars::TableJupiterAce()}; break;
    default: break;
  }
  size_t count = 0;
  for (const auto& table : tables) {
    for (const SystemVariable& row : table) {
      AsmLabel label;
      label.location = PageDescriptor{row.address, RAMPage::any, ROMType::any};
      label.imported = 1;
      auto it = m_labels.find(row.name);
      if (it != m_labels.end() && !(it->second.location == label.location))
        Message(MessageStyle::warning, "Warning: imported label '" + std::string(row.name) +
                                           "' is overwriting existing with a different address. Old: " +
                                           utils::PageDescriptorToHex(it->second.location) +
                                           ". New: " + utils::PageDescriptorToHex(label.location));
      m_labels[row.name] = label;
      ++count;
    }
  }
  Message(MessageStyle::info,
          "Imported " + std::to_string(count) + " system variable symbols from " + ModelToString(target));
}

void Z80Assembler::DirectiveSETREGISTER() {
  if (m_pass == AssemblerPass::listing) return;
  CheckMinArgumentCount(2);
  std::vector<RegisterRequest> local;
  for (size_t i = 0; i < m_statement.arguments.size(); i += 2) {
    const StatementArgument& n = m_statement.arguments[i];
    std::string lower(n.text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    const RegisterName* reg = FindRegisterName(lower);
    if (!reg) Fail(Status::unrecognised_value, "Unrecognised register name '" + std::string(n.text) + "'", n.column);
    if (i + 1 >= m_statement.arguments.size()) Fail(Status::expected_value, "Expected register value", m_statement.endColumn);
    const StatementArgument& v = m_statement.arguments[i + 1];
    int64_t value = 0;
    if (!ParseNumber(v.text, value, v.column, false, true)) {
      if (m_pass == AssemblerPass::main && m_evaluator->LastResult() == utils::Evaluator::Result::unknown_symbol) {
        RecordForwardReference();
        return;
      }
      ThrowCannotEvaluate(v.text, v.column);
    }
    local.push_back(RegisterRequest{std::string(reg->name), static_cast<uint16_t>(value)});
  }
  registerRequests.insert(registerRequests.end(), local.begin(), local.end());
}

void Z80Assembler::DirectiveMEMCOPYMODE() {
  CheckArgumentCount(1);
  const StatementArgument& a = m_statement.arguments[0];
  const size_t k = MatchKeyword(a.text, kCopyModes);
  if (k == kCopyModes.size()) {
    std::string message = "Unrecognised MEMCOPYMODE '" + std::string(a.text) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kCopyModes, a.text, suggestion)) message += suggestion;
    Fail(Status::unrecognised_value, message, a.column);
  }
  m_request.memCopyMode = static_cast<MemoryCopyMode>(k);
}

// ---- conditionals ----

void Z80Assembler::DirectiveIF() {
  if (m_statement.arguments.empty()) Fail(Status::insufficient_arguments, "Missing argument", m_statement.endColumn);
  const int64_t v = EvaluateFrom(0, false);
  const uint8_t parent = m_blocks.back().active;
  if (v != 0)
    PushBlock(AsmBlockKind::ifTrue, parent);
  else
    PushBlock(AsmBlockKind::ifFalse, 0);
}

void Z80Assembler::DirectiveIfFound(bool found, bool wanted) {
  const uint8_t parent = m_blocks.back().active;
  if (found == wanted)
    PushBlock(AsmBlockKind::ifTrue, parent);
  else
    PushBlock(AsmBlockKind::ifFalse, 0);
}

void Z80Assembler::DirectiveIFDEF() {
  CheckArgumentCount(1);
  auto it = m_identifiers.find(m_statement.arguments[0].text);
  if (it != m_identifiers.end()) ++it->second.references;
  DirectiveIfFound(it != m_identifiers.end(), true);
}

void Z80Assembler::DirectiveIFNDEF() {
  CheckArgumentCount(1);
  auto it = m_identifiers.find(m_statement.arguments[0].text);
  if (it != m_identifiers.end()) ++it->second.references;
  DirectiveIfFound(it != m_identifiers.end(), false);
}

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
    s.definition = DefinitionLocation{m_currentFile, m_positions.empty() ? 0 : m_positions.back().line};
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
      for (size_t k = 0; k < p.text.size(); ++k) {
        const char c = p.text[k];
        const bool ok = c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z');
        if (!ok || p.text == ".")
          Fail(Status::invalid_macro_name, "Bad MACRO parameter name \"" + std::string(p.text) + "\"", p.column);
      }
      if (std::find(m.parameters.begin(), m.parameters.end(), p.text) != m.parameters.end())
        Fail(Status::duplicate_macro_name,
             "Duplicate MACRO parameter name \"" + std::string(p.text) + "\" in MACRO " + std::string(m.name),
             p.column);
      m.parameters.push_back(p.text);
    }
    m.definition = DefinitionLocation{m_currentFile, m_positions.empty() ? 0 : m_positions.back().line};
    m_macros[m.name] = std::move(m);
  }
  const uint8_t active = m_blocks.back().active;
  PushBlock(AsmBlockKind::macro, active);
  m_macroName = nameArg.text;
}

void Z80Assembler::DirectiveENDM() {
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
  const std::string key = ordinal == 1 ? base : base + "_" + std::to_string(ordinal);
  auto it = m_repts.find(key);
  if (it == m_repts.end()) {
    AsmRept rept;
    rept.file = m_currentFile.value_or(0);
    rept.line = m_positions.empty() ? 0 : m_positions.back().line;
    it = m_repts.emplace(Keep(key), std::move(rept)).first;
  }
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

// ---- paths ----

bool Z80Assembler::CurrentSourceInMemory() const {
  return m_currentFile && *m_currentFile < m_sources.size() &&
         m_sources[*m_currentFile]->GetKind() == DataSourceKind::Memory;
}

std::filesystem::path Z80Assembler::GetCurrentSourcePath() const {
  if (m_positions.empty()) return {};
  const auto& file = m_positions.back().file;
  if (!file || *file >= m_sources.size()) return {};
  return std::filesystem::path(m_sources[*file]->GetDisplayPath());
}

std::filesystem::path Z80Assembler::MakeAbsolutePath(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string s(text);
  std::replace(s.begin(), s.end(), '\\', '/');
  std::filesystem::path path(s);
  if (path.is_relative()) {
    const std::filesystem::path base =
        CurrentSourceInMemory() ? m_request.baseFolder : GetCurrentSourcePath().parent_path();
    path = base / path;
  }
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const auto canonical = std::filesystem::canonical(path, ec);
    if (!ec) return canonical;
  }
  return path;
}

std::shared_ptr<DataSource> Z80Assembler::MakeArgumentDataSource() {
  CheckMinArgumentCount(1);
  auto source = std::make_shared<DataSource>();
  source->SetPath(MakeAbsolutePath(m_statement.arguments[0].text));
  return source;
}

std::filesystem::path Z80Assembler::MakeOutputArgumentPath(const StatementArgument& argument) {
  if (m_request.confineOutputs) {
    std::string text(argument.text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::replace(text.begin(), text.end(), '\\', '/');
    if (std::filesystem::path(text).is_absolute())
      Fail(Status::bad_path, "Absolute output path refused: " + text, argument.column);
  }
  const std::filesystem::path path = MakeAbsolutePath(argument.text);
  CheckOutputPath(path, argument.column);
  return path;
}

std::filesystem::path Z80Assembler::GetOutputPath(const std::string& extension) {
  if (!m_statement.arguments.empty()) return MakeOutputArgumentPath(m_statement.arguments[0]);
  if (CurrentSourceInMemory()) return m_request.baseFolder / ReplaceExtension("velvane_asm", extension);
  const std::filesystem::path current = GetCurrentSourcePath();
  return MakeAbsolutePath(ReplaceExtension(current.filename().string(), extension));
}

// An output never replaces a source of the assembly; with the confinement
// switch it must also stay inside the main source's folder.
void Z80Assembler::CheckOutputPath(const std::filesystem::path& path, size_t column) {
  std::error_code ec;
  for (const auto& source : m_sources) {
    if (source->GetKind() != DataSourceKind::File && source->GetKind() != DataSourceKind::ArchiveMember) continue;
    if (std::filesystem::equivalent(path, source->GetPath(), ec))
      Fail(Status::bad_path, "Output path names a source of the assembly: " + path.string(), column);
  }
  if (m_request.confineOutputs) {
    std::filesystem::path folder = m_request.baseFolder;
    if (m_request.source && m_request.source->GetKind() != DataSourceKind::Memory)
      folder = m_request.source->GetPath().parent_path();
    if (!IsInside(path, folder))
      Fail(Status::bad_path, "Output path outside the source's folder refused: " + path.string(), column);
  }
}

// ---- output files ----

std::filesystem::path Z80Assembler::DefaultOutputPath(const std::filesystem::path& given, const char* extension,
                                                      const char* what) {
  if (!given.empty()) {
    CheckOutputPath(given, 0);
    return given;
  }
  if (!m_request.source) return {};
  if (m_request.source->GetKind() == DataSourceKind::Memory)
    return m_request.baseFolder / ReplaceExtension("velvane_asm", extension);
  std::filesystem::path path = m_request.source->GetPath();
  path.replace_extension(extension);
  std::error_code ec;
  if (path == m_request.source->GetPath() || std::filesystem::equivalent(path, m_request.source->GetPath(), ec)) {
    Message(MessageStyle::warning, std::string(what) + m_request.source->GetDisplayPath());
    return {};
  }
  CheckOutputPath(path, 0);  // nor any other source of the assembly
  return path;
}

void Z80Assembler::GenerateSymbolFile() {
  const auto path = DefaultOutputPath(
      m_request.symbolPath, ".sym",
      "Symbol file generation has been disabled as the default symbol file path is same as source file: ");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::trunc);
  if (!out) Fail(Status::save_file_error, "Unable to create symbol file: " + path.string(), 0);
  const bool banked = m_banksAllowed && !m_request.flatSymbols;
  const uint16_t mask = banked ? 0x3FFF : 0xFFFF;
  static constexpr uint8_t kBankAt[] = {0, 5, 2, 0};
  char buf[16];
  const auto line = [&](const PageDescriptor& where, uint16_t value, bool prefix, const std::string& name) {
    if (prefix) {
      const uint8_t bank = where.ramPage != RAMPage::any ? static_cast<uint8_t>(where.ramPage)
                                                         : kBankAt[where.address >> 14];
      std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(bank));
      out << buf;
    }
    std::snprintf(buf, sizeof buf, ":%04X ", static_cast<unsigned>(value));
    out << buf << name << "\n";
  };
  for (const auto& [name, s] : m_structs) {
    for (const AsmStructMember& m : s.members) line({}, m.offset, false, std::string(name) + "." + std::string(m.name));
    line({}, s.size, false, std::string(name));
  }
  for (const auto& [name, label] : m_labels) {
    line(label.location, label.location.address & mask, banked, std::string(name));
    for (const AsmLocalLabel& local : label.localLabels)
      line(local.location, local.location.address & mask, banked,
           std::string(name) + "." + std::string(local.name));
    if (!label.structType.empty()) {
      if (AsmStruct* s = LookupStruct(label.structType)) {
        for (const AsmStructMember& m : s->members) {
          PageDescriptor at = label.location;
          at.address = static_cast<uint16_t>(label.location.address + m.offset);
          line(at, at.address & mask, banked, std::string(name) + "." + std::string(m.name));
        }
      }
    }
  }
  out.close();
  if (out.fail()) Fail(Status::save_file_error, "Unable to write symbol file: " + path.string(), 0);
  filesWritten.push_back(path);
}

void Z80Assembler::GenerateListingFile() {
  const auto path = DefaultOutputPath(
      m_request.listingPath, ".lst",
      "Listing file generation has been disabled as the default listing file path is same as source file: ");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::trunc);
  if (!out) Fail(Status::save_file_error, "Unable to create listing file: " + path.string(), 0);
  char head[32];
  const auto write = [&](uint64_t lineNumber, bool nested, uint16_t address, const std::string& bytes,
                         std::string_view text) {
    std::snprintf(head, sizeof head, "%5llu%c %04x ", static_cast<unsigned long long>(lineNumber),
                  nested ? '+' : ' ', static_cast<unsigned>(address));
    std::string column = bytes.substr(0, 13);
    column.resize(13, ' ');
    out << head << column << text << "\n";
  };
  const auto hex = [](uint8_t b) {
    static const char* kDigits = "0123456789ABCDEF";
    return std::string{kDigits[b >> 4], kDigits[b & 15], ' '};
  };
  write(0, false, 0, "", "; Listing produced by Velvane " + std::string(LookupIdentifier("__VELVANE__")->text) +
                             " " + std::string(LookupIdentifier("__MANIFEST__")->text));
  write(0, false, 0, "", ";");
  uint16_t last = 0;
  for (const ListingEntry& e : m_listing) {
    last = e.start;
    if (e.tilde) {
      write(e.line, e.nested, e.start, "~", e.text);
      continue;
    }
    const uint8_t* bytes = m_listingBytes.data() + e.byteOffset;
    if (e.count > 64) {
      write(e.line, e.nested, e.start, hex(bytes[0]) + hex(bytes[1]) + hex(bytes[2]) + "...", e.text);
      continue;
    }
    uint32_t k = 0;
    do {
      std::string column;
      const uint32_t first = k;
      for (; k < e.count && k < first + 4; ++k) column += hex(bytes[k]);
      write(e.line, e.nested, static_cast<uint16_t>(e.start + first), column, first == 0 ? e.text : "");
    } while (k < e.count);
  }
  if (m_unrefs) {
    ReportUnreferencedLabels([&](MessageStyle, const std::string& text) {
      write(0, false, last, "", "; " + text);
    });
  }
  out.close();
  if (out.fail()) Fail(Status::save_file_error, "Unable to write listing file: " + path.string(), 0);
  filesWritten.push_back(path);
}

void Z80Assembler::ReportUnreferencedLabels(const MessageCallback& callback) {
  if (!m_unrefs || !callback) return;
  m_statementBytes = 0;
  const auto section = [&](size_t total, const char* kind, auto&& each) {
    std::vector<std::string> lines;
    each(lines);
    callback(MessageStyle::info, "Total " + std::to_string(total) + kind +
                                     (lines.empty() ? "All were referenced." : "Of those, the following were unreferenced:"));
    for (const auto& l : lines) callback(MessageStyle::info, l);
    callback(MessageStyle::info, "");
  };
  section(m_labels.size(), " labels. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, label] : m_labels)
      if (label.references == 0 && !label.imported)
        lines.push_back("\t\t" + std::string(name) + " (" + utils::HexWord(label.location.address) + ")" +
                        AppendSourceLocation(label.definition));
  });
  section(m_identifiers.size(), " identifiers. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, id] : m_identifiers)
      if (id.references == 0)
        lines.push_back("\t\t" + std::string(name) + " (" +
                        (id.isString ? std::string(id.text) : std::to_string(id.value)) + ")" +
                        AppendSourceLocation(id.definition));
  });
  section(m_structs.size(), " structs. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, s] : m_structs)
      if (s.references == 0) lines.push_back("\t\t" + std::string(name) + AppendSourceLocation(s.definition));
  });
  section(m_macros.size(), " macros. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, m] : m_macros)
      if (m.references == 0) lines.push_back("\t\t" + std::string(name) + AppendSourceLocation(m.definition));
  });
}

void Z80Assembler::WriteOutputs() {
  const auto defaultPath = [this](const std::filesystem::path& given, const char* extension, const char* what) {
    return DefaultOutputPath(given, extension, what);
  };
  if (m_request.symbols) GenerateSymbolFile();
  if (m_request.listing) GenerateListingFile();
  const auto firstPage = [this]() -> const AssembledPage* {
    if (m_pages.empty()) return nullptr;
    const AssembledPage& page = m_pages.begin()->second;
    if (page.extentStart < 0) return nullptr;
    // The file holds one page: name the others that have bytes.
    std::string left;
    for (const auto& [bank, other] : m_pages)
      if (&other != &page && other.extentStart >= 0) left += (left.empty() ? "" : ", ") + std::to_string(bank);
    if (!left.empty())
      Message(MessageStyle::warning, "Only bank " + std::to_string(page.pageId) +
                                         " is written to the output file; banks with bytes left out: " + left);
    return &page;
  };
  if (m_request.binary) {
    const auto path = defaultPath(m_request.binaryPath, ".bin",
                                  "Raw binary file generation has been disabled as the default bin file path is "
                                  "same as source file: ");
    const AssembledPage* page = path.empty() ? nullptr : firstPage();
    if (page) {
      const size_t from = static_cast<size_t>(page->extentStart) - page->origin;
      const size_t n = static_cast<size_t>(page->extentEnd - page->extentStart + 1);
      if (utils::WriteFileBytes(path, page->data.data() + from, n) != Status::ok)
        Fail(Status::save_file_error, "Unable to write binary file: " + path.string(), 0);
      filesWritten.push_back(path);
    }
  }
  if (m_request.intelHex) {
    const auto path = defaultPath(m_request.hexPath, ".hex",
                                  "Intel hex file generation has been disabled as the default hex file path is "
                                  "same as source file: ");
    const AssembledPage* page = path.empty() ? nullptr : firstPage();
    if (page) {
      const size_t from = static_cast<size_t>(page->extentStart) - page->origin;
      const size_t n = static_cast<size_t>(page->extentEnd - page->extentStart + 1);
      if (intel_hex::EncodeIntelHex(path, memview(page->data.data() + from, n),
                                    static_cast<uint16_t>(page->extentStart)) != Status::ok)
        Fail(Status::save_file_error, "Unable to write Intel hex file: " + path.string(), 0);
      filesWritten.push_back(path);
    }
  }
  if (m_request.pok) GeneratePOKFile();
}

}  // namespace velvz80

namespace velvz80 {

// ---- assertions ----

namespace {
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
  m_evaluator->ClearRecordedIdentifiers();
  m_evaluator->SetRecordIdentifiers(true);
  int64_t value = 0;
  const bool ok = m_evaluator->Evaluate(expression, value);
  m_evaluator->SetRecordIdentifiers(false);
  if (!ok) ThrowCannotEvaluate(expression, FirstArgumentColumn());
  const auto& recorded = m_evaluator->RecordedIdentifiers();
  if (!recorded.empty() && (value == 0 || m_request.verbose || m_request.trace)) {
    std::string list;
    for (const auto& [name, v] : recorded)
      list += (list.empty() ? "" : ",") + name + "=" + std::to_string(v) + "(" + HexOf(v) + ")";
    Message(MessageStyle::info, value != 0 ? "ASSERT '" + std::string(expression) + "' is true. " + list
                                           : "ASSERT symbols referenced: " + list);
  }
  m_evaluator->ClearRecordedIdentifiers();
  if (value == 0) Fail(Status::assert_failed, "ASSERT failed: " + std::string(expression), FirstArgumentColumn());
}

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

void Z80Assembler::DirectiveASSERTIFDEF() {
  const std::string name = GetDirectiveName(m_statement.directiveId);
  if (m_statement.arguments.size() != 1)
    Fail(Status::assert_failed, name + " expected one argument, got " + std::to_string(m_statement.arguments.size()),
         m_statement.operationColumn);
  std::string where;
  if (FindSymbolLocation(m_statement.arguments[0].text, where))
    Fail(Status::assert_failed, name + " identifier '" + std::string(m_statement.arguments[0].text) + "' is defined at " + where,
         FirstArgumentColumn());
}

void Z80Assembler::DirectiveASSERTIFNDEF() {
  const std::string name = GetDirectiveName(m_statement.directiveId);
  if (m_statement.arguments.size() != 1)
    Fail(Status::assert_failed, name + " expected one argument, got " + std::to_string(m_statement.arguments.size()),
         m_statement.operationColumn);
  std::string where;
  if (!FindSymbolLocation(m_statement.arguments[0].text, where))
    Fail(Status::assert_failed, name + " identifier '" + std::string(m_statement.arguments[0].text) + "' is not defined",
         FirstArgumentColumn());
}

void Z80Assembler::DirectiveASSERTSTR() {
  CheckArgumentCount(2);
  std::string_view a, b;
  if (!GetStringArgument(m_statement.arguments[0], a) || !GetStringArgument(m_statement.arguments[1], b))
    Fail(Status::assert_failed, "ASSERTSTR expected two strings", m_statement.operationColumn);
  if (a != b)
    Fail(Status::assert_failed, "ASSERTSTR failed: " + std::string(a) + " != " + std::string(b), FirstArgumentColumn());
}

// ---- output and tape requests ----

namespace {
const std::vector<std::string> kExecuteModes{"AUTO", "IMMEDIATE", "TAPE"};
const std::vector<std::string> kLoaderCalls{"PRINT", "RAND", "LET"};
const std::vector<std::string> kInfoKeywords{"TITLE", "PUBLISHER", "AUTHOR", "YEAR",   "LANGUAGE",
                                             "TYPE",  "PRICE",     "PROTECTION", "ORIGIN", "COMMENT"};
const std::vector<std::string> kInfoNames{"Title", "Publisher", "Author", "Year",   "Language",
                                          "Type",  "Price",     "Protection", "Origin", "Comment"};

std::string_view Unquote(std::string_view t) {
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}
}  // namespace

void Z80Assembler::DirectiveSAVESYMBOLS() {
  m_request.symbolPath = GetOutputPath(".sym");
  m_request.symbols = 1;
  if (m_statement.arguments.size() >= 2) {
    const std::string_view text = GetArgumentText(1);
    int64_t v = 0;
    ParseNumber(text, v, FirstArgumentColumn(), true, false);
    if (static_cast<uint64_t>(v) > 65535) {
      std::string t(Trim(text));
      Fail(Status::number_out_of_range, "Number out of range: " + t + " (" + std::to_string(v) + ")",
           FirstArgumentColumn());
    }
    m_request.flatSymbols = v != 0;
  }
}

void Z80Assembler::DirectiveSAVELISTING() {
  m_request.listingPath = GetOutputPath(".lst");
  m_request.listing = 1;
}

void Z80Assembler::DirectiveSAVEBIN() {
  m_request.binaryPath = GetOutputPath(".bin");
  m_request.binary = 1;
}

void Z80Assembler::DirectiveSAVEHEX() {
  m_request.hexPath = GetOutputPath(".hex");
  m_request.intelHex = 1;
}

// The optional start address of SAVESNAP and SAVETAP (the low 16 bits of the
// second argument). False when the statement was deferred to the fix-up pass.
bool Z80Assembler::ParseStartArgument(std::optional<uint16_t>& start) {
  if (m_statement.arguments.size() < 2) return true;
  const StatementArgument& a = m_statement.arguments[1];
  int64_t v = 0;
  if (!ParseNumber(a.text, v, a.column, false, false)) {
    if (m_pass == AssemblerPass::main && m_evaluator->LastResult() == utils::Evaluator::Result::unknown_symbol) {
      RecordForwardReference();
      return false;
    }
    ThrowCannotEvaluate(a.text, a.column);
  }
  start = static_cast<uint16_t>(v);
  return true;
}

void Z80Assembler::DirectiveSAVESNAP() {
  if (m_pass == AssemblerPass::listing) return;
  CheckOneOrTwoArguments();
  SaveSnapRequest request;
  request.path = MakeOutputArgumentPath(m_statement.arguments[0]);
  if (!ParseStartArgument(request.startAddress)) return;
  m_snapshots.push_back(std::move(request));
}

void Z80Assembler::DirectiveSAVETAP() {
  CheckOneOrTwoArguments();
  if (m_pass == AssemblerPass::fixup) {
    // Only the start address was deferred; a later SAVETAP or SAVETAPE has
    // the last word on the path, and a later SAVETAP on the address too.
    std::optional<uint16_t> start;
    if (ParseStartArgument(start) && m_viewTapOrdinal == m_tapOrdinal) m_tapeStart = start;
    return;
  }
  const std::filesystem::path path = MakeOutputArgumentPath(m_statement.arguments[0]);
  if (m_pass == AssemblerPass::main) ++m_tapOrdinal;
  m_tapePath = path;
  m_tapeStart.reset();
  std::optional<uint16_t> start;
  if (ParseStartArgument(start)) m_tapeStart = start;
}

void Z80Assembler::DirectiveSAVETAPE() {
  if (m_pass == AssemblerPass::fixup) return;
  CheckOneOrTwoArguments();
  const std::filesystem::path path = MakeOutputArgumentPath(m_statement.arguments[0]);
  m_tapePath = path;
  m_loadingScreen.reset();
  if (m_statement.arguments.size() == 2) m_loadingScreen = MakeAbsolutePath(m_statement.arguments[1].text);
}

void Z80Assembler::DirectiveTAPEINFO() {
  if (m_pass != AssemblerPass::main) return;
  CheckArgumentCount(1);
  const size_t column = FirstArgumentColumn();
  const std::string_view text = Unquote(m_statement.arguments[0].text);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) Fail(Status::bad_value, "Expected colon in TAPEINFO parameter:", column);
  const std::string_view category = Trim(text.substr(0, colon));
  const std::string_view value = Trim(text.substr(colon + 1));
  if (category.empty()) Fail(Status::expected_value, "Missing category in TAPEINFO parameter:", column);
  if (value.empty()) Fail(Status::expected_value, "Missing text in TAPEINFO parameter:", column);
  const size_t k = MatchKeyword(category, kInfoKeywords);
  if (k == kInfoKeywords.size()) {
    std::string message = "Unrecognised TAPEINFO category '" + std::string(category) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kInfoNames, category, suggestion)) message += suggestion;
    Fail(Status::unrecognised_value, message, column);
  }
  m_tapeInfo.emplace_back(k < 9 ? static_cast<uint8_t>(k) : 0xFF, std::string(value));
}

void Z80Assembler::DirectiveTAPEPROGNAME() {
  CheckMinArgumentCount(1);
  m_tapeProgramName = std::string(Unquote(m_statement.arguments[0].text));
  if (m_tapeProgramName.size() > 10)
    Message(MessageStyle::warning, "TAPEPROGNAME file name of \"" + m_tapeProgramName +
                                       "\" is longer than 10 characters and will be truncated");
}

void Z80Assembler::DirectiveEXECUTE() {
  CheckArgumentCount(1);
  const StatementArgument& a = m_statement.arguments[0];
  const size_t k = MatchKeyword(a.text, kExecuteModes);
  if (k == kExecuteModes.size()) {
    std::string message = "Unrecognised " + std::string(m_statement.operation) + " mode '" + std::string(a.text) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kExecuteModes, a.text, suggestion)) message += suggestion;
    Fail(Status::unrecognised_value, message, a.column);
  }
  m_executeMode = static_cast<AssemblerExecuteMode>(k);
}

void Z80Assembler::DirectiveTAPELOADEREXEC() {
  CheckArgumentCount(1);
  const StatementArgument& a = m_statement.arguments[0];
  const size_t k = MatchKeyword(a.text, kLoaderCalls);
  if (k == kLoaderCalls.size()) {
    std::string message = "Unrecognised " + std::string(m_statement.operation) + " mode '" + std::string(a.text) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kLoaderCalls, a.text, suggestion)) message += suggestion;
    Fail(Status::unrecognised_value, message, a.column);
  }
  m_loaderCall = static_cast<LoaderCallForm>(k);
}

}  // namespace velvz80

namespace velvz80 {

// ---- POK trainers ----

void Z80Assembler::CloseTrainer() {
  if (!m_openTrainer) return;
  m_trainers.push_back(std::move(*m_openTrainer));
  m_openTrainer.reset();
}

void Z80Assembler::DirectiveSAVEPOK() {
  m_request.pokPath = GetOutputPath(".pok");
  m_request.pok = 1;
}

void Z80Assembler::DirectivePOKTRAINER() {
  if (m_pass != AssemblerPass::main) return;
  if (!m_request.pok)
    Fail(Status::no_target, "POKTRAINER used without first specifying SAVEPOK", m_statement.operationColumn);
  CloseTrainer();
  CheckArgumentCount(1);
  std::string_view name = m_statement.arguments[0].text;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  PokTrainerBlock block;
  block.name = std::string(name);
  block.page = static_cast<uint8_t>(m_location.ramPage);
  m_openTrainer = std::move(block);
}

void Z80Assembler::DirectiveENDPOKTRAINER() { CloseTrainer(); }

void Z80Assembler::GeneratePOKFile() {
  if (m_trainers.empty()) {
    Message(MessageStyle::warning,
            GetDirectiveName(46) + " used, but no trainers defined with " + GetDirectiveName(47));
    return;
  }
  const auto path = DefaultOutputPath(
      m_request.pokPath, ".pok", "POK file generation has been disabled as the default POK file path is same as source file: ");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::trunc);
  if (!out) Fail(Status::save_file_error, "Unable to create POK file: " + path.string(), 0);
  for (const PokTrainerBlock& t : m_trainers) {
    auto page = m_pages.find(t.page);
    if (page == m_pages.end()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "$%02X", static_cast<unsigned>(t.page));
      Message(MessageStyle::error, "Warning - unable to find RAM page " + std::string(hex) + " when writing trainer " + t.name);
      continue;
    }
    out << "N" << t.name << "\n";
    const uint32_t count = static_cast<uint32_t>(std::count(t.addresses.begin(), t.addresses.end(), true));
    trainersGenerated.emplace_back(count, t.name);
    const std::string bank = t.page < 8 ? std::to_string(t.page) : "8";
    uint32_t done = 0;
    for (uint32_t a = 0; a < 65536; ++a) {
      if (!t.addresses[a]) continue;
      ++done;
      const uint32_t offset = a - page->second.origin;
      const unsigned value = offset < page->second.data.size() ? page->second.data[offset] : 255;
      out << (done == count ? "Z" : "M") << " " << bank << " " << a << " " << value << " 0\n";
    }
  }
  out << "Y\n";
  out.close();
  if (out.fail()) Fail(Status::save_file_error, "Unable to write POK file: " + path.string(), 0);
  filesWritten.push_back(path);
}

// ---- BREAK ----

namespace {
const std::vector<std::string> kBreakTypes{"HERE",      "BRANCH",         "NO_BRANCH", "READ",      "WRITE",
                                           "READ_WRITE", "PORT_READ",     "PORT_WRITE", "PORT_READ_WRITE",
                                           "CONDITION", "DI_HALT",        "INT_TAKEN", "NMI_TAKEN", "INT_RETRIGGERED"};
const std::vector<std::string> kBreakParameters{"CONDITION", "COMMENT", "ONESHOT", "SNIPPET", "LENGTH",
                                                "VALUE",     "ADDRESS", "RAM",     "ROM",     "ADDRESS_MASK"};

std::string_view FirstWord(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
  return t.substr(0, i);
}

std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}
}  // namespace

void Z80Assembler::DirectiveBREAK() {
  if (m_pass == AssemblerPass::listing) return;
  BreakDirective request;
  request.location = PageDescriptor{m_location.address, m_location.ramPage, ROMType::any};
  if (m_statement.arguments.empty()) {
    request.type = 1;
    request.comment = "BREAK HERE";
  } else if (!ParseBreakDirective(request)) {
    return;
  }
  request.sourcePath = GetCurrentSourcePath();
  request.sourceLine = m_positions.empty() ? 0 : m_positions.back().line;
  breakDirectives.push_back(std::move(request));
}

bool Z80Assembler::ParseBreakDirective(BreakDirective& request) {
  const StatementArgument& first = m_statement.arguments[0];
  const std::string_view typeWord = FirstWord(first.text);
  const size_t type = MatchKeyword(typeWord, kBreakTypes);
  if (type == kBreakTypes.size()) {
    std::string message = "Unrecognised BREAK type '" + std::string(first.text) + "'";
    std::string suggestion;
    if (utils::DidYouMean(kBreakTypes, first.text, suggestion)) message += suggestion;
    Fail(Status::unknown_break_type, message, first.column);
  }
  request.type = static_cast<int32_t>(type + 1);
  std::vector<bool> used(kBreakParameters.size(), false);
  const std::string_view rest = TrimBlanks(first.text.substr(typeWord.size()));
  if (request.type == 10) {
    if (rest.empty()) Fail(Status::insufficient_arguments, "Missing CONDITION value", first.column + typeWord.size());
    request.condition = std::string(rest);
    used[0] = true;
  } else if (!rest.empty()) {
    Fail(Status::extra_arguments, "Unexpected argument after the BREAK type: '" + std::string(first.text) + "'",
         first.column + typeWord.size());
  }
  for (size_t i = 1; i < m_statement.arguments.size(); ++i) {
    const StatementArgument& a = m_statement.arguments[i];
    const std::string_view word = FirstWord(a.text);
    const size_t k = MatchKeyword(word, kBreakParameters);
    if (k == kBreakParameters.size()) {
      std::string message = "Unrecognised BREAK option '" + std::string(word) + "'";
      std::string suggestion;
      if (utils::DidYouMean(kBreakParameters, word, suggestion)) message += suggestion;
      Fail(Status::unrecognised_value, message, a.column);
    }
    if (used[k]) Fail(Status::bad_value, "BREAK parameter already used: " + kBreakParameters[k], a.column);
    used[k] = true;
    std::string_view value = TrimBlanks(a.text.substr(word.size()));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // A number of this parameter; false when the statement waits for the fix-up pass.
    int64_t number = 0;
    const auto readNumber = [&](int64_t limit, const char* description) {
      const size_t column = a.column + (value.data() - a.text.data());
      if (!ParseNumber(value, number, column, m_pass != AssemblerPass::main, true)) {
        if (m_evaluator->LastResult() == utils::Evaluator::Result::unknown_symbol) return false;
        ThrowCannotEvaluate(value, column);
      }
      if (limit >= 0 && number > limit) {
        std::string t(value);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
        Fail(Status::number_out_of_range,
             std::string(description) + ": \"" + t + "\" : " + utils::Evaluator::ResultToString(m_evaluator->LastResult()),
             a.column + m_evaluator->ErrorOffset());
      }
      return true;
    };
    const auto defer = [&]() {
      RecordForwardReference();
      return false;
    };
    switch (k) {
      case 0:
        if (value.empty()) Fail(Status::expected_value, "Missing CONDITION value", a.column);
        request.condition = std::string(value);
        break;
      case 1: request.comment = std::string(value); break;
      case 2:
        request.oneShot = true;
        if (!value.empty()) Message(MessageStyle::warning, "BREAK ONESHOT ignoring parameter: " + std::string(value));
        break;
      case 3:
        if (!readNumber(10, "snippet number")) return defer();
        request.snippet = static_cast<uint64_t>(number);
        break;
      case 4:
        if (!readNumber(-1, "")) return defer();
        request.length = static_cast<uint16_t>(number);
        break;
      case 5:
        if (!readNumber(255, "VALUE parameter")) return defer();
        request.value = static_cast<uint8_t>(number);
        break;
      case 6:
        if (!readNumber(-1, "")) return defer();
        request.location.address = static_cast<uint16_t>(number);
        break;
      case 7:
        if (!readNumber(9, "RAM page")) return defer();
        request.location.ramPage = static_cast<RAMPage>(number);
        request.location.rom = ROMType::any;
        break;
      case 8:
        if (!readNumber(20, "ROM number")) return defer();
        request.location.rom = static_cast<ROMType>(number);
        request.location.ramPage = RAMPage::any;
        break;
      case 9:
        if (!readNumber(-1, "")) return defer();
        request.addressMask = static_cast<uint16_t>(number);
        break;
      default: break;
    }
  }
  if ((request.type == 7 || request.type == 8 || request.type == 9) && !used[6])
    Fail(Status::expected_value, "Port ADDRESS must be specified", first.column + first.text.size());
  if (request.comment.empty()) {
    std::string text = std::string(m_statement.operation) + " ";
    for (size_t i = 0; i < m_statement.arguments.size(); ++i) text += (i ? "," : "") + std::string(m_statement.arguments[i].text);
    request.comment = text;
  }
  return true;
}

// ---- state dump ----

void Z80Assembler::EmitDumpHeader(const std::string& title) {
  Message(MessageStyle::info, "");
  Message(MessageStyle::info, title);
  Message(MessageStyle::info, std::string(title.size(), '='));
  Message(MessageStyle::info, "");
}

void Z80Assembler::DumpState(bool withForwardReferences) {
  const auto info = [this](const std::string& text) { Message(MessageStyle::info, text); };
  const auto sorted = [](const auto& table) {
    std::vector<std::string_view> names;
    for (const auto& entry : table) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto where = [this](const DefinitionLocation& d) {
    if (!d.file) return std::string();
    return "@ " + FileNumberToName(d.file) + "(" + std::to_string(d.line) + ")";
  };
  EmitDumpHeader("Assembler State Start");
  EmitDumpHeader(std::to_string(m_sources.size()) + " Source Files");
  for (size_t i = 0; i < m_sources.size(); ++i)
    info("  #" + std::to_string(i + 1) + " Path: " + m_sources[i]->GetDisplayPath() +
         ". Size: " + std::to_string(m_sources[i]->GetData().size()));
  EmitDumpHeader(std::to_string(m_pages.size()) + " Assembled RAM Pages");
  for (const auto& [bank, page] : m_pages)
    info("  Page " + utils::HexByte(bank) + ". Start: " + utils::HexDword(page.origin) + ", Extent start: " +
         utils::HexDword(page.extentStart < 0 ? 0 : static_cast<uint32_t>(page.extentStart)) +
         ", Extent end: " + utils::HexDword(page.extentEnd < 0 ? 0 : static_cast<uint32_t>(page.extentEnd)));
  EmitDumpHeader(std::to_string(m_identifiers.size()) + " Identifiers");
  for (const std::string_view name : sorted(m_identifiers)) {
    const AsmIdentifier& id = m_identifiers.at(name);
    info("  " + std::string(name) + " = " +
         (id.isString ? "\"" + std::string(id.text) + "\"" : std::to_string(id.value)) +
         ". Mutable: " + (id.redefinable ? "true" : "false") + ". Ref. count: " + std::to_string(id.references));
  }
  EmitDumpHeader(std::to_string(m_labels.size()) + " Labels");
  for (const std::string_view name : sorted(m_labels)) {
    const AsmLabel& l = m_labels.at(name);
    std::string line = "  Name " + std::string(name) + "=" + utils::PageDescriptorToHex(l.location) +
                       ". Ref. count: " + std::to_string(l.references) +
                       ". Local Variables: " + std::to_string(l.localLabels.size());
    if (!l.structType.empty()) line += ". Struct type: " + std::string(l.structType);
    info(line);
    for (const AsmLocalLabel& local : l.localLabels)
      info("    ." + std::string(local.name) + "=" + utils::PageDescriptorToHex(local.location));
  }
  EmitDumpHeader(std::to_string(m_structs.size()) + " STRUCTs");
  for (const std::string_view name : sorted(m_structs)) {
    const AsmStruct& s = m_structs.at(name);
    info("  STRUCT " + std::string(name) + ". " + where(s.definition) + ". Size " + std::to_string(s.size) +
         " bytes. Ref. count " + std::to_string(s.references) + ". Members " + std::to_string(s.members.size()));
    for (const AsmStructMember& m : s.members)
      info("    Member " + std::string(m.name) + ". Offset +" + std::to_string(m.offset) + ". Size " +
           std::to_string(m.initialBytes.size()) + " bytes. Is instruction? " + (m.instruction ? "true" : "false"));
  }
  EmitDumpHeader(std::to_string(m_macros.size()) + " MACROs");
  for (const std::string_view name : sorted(m_macros)) {
    const AsmMacro& m = m_macros.at(name);
    info("  MACRO " + std::string(name) + ". " + where(m.definition) + ". Number of parameters " +
         std::to_string(m.parameters.size()) + ". Ref. count " + std::to_string(m.references));
    if (!m.parameters.empty()) {
      std::string list;
      for (const auto p : m.parameters) list += (list.empty() ? "" : ", ") + std::string(p);
      info("    Parameters: " + list);
    }
    info("    Definition (" + std::to_string(m.body.size()) + " lines)");
    for (const auto line : m.body) info("      " + std::string(line));
    if (!m.localLabels.empty()) {
      info("    " + std::to_string(m.localLabels.size()) + " Local Labels");
      for (const auto l : m.localLabels) info("    " + std::string(l));
    }
  }
  EmitDumpHeader(std::to_string(m_repts.size()) + " REPTs");
  for (const std::string_view name : sorted(m_repts)) {
    const AsmRept& r = m_repts.at(name);
    info("  Reference Name " + std::string(name) + ". Declared in " +
         FileNumberToName(static_cast<uint32_t>(r.file)) + "(" + std::to_string(r.line) + ")");
    info("    Repeated Block (" + std::to_string(r.lines.size()) + " lines)");
    for (const auto& [line, text] : r.lines) info("    " + std::string(text) + " (line " + std::to_string(line) + ")");
    if (!r.localLabels.empty()) {
      info("    " + std::to_string(r.localLabels.size()) + " Local Labels");
      for (const auto l : r.localLabels) info("    " + std::string(l));
    }
  }
  if (withForwardReferences) {
    EmitDumpHeader(std::to_string(m_forwards.size()) + " Forward References");
    size_t n = 0;
    for (const ForwardReference& f : m_forwards) {
      const std::optional<uint32_t> file = f.positions.empty() ? std::nullopt : f.positions.back().file;
      info("  #" + std::to_string(++n) + " Path " + FileNumberToName(file) + "(" + std::to_string(f.line) +
           "). Scope: " + std::string(f.mainLabel) + ". Address = " + utils::PageDescriptorToHex(f.location) +
           ". Line: " + std::string(f.statement.line));
    }
  }
  EmitDumpHeader(std::to_string(m_pages.size()) + " Assembled RAM Pages");
  for (const auto& [bank, page] : m_pages) {
    info("Page " + utils::HexByte(bank));
    const bool empty = page.extentStart < 0;
    info(std::string("         Empty: ") + (empty ? "true" : "false"));
    if (!empty) {
      info("  Extent start: $" + utils::ToHex32(static_cast<uint32_t>(page.extentStart)));
      info("    Extent end: $" + utils::ToHex32(static_cast<uint32_t>(page.extentEnd)));
      info("     RAM start: $" + utils::ToHex32(page.origin));
    }
  }
  EmitDumpHeader("Miscellaneous");
  info("Target: " + ModelToString(m_request.target));
  EmitDumpHeader("Assembler State End");
}

}  // namespace velvz80
