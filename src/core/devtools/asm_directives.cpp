// The assembler's directive table and the handlers of the memory, symbol,
// source and control directives. The other directives have units of their
// own: conditionals and blocks (asm_blocks.cpp), assertions
// (asm_assertions.cpp), outputs and tapes (asm_output_directives.cpp) and
// BREAK (asm_break.cpp).

#include "core/devtools/asm_assembler.h"

#include "core/devtools/asm_intel_hex.h"
#include "core/devtools/asm_text.h"
#include "core/devtools/system_variable_catalogue.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// Both limits are passed to Load and so apply to the file as stored. For INCHEX that is the hex
// text, which is longer than the bytes decoded from it.
constexpr uint64_t kMaxIncbin = 65536;
constexpr uint64_t kMaxInchex = 200000;

// kOn is the index of ON in this list, so the two must change together.
const std::vector<std::string> kSwitches{"OFF", "ON"};
constexpr size_t kOn = 1;
// With a single kind, a successful match is enough and DirectiveIMPORT ignores the index. A second
// kind would need a branch there.
const std::vector<std::string> kImportKinds{"SYSVARS"};
// DirectiveMEMCOPYMODE casts the index straight to MemoryCopyMode, so this order has to agree with
// that enum.
const std::vector<std::string> kCopyModes{"NEW", "SPARSE", "EXTENT"};

}  // namespace

// ---- the table ----

void Z80Assembler::AddDirective(const char* name, AsmDirective id, Handler handler, uint32_t flags) {
  // Two tables are filled: name to entry, and id back to name. When several names share an id, the
  // last one added is the name GetDirectiveName returns; for D::target that is TARGET, because its
  // row follows DEVICE.
  m_directives[name] = DirectiveEntry{id, flags, handler};
  m_directiveNames[id] = name;
}

