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

Z80AsmExpressionEvaluator::Z80AsmExpressionEvaluator(Z80Assembler* assembler) : assembler_(assembler) {
  for (const OperatorDefinition& word : kKeywordOperators) AddOperator(word, 0);
  high_ = NextOperatorId();
  AddOperator(OperatorDefinition{"HIGH", high_, 1, 0}, 3);
  low_ = NextOperatorId();
  AddOperator(OperatorDefinition{"LOW", low_, 1, 0}, 3);
  word_ = NextOperatorId();
  AddOperator(OperatorDefinition{"WORD", word_, 1, 0}, 3);
}

bool Z80AsmExpressionEvaluator::ResolveIdentifier(std::string_view identifier, int64_t& value) {
  if (identifier == "$") {
    value = assembler_->location_.address;
    return true;
  }
  return assembler_->ResolveLabel(identifier, value);
}

bool Z80AsmExpressionEvaluator::EvaluateFunction(uint32_t id) {
  if (id != high_ && id != low_ && id != word_) return false;
  const int64_t v = PopValue();
  if (id == high_) PushValue((v >> 8) & 0xFF);
  if (id == low_) PushValue(v & 0xFF);
  if (id == word_) PushValue(v & 0xFFFF);
  return true;
}

// ---- construction and the assembly ----

Z80Assembler::Z80Assembler(MessageCallback callback) : callback_(std::move(callback)) {
  evaluator_ = std::make_unique<Z80AsmExpressionEvaluator>(this);
  encoder_ = std::make_unique<Z80Instruction>(
      evaluator_.get(),
      [this](const std::string_view& text, Z80Instruction::ValuePack& pack) { return OperandResolver(text, pack); });
}

Z80Assembler::~Z80Assembler() = default;

std::string_view Z80Assembler::Keep(std::string text) {
  textStore_.push_back(std::move(text));
  return textStore_.back();
}

void Z80Assembler::Fail(Status code, const std::string& message, size_t column) {
  throw AssemblerError(code, message, column);
}

void Z80Assembler::DefinePredefinedSymbols() {
  if (directives_.empty()) RegisterDirectives();
  identifiers_.clear();
  labels_.clear();
  structs_.clear();
  macros_.clear();
  repts_.clear();
  forwards_.clear();
  pages_.clear();
  page_ = nullptr;
  positions_.clear();
  currentFile_.reset();
  banksAllowed_ = false;
  sources_.clear();
  identifierClock_ = 0;
  viewClock_.reset();
  st_ = StatementState();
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
  unrefs_ = false;
  snapshots_.clear();
  tapePath_.clear();
  loadingScreen_.reset();
  tapeStart_.reset();
  tapeInfo_.clear();
  tapeProgramName_.clear();
  executeMode_ = AssemblerExecuteMode::automatic;
  loaderCall_ = LoaderCallForm::print;
  tapOrdinal_ = 0;
  viewTapOrdinal_ = 0;
  openTrainer_.reset();
  trainers_.clear();
  trainersGenerated.clear();
  breakDirectives.clear();
  listing_.clear();
  listingBytes_.clear();
  includeListed_ = false;
  fixupListingEntry_.reset();
  recordListing_ = !request_.readOnly;
  textStore_.clear();
  ResetPassState(AssemblerPass::main);
  auto define = [this](const char* name, std::string text) {
    AsmIdentifier id;
    id.text = Keep(std::move(text));
    id.isString = 1;
    id.references = 1;
    identifiers_[Keep(name)] = id;
  };
  define("__VELVANE__", velv::VersionText());
  define("__MANIFEST__", "[" + velv::BuildId() + "]");
}

void Z80Assembler::ResetPassState(AssemblerPass pass) {
  pass_ = pass;
  blocks_.clear();
  blocks_.push_back(AsmBlock{});
  expansion_ = ExpansionKind::none;
  openTrainer_.reset();
  SelectBank(0xFF);
  statementBytes_ = 0;
  statementStart_ = 0;
  lineContinue_ = true;
  macroDepth_ = 0;
  mainLabel_ = {};
  structName_ = {};
  macroName_ = {};
  reptKey_ = {};
  reptKeysThisPass_.clear();
  lineCounter_ = 0;
  openTrainer_.reset();
  encoder_->allowUndefined = pass == AssemblerPass::main;
}

