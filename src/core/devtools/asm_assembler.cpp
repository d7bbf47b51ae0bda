#include "core/devtools/asm_assembler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "core/build_info.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

constexpr size_t kMaxPositions = 30;
constexpr int32_t kMaxMacroDepth = 100;
constexpr uint64_t kMaxSourceSize = 0x2000000;
constexpr int32_t kIdDEFL = 10;
constexpr int32_t kIdENDM = 23;
constexpr int32_t kIdREPT = 24;
constexpr int32_t kIdENDR = 25;

bool IsNameChar(char c) {
  return c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
  return buf;
}

std::string TabsToSpaces(std::string s) {
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

uint64_t NowNanos() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace


// ---- expressions ----

Z80AsmExpressionEvaluator::Z80AsmExpressionEvaluator(Z80Assembler* assembler) : m_assembler(assembler) {
  for (const OperatorDefinition& word : kKeywordOperators) AddOperator(word, 0);
  m_high = NextOperatorId();
  AddOperator(OperatorDefinition{"HIGH", m_high, 1, 0}, 3);
  m_low = NextOperatorId();
  AddOperator(OperatorDefinition{"LOW", m_low, 1, 0}, 3);
  m_word = NextOperatorId();
  AddOperator(OperatorDefinition{"WORD", m_word, 1, 0}, 3);
}

bool Z80AsmExpressionEvaluator::ResolveIdentifier(std::string_view identifier, int64_t& value) {
  if (identifier == "$") {
    value = m_assembler->m_location.address;
    return true;
  }
  return m_assembler->ResolveLabel(identifier, value);
}

bool Z80AsmExpressionEvaluator::EvaluateFunction(uint32_t id) {
  if (id != m_high && id != m_low && id != m_word) return false;
  const int64_t v = PopValue();
  if (id == m_high) PushValue((v >> 8) & 0xFF);
  if (id == m_low) PushValue(v & 0xFF);
  if (id == m_word) PushValue(v & 0xFFFF);
  return true;
}

// ---- construction and the assembly ----

Z80Assembler::Z80Assembler(MessageCallback callback) : m_callback(std::move(callback)) {
  m_evaluator = std::make_unique<Z80AsmExpressionEvaluator>(this);
  m_encoder = std::make_unique<Z80Instruction>(
      m_evaluator.get(),
      [this](const std::string_view& text, Z80Instruction::ValuePack& pack) { return OperandResolver(text, pack); });
}

Z80Assembler::~Z80Assembler() = default;

std::string_view Z80Assembler::Keep(std::string text) {
  m_textStore.push_back(std::move(text));
  return m_textStore.back();
}

void Z80Assembler::Fail(Status code, const std::string& message, size_t column) {
  throw AssemblerError(code, message, column);
}

void Z80Assembler::DefinePredefinedSymbols() {
  if (m_directives.empty()) RegisterDirectives();
  m_identifiers.clear();
  m_labels.clear();
  m_structs.clear();
  m_macros.clear();
  m_repts.clear();
  m_forwards.clear();
  m_pages.clear();
  m_page = nullptr;
  m_positions.clear();
  m_currentFile.reset();
  m_banksAllowed = false;
  m_sources.clear();
  m_identifierClock = 0;
  m_viewClock.reset();
  m_statement = StatementState();
  linesProcessed = 0;
  seconds = 0;
  instructions = 0;
  undocumented = 0;
  forwardReferences = 0;
  endAddress = 0;
  firstAddress.reset();
  startAddress.reset();
  filesWritten.clear();
  errorCode = Status::ok;
  errorFile.clear();
  errorLine = 0;
  errorColumn = 0;
  errorText.clear();
  openBlocks.clear();
  registerRequests.clear();
  m_unrefs = false;
  m_snapshots.clear();
  m_tapePath.clear();
  m_loadingScreen.reset();
  m_tapeStart.reset();
  m_tapeInfo.clear();
  m_tapeProgramName.clear();
  m_executeMode = AssemblerExecuteMode::automatic;
  m_loaderCall = LoaderCallForm::print;
  m_tapOrdinal = 0;
  m_viewTapOrdinal = 0;
  m_openTrainer.reset();
  m_trainers.clear();
  trainersGenerated.clear();
  breakDirectives.clear();
  m_listing.clear();
  m_listingBytes.clear();
  m_includeListed = false;
  m_fixupListingEntry.reset();
  m_recordListing = !m_request.readOnly;
  m_textStore.clear();
  ResetPassState(AssemblerPass::main);
  auto define = [this](const char* name, std::string text) {
    AsmIdentifier id;
    id.text = Keep(std::move(text));
    id.isString = 1;
    id.references = 1;
    m_identifiers[Keep(name)] = id;
  };
  define("__VELVANE__", velv::VersionText());
  define("__MANIFEST__", "[" + velv::BuildId() + "]");
}

void Z80Assembler::ResetPassState(AssemblerPass pass) {
  m_pass = pass;
  m_blocks.clear();
  m_blocks.push_back(AsmBlock{});
  m_expansion = ExpansionKind::none;
  m_openTrainer.reset();
  SelectBank(0xFF);
  m_statementBytes = 0;
  m_statementStart = 0;
  m_lineContinue = true;
  m_macroDepth = 0;
  m_mainLabel = {};
  m_structName = {};
  m_macroName = {};
  m_reptKey = {};
  m_reptKeysThisPass.clear();
  m_lineCounter = 0;
  m_openTrainer.reset();
  m_encoder->allowUndefined = pass == AssemblerPass::main;
}

Status Z80Assembler::Assemble(const AssemblyRequest& request) {
  m_request = request;
  DefinePredefinedSymbols();
  m_startNanos = NowNanos();
  m_endNanos = m_startNanos;
  try {
    Include(m_request.source);
    CloseTrainer();
    linesProcessed = m_lineCounter;
    endAddress = m_location.address;
    FixUpForwardReferences();
    ReportUnreferencedLabels(m_callback);
    if (!m_request.readOnly) WriteOutputs();
    Report();
  } catch (const AssemblerError& e) {
    ReportFailure(e);
    ListOpenBlocks();
    return e.code;
  }
  ListOpenBlocks();
  return Status::ok;
}

void Z80Assembler::ReportFailure(const AssemblerError& e) {
  errorCode = e.code;
  errorColumn = e.column;
  const std::string what = e.what();
  if (m_positions.empty()) {
    errorLine = 0;
    errorFile.clear();
    errorText = what.empty() ? "Unknown exception" : what;
    Message(MessageStyle::error, errorText);
    return;
  }
  const SourcePosition& inner = m_positions.back();
  errorLine = inner.line;
  errorFile = FileNumberToWidePath(inner.file);
  errorText = TabsToSpaces(FileNumberToName(inner.file) + "(" + std::to_string(inner.line) + ") : " + what);
  Message(MessageStyle::error, errorText);
  Message(MessageStyle::error, TabsToSpaces(std::string(m_statement.line)));
  Message(MessageStyle::error, std::string(e.column, ' ') + "^");
  if (inner.kind == ExpansionKind::macro) {
    Message(MessageStyle::info, "MACRO called from:");
    for (size_t i = m_positions.size() - 1; i-- > 0;) {
      const SourcePosition& p = m_positions[i];
      Message(MessageStyle::info, "  @ " + FileNumberToName(p.file) + "(" + std::to_string(p.line) + ")");
      if (p.kind != ExpansionKind::macro) break;
    }
  }
}

void Z80Assembler::ListOpenBlocks() {
  openBlocks.clear();
  for (size_t i = m_positions.size(); i-- > 0;) {
    const SourcePosition& p = m_positions[i];
    openBlocks.push_back(
        OpenBlockInfo{FileNumberToWidePath(p.file), p.line, p.kind == ExpansionKind::macro ? "macro" : "code"});
  }
}

void Z80Assembler::Report() {
  seconds = static_cast<float>(static_cast<double>(m_endNanos - m_startNanos) / 1e9);
  if (m_request.trace) {
    Message(MessageStyle::info, "There are " + std::to_string(registerRequests.size()) + " " + GetDirectiveName(44) +
                                    " requests");
    for (const RegisterRequest& r : registerRequests)
      Message(MessageStyle::info, "  Register " + r.name + " = " + utils::HexWord(r.value));
  }
  if (!m_request.trace && !m_request.summary) return;
  const float rate = seconds > 0 ? static_cast<float>(static_cast<double>(linesProcessed) / seconds) : 0.0f;
  std::ostringstream text;
  text << "Assembled " << linesProcessed << " lines in " << seconds << " seconds (" << rate << " lines/sec)";
  Message(MessageStyle::info, text.str());
  Message(MessageStyle::info, "Forward references resolved: " + std::to_string(forwardReferences));
  Message(MessageStyle::info, "Undocumented instructions used: " + std::to_string(undocumented));
  if (!trainersGenerated.empty())
    Message(MessageStyle::info, "POK trainers generated: " + std::to_string(trainersGenerated.size()));
}

AssembledProgram Z80Assembler::MakeProgram() const {
  AssembledProgram program;
  for (const auto& [bank, page] : m_pages) program.pages.push_back(page);
  program.copyMode = m_request.memCopyMode;
  program.endAddress = startAddress;
  if (m_request.source) program.mainSource = m_request.source->GetPath();
  program.saveTapAddress = m_tapeStart;
  program.tapeProgramName = m_tapeProgramName;
  program.callForm = m_loaderCall;
  program.loadingScreen = m_loadingScreen;
  static const char* kInfoNames[] = {"Title", "Publisher", "Author", "Year", "Language",
                                     "Type",  "Price",     "Protection", "Origin"};
  for (const auto& [id, text] : m_tapeInfo)
    program.tapeInfo.push_back(std::string(id < 9 ? kInfoNames[id] : "Comment") + ": " + text);
  program.outputTape = m_tapePath;
  program.executeMode = m_executeMode;
  program.snapshots = m_snapshots;
  return program;
}

// ---- sources and statements ----

void Z80Assembler::Include(const std::shared_ptr<DataSource>& source) {
  if (!source) Fail(Status::load_file_error, "Include: Unable to load: ", 0);
  if (source->GetKind() == DataSourceKind::File || source->GetKind() == DataSourceKind::ArchiveMember) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(source->GetPath(), ec);
    if (ec) Fail(Status::bad_path, "Include: Unable to make path absolute: " + source->GetDisplayPath(), 0);
    if (source->GetKind() == DataSourceKind::File) {
      source->SetPath(absolute);
    } else {
      std::string joined = absolute.string();
      AppendArchiveSeparator(joined);
      source->SetPath(joined + source->GetMember());
    }
  }
  // Two paths that differ only in letter case are two files here.
  std::optional<uint32_t> number;
  for (uint32_t i = 0; i < m_sources.size(); ++i)
    if (m_sources[i]->GetDisplayPath() == source->GetDisplayPath()) number = i;
  if (!number) {
    if (source->GetKind() != DataSourceKind::Memory && source->Load(kMaxSourceSize) != Status::ok)
      Fail(Status::load_file_error, "Include: Unable to load: " + source->GetDisplayPath(), 0);
    number = static_cast<uint32_t>(m_sources.size());
    m_sources.push_back(source);
  }
  if (m_positions.size() >= kMaxPositions)
    Fail(Status::max_nested_includes,
         "Include: reached maximum nesting level of " + std::to_string(m_positions.size()) + " files",
         m_statement.operationColumn);
  m_positions.push_back(SourcePosition{number, m_positions.empty() ? 0 : m_positions.back().line, m_expansion});
  m_currentFile = number;
  const std::shared_ptr<DataSource> keep = m_sources[*number];
  memview(keep->GetData()).ForEachLine([this](memview line, size_t index) {
    ++m_lineCounter;
    return ProcessSourceLine(line.str(), index);
  });
  m_positions.pop_back();
  if (!m_positions.empty()) m_currentFile = m_positions.back().file;
}