// An alias is simply another row with the same id and handler, as with SAVESNAP and SAVESNA.
// Swapping two alias rows also changes the name that messages show.
void Z80Assembler::RegisterDirectives() {
  using Z = Z80Assembler;
  using D = AsmDirective;
  struct Row {
    const char* name;
    AsmDirective id;
    Handler handler;
    uint32_t flags;
  };
  // The order of the rows is the order of the name table's iteration, which
  // the directive names list and the "Did you mean" suggestions show.
  static const Row kRows[] = {
      {"ALIGN",          D::align,          &Z::DirectiveALIGN,          0},
      {"INCBIN",         D::incbin,         &Z::DirectiveINCBIN,         0},
      {"INCHEX",         D::inchex,         &Z::DirectiveINCHEX,         0},
      {"DEVICE",         D::target,         &Z::DirectiveTARGET,         0},
      {"TARGET",         D::target,         &Z::DirectiveTARGET,         0},
      {"INCLUDE",        D::include,        &Z::DirectiveINCLUDE,        0},
      {"DISPLAY",        D::display,        &Z::DirectiveDISPLAY,        0},
      {"ORG",            D::org,            &Z::DirectiveORG,            0},
      {"BANK",           D::bank,           &Z::DirectiveBANK,           0},
      {"DEFINE",         D::define,         &Z::DirectiveDEFINE,         0},
      {"DEFL",           D::defl,           &Z::DirectiveDEFL,           kExpressionArguments},
      {"=",              D::defl,           &Z::DirectiveDEFL,           kExpressionArguments},
      {"DEFNM",          D::defnm,          &Z::DirectiveDEFNM,          0},
      {"EQU",            D::equ,            &Z::DirectiveEQU,            kExpressionArguments},
      {"IFDEF",          D::ifdef,          &Z::DirectiveIFDEF,          kConditional},
      {"IFNDEF",         D::ifndef,         &Z::DirectiveIFNDEF,         kConditional},
      {"IFLABEL",        D::iflabel,        &Z::DirectiveIFLABEL,        kConditional},
      {"IFNLABEL",       D::ifnlabel,       &Z::DirectiveIFNLABEL,       kConditional},
      {"ENDIF",          D::endif,          &Z::DirectiveENDIF,          kConditional},
      {"ELSE",           D::elseBranch,     &Z::DirectiveELSE,           kConditional},
      {"STRUCT",         D::structure,      &Z::DirectiveSTRUCT,         0},
      {"ENDS",           D::ends,           &Z::DirectiveENDS,           0},
      {"MACRO",          D::macro,          &Z::DirectiveMACRO,          0},
      {"ENDM",           D::endm,           &Z::DirectiveENDM,           0},
      {"REPT",           D::rept,           &Z::DirectiveREPT,           0},
      {"ENDR",           D::endr,           &Z::DirectiveENDR,           0},
      {"IF",             D::ifExpression,   &Z::DirectiveIF,             kConditional},
      {"ASSERT",         D::assertion,      &Z::DirectiveASSERT,         0},
      {"ASSERTIFDEF",    D::assertIfdef,    &Z::DirectiveASSERTIFDEF,    0},
      {"ASSERTIFNDEF",   D::assertIfndef,   &Z::DirectiveASSERTIFNDEF,   0},
      {"ASSERTSTR",      D::assertStr,      &Z::DirectiveASSERTSTR,      0},
      {"END",            D::end,            &Z::DirectiveEND,            0},
      {"SAVESYMBOLS",    D::saveSymbols,    &Z::DirectiveSAVESYMBOLS,    0},
      {"LABELSLIST",     D::saveSymbols,    &Z::DirectiveSAVESYMBOLS,    0},
      {"SAVELISTING",    D::saveListing,    &Z::DirectiveSAVELISTING,    0},
      {"SAVESNAP",       D::saveSnap,       &Z::DirectiveSAVESNAP,       0},
      {"SAVESNA",        D::saveSnap,       &Z::DirectiveSAVESNAP,       0},
      {"SAVEBIN",        D::saveBin,        &Z::DirectiveSAVEBIN,        0},
      {"SAVEHEX",        D::saveHex,        &Z::DirectiveSAVEHEX,        0},
      {"SAVETAP",        D::saveTap,        &Z::DirectiveSAVETAP,        0},
      {"SAVETAPE",       D::saveTape,       &Z::DirectiveSAVETAPE,       0},
      {"TAPEINFO",       D::tapeInfo,       &Z::DirectiveTAPEINFO,       0},
      {"EXECUTE",        D::execute,        &Z::DirectiveEXECUTE,        0},
      {"TAPELOADEREXEC", D::tapeLoaderExec, &Z::DirectiveTAPELOADEREXEC, 0},
      {"TAPEPROGNAME",   D::tapeProgName,   &Z::DirectiveTAPEPROGNAME,   0},
      {"SAVEPOK",        D::savePok,        &Z::DirectiveSAVEPOK,        0},
      {"POKTRAINER",     D::pokTrainer,     &Z::DirectivePOKTRAINER,     0},
      {"ENDPOKTRAINER",  D::endPokTrainer,  &Z::DirectiveENDPOKTRAINER,  0},
      {"BREAK",          D::breakpoint,     &Z::DirectiveBREAK,          kExpressionArguments},
      {"UNREFS",         D::unrefs,         &Z::DirectiveUNREFS,         0},
      {"IMPORT",         D::importSymbols,  &Z::DirectiveIMPORT,         0},
      {"SETREGISTER",    D::setRegister,    &Z::DirectiveSETREGISTER,    0},
      {"MEMCOPYMODE",    D::memCopyMode,    &Z::DirectiveMEMCOPYMODE,    0},
      {"VERBOSE",        D::verbose,        &Z::DirectiveVERBOSE,        0},
      {"TRACE",          D::trace,          &Z::DirectiveTRACE,          0},
  };
  for (const Row& row : kRows) AddDirective(row.name, row.id, row.handler, row.flags);
}

// An id without a row yields a placeholder text, so building an error message cannot fail on it.
std::string Z80Assembler::GetDirectiveName(AsmDirective id) const {
  auto it = m_directiveNames.find(id);
  return it == m_directiveNames.end() ? "<BadDirectiveEnum>" : it->second;
}

std::string Z80Assembler::CurrentDirectiveName() const { return GetDirectiveName(m_statement.directiveId); }

// The table and the list are both built on first use, and the list is then kept. A directive added
// after that first call would not appear in it. The reference stays valid as long as the assembler
// does.
const std::vector<std::string>& Z80Assembler::GetDirectiveNames() {
  if (m_directives.empty()) RegisterDirectives();
  if (m_directiveNameList.empty())
    for (const auto& [name, entry] : m_directives) m_directiveNameList.emplace_back(name);
  return m_directiveNameList;
}

