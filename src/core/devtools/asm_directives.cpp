// The assembler's directive table and the handlers of the memory, symbol,
// source, conditional and block directives; the output paths and the binary
// and Intel HEX files.

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/devtools/asm_assembler.h"
#include "core/devtools/asm_intel_hex.h"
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
  directives_[name] = DirectiveEntry{id, flags, handler};
  directiveNames_[id] = name;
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
  AddDirective("END", 30, &Z::DirectiveEND, 0);
}

std::string Z80Assembler::GetDirectiveName(int32_t id) const {
  auto it = directiveNames_.find(id);
  return it == directiveNames_.end() ? "<BadDirectiveEnum>" : it->second;
}

const std::vector<std::string>& Z80Assembler::GetDirectiveNames() {
  if (directives_.empty()) RegisterDirectives();
  if (directiveNameList_.empty())
    for (const auto& [name, entry] : directives_) directiveNameList_.emplace_back(name);
  return directiveNameList_;
}

// ---- memory ----

void Z80Assembler::DirectiveORG() { location_.address = static_cast<uint16_t>(GetNumericArgument(true, true)); }

void Z80Assembler::DirectiveALIGN() {
  const int64_t n = GetNumericArgument(true, true);
  if (n == 0) Fail(Status::number_out_of_range, GetDirectiveName(st_.directiveId) + ": invalid value 0", st_.operationColumn);
  const uint16_t a = location_.address;
  if (a % n != 0) location_.address = static_cast<uint16_t>(a + n - (a % n));
}

void Z80Assembler::DirectiveBANK() {
  if (!banksAllowed_)
    Fail(Status::target_unsupported,
         "The current target does not support the BANK command: " + ModelToString(request_.target),
         st_.operationColumn);
  const int64_t b = GetNumericArgument(true, false);
  if (b < 0 || b > 7) Fail(Status::number_out_of_range, "BANK out of range: " + std::to_string(b), FirstArgumentColumn());
  SelectBank(static_cast<uint8_t>(b));
}

void Z80Assembler::DirectiveTARGET() {
  CheckArgumentCount(1);
  const std::string_view name = st_.arguments[0].text;
  const Model model = ModelFromName(memview(name));
  if (model == Model::none) {
    std::string message = "Unknown target '" + std::string(name) + "'";
    std::string suggestion;
    if (utils::DidYouMean(GetAllModelNames(), name, suggestion)) message += suggestion;
    Fail(Status::unknown_target, message, st_.arguments[0].column);
  }
  request_.target = model;
  banksAllowed_ = model == Model::spectrum_128k || model == Model::spectrum_plus2 ||
                  model == Model::spectrum_plus2A || model == Model::spectrum_plus3;
  if (model == Model::ace) {
    location_.address = 15600;
    Message(MessageStyle::info, "TARGET setting ORG to " + utils::HexWord(location_.address));
  }
}

void Z80Assembler::DirectiveINCBIN() {
  const std::shared_ptr<DataSource> source = MakeArgumentDataSource();
  if (source->Load(kMaxIncbin) != Status::ok)
    Fail(Status::load_file_error, "INCBIN: Unable to load: " + source->GetDisplayPath(), st_.operationColumn);
  const std::vector<uint8_t>& data = source->GetData();
  if (pass_ == AssemblerPass::main && request_.verbose)
    Message(MessageStyle::info,
            "INCBIN " + std::to_string(data.size()) + " bytes from \"" + source->GetDisplayPath() + "\"");
  EmitBytes(data.data(), data.size());
}