bool Z80Assembler::NextStatementToken(std::string_view line, size_t& cursor, std::string_view delimiters,
                                      std::string_view& token, size_t& column) {
  size_t i = cursor;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
  if (i >= line.size()) {
    cursor = i;
    token = {};
    return false;
  }
  const size_t start = i;
  column = start;
  if (line[start] == ';') {
    token = line.substr(start);
    cursor = line.size();
    return true;
  }
  char quote = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' && i >= start + 2 && IsAlnum(line[i - 1])) continue;
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (delimiters.find(c) != std::string_view::npos) {
      std::string_view t = line.substr(start, i - start);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
      if (t.empty()) break;
      token = t;
      cursor = c == ';' ? i : i + 1;
      return true;
    }
  }
  token = line.substr(start);
  cursor = line.size();
  return true;
}

bool Z80Assembler::ProcessSourceLine(std::string_view line, uint64_t index) {
  m_positions.back().line = index + 1;
  if (m_request.trace) {
    char head[16];
    std::snprintf(head, sizeof head, "%6llu", static_cast<unsigned long long>(index + 1));
    Message(MessageStyle::info, utils::PageDescriptorToHex(m_location) + head + ": (" +
                                    (m_blocks.back().active ? "true" : "false") + ") " + std::string(line));
  }
  m_statement.line = line;
  m_statement.label = {};
  m_statement.operation = {};
  m_statement.arguments.clear();
  m_statement.directiveId = 0;
  m_statement.entry = nullptr;
  m_statement.operationColumn = 0;
  m_statement.endColumn = line.size();
  m_statement.cursor = 0;
  std::string_view delimiters = "\t ,:;";
  std::string_view token;
  size_t column = 0;
  while (NextStatementToken(line, m_statement.cursor, delimiters, token, column)) {
    if (token[0] == ';') {
      m_statement.endColumn = column;
      break;
    }
    if (column == 0) {
      m_statement.label = token;
    } else if (m_statement.operation.empty()) {
      m_statement.operation = token;
      m_statement.operationColumn = column;
      m_scratch.assign(token);
      for (char& c : m_scratch) c = Upper(c);
      const auto it = m_directives.find(std::string_view(m_scratch));
      if (it != m_directives.end()) {
        m_statement.directiveId = it->second.id;
        m_statement.entry = &it->second;
        if (it->second.flags & kExpressionArguments) delimiters = ",;";
      }
    } else {
      m_statement.arguments.push_back(StatementArgument{token, column});
      delimiters = ",;";
    }
  }
  ProcessLine();
  return m_lineContinue;
}