// Only the word is upper-cased, so the entries of `list` must be in capitals already. The whole
// word has to match, not a prefix: `on` gives 1 in kSwitches, while `o` gives 2, the list size,
// which callers test as "not found".
size_t Z80Assembler::MatchKeyword(std::string_view word, const std::vector<std::string>& list) const {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].size() != word.size()) continue;
    bool same = true;
    for (size_t k = 0; k < word.size() && same; ++k) same = asm_text::UpperAscii(word[k]) == list[i][k];
    if (same) return i;
  }
  return list.size();
}

// Unlike MatchKeyword, this reports a miss itself, with the keywords as suggestions. Callers can
// therefore use the result as a valid index or cast it without a check.
size_t Z80Assembler::MatchKeywordArgument(const StatementArgument& argument, const std::vector<std::string>& keywords,
                                          const std::string& what) {
  const size_t k = MatchKeyword(argument.text, keywords);
  if (k == keywords.size())
    FailWithSuggestions(Status::unrecognised_value, "Unrecognised " + what + " '" + std::string(argument.text) + "'",
                        keywords, argument.text, argument.column);
  return k;
}

// A directive without an argument means ON, so a plain VERBOSE switches the flag on. Any word
// other than ON or OFF is an error.
void Z80Assembler::ParseOnOffArgument(AsmDirective id, bool& value) {
  if (m_statement.arguments.empty()) {
    value = true;
    return;
  }
  value = MatchKeywordArgument(m_statement.arguments[0], kSwitches, GetDirectiveName(id) + " argument") == kOn;
}

// ---- memory ----

void Z80Assembler::DirectiveORG() { m_location.address = static_cast<uint16_t>(GetNumericArgument(true, true)); }

// Only the location moves; no filler bytes are emitted for the gap.
void Z80Assembler::DirectiveALIGN() {
  const int64_t n = GetNumericArgument(true, true);
  // Zero has to be refused before the remainder below, which would divide by it.
  if (n == 0)
    Fail(Status::number_out_of_range, CurrentDirectiveName() + ": invalid value 0", m_statement.operationColumn);
  const uint16_t a = m_location.address;
  // With address 32771 and n = 16 the remainder is 3, so 13 is added and the location becomes
  // 32784. An address that is already a multiple stays put. A result of 65536 wraps to 0 in the
  // cast.
  if (a % n != 0) m_location.address = static_cast<uint16_t>(a + n - (a % n));
}

// m_banksAllowed follows the model chosen by DirectiveTARGET, so a TARGET line that enables banks
// has to come before the BANK line that needs them.
void Z80Assembler::DirectiveBANK() {
  if (!m_banksAllowed)
    Fail(Status::target_unsupported,
         "The current target does not support the BANK command: " + ModelToString(m_request.target),
         m_statement.operationColumn);
  const int64_t b = GetNumericArgument(true, false);
  // The range is tested on the full number, before the cast to 8 bits could turn 256 into bank 0.
  if (b < 0 || b > 7) Fail(Status::number_out_of_range, "BANK out of range: " + std::to_string(b), FirstArgumentColumn());
  SelectBank(static_cast<uint8_t>(b));
}

// The model is changed for the statements that follow: BANK, DEFNM strings and IMPORT all depend
// on it. For some models the location moves as well, so an ORG meant to hold must come after
// TARGET.
void Z80Assembler::DirectiveTARGET() {
  CheckArgumentCount(1);
  const std::string_view name = m_statement.arguments[0].text;
  const Model model = ModelFromName(memview(name));
  if (model == Model::none)
    FailWithSuggestions(Status::unknown_target, "Unknown target '" + std::string(name) + "'", GetAllModelNames(), name,
                        m_statement.arguments[0].column);
  m_request.target = model;
  // The flag is assigned in both directions, so a later TARGET with a model outside this group
  // forbids BANK again.
  m_banksAllowed = model == Model::spectrum_128k || model == Model::spectrum_plus2 ||
                  model == Model::spectrum_plus2A || model == Model::spectrum_plus3;
  // This stays empty for models without a start address of their own, and the current location is
  // then kept. The same happens for the ZX80 and ZX81 when no services are attached.
  std::optional<uint16_t> origin;
  if (model == Model::ace) origin = 15600;
  if ((model == Model::zx80 || model == Model::zx81) && m_services) origin = m_services->LoaderCodeAddress(model);
  if (origin) {
    m_location.address = *origin;
    Message(MessageStyle::info, "TARGET setting ORG to " + utils::HexWord(m_location.address));
  }
}

