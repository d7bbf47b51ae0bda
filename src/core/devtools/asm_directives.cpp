// The assembler's directive table and the handlers of the memory, symbol,
// source and control directives. The other directives have units of their
// own: conditionals and blocks (asm_blocks.cpp), assertions
// (asm_assertions.cpp), outputs and tapes (asm_output_directives.cpp) and
// BREAK (asm_break.cpp).

#include "core/devtools/asm_assembler.h"

#include "core/devtools/asm_intel_hex.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

constexpr uint64_t kMaxIncbin = 65536;
constexpr uint64_t kMaxInchex = 200000;

const std::vector<std::string> kSwitches{"OFF", "ON"};
const std::vector<std::string> kImportKinds{"SYSVARS"};
const std::vector<std::string> kCopyModes{"NEW", "SPARSE", "EXTENT"};

}  // namespace

// ---- the table ----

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

// ---- symbols and sources ----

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

}  // namespace velvz80