void Z80Assembler::ProcessLine() {
  AsmBlockKind kind = m_blocks.back().kind;
  m_statementBytes = 0;
  m_statementStart = m_location.address;
  const std::string_view reptKeyAtStart = m_reptKey;
  AsmLabel* defined = nullptr;
  if (!m_statement.label.empty() && m_blocks.back().active && m_statement.directiveId != kIdDEFL) {
    if (m_pass != AssemblerPass::listing) {
      if (m_statement.label == ".") Fail(Status::bad_label, "Invalid label format: .", 0);
      for (size_t i = 0; i < m_statement.label.size(); ++i)
        if (!IsNameChar(m_statement.label[i]))
          Fail(Status::bad_label, "Invalid label format: " + std::string(m_statement.label), i);
    }
    switch (kind) {
      case AsmBlockKind::ifTrue:
        // Inside an IF within a STRUCT the label names a member.
        if (!InStructBody()) defined = DefineLabel();
        break;
      case AsmBlockKind::code: defined = DefineLabel(); break;
      case AsmBlockKind::macro: RegisterMacroLocalLabel(); break;
      case AsmBlockKind::rept: RegisterReptLocalLabel(); break;
      default: break;
    }
  }
  if (m_pass != AssemblerPass::listing) {
    if (kind == AsmBlockKind::macro) {
      auto it = m_macros.find(m_macroName);
      if (it != m_macros.end()) it->second.body.push_back(m_statement.line);
    } else if (kind == AsmBlockKind::rept) {
      auto it = m_repts.find(m_reptKey);
      if (it != m_repts.end()) it->second.lines.emplace_back(m_positions.back().line, m_statement.line);
    }
  }
  AsmMacro* macro = nullptr;
  if (!m_statement.operation.empty()) {
    if (m_statement.entry) {
      // A MACRO or REPT body is only recorded: its directives, conditionals
      // included, run when it is replayed, so that an IF block inside a REPT
      // is opened and closed in each repetition and a DEFL or INCBIN there
      // runs once per repetition. Only the closing directive runs, and REPT,
      // which refuses to nest.
      bool runs;
      if (kind == AsmBlockKind::macro)
        runs = m_statement.directiveId == kIdENDM;
      else if (kind == AsmBlockKind::rept)
        runs = m_blocks.back().active && (m_statement.directiveId == kIdENDR || m_statement.directiveId == kIdREPT);
      else
        runs = m_blocks.back().active || (m_statement.entry->flags & kConditional);
      if (runs) (this->*(m_statement.entry->handler))();
      kind = m_blocks.back().kind;
    }
    // Statements are carried out only where code is assembled: not while a
    // MACRO or REPT body is being recorded (they run when it is replayed).
    const bool executes = m_blocks.back().active && (kind == AsmBlockKind::code || kind == AsmBlockKind::ifTrue ||
                                                    kind == AsmBlockKind::structure);
    if (executes) {
      auto structIt = m_structs.end();
      if (!m_statement.entry) structIt = m_structs.find(m_statement.operation);
      if (structIt != m_structs.end()) {
        AsmStruct& s = structIt->second;
        ++s.references;
        std::vector<uint8_t> bytes(s.initialOffset, 0);
        for (const AsmStructMember& m : s.members)
          bytes.insert(bytes.end(), m.initialBytes.begin(), m.initialBytes.end());
        EmitBytes(bytes.data(), bytes.size());
        if (m_pass != AssemblerPass::listing && defined) defined->structType = structIt->first;
      } else if (m_statement.entry) {
        // a directive: done
      } else if ((macro = LookupMacro(m_statement.operation)) != nullptr) {
        const size_t params = macro->parameters.size(), args = m_statement.arguments.size();
        if (params != args) {
          const size_t column = args > params ? m_statement.arguments[params].column : m_statement.endColumn;
          Fail(Status::insufficient_arguments,
               "MACRO " + std::string(macro->name) + " : Expected " + std::to_string(params) +
                   " arguments, but got " + std::to_string(args),
               column);
        }
      } else {
        const std::string_view text = m_statement.line.substr(m_statement.operationColumn, m_statement.endColumn - m_statement.operationColumn);
        m_encoder->address = m_location.address;
        const int32_t status = m_encoder->Assemble(text);
        if (status == 1) {
          std::string message = "Unrecognised directive or mnemonic '" + std::string(m_statement.operation) + "'";
          std::string suggestion;
          if (utils::DidYouMean(GetDirectiveNames(), m_statement.operation, suggestion)) message += ". " + suggestion;
          Fail(Status::unknown_directive, message, m_statement.operationColumn);
        }
        if (status != 0)
          Fail(Status::bad_instruction,
               "Assembler error \"" + std::string(text) + "\": #" + std::to_string(status) + " " +
                   Z80Instruction::StatusText(status),
               m_statement.operationColumn + m_encoder->errorPosition);
        if (m_pass == AssemblerPass::main) {
          ++instructions;
          if (m_encoder->undocumentedUsed) ++undocumented;
        }
        if (InStructBody()) {
          DefineStructMember();
        } else {
          if (m_encoder->unresolvedUsed) {
            if (m_pass == AssemblerPass::main)
              RecordForwardReference();
            else
              Fail(Status::forward_reference_failure,
                   "Failed to resolve \"" + std::string(text) + "\": #" + std::to_string(status) + " " +
                       Z80Instruction::StatusText(status),
                   m_statement.operationColumn);
          }
          EmitBytes(m_encoder->bytes.data(), m_encoder->bytes.size());
        }
      }
    }
  }
  if (m_includeListed) {
    m_includeListed = false;  // the INCLUDE handler listed its statement
  } else if (m_recordListing) {
    RecordListingLine(kind, m_statement.directiveId);
  }
  if (macro) ExpandMacro(macro);
  if (m_blocks.back().active && m_statement.directiveId == kIdENDR && m_expansion != ExpansionKind::rept &&
      (kind == AsmBlockKind::code || kind == AsmBlockKind::ifTrue))
    RunRept(reptKeyAtStart);
}