// The file's bytes go unchanged to the current location. A file that cannot be loaded within the
// limit stops with an error before anything is emitted.
void Z80Assembler::DirectiveINCBIN() {
  const std::shared_ptr<DataSource> source = MakeArgumentDataSource();
  if (source->Load(kMaxIncbin) != Status::ok)
    Fail(Status::load_file_error, "INCBIN: Unable to load: " + source->GetDisplayPath(), m_statement.operationColumn);
  // This refers to the buffer inside `source`, so `source` must live until EmitBytes is done.
  const std::vector<uint8_t>& data = source->GetData();
  // The pass test keeps the message from being repeated when the line is processed again in
  // another pass.
  if (m_pass == AssemblerPass::main && m_request.verbose)
    Message(MessageStyle::info,
            "INCBIN " + std::to_string(data.size()) + " bytes from \"" + source->GetDisplayPath() + "\"");
  EmitBytes(data.data(), data.size());
}

// The whole file is decoded into one block before the location is touched, so a decoding error
// emits nothing. The second argument, when given, supplies the start address.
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
  // The location must move before EmitBytes, which writes from there. Without a start address the
  // bytes follow the current location.
  if (start) m_location.address = *start;
  EmitBytes(bytes.data(), bytes.size());
}

// Strings are converted to the target's own character codes and each number becomes one byte. All
// of it gathers in `buffer` and is emitted once at the end, so an error in a late argument leaves
// none of the statement's bytes behind.
void Z80Assembler::DirectiveDEFNM() {
  CheckMinArgumentCount(1);
  std::vector<uint8_t> buffer;
  // Set once a number of this statement has had to wait, so that several unresolved arguments
  // still record a single forward reference.
  bool deferred = false;
  for (const StatementArgument& a : m_statement.arguments) {
    std::string_view text;
    if (GetStringArgument(a, text)) {
      const Model target = m_request.target;
      // Only strings need a target, since their codes depend on the machine. A DEFNM made up of
      // numbers gets by without one.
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
    // An unresolved number does not end the loop: a zero holds its place, so the statement keeps
    // its full length and the code after it keeps its addresses.
    if (!EvaluateOrDefer(a.text, a.column, false, value)) {
      if (!deferred) RecordForwardReference();
      deferred = true;
      value = 0;  // the fix-up pass writes the real byte
    }
    // The unsigned cast lets one comparison cover both ends: -1 becomes a huge number and is
    // refused like 256, while 255 passes.
    if (static_cast<uint64_t>(value) >= 256)
      Fail(Status::number_out_of_range, "DEFNM byte out of range: " + std::to_string(value), a.column);
    buffer.push_back(static_cast<uint8_t>(value));
  }
  EmitBytes(buffer.data(), buffer.size());
}

// ---- symbols and sources ----

void Z80Assembler::DirectiveDEFINE() {
  // Running the same line again would meet the identifier it had set before and report it as a
  // duplicate.
  if (m_pass == AssemblerPass::listing) return;
  CheckOneOrTwoArguments();
  const StatementArgument& nameArg = m_statement.arguments[0];
  const std::string_view name = nameArg.text;
  // Only an identifier that is not redefinable blocks the name. One made by DEFL does not stop
  // DEFINE.
  if (const AsmIdentifier* existing = LookupIdentifier(name); existing && !existing->redefinable)
    Fail(Status::duplicate_identifier,
         "Identifier '" + std::string(name) + "' already exists with value: " +
             (existing->isString ? std::string(existing->text) : std::to_string(existing->value)) +
             AppendSourceLocation(existing->definition) +
             ". Use DEFL if you wish to create an identifier that can be redefined.",
         nameArg.column);
  CheckName(name, nameArg.column, Status::bad_label, "Invalid DEFINE identifier name: ");
  AsmIdentifier id;
  // A name without a value counts as 1, so `DEFINE DEBUG` can be used as a true number.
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
  // The place is kept so that a later duplicate can report where the name was first defined.
  id.definition = Here();
  SetIdentifier(name, id, false);
}

// Unlike DEFINE, this also runs in the listing pass, where only the name check is skipped. The
// value may change from line to line, so it has to be set again for each line to see the value
// that holds at that point.
void Z80Assembler::DirectiveDEFL() {
  if (m_statement.label.empty()) Fail(Status::insufficient_arguments, "DEFL: expected label", 0);
  if (m_statement.label[0] == '.') Fail(Status::local_label_prohibited, "DEFL: cannot use local", 0);
  CheckArgumentCount(1);
  if (m_pass != AssemblerPass::listing) CheckName(m_statement.label, 0, Status::bad_label, "Invalid DEFL name: ");
  AsmIdentifier id;
  // This mark is what DirectiveDEFINE tests before it reports a duplicate.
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

// EQU creates no label. It expects the statement's label to be in m_labels already and replaces
// the address stored there with the given value.
void Z80Assembler::DirectiveEQU() {
  if (m_statement.label.empty()) Fail(Status::insufficient_arguments, "EQU: expected label", 0);
  CheckOneOrTwoArguments();
  // Both arguments are read through this helper, which accepts 0 to 65535. The unsigned cast turns
  // a negative number into a huge one, so it fails the same test.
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
    // Testing the upper end is enough, because `word` has already refused negative numbers.
    if (*bank > 7)
      Fail(Status::number_out_of_range, "EQU: bank number must be between 0 and 7", m_statement.arguments[1].column);
  }
  auto it = m_labels.find(m_statement.label);
  // A missing label is tolerated in the listing pass, where the line then has no effect. In any
  // other pass it means the label was not entered before the handler ran.
  if (it == m_labels.end()) {
    if (m_pass == AssemblerPass::listing) return;
    Fail(Status::internal_error, "Internal error. Couldn't find label " + std::string(m_statement.label), 0);
  }
  it->second.location.address = static_cast<uint16_t>(value);
  // Without a bank argument the label keeps the RAM page it already had.
  if (bank) it->second.location.ramPage = static_cast<RAMPage>(*bank);
}

// The text appears in the main pass alone, so it is not repeated. Strings and decimal numbers are
// joined without a separator: `DISPLAY "Size: ",10` shows `Size: 10`.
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
  // The lines of the included source are parsed into the same m_statement. The copy is put back
  // afterwards, so whatever still handles the INCLUDE line finds its own fields.
  const StatementState saved = m_statement;
  // Recording the line now puts it ahead of the lines of the included source in the listing.
  if (m_recordListing && m_pass == AssemblerPass::main) RecordListingLine(m_blocks.back().kind, m_statement.directiveId);
  Include(source);
  m_statement = saved;
  // This is set after Include returns, because an INCLUDE inside the included source writes the
  // same flag. The condition repeats the one under which the line was recorded above.
  m_includeListed = m_recordListing && m_pass == AssemblerPass::main;
}