Status Z80Assembler::Assemble(const AssemblyRequest& request) {
  request_ = request;
  DefinePredefinedSymbols();
  startNanos_ = NowNanos();
  endNanos_ = startNanos_;
  try {
    Include(request_.source);
    CloseTrainer();
    linesProcessed = lineCounter_;
    endAddress = location_.address;
    FixUpForwardReferences();
    ReportUnreferencedLabels(callback_);
    if (!request_.readOnly) WriteOutputs();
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
  if (positions_.empty()) {
    errorLine = 0;
    errorFile.clear();
    errorText = what.empty() ? "Unknown exception" : what;
    Message(MessageStyle::error, errorText);
    return;
  }
  const SourcePosition& inner = positions_.back();
  errorLine = inner.line;
  errorFile = FileNumberToWidePath(inner.file);
  errorText = TabsToSpaces(FileNumberToName(inner.file) + "(" + std::to_string(inner.line) + ") : " + what);
  Message(MessageStyle::error, errorText);
  Message(MessageStyle::error, TabsToSpaces(std::string(st_.line)));
  Message(MessageStyle::error, std::string(e.column, ' ') + "^");
  if (inner.kind == ExpansionKind::macro) {
    Message(MessageStyle::info, "MACRO called from:");
    for (size_t i = positions_.size() - 1; i-- > 0;) {
      const SourcePosition& p = positions_[i];
      Message(MessageStyle::info, "  @ " + FileNumberToName(p.file) + "(" + std::to_string(p.line) + ")");
      if (p.kind != ExpansionKind::macro) break;
    }
  }
}

void Z80Assembler::ListOpenBlocks() {
  openBlocks.clear();
  for (size_t i = positions_.size(); i-- > 0;) {
    const SourcePosition& p = positions_[i];
    openBlocks.push_back(
        OpenBlockInfo{FileNumberToWidePath(p.file), p.line, p.kind == ExpansionKind::macro ? "macro" : "code"});
  }
}

void Z80Assembler::Report() {
  seconds = static_cast<float>(static_cast<double>(endNanos_ - startNanos_) / 1e9);
  if (request_.trace) {
    Message(MessageStyle::info, "There are " + std::to_string(registerRequests.size()) + " " + GetDirectiveName(44) +
                                    " requests");
    for (const RegisterRequest& r : registerRequests)
      Message(MessageStyle::info, "  Register " + r.name + " = " + utils::HexWord(r.value));
  }
  if (!request_.trace && !request_.summary) return;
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
  for (const auto& [bank, page] : pages_) program.pages.push_back(page);
  program.copyMode = request_.memCopyMode;
  program.endAddress = startAddress;
  if (request_.source) program.mainSource = request_.source->GetPath();
  program.saveTapAddress = tapeStart_;
  program.tapeProgramName = tapeProgramName_;
  program.callForm = loaderCall_;
  program.loadingScreen = loadingScreen_;
  static const char* kInfoNames[] = {"Title", "Publisher", "Author", "Year", "Language",
                                     "Type",  "Price",     "Protection", "Origin"};
  for (const auto& [id, text] : tapeInfo_)
    program.tapeInfo.push_back(std::string(id < 9 ? kInfoNames[id] : "Comment") + ": " + text);
  program.outputTape = tapePath_;
  program.executeMode = executeMode_;
  program.snapshots = snapshots_;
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
  for (uint32_t i = 0; i < sources_.size(); ++i)
    if (sources_[i]->GetDisplayPath() == source->GetDisplayPath()) number = i;
  if (!number) {
    if (source->GetKind() != DataSourceKind::Memory && source->Load(kMaxSourceSize) != Status::ok)
      Fail(Status::load_file_error, "Include: Unable to load: " + source->GetDisplayPath(), 0);
    number = static_cast<uint32_t>(sources_.size());
    sources_.push_back(source);
  }
  if (positions_.size() >= kMaxPositions)
    Fail(Status::max_nested_includes,
         "Include: reached maximum nesting level of " + std::to_string(positions_.size()) + " files",
         st_.operationColumn);
  positions_.push_back(SourcePosition{number, positions_.empty() ? 0 : positions_.back().line, expansion_});
  currentFile_ = number;
  const std::shared_ptr<DataSource> keep = sources_[*number];
  memview(keep->GetData()).ForEachLine([this](memview line, size_t index) {
    ++lineCounter_;
    return ProcessSourceLine(line.str(), index);
  });
  positions_.pop_back();
  if (!positions_.empty()) currentFile_ = positions_.back().file;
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
  positions_.back().line = index + 1;
  if (request_.trace) {
    char head[16];
    std::snprintf(head, sizeof head, "%6llu", static_cast<unsigned long long>(index + 1));
    Message(MessageStyle::info, utils::PageDescriptorToHex(location_) + head + ": (" +
                                    (blocks_.back().active ? "true" : "false") + ") " + std::string(line));
  }
  st_.line = line;
  st_.label = {};
  st_.operation = {};
  st_.arguments.clear();
  st_.directiveId = 0;
  st_.entry = nullptr;
  st_.operationColumn = 0;
  st_.endColumn = line.size();
  st_.cursor = 0;
  std::string_view delimiters = "\t ,:;";
  std::string_view token;
  size_t column = 0;
  while (NextStatementToken(line, st_.cursor, delimiters, token, column)) {
    if (token[0] == ';') {
      st_.endColumn = column;
      break;
    }
    if (column == 0) {
      st_.label = token;
    } else if (st_.operation.empty()) {
      st_.operation = token;
      st_.operationColumn = column;
      scratch_.assign(token);
      for (char& c : scratch_) c = Upper(c);
      const auto it = directives_.find(std::string_view(scratch_));
      if (it != directives_.end()) {
        st_.directiveId = it->second.id;
        st_.entry = &it->second;
        if (it->second.flags & kExpressionArguments) delimiters = ",;";
      }
    } else {
      st_.arguments.push_back(StatementArgument{token, column});
      delimiters = ",;";
    }
  }
  ProcessLine();
  return lineContinue_;
}

void Z80Assembler::ProcessLine() {
  AsmBlockKind kind = blocks_.back().kind;
  statementBytes_ = 0;
  statementStart_ = location_.address;
  const std::string_view reptKeyAtStart = reptKey_;
  AsmLabel* defined = nullptr;
  if (!st_.label.empty() && blocks_.back().active && st_.directiveId != kIdDEFL) {
    if (pass_ != AssemblerPass::listing) {
      if (st_.label == ".") Fail(Status::bad_label, "Invalid label format: .", 0);
      for (size_t i = 0; i < st_.label.size(); ++i)
        if (!IsNameChar(st_.label[i]))
          Fail(Status::bad_label, "Invalid label format: " + std::string(st_.label), i);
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
  if (pass_ != AssemblerPass::listing) {
    if (kind == AsmBlockKind::macro) {
      auto it = macros_.find(macroName_);
      if (it != macros_.end()) it->second.body.push_back(st_.line);
    } else if (kind == AsmBlockKind::rept) {
      auto it = repts_.find(reptKey_);
      if (it != repts_.end()) it->second.lines.emplace_back(positions_.back().line, st_.line);
    }
  }
  AsmMacro* macro = nullptr;
  if (!st_.operation.empty()) {
    if (st_.entry) {
      // A MACRO or REPT body is only recorded: its directives, conditionals
      // included, run when it is replayed, so that an IF block inside a REPT
      // is opened and closed in each repetition and a DEFL or INCBIN there
      // runs once per repetition. Only the closing directive runs, and REPT,
      // which refuses to nest.
      bool runs;
      if (kind == AsmBlockKind::macro)
        runs = st_.directiveId == kIdENDM;
      else if (kind == AsmBlockKind::rept)
        runs = blocks_.back().active && (st_.directiveId == kIdENDR || st_.directiveId == kIdREPT);
      else
        runs = blocks_.back().active || (st_.entry->flags & kConditional);
      if (runs) (this->*(st_.entry->handler))();
      kind = blocks_.back().kind;
    }
    // Statements are carried out only where code is assembled: not while a
    // MACRO or REPT body is being recorded (they run when it is replayed).
    const bool executes = blocks_.back().active && (kind == AsmBlockKind::code || kind == AsmBlockKind::ifTrue ||
                                                    kind == AsmBlockKind::structure);
    if (executes) {
      auto structIt = structs_.end();
      if (!st_.entry) structIt = structs_.find(st_.operation);
      if (structIt != structs_.end()) {
        AsmStruct& s = structIt->second;
        ++s.references;
        std::vector<uint8_t> bytes(s.initialOffset, 0);
        for (const AsmStructMember& m : s.members)
          bytes.insert(bytes.end(), m.initialBytes.begin(), m.initialBytes.end());
        EmitBytes(bytes.data(), bytes.size());
        if (pass_ != AssemblerPass::listing && defined) defined->structType = structIt->first;
      } else if (st_.entry) {
        // a directive: done
      } else if ((macro = LookupMacro(st_.operation)) != nullptr) {
        const size_t params = macro->parameters.size(), args = st_.arguments.size();
        if (params != args) {
          const size_t column = args > params ? st_.arguments[params].column : st_.endColumn;
          Fail(Status::insufficient_arguments,
               "MACRO " + std::string(macro->name) + " : Expected " + std::to_string(params) +
                   " arguments, but got " + std::to_string(args),
               column);
        }
      } else {
        const std::string_view text = st_.line.substr(st_.operationColumn, st_.endColumn - st_.operationColumn);
        encoder_->address = location_.address;
        const int32_t status = encoder_->Assemble(text);
        if (status == 1) {
          std::string message = "Unrecognised directive or mnemonic '" + std::string(st_.operation) + "'";
          std::string suggestion;
          if (utils::DidYouMean(GetDirectiveNames(), st_.operation, suggestion)) message += ". " + suggestion;
          Fail(Status::unknown_directive, message, st_.operationColumn);
        }
        if (status != 0)
          Fail(Status::bad_instruction,
               "Assembler error \"" + std::string(text) + "\": #" + std::to_string(status) + " " +
                   Z80Instruction::StatusText(status),
               st_.operationColumn + encoder_->errorPosition);
        if (pass_ == AssemblerPass::main) {
          ++instructions;
          if (encoder_->undocumentedUsed) ++undocumented;
        }
        if (InStructBody()) {
          DefineStructMember();
        } else {
          if (encoder_->unresolvedUsed) {
            if (pass_ == AssemblerPass::main)
              RecordForwardReference();
            else
              Fail(Status::forward_reference_failure,
                   "Failed to resolve \"" + std::string(text) + "\": #" + std::to_string(status) + " " +
                       Z80Instruction::StatusText(status),
                   st_.operationColumn);
          }
          EmitBytes(encoder_->bytes.data(), encoder_->bytes.size());
        }
      }
    }
  }
  if (includeListed_) {
    includeListed_ = false;  // the INCLUDE handler listed its statement
  } else if (recordListing_) {
    RecordListingLine(kind, st_.directiveId);
  }
  if (macro) ExpandMacro(macro);
  if (blocks_.back().active && st_.directiveId == kIdENDR && expansion_ != ExpansionKind::rept &&
      (kind == AsmBlockKind::code || kind == AsmBlockKind::ifTrue))
    RunRept(reptKeyAtStart);
}

void Z80Assembler::ExpandMacro(AsmMacro* macro) {
  if (++macroDepth_ > kMaxMacroDepth)
    Fail(Status::max_nested_macros, "Maximum macro recursion depth reached", st_.operationColumn);
  const StatementState saved = st_;
  const uint16_t callAddress = location_.address;
  const ExpansionKind before = expansion_;
  uint64_t line = macro->definition.line;
  std::string text;
  for (size_t i = 0; i < macro->body.size(); ++i, ++line) {
    expansion_ = ExpansionKind::macro;
    positions_.push_back(SourcePosition{macro->definition.file, line, ExpansionKind::macro});
    text.assign(macro->body[i]);
    std::string_view view = macro->body[i];
    if (SubstituteMacroArguments(text, *macro, saved, callAddress)) view = Keep(text);
    ProcessSourceLine(view, line);
    positions_.pop_back();
  }
  --macroDepth_;
  expansion_ = before;
  st_ = saved;
}

void Z80Assembler::RunRept(std::string_view key) {
  auto it = repts_.find(key);
  if (it == repts_.end()) Fail(Status::internal_error, "Internal error. Couldn't find REPT " + std::string(key), 0);
  AsmRept& rept = it->second;
  const ExpansionKind before = expansion_;
  expansion_ = ExpansionKind::rept;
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
  expansion_ = before;
}

// ---- names ----

AsmLabel* Z80Assembler::LookupLabel(std::string_view name) {
  auto it = labels_.find(name);
  if (it == labels_.end()) return nullptr;
  ++it->second.references;
  return &it->second;
}

const AsmLabel* Z80Assembler::PeekLabel(std::string_view name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? nullptr : &it->second;
}

const AsmIdentifier* Z80Assembler::LookupIdentifier(std::string_view name) const {
  auto it = identifiers_.find(name);
  return it == identifiers_.end() ? nullptr : &it->second;
}

AsmStruct* Z80Assembler::LookupStruct(std::string_view name) {
  auto it = structs_.find(name);
  if (it == structs_.end()) return nullptr;
  ++it->second.references;
  return &it->second;
}

AsmMacro* Z80Assembler::LookupMacro(std::string_view name) {
  auto it = macros_.find(name);
  if (it == macros_.end()) return nullptr;
  ++it->second.references;
  return &it->second;
}

AsmLabel* Z80Assembler::DefineLabel() {
  const std::string_view name = st_.label;
  const DefinitionLocation here{currentFile_, positions_.empty() ? 0 : positions_.back().line};
  if (name[0] != '.') {
    mainLabel_ = name;
    if (pass_ == AssemblerPass::listing) return nullptr;
    if (const AsmLabel* existing = LookupLabel(name))
      Fail(Status::duplicate_label,
           "Label '" + std::string(name) + "' already exists with address " + utils::PageDescriptorToHex(existing->location) +
               ", defined" + AppendSourceLocation(existing->definition),
           0);
    AsmLabel& label = labels_[name];
    label.location = location_;
    label.definition = here;
    return &label;
  }
  if (pass_ == AssemblerPass::listing) return nullptr;
  if (mainLabel_.empty()) Fail(Status::local_label_without_parent, "Use of local label outside of main label", 0);
  AsmLabel* main = LookupLabel(mainLabel_);
  if (!main)
    Fail(Status::internal_error, "Internal error. Couldn't find current label " + std::string(mainLabel_), 0);
  const std::string_view sub = name.substr(1);
  if (!main->localIndex.emplace(sub, main->localLabels.size()).second)
    Fail(Status::duplicate_label, "Duplicate local label: ." + std::string(sub), 0);
  main->localLabels.push_back(AsmLocalLabel{sub, location_});
  return nullptr;
}

bool Z80Assembler::ResolveIdentifierValue(AsmIdentifier& id, std::string_view& text, bool& isString,
                                          int64_t& value) {
  text = id.text;
  isString = id.isString != 0;
  value = id.value;
  if (viewClock_ && id.redefinable && !id.history.empty()) {
    // The value in force when the statement being fixed up was recorded.
    const AsmIdentifier::Assignment* pick = &id.history.front();
    for (const auto& a : id.history) {
      if (a.clock > *viewClock_) break;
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
    mainPart = mainLabel_;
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
  auto it = identifiers_.find(name);
  if (it == identifiers_.end()) return false;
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
  auto it = identifiers_.find(text);
  if (it == identifiers_.end()) return false;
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
  auto it = identifiers_.find(name);
  if (it == identifiers_.end()) {
    it = identifiers_.emplace(name, value).first;
  } else {
    std::vector<AsmIdentifier::Assignment> history = std::move(it->second.history);
    const uint64_t refs = it->second.references;
    it->second = value;
    if (keepReferences) it->second.references = refs;
    if (value.redefinable) it->second.history = std::move(history);
  }
  if (value.redefinable && pass_ == AssemblerPass::main) {
    ++identifierClock_;
    it->second.history.push_back(
        AsmIdentifier::Assignment{identifierClock_, value.text, value.isString, value.value});
  }
}

std::string Z80Assembler::FileNumberToName(std::optional<uint32_t> file) const {
  const uint32_t n = file.value_or(0);
  if (n < sources_.size()) return sources_[n]->GetDisplayPath();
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
  const size_t offset = evaluator_->ErrorOffset();
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  Fail(Status::evaluator_error,
       "Cannot evaluate: \"" + std::string(text) + "\" : " +
           utils::Evaluator::ResultToString(evaluator_->LastResult()),
       column + offset);
}

bool Z80Assembler::ParseNumber(std::string_view text, int64_t& value, size_t column, bool throwIfUnresolved,
                               bool word) {
  if (text.empty()) Fail(Status::expected_value, "Missing number", column);
  if (!evaluator_->Evaluate(text, value)) {
    if (throwIfUnresolved) ThrowCannotEvaluate(text, column);
    return false;
  }
  if (word && (value < 0 || value > 65535))
    Fail(Status::number_out_of_range, "Number out of range: " + std::string(text) + " (" + std::to_string(value) + ")",
         column);
  return true;
}

std::string_view Z80Assembler::GetArgumentText(size_t index) const {
  const size_t from = index < st_.arguments.size() ? st_.arguments[index].column
                                                   : (st_.arguments.empty() ? st_.operationColumn : st_.endColumn);
  if (from >= st_.endColumn) return {};
  return st_.line.substr(from, st_.endColumn - from);
}

size_t Z80Assembler::FirstArgumentColumn() const {
  return st_.arguments.empty() ? st_.operationColumn : st_.arguments[0].column;
}

size_t Z80Assembler::ArgumentColumn(size_t index) const {
  return index < st_.arguments.size() ? st_.arguments[index].column : st_.endColumn;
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
  if (st_.arguments.empty()) Fail(Status::insufficient_arguments, "Missing argument", st_.endColumn);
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
  auto it = identifiers_.find(a);
  if (it != identifiers_.end()) {
    bool isString = false;
    int64_t v = 0;
    ResolveIdentifierValue(it->second, text, isString, v);
    return isString;
  }
  return false;
}

void Z80Assembler::CheckArgumentCount(size_t count) {
  const size_t n = st_.arguments.size();
  if (n == count) return;
  const std::string message = "Expected " + std::to_string(count) + " arguments, but got " + std::to_string(n);
  if (n < count) Fail(Status::insufficient_arguments, message, st_.operationColumn);
  Fail(Status::extra_arguments, message, st_.arguments[count].column);
}

void Z80Assembler::CheckMinArgumentCount(size_t count) {
  const size_t n = st_.arguments.size();
  if (n < count)
    Fail(Status::insufficient_arguments,
         "Expected at least " + std::to_string(count) + " arguments, but got " + std::to_string(n),
         FirstArgumentColumn());
}

void Z80Assembler::CheckOneOrTwoArguments() {
  CheckMinArgumentCount(1);
  if (st_.arguments.size() > 2)
    Fail(Status::extra_arguments, "Expected at most 2 arguments, but got " + std::to_string(st_.arguments.size()),
         st_.arguments[2].column);
}

void Z80Assembler::CheckName(std::string_view name, size_t column, Status code, const std::string& prefix) {
  if (name == "." || name.empty()) Fail(code, prefix + std::string(name), column);
  for (size_t i = 0; i < name.size(); ++i)
    if (!IsNameChar(name[i])) Fail(code, prefix + std::string(name), column + i);
}

// ---- memory image ----

void Z80Assembler::SelectBank(uint8_t bank) {
  if (openTrainer_ && openTrainer_->page != bank) CloseTrainer();
  auto it = pages_.find(bank);
  if (it == pages_.end()) {
    AssembledPage page;
    page.pageId = bank;
    page.origin = bank == AssembledPage::kMainSpace ? 0 : 0xC000;
    page.data.assign(bank == AssembledPage::kMainSpace ? 65536 : 16384, 0);
    page.assembled.assign(65536, false);
    it = pages_.emplace(bank, std::move(page)).first;
  }
  page_ = &it->second;
  location_.ramPage = static_cast<RAMPage>(bank);
  location_.rom = ROMType::any;
  location_.address = bank == AssembledPage::kMainSpace ? 0 : 0xC000;
}

void Z80Assembler::EmitBytes(const uint8_t* data, size_t n) {
  if (n == 0) return;
  const uint16_t a = location_.address;
  if (!firstAddress) firstAddress = a;
  if (statementBytes_ == 0) statementStart_ = a;
  statementBytes_ += n;
  if (openTrainer_)
    for (size_t k = 0; k < n; ++k) openTrainer_->addresses[static_cast<uint16_t>(a + k)] = true;
  const uint32_t offset = static_cast<uint32_t>(a) - page_->origin;
  if (static_cast<uint64_t>(offset) + n > page_->data.size())
    Fail(Status::address_overflow,
         "Address overflow (" + std::to_string(static_cast<uint64_t>(a) + n) + " > " +
             std::to_string(page_->data.size()) + ")",
         st_.operationColumn);
  if (page_->extentStart < 0 || a < page_->extentStart) page_->extentStart = a;
  std::copy(data, data + n, page_->data.begin() + offset);
  for (size_t k = 0; k < n; ++k) page_->assembled[a + k] = true;
  const uint64_t end = static_cast<uint64_t>(a) + n;
  location_.address = static_cast<uint16_t>(end);
  if (end > 65535) {
    page_->extentEnd = 65535;
  } else if (static_cast<int32_t>(end - 1) > page_->extentEnd) {
    page_->extentEnd = static_cast<int32_t>(end - 1);
  }
}

// ---- forward references ----

void Z80Assembler::RecordForwardReference() {
  ForwardReference r;
  r.positions = positions_;
  r.statement = st_;
  r.mainLabel = mainLabel_;
  r.expansion = expansion_;
  r.location = location_;
  r.line = positions_.empty() ? 0 : positions_.back().line;
  r.file = currentFile_;
  r.clock = identifierClock_;
  r.tapOrdinal = tapOrdinal_;
  if (recordListing_) r.listingIndex = listing_.size();  // the entry step 5 adds next
  forwards_.push_back(std::move(r));
  ++forwardReferences;
}

void Z80Assembler::RecordListingLine(AsmBlockKind kind, int32_t directiveId) {
  ListingEntry e;
  e.line = positions_.empty() ? 0 : positions_.back().line;
  e.nested = positions_.size() >= 2;
  e.text = st_.line;
  e.start = statementStart_;
  e.tilde = (kind == AsmBlockKind::structure || kind == AsmBlockKind::macro || kind == AsmBlockKind::rept) &&
            directiveId != 21 && directiveId != 23 && directiveId != 25;
  if (!e.tilde) {
    e.count = static_cast<uint32_t>(statementBytes_);
    e.stored = e.count > 64 ? 3 : e.count;
  }
  const auto copyBytes = [this](ListingEntry& entry) {
    for (uint32_t k = 0; k < entry.stored; ++k) {
      const uint32_t offset = static_cast<uint16_t>(entry.start + k) - page_->origin;
      listingBytes_[entry.byteOffset + k] = offset < page_->data.size() ? page_->data[offset] : 0;
    }
  };
  if (pass_ == AssemblerPass::fixup) {
    // A statement run again by the fix-up pass corrects its own entry.
    if (fixupListingEntry_ && *fixupListingEntry_ < listing_.size()) {
      ListingEntry& old = listing_[*fixupListingEntry_];
      if (old.stored == e.stored) copyBytes(old);
    }
    return;
  }
  if (pass_ != AssemblerPass::main) return;
  e.byteOffset = static_cast<uint32_t>(listingBytes_.size());
  listingBytes_.resize(listingBytes_.size() + e.stored);
  copyBytes(e);
  listing_.push_back(e);
}

void Z80Assembler::FixUpForwardReferences() {
  ResetPassState(AssemblerPass::fixup);
  if (request_.trace)
    Message(MessageStyle::info, "Fixing up " + std::to_string(forwards_.size()) + " forward references...");
  for (const ForwardReference& r : forwards_) {
    positions_ = r.positions;
    mainLabel_ = r.mainLabel;
    SelectBank(static_cast<uint8_t>(r.location.ramPage));
    location_.address = r.location.address;
    st_ = r.statement;
    st_.label = {};
    if (!positions_.empty()) positions_.back().line = r.line;
    expansion_ = r.expansion;
    currentFile_ = r.file;
    viewClock_ = r.clock;
    fixupListingEntry_ = r.listingIndex;
    viewTapOrdinal_ = r.tapOrdinal;
    ProcessLine();
  }
  fixupListingEntry_.reset();
  viewClock_.reset();
  endNanos_ = NowNanos();
  positions_.clear();
  if (request_.trace) Message(MessageStyle::info, "Fix-ups completed.");
}

// ---- blocks ----

void Z80Assembler::PushBlock(AsmBlockKind kind, uint8_t active) {
  AsmBlock block;
  block.kind = kind;
  block.parentActive = blocks_.back().active;
  block.active = active;
  block.file = currentFile_.value_or(0);
  block.line = positions_.empty() ? 0 : positions_.back().line;
  blocks_.push_back(block);
}

bool Z80Assembler::InStructBody() const {
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
    if (it->kind != AsmBlockKind::ifTrue && it->kind != AsmBlockKind::ifFalse)
      return it->kind == AsmBlockKind::structure;
  return false;
}

void Z80Assembler::CloseBlock() {
  // Only the block closed forgets its name: an ENDIF inside a STRUCT leaves
  // the STRUCT being defined.
  switch (blocks_.back().kind) {
    case AsmBlockKind::structure: structName_ = {}; break;
    case AsmBlockKind::macro: macroName_ = {}; break;
    case AsmBlockKind::rept: reptKey_ = {}; break;
    default: break;
  }
  blocks_.pop_back();
}

void Z80Assembler::CheckNotNested(AsmBlockKind kind) {
  static const char* kNames[] = {"Code", "Struct", "Macro", "Rept", "Within If (true)", "Within If (false)"};
  for (const AsmBlock& b : blocks_)
    if (b.kind == kind)
      Fail(Status::nesting_prohibited,
           std::string("Nested ") + kNames[static_cast<int>(kind)] + " prohibited - previous one at " +
               FileNumberToName(static_cast<uint32_t>(b.file)) + "(" + std::to_string(b.line) + ")",
           st_.operationColumn);
}

void Z80Assembler::DefineStructMember() {
  if (st_.label.empty())
    Fail(Status::struct_without_label, "Expected label within STRUCT block " + std::string(st_.line), 0);
  if (st_.label.size() > 1 && st_.label[0] == '.')
    Fail(Status::local_label_prohibited, "Local labels not allowed in STRUCT block " + std::string(st_.label), 0);
  if (pass_ == AssemblerPass::listing) return;
  // A member's bytes are fixed when the STRUCT is defined: a name that is not
  // known yet cannot be filled in later.
  if (encoder_->unresolvedUsed) {
    const std::string_view text = st_.line.substr(st_.operationColumn, st_.endColumn - st_.operationColumn);
    Fail(Status::forward_reference_failure,
         "Failed to resolve \"" + std::string(text) + "\": a STRUCT member cannot name a later label",
         st_.operationColumn);
  }
  auto it = structs_.find(structName_);
  if (it == structs_.end())
    Fail(Status::internal_error, "Internal error. Couldn't find current STRUCT " + std::string(structName_),
         st_.operationColumn);
  AsmStruct& s = it->second;
  for (const AsmStructMember& m : s.members)
    if (m.name == st_.label)
      Fail(Status::duplicate_struct_member,
           "Duplicate member '" + std::string(st_.label) + "' in STRUCT " + std::string(structName_), 0);
  AsmStructMember member;
  member.name = st_.label;
  member.initialBytes = encoder_->bytes;
  member.offset = s.size;
  member.instruction = 1;
  s.members.push_back(std::move(member));
  s.size = static_cast<uint16_t>(s.size + encoder_->bytes.size());
}

void Z80Assembler::RegisterMacroLocalLabel() {
  if (pass_ == AssemblerPass::listing || st_.label.size() < 2 || st_.label[0] != '.') return;
  auto it = macros_.find(macroName_);
  if (it == macros_.end())
    Fail(Status::internal_error, "Internal error. Couldn't find current MACRO " + std::string(macroName_), 0);
  if (!it->second.localLabels.insert(st_.label).second)
    Fail(Status::duplicate_label,
         "Duplicate label " + std::string(st_.label) + " in MACRO " + std::string(macroName_), 0);
}

void Z80Assembler::RegisterReptLocalLabel() {
  if (pass_ == AssemblerPass::listing || st_.label.size() < 2 || st_.label[0] != '.') return;
  auto it = repts_.find(reptKey_);
  if (it == repts_.end()) Fail(Status::internal_error, "Internal error. Couldn't find REPT " + std::string(reptKey_), 0);
  if (!it->second.localLabels.insert(st_.label).second)
    Fail(Status::duplicate_label,
         "Duplicate label " + std::string(st_.label) + " in REPT in file " +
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