void Z80Assembler::ExpandMacro(AsmMacro* macro) {
  if (++m_macroDepth > kMaxMacroDepth)
    Fail(Status::max_nested_macros, "Maximum macro recursion depth reached", m_statement.operationColumn);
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
  std::string text;
  for (uint32_t index = 0; index < rept.count; ++index) {
    for (size_t i = 0; i < rept.lines.size(); ++i) {
      const auto [line, body] = rept.lines[i];
      text.assign(body);
      std::string_view view = body;
      if (!rept.localLabels.empty() &&
          ReplaceLocalLabelNames(text, rept.localLabels, [&](std::string_view name) {
            return std::string(name) + "_" + std::string(key) + "_" + std::to_string(index);
          }))
        view = Keep(text);
      ProcessSourceLine(view, line - 1);
    }
  }
  m_expansion = before;
}

// ---- names ----

AsmLabel* Z80Assembler::LookupLabel(std::string_view name) {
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

AsmLabel* Z80Assembler::DefineLabel() {
  const std::string_view name = m_statement.label;
  const DefinitionLocation here{m_currentFile, m_positions.empty() ? 0 : m_positions.back().line};
  if (name[0] != '.') {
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
  AsmLabel* main = LookupLabel(m_mainLabel);
  if (!main)
    Fail(Status::internal_error, "Internal error. Couldn't find current label " + std::string(m_mainLabel), 0);
  const std::string_view sub = name.substr(1);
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
  if (m_viewClock && id.redefinable && !id.history.empty()) {
    // The value in force when the statement being fixed up was recorded.
    const AsmIdentifier::Assignment* pick = &id.history.front();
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

bool Z80Assembler::ResolveLabel(std::string_view name, int64_t& value) {
  std::string_view mainPart = name, sub;
  bool hasSub = false;
  if (!name.empty() && name[0] == '.') {
    mainPart = m_mainLabel;
    sub = name.substr(1);
    hasSub = true;
  } else if (name.size() >= 3 && (name[0] == '_' || name[1] == '_')) {
    // whole
  } else if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
    mainPart = name.substr(0, dot);
    sub = name.substr(dot + 1);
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
      typed = label;
      structName = label->structType;
    }
  }
  if (AsmStruct* s = LookupStruct(structName)) {
    if (!hasSub) {
      value = s->size;
      return true;
    }
    for (const AsmStructMember& m : s->members)
      if (m.name == sub) {
        value = m.offset + (typed ? typed->location.address : 0);
        return true;
      }
    return false;
  }
  auto it = m_identifiers.find(name);
  if (it == m_identifiers.end()) return false;
  std::string_view text;
  bool isString = false;
  int64_t v = 0;
  ResolveIdentifierValue(it->second, text, isString, v);
  if (isString) return false;
  ++it->second.references;
  value = v;
  return true;
}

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
    std::vector<AsmIdentifier::Assignment> history = std::move(it->second.history);
    const uint64_t refs = it->second.references;
    it->second = value;
    if (keepReferences) it->second.references = refs;
    if (value.redefinable) it->second.history = std::move(history);
  }
  if (value.redefinable && m_pass == AssemblerPass::main) {
    ++m_identifierClock;
    it->second.history.push_back(
        AsmIdentifier::Assignment{m_identifierClock, value.text, value.isString, value.value});
  }
}