// An optional argument sets the start address, cut to 16 bits. Without one, startAddress keeps its
// earlier value.
void Z80Assembler::DirectiveEND() {
  if (!m_statement.arguments.empty()) {
    const int64_t v = GetNumericArgument(true, false);
    startAddress = static_cast<uint16_t>(v);
  }
  m_lineContinue = false;
}

// ---- control ----

void Z80Assembler::DirectiveUNREFS() { ParseOnOffArgument(AsmDirective::unrefs, m_unrefs); }

void Z80Assembler::DirectiveVERBOSE() {
  // The setting passes through a local because ParseOnOffArgument writes to a bool reference. The
  // new value applies from here on, for example to the byte counts reported by INCBIN and INCHEX.
  bool on = m_request.verbose != 0;
  ParseOnOffArgument(AsmDirective::verbose, on);
  m_request.verbose = on;
}

void Z80Assembler::DirectiveTRACE() {
  // The same detour through a local bool as in DirectiveVERBOSE.
  bool on = m_request.trace != 0;
  ParseOnOffArgument(AsmDirective::trace, on);
  m_request.trace = on;
}

void Z80Assembler::DirectiveIMPORT() {
  CheckArgumentCount(1);
  MatchKeywordArgument(m_statement.arguments[0], kImportKinds, "IMPORT type");
  ImportSystemVariables();
}