void Z80Assembler::DirectiveINCHEX() {
  const std::shared_ptr<DataSource> source = MakeArgumentDataSource();
  std::optional<uint16_t> start;
  if (st_.arguments.size() >= 2) start = static_cast<uint16_t>(EvaluateFrom(1, true));
  if (source->Load(kMaxInchex) != Status::ok)
    Fail(Status::load_file_error, "INCHEX: Unable to load: " + source->GetDisplayPath(), st_.operationColumn);
  std::vector<uint8_t> bytes;
  const Status decoded = intel_hex::DecodeIntelHex(source->GetData(), bytes, start);
  if (decoded != Status::ok)
    Fail(Status::decode_error,
         "INCHEX: Unable to decode: " + source->GetDisplayPath() + " (" + StatusToString(decoded) + ")",
         st_.operationColumn);
  if (pass_ == AssemblerPass::main && request_.verbose)
    Message(MessageStyle::info, "INCHEX decoded " + std::to_string(bytes.size()) + " bytes to address " +
                                    utils::HexWord(start.value_or(0)) + ", from file \"" +
                                    source->GetDisplayPath() + "\"");
  if (start) location_.address = *start;
  EmitBytes(bytes.data(), bytes.size());
}

// ---- symbols ----

void Z80Assembler::DirectiveDEFINE() {
  if (pass_ == AssemblerPass::listing) return;
  CheckOneOrTwoArguments();
  const StatementArgument& nameArg = st_.arguments[0];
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
  if (st_.arguments.size() == 2) {
    std::string_view text;
    if (GetStringArgument(st_.arguments[1], text)) {
      id.isString = 1;
      id.text = text;
    } else {
      ParseNumber(st_.arguments[1].text, id.value, st_.arguments[1].column, true, false);
    }
  }
  id.definition = DefinitionLocation{currentFile_, positions_.empty() ? 0 : positions_.back().line};
  SetIdentifier(name, id, false);
}

void Z80Assembler::DirectiveDEFL() {
  if (st_.label.empty()) Fail(Status::insufficient_arguments, "DEFL: expected label", 0);
  if (st_.label[0] == '.') Fail(Status::local_label_prohibited, "DEFL: cannot use local", 0);
  CheckArgumentCount(1);
  if (pass_ != AssemblerPass::listing) CheckName(st_.label, 0, Status::bad_label, "Invalid DEFL name: ");
  AsmIdentifier id;
  id.redefinable = 1;
  std::string_view text;
  if (GetStringArgument(st_.arguments[0], text)) {
    id.isString = 1;
    id.text = text;
  } else {
    id.value = EvaluateFrom(0, false);
  }
  SetIdentifier(st_.label, id, true);
}

void Z80Assembler::DirectiveEQU() {
  if (st_.label.empty()) Fail(Status::insufficient_arguments, "EQU: expected label", 0);
  CheckOneOrTwoArguments();
  auto word = [this](size_t index) {
    const StatementArgument& a = st_.arguments[index];
    int64_t v = 0;
    ParseNumber(a.text, v, a.column, true, false);
    if (static_cast<uint64_t>(v) > 65535)
      Fail(Status::number_out_of_range, "Number out of range: " + std::string(a.text) + " (" + std::to_string(v) + ")",
           a.column);
    return v;
  };
  const int64_t value = word(0);
  std::optional<int64_t> bank;
  if (st_.arguments.size() == 2) {
    bank = word(1);
    if (*bank > 7)
      Fail(Status::number_out_of_range, "EQU: bank number must be between 0 and 7", st_.arguments[1].column);
  }
  auto it = labels_.find(st_.label);
  if (it == labels_.end()) {
    if (pass_ == AssemblerPass::listing) return;
    Fail(Status::internal_error, "Internal error. Couldn't find label " + std::string(st_.label), 0);
  }
  it->second.location.address = static_cast<uint16_t>(value);
  if (bank) it->second.location.ramPage = static_cast<RAMPage>(*bank);
}