std::string Z80Assembler::FileNumberToName(std::optional<uint32_t> file) const {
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
  if (!location.file) return {};
  return " @ " + FileNumberToName(location.file) + "(" + std::to_string(location.line) + ")";
}

void Z80Assembler::ThrowCannotEvaluate(std::string_view text, size_t column) {
  const size_t offset = m_evaluator->ErrorOffset();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  Fail(Status::evaluator_error,
       "Cannot evaluate: \"" + std::string(text) + "\" : " +
           utils::Evaluator::ResultToString(m_evaluator->LastResult()),
       column + offset);
}

bool Z80Assembler::ParseNumber(std::string_view text, int64_t& value, size_t column, bool throwIfUnresolved,
                               bool word) {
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
  if (word && static_cast<uint64_t>(value) > 65535)
    Fail(Status::number_out_of_range, "Number out of range: " + std::string(text) + " (" + std::to_string(value) + ")",
         column);
  return value;
}

int64_t Z80Assembler::GetNumericArgument(bool word, bool positive) {
  if (m_statement.arguments.empty()) Fail(Status::insufficient_arguments, "Missing argument", m_statement.endColumn);
  const int64_t value = EvaluateFrom(0, word);
  if (positive && value < 0) Fail(Status::number_out_of_range, "Positive number expected", FirstArgumentColumn());
  return value;
}