// The tables of the current target are entered as labels, in the main pass only. TARGET must
// therefore come before IMPORT; with no model set, a warning is given and nothing is added.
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
    // The model's own table comes first and the 48K table second. If a name stood in both, the 48K
    // row would replace the earlier one, with a warning if the addresses differ.
    case Model::spectrum_plus2: tables = {sysvars::Table128K(), sysvars::Table48K()}; break;
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3: tables = {sysvars::TablePlus3(), sysvars::Table48K()}; break;
    case Model::zx80: tables = {sysvars::TableZX80()}; break;
    case Model::zx81: tables = {sysvars::TableZX81()}; break;
    case Model::ace: tables = {sysvars::TableJupiterAce()}; break;
    // A model without a table is no error: the loop has nothing to do and the closing message
    // reports 0 symbols.
    default: break;
  }
  size_t count = 0;
  for (const auto& table : tables) {
    for (const SystemVariable& row : table) {
      AsmLabel label;
      // Leaving RAM page and ROM open ties the label to its address alone.
      label.location = PageDescriptor{row.address, RAMPage::any, ROMType::any};
      label.imported = 1;
      auto it = m_labels.find(row.name);
      // Only a different location is worth a warning, so importing the same table twice draws
      // none.
      if (it != m_labels.end() && !(it->second.location == label.location))
        Message(MessageStyle::warning, "Warning: imported label '" + std::string(row.name) +
                                           "' is overwriting existing with a different address. Old: " +
                                           utils::PageDescriptorToHex(it->second.location) +
                                           ". New: " + utils::PageDescriptorToHex(label.location));
      // The whole label is replaced, not just its location, so nothing else stored in an existing
      // one survives.
      m_labels[row.name] = label;
      // This counts rows, including those that overwrote a label.
      ++count;
    }
  }
  Message(MessageStyle::info,
          "Imported " + std::to_string(count) + " system variable symbols from " + ModelToString(target));
}

// The arguments are read as pairs of a register name and a value. Each complete statement appends
// its requests to registerRequests in source order.
void Z80Assembler::DirectiveSETREGISTER() {
  if (m_pass == AssemblerPass::listing) return;
  CheckMinArgumentCount(2);
  // Requests wait here until every pair has been evaluated. If they were appended directly, a
  // forward reference in the second pair would leave the first one recorded although the statement
  // is deferred as a whole.
  std::vector<RegisterRequest> local;
  for (size_t i = 0; i < m_statement.arguments.size(); i += 2) {
    const StatementArgument& n = m_statement.arguments[i];
    std::string lower(n.text);
    // Capitals move up by 32, so `A` (65) becomes `a` (97), and the lookup no longer depends on
    // how the source writes the name.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    const RegisterName* reg = FindRegisterName(lower);
    if (!reg) Fail(Status::unrecognised_value, "Unrecognised register name '" + std::string(n.text) + "'", n.column);
    // The minimum of two arguments does not ensure complete pairs. With three, the second round
    // has i = 2 and finds no argument 3, so the error points at the end of the statement.
    if (i + 1 >= m_statement.arguments.size()) Fail(Status::expected_value, "Expected register value", m_statement.endColumn);
    const StatementArgument& v = m_statement.arguments[i + 1];
    int64_t value = 0;
    if (!EvaluateOrDefer(v.text, v.column, true, value)) {
      RecordForwardReference();
      return;
    }
    local.push_back(RegisterRequest{std::string(reg->name), static_cast<uint16_t>(value)});
  }
  registerRequests.insert(registerRequests.end(), local.begin(), local.end());
}

// The mode is a single setting in the request, so a later MEMCOPYMODE replaces an earlier one.
void Z80Assembler::DirectiveMEMCOPYMODE() {
  CheckArgumentCount(1);
  m_request.memCopyMode =
      static_cast<MemoryCopyMode>(MatchKeywordArgument(m_statement.arguments[0], kCopyModes, "MEMCOPYMODE"));
}

}  // namespace velvz80