void Z80Assembler::DirectiveDISPLAY() {
  if (pass_ != AssemblerPass::main) return;
  CheckMinArgumentCount(1);
  std::string out;
  for (const StatementArgument& a : st_.arguments) {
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
  source->SetPath(MakeAbsolutePath(st_.arguments[0].text));
  const StatementState saved = st_;
  Include(source);
  st_ = saved;
}

void Z80Assembler::DirectiveEND() {
  if (!st_.arguments.empty()) {
    const int64_t v = GetNumericArgument(true, false);
    startAddress = static_cast<uint16_t>(v);
  }
  lineContinue_ = false;
}

// ---- conditionals ----

void Z80Assembler::DirectiveIF() {
  if (st_.arguments.empty()) Fail(Status::insufficient_arguments, "Missing argument", st_.endColumn);
  const int64_t v = EvaluateFrom(0, false);
  const uint8_t parent = blocks_.back().active;
  if (v != 0)
    PushBlock(AsmBlockKind::ifTrue, parent);
  else
    PushBlock(AsmBlockKind::ifFalse, 0);
}

void Z80Assembler::DirectiveIfFound(bool found, bool wanted) {
  const uint8_t parent = blocks_.back().active;
  if (found == wanted)
    PushBlock(AsmBlockKind::ifTrue, parent);
  else
    PushBlock(AsmBlockKind::ifFalse, 0);
}

void Z80Assembler::DirectiveIFDEF() {
  CheckArgumentCount(1);
  auto it = identifiers_.find(st_.arguments[0].text);
  if (it != identifiers_.end()) ++it->second.references;
  DirectiveIfFound(it != identifiers_.end(), true);
}

void Z80Assembler::DirectiveIFNDEF() {
  CheckArgumentCount(1);
  auto it = identifiers_.find(st_.arguments[0].text);
  if (it != identifiers_.end()) ++it->second.references;
  DirectiveIfFound(it != identifiers_.end(), false);
}

void Z80Assembler::DirectiveIFLABEL() {
  CheckArgumentCount(1);
  DirectiveIfFound(LookupLabel(st_.arguments[0].text) != nullptr, true);
}

void Z80Assembler::DirectiveIFNLABEL() {
  CheckArgumentCount(1);
  DirectiveIfFound(LookupLabel(st_.arguments[0].text) != nullptr, false);
}

void Z80Assembler::DirectiveELSE() {
  AsmBlock& top = blocks_.back();
  if (top.elseSeen) Fail(Status::multiple_elses, "Multiple ELSEs", st_.operationColumn);
  if (top.kind != AsmBlockKind::ifTrue && top.kind != AsmBlockKind::ifFalse)
    Fail(Status::out_of_context, "ELSE outside of an IF", st_.operationColumn);
  top.elseSeen = 1;
  if (top.parentActive) top.active = !top.active;
  top.kind = top.kind == AsmBlockKind::ifTrue ? AsmBlockKind::ifFalse : AsmBlockKind::ifTrue;
}

void Z80Assembler::DirectiveENDIF() {
  CheckArgumentCount(0);
  const AsmBlockKind k = blocks_.back().kind;
  if (k != AsmBlockKind::ifTrue && k != AsmBlockKind::ifFalse)
    Fail(Status::out_of_context, "ENDIF without IF", st_.operationColumn);
  CloseBlock();
}

// ---- STRUCT, MACRO, REPT ----

void Z80Assembler::DirectiveSTRUCT() {
  if (pass_ != AssemblerPass::listing) {
    CheckMinArgumentCount(1);
    const StatementArgument& nameArg = st_.arguments[0];
    CheckNotNested(AsmBlockKind::structure);
    CheckName(nameArg.text, nameArg.column, Status::bad_struct_name, "Bad STRUCT name: ");
    if (const AsmStruct* existing = LookupStruct(nameArg.text))
      Fail(Status::duplicate_struct_name,
           "STRUCT '" + std::string(nameArg.text) + "' already defined" + AppendSourceLocation(existing->definition),
           st_.operationColumn);
    AsmStruct s;
    if (st_.arguments.size() >= 2) {
      if (const AsmStruct* base = LookupStruct(st_.arguments[1].text)) {
        s.members = base->members;
        s.initialOffset = base->initialOffset;
        s.size = base->size;
      } else {
        const int64_t v = EvaluateFrom(1, true);
        s.initialOffset = static_cast<uint16_t>(v);
        s.size = static_cast<uint16_t>(v);
      }
    }
    s.definition = DefinitionLocation{currentFile_, positions_.empty() ? 0 : positions_.back().line};
    structs_[nameArg.text] = std::move(s);
  }
  const uint8_t active = blocks_.back().active;
  PushBlock(AsmBlockKind::structure, active);
  if (!st_.arguments.empty()) structName_ = st_.arguments[0].text;
}

void Z80Assembler::DirectiveENDS() {
  CheckArgumentCount(0);
  if (blocks_.back().kind != AsmBlockKind::structure)
    Fail(Status::out_of_context, "ENDS outside of STRUCT", st_.operationColumn);
  CloseBlock();
}

void Z80Assembler::DirectiveMACRO() {
  CheckMinArgumentCount(1);
  const StatementArgument& nameArg = st_.arguments[0];
  if (pass_ != AssemblerPass::listing) {
    CheckNotNested(AsmBlockKind::macro);
    CheckName(nameArg.text, nameArg.column, Status::invalid_macro_name, "Bad MACRO name: ");
    if (const AsmMacro* existing = LookupMacro(nameArg.text))
      Fail(Status::duplicate_macro_name,
           "MACRO '" + std::string(nameArg.text) + "' already defined" + AppendSourceLocation(existing->definition),
           st_.operationColumn);
    AsmMacro m;
    m.name = nameArg.text;
    for (size_t i = 1; i < st_.arguments.size(); ++i) {
      const StatementArgument& p = st_.arguments[i];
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
    m.definition = DefinitionLocation{currentFile_, positions_.empty() ? 0 : positions_.back().line};
    macros_[m.name] = std::move(m);
  }
  const uint8_t active = blocks_.back().active;
  PushBlock(AsmBlockKind::macro, active);
  macroName_ = nameArg.text;
}

void Z80Assembler::DirectiveENDM() {
  if (expansion_ == ExpansionKind::macro) return;
  if (blocks_.back().kind != AsmBlockKind::macro)
    Fail(Status::out_of_context, "ENDM outside of MACRO", st_.operationColumn);
  CloseBlock();
}

void Z80Assembler::DirectiveREPT() {
  CheckNotNested(AsmBlockKind::rept);
  const int64_t count = GetNumericArgument(true, true);
  // Each REPT statement has its own record: a second REPT at the same address
  // under the same main label (the first one having emitted nothing) gets a
  // numbered key. Statements run in the same order in every pass, so the keys
  // are the same in every pass.
  const std::string base = std::string(mainLabel_) + "_" + utils::HexWord(location_.address).substr(1);
  auto seen = reptKeysThisPass_.find(base);
  uint32_t ordinal = 1;
  if (seen == reptKeysThisPass_.end())
    reptKeysThisPass_.emplace(Keep(base), 1);
  else
    ordinal = ++seen->second;
  const std::string key = ordinal == 1 ? base : base + "_" + std::to_string(ordinal);
  auto it = repts_.find(key);
  if (it == repts_.end()) {
    AsmRept rept;
    rept.file = currentFile_.value_or(0);
    rept.line = positions_.empty() ? 0 : positions_.back().line;
    it = repts_.emplace(Keep(key), std::move(rept)).first;
  }
  it->second.count = static_cast<uint16_t>(count);
  const uint8_t active = blocks_.back().active;
  PushBlock(AsmBlockKind::rept, active);
  reptKey_ = it->first;
}

void Z80Assembler::DirectiveENDR() {
  if (expansion_ == ExpansionKind::rept) return;
  if (blocks_.back().kind != AsmBlockKind::rept)
    Fail(Status::out_of_context, "ENDR outside of REPT", st_.operationColumn);
  CloseBlock();
}

// ---- paths ----

bool Z80Assembler::CurrentSourceInMemory() const {
  return currentFile_ && *currentFile_ < sources_.size() &&
         sources_[*currentFile_]->GetKind() == DataSourceKind::Memory;
}

std::filesystem::path Z80Assembler::GetCurrentSourcePath() const {
  if (positions_.empty()) return {};
  const auto& file = positions_.back().file;
  if (!file || *file >= sources_.size()) return {};
  return std::filesystem::path(sources_[*file]->GetDisplayPath());
}

std::filesystem::path Z80Assembler::MakeAbsolutePath(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string s(text);
  std::replace(s.begin(), s.end(), '\\', '/');
  std::filesystem::path path(s);
  if (path.is_relative()) {
    const std::filesystem::path base =
        CurrentSourceInMemory() ? request_.baseFolder : GetCurrentSourcePath().parent_path();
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
  source->SetPath(MakeAbsolutePath(st_.arguments[0].text));
  return source;
}

std::filesystem::path Z80Assembler::GetOutputPath(const std::string& extension) {
  if (!st_.arguments.empty()) {
    const std::filesystem::path path = MakeAbsolutePath(st_.arguments[0].text);
    CheckOutputPath(path, st_.arguments[0].column);
    return path;
  }
  if (CurrentSourceInMemory()) return request_.baseFolder / ReplaceExtension("velvane_asm", extension);
  const std::filesystem::path current = GetCurrentSourcePath();
  return MakeAbsolutePath(ReplaceExtension(current.filename().string(), extension));
}

// An output never replaces a source of the assembly; with the confinement
// switch it must also stay inside the main source's folder.
void Z80Assembler::CheckOutputPath(const std::filesystem::path& path, size_t column) {
  std::error_code ec;
  for (const auto& source : sources_) {
    if (source->GetKind() != DataSourceKind::File && source->GetKind() != DataSourceKind::ArchiveMember) continue;
    if (std::filesystem::equivalent(path, source->GetPath(), ec))
      Fail(Status::bad_path, "Output path names a source of the assembly: " + path.string(), column);
  }
  if (request_.confineOutputs) {
    std::filesystem::path folder = request_.baseFolder;
    if (request_.source && request_.source->GetKind() != DataSourceKind::Memory)
      folder = request_.source->GetPath().parent_path();
    if (!IsInside(path, folder))
      Fail(Status::bad_path, "Output path outside the source's folder refused: " + path.string(), column);
  }
}

// ---- output files ----

void Z80Assembler::WriteOutputs() {
  const auto defaultPath = [this](const std::filesystem::path& given, const char* extension,
                                  const char* what) -> std::filesystem::path {
    if (!given.empty()) {
      CheckOutputPath(given, 0);
      return given;
    }
    if (!request_.source) return {};
    if (request_.source->GetKind() == DataSourceKind::Memory)
      return request_.baseFolder / ReplaceExtension("velvane_asm", extension);
    std::filesystem::path path = request_.source->GetPath();
    path.replace_extension(extension);
    std::error_code ec;
    if (path == request_.source->GetPath() || std::filesystem::equivalent(path, request_.source->GetPath(), ec)) {
      Message(MessageStyle::warning, std::string(what) + request_.source->GetDisplayPath());
      return {};
    }
    return path;
  };
  const auto firstPage = [this]() -> const AssembledPage* {
    if (pages_.empty()) return nullptr;
    const AssembledPage& page = pages_.begin()->second;
    if (page.extentStart < 0) return nullptr;
    // The file holds one page: name the others that have bytes.
    std::string left;
    for (const auto& [bank, other] : pages_)
      if (&other != &page && other.extentStart >= 0) left += (left.empty() ? "" : ", ") + std::to_string(bank);
    if (!left.empty())
      Message(MessageStyle::warning, "Only bank " + std::to_string(page.pageId) +
                                         " is written to the output file; banks with bytes left out: " + left);
    return &page;
  };
  if (request_.binary) {
    const auto path = defaultPath(request_.binaryPath, ".bin",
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
  if (request_.intelHex) {
    const auto path = defaultPath(request_.hexPath, ".hex",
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
}

}  // namespace velvz80