bool Z80Assembler::GetStringArgument(const StatementArgument& argument, std::string_view& text) {
  const std::string_view a = argument.text;
  if (a.size() >= 2 && a.front() == '"' && a.back() == '"') {
    text = a.substr(1, a.size() - 2);
    return true;
  }
  auto it = m_identifiers.find(a);
  if (it != m_identifiers.end()) {
    bool isString = false;
    int64_t v = 0;
    ResolveIdentifierValue(it->second, text, isString, v);
    return isString;
  }
  return false;
}

void Z80Assembler::CheckArgumentCount(size_t count) {
  const size_t n = m_statement.arguments.size();
  if (n == count) return;
  const std::string message = "Expected " + std::to_string(count) + " arguments, but got " + std::to_string(n);
  if (n < count) Fail(Status::insufficient_arguments, message, m_statement.operationColumn);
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
  if (name == "." || name.empty()) Fail(code, prefix + std::string(name), column);
  for (size_t i = 0; i < name.size(); ++i)
    if (!IsNameChar(name[i])) Fail(code, prefix + std::string(name), column + i);
}

// ---- memory image ----

void Z80Assembler::SelectBank(uint8_t bank) {
  if (m_openTrainer && m_openTrainer->page != bank) CloseTrainer();
  auto it = m_pages.find(bank);
  if (it == m_pages.end()) {
    AssembledPage page;
    page.pageId = bank;
    page.origin = bank == AssembledPage::kMainSpace ? 0 : 0xC000;
    page.data.assign(bank == AssembledPage::kMainSpace ? 65536 : 16384, 0);
    page.assembled.assign(65536, false);
    it = m_pages.emplace(bank, std::move(page)).first;
  }
  m_page = &it->second;
  m_location.ramPage = static_cast<RAMPage>(bank);
  m_location.rom = ROMType::any;
  m_location.address = bank == AssembledPage::kMainSpace ? 0 : 0xC000;
}

void Z80Assembler::EmitBytes(const uint8_t* data, size_t n) {
  if (n == 0) return;
  const uint16_t a = m_location.address;
  if (!firstAddress) firstAddress = a;
  if (m_statementBytes == 0) m_statementStart = a;
  m_statementBytes += n;
  if (m_openTrainer)
    for (size_t k = 0; k < n; ++k) m_openTrainer->addresses[static_cast<uint16_t>(a + k)] = true;
  const uint32_t offset = static_cast<uint32_t>(a) - m_page->origin;
  if (static_cast<uint64_t>(offset) + n > m_page->data.size())
    Fail(Status::address_overflow,
         "Address overflow (" + std::to_string(static_cast<uint64_t>(a) + n) + " > " +
             std::to_string(m_page->data.size()) + ")",
         m_statement.operationColumn);
  if (m_page->extentStart < 0 || a < m_page->extentStart) m_page->extentStart = a;
  std::copy(data, data + n, m_page->data.begin() + offset);
  for (size_t k = 0; k < n; ++k) m_page->assembled[a + k] = true;
  const uint64_t end = static_cast<uint64_t>(a) + n;
  m_location.address = static_cast<uint16_t>(end);
  if (end > 65535) {
    m_page->extentEnd = 65535;
  } else if (static_cast<int32_t>(end - 1) > m_page->extentEnd) {
    m_page->extentEnd = static_cast<int32_t>(end - 1);
  }
}

// ---- forward references ----

void Z80Assembler::RecordForwardReference() {
  ForwardReference r;
  r.positions = m_positions;
  r.statement = m_statement;
  r.mainLabel = m_mainLabel;
  r.expansion = m_expansion;
  r.location = m_location;
  r.line = m_positions.empty() ? 0 : m_positions.back().line;
  r.file = m_currentFile;
  r.clock = m_identifierClock;
  r.tapOrdinal = m_tapOrdinal;
  if (m_recordListing) r.listingIndex = m_listing.size();  // the entry step 5 adds next
  m_forwards.push_back(std::move(r));
  ++forwardReferences;
}

void Z80Assembler::RecordListingLine(AsmBlockKind kind, int32_t directiveId) {
  ListingEntry e;
  e.line = m_positions.empty() ? 0 : m_positions.back().line;
  e.nested = m_positions.size() >= 2;
  e.text = m_statement.line;
  e.start = m_statementStart;
  e.tilde = (kind == AsmBlockKind::structure || kind == AsmBlockKind::macro || kind == AsmBlockKind::rept) &&
            directiveId != 21 && directiveId != 23 && directiveId != 25;
  if (!e.tilde) {
    e.count = static_cast<uint32_t>(m_statementBytes);
    e.stored = e.count > 64 ? 3 : e.count;
  }
  const auto copyBytes = [this](ListingEntry& entry) {
    for (uint32_t k = 0; k < entry.stored; ++k) {
      const uint32_t offset = static_cast<uint16_t>(entry.start + k) - m_page->origin;
      m_listingBytes[entry.byteOffset + k] = offset < m_page->data.size() ? m_page->data[offset] : 0;
    }
  };
  if (m_pass == AssemblerPass::fixup) {
    // A statement run again by the fix-up pass corrects its own entry.
    if (m_fixupListingEntry && *m_fixupListingEntry < m_listing.size()) {
      ListingEntry& old = m_listing[*m_fixupListingEntry];
      if (old.stored == e.stored) copyBytes(old);
    }
    return;
  }
  if (m_pass != AssemblerPass::main) return;
  e.byteOffset = static_cast<uint32_t>(m_listingBytes.size());
  m_listingBytes.resize(m_listingBytes.size() + e.stored);
  copyBytes(e);
  m_listing.push_back(e);
}

void Z80Assembler::FixUpForwardReferences() {
  ResetPassState(AssemblerPass::fixup);
  if (m_request.trace)
    Message(MessageStyle::info, "Fixing up " + std::to_string(m_forwards.size()) + " forward references...");
  for (const ForwardReference& r : m_forwards) {
    m_positions = r.positions;
    m_mainLabel = r.mainLabel;
    SelectBank(static_cast<uint8_t>(r.location.ramPage));
    m_location.address = r.location.address;
    m_statement = r.statement;
    m_statement.label = {};
    if (!m_positions.empty()) m_positions.back().line = r.line;
    m_expansion = r.expansion;
    m_currentFile = r.file;
    m_viewClock = r.clock;
    m_fixupListingEntry = r.listingIndex;
    m_viewTapOrdinal = r.tapOrdinal;
    ProcessLine();
  }
  m_fixupListingEntry.reset();
  m_viewClock.reset();
  m_endNanos = NowNanos();
  m_positions.clear();
  if (m_request.trace) Message(MessageStyle::info, "Fix-ups completed.");
}

// ---- blocks ----

void Z80Assembler::PushBlock(AsmBlockKind kind, uint8_t active) {
  AsmBlock block;
  block.kind = kind;
  block.parentActive = m_blocks.back().active;
  block.active = active;
  block.file = m_currentFile.value_or(0);
  block.line = m_positions.empty() ? 0 : m_positions.back().line;
  m_blocks.push_back(block);
}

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
  member.offset = s.size;
  member.instruction = 1;
  s.members.push_back(std::move(member));
  s.size = static_cast<uint16_t>(s.size + m_encoder->bytes.size());
}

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

bool Z80Assembler::SubstituteMacroArguments(std::string& line, const AsmMacro& macro, const StatementState& call,
                                            uint16_t callAddress) {
  bool changed = false;
  for (size_t i = 0; i < macro.parameters.size() && i < call.arguments.size(); ++i) {
    const std::string_view param = macro.parameters[i];
    const std::string_view arg = call.arguments[i].text;
    if (arg == param || param.empty()) continue;
    size_t pos = 0;
    while ((pos = line.find(param, pos)) != std::string::npos) {
      const bool before = pos > 0 && IsNameChar(line[pos - 1]);
      const bool after = pos + param.size() < line.size() && IsNameChar(line[pos + param.size()]);
      if (before || after) {
        pos += 1;
        continue;
      }
      line.replace(pos, param.size(), arg);
      pos += arg.size();
      changed = true;
    }
  }
  if (!macro.localLabels.empty() &&
      ReplaceLocalLabelNames(line, macro.localLabels, [&](std::string_view name) {
        return std::string(name) + "_" + std::string(macro.name) + "_" + Hex4(callAddress);
      }))
    changed = true;
  return changed;
}

bool Z80Assembler::ReplaceLocalLabelNames(std::string& line, const std::set<std::string_view>& names,
                                          const std::function<std::string(std::string_view)>& formatter) {
  bool changed = false;
  for (const std::string_view name : names) {
    std::string replacement;
    bool made = false;
    size_t pos = 0;
    while ((pos = line.find(name, pos)) != std::string::npos) {
      const bool before = pos > 0 && IsNameChar(line[pos - 1]);
      const bool after = pos + name.size() < line.size() && IsNameChar(line[pos + name.size()]);
      if (before || after) {
        pos += 1;
        continue;
      }
      if (!made) {
        replacement = formatter(name);
        made = true;
      }
      line.replace(pos, name.size(), replacement);
      pos += replacement.size();
      changed = true;
    }
  }
  return changed;
}

}  // namespace velvz80
