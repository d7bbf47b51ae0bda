// Sources and statements: a source included into the assembly, its lines cut
// into label, operation and arguments, and each statement dispatched to its
// directive, to a STRUCT or macro of that name, or to the statement encoder.
// Paths named by statements are resolved here against the folder of the
// source that names them.

#include "core/devtools/asm_assembler.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/devtools/asm_text.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// Feeds sources line by line through the assembler. Include adds a source to m_sources, pushes it
// on m_positions and hands its lines to ProcessSourceLine, which fills m_statement; ProcessLine
// then acts on it. What a line does depends on the block on top of m_blocks: it is assembled,
// recorded for later replay or skipped. A handler may itself change that block, so it is read
// again after the call. m_currentFile and m_positions also steer the path helpers at the end, so
// they have to be right before a path is resolved.
constexpr size_t kMaxPositions = 30;
constexpr uint64_t kMaxSourceSize = 0x2000000;

using asm_text::IsAlnum;
using asm_text::IsNameChar;
using asm_text::UpperAscii;

}  // namespace

// ---- sources and statements ----

void Z80Assembler::Include(const std::shared_ptr<DataSource>& source) {
  if (!source) Fail(Status::load_file_error, "Include: Unable to load: ", 0);
  // Relative paths are made absolute first, because the display path is what identifies a source
  // below; sources in memory are left as they are.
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
  // With 30 sources open the next one is refused, which also ends a source that includes itself.
  if (m_positions.size() >= kMaxPositions)
    Fail(Status::max_nested_includes,
         "Include: reached maximum nesting level of " + std::to_string(m_positions.size()) + " files",
         m_statement.operationColumn);
  m_positions.push_back(SourcePosition{number, CurrentLine(), m_expansion});
  m_currentFile = number;
  // The lines come from the stored source, not from the parameter: when a source is included
  // again, the new object was not loaded here. The copied pointer stays good when a nested Include
  // makes m_sources grow and move its elements.
  const std::shared_ptr<DataSource> keep = m_sources[*number];
  memview(keep->GetData()).ForEachLine([this](memview line, size_t index) {
    ++m_lineCounter;
    return ProcessSourceLine(line.str(), index);
  });
  // Pop before restoring: the entry then on top is the includer, whose file number relative paths
  // depend on. After the outermost source the last number is kept.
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
    // An apostrophe after at least two characters, with a letter or digit before it, belongs to
    // the text, as in AF'; at the start of a token, as in 'A', it opens a quote.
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
      // A semicolon is not consumed, so that the next call finds it and returns the comment; other
      // delimiters are stepped over.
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
  CountStatement();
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
  m_statement.directiveId = AsmDirective::none;
  m_statement.entry = nullptr;
  m_statement.operationColumn = 0;
  m_statement.endColumn = line.size();
  m_statement.cursor = 0;
  // The delimiters narrow as the line goes on. "loop: LD A,5" is cut at the colon, blank and comma
  // into loop, LD and A; from then on just commas and semicolons cut, so blanks inside later
  // arguments stay.
  std::string_view delimiters = "\t ,:;";
  std::string_view token;
  size_t column = 0;
  while (NextStatementToken(line, m_statement.cursor, delimiters, token, column)) {
    if (token[0] == ';') {
      // The statement ends where its comment starts, which keeps the comment out of the text
      // passed to the encoder.
      m_statement.endColumn = column;
      break;
    }
    if (column == 0) {
      m_statement.label = token;
    } else if (m_statement.operation.empty()) {
      m_statement.operation = token;
      m_statement.operationColumn = column;
      // Directives are matched in upper case through this copy; the operation keeps the source's
      // spelling for messages and STRUCT names.
      m_scratch.assign(token);
      for (char& c : m_scratch) c = UpperAscii(c);
      const auto it = m_directives.find(std::string_view(m_scratch));
      if (it != m_directives.end()) {
        m_statement.directiveId = it->second.id;
        m_statement.entry = &it->second;
        // Here the first argument may contain blanks as well: "1 + 2, 3" gives the two arguments
        // "1 + 2" and "3".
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
  // Taken before the handler runs, because ENDR may change m_reptKey and RunRept at the end needs
  // the block that was just closed.
  const std::string_view reptKeyAtStart = m_reptKey;
  AsmLabel* defined = nullptr;
  // The label of a DEFL is the name being given a value, so it must not be defined as an address.
  if (!m_statement.label.empty() && m_blocks.back().active && m_statement.directiveId != AsmDirective::defl) {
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
  // kind still dates from before the handler, so the MACRO or REPT line that opens a body is not
  // recorded, while the closing line is appended here. The listing pass adds nothing, or bodies
  // would grow again.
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
        runs = m_statement.directiveId == AsmDirective::endm;
      else if (kind == AsmBlockKind::rept)
        runs = m_blocks.back().active && (m_statement.directiveId == AsmDirective::endr ||
                                          m_statement.directiveId == AsmDirective::rept);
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
      // A name is tried as a directive, a STRUCT, a macro and then an instruction; the first match
      // wins.
      auto structIt = m_structs.end();
      if (!m_statement.entry) structIt = m_structs.find(m_statement.operation);
      if (structIt != m_structs.end()) {
        AsmStruct& s = structIt->second;
        ++s.references;
        std::vector<uint8_t> bytes(s.initialOffset, 0);
        for (const AsmStructMember& m : s.members)
          bytes.insert(bytes.end(), m.initialBytes.begin(), m.initialBytes.end());
        EmitBytes(bytes.data(), bytes.size());
        // Remembering the STRUCT lets the symbol file list its members under this label.
        if (m_pass != AssemblerPass::listing && defined) defined->structType = structIt->first;
      } else if (m_statement.entry) {
        // a directive: done
      } else if ((macro = LookupMacro(m_statement.operation)) != nullptr) {
        const size_t params = macro->parameters.size(), args = m_statement.arguments.size();
        if (params != args) {
          // Points at the first surplus argument, or at the end of the statement when some are
          // missing: with 2 parameters and 3 arguments it is the column of argument index 2.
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
          // An operand still unknown in the main pass is recorded and its bytes are emitted all
          // the same, so that later addresses come out right. The record is made first, while
          // m_location still stands at the statement. In the other passes it is an error.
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
  // Expansion comes after the listing step, so the call is listed before the lines it produces.
  if (macro) ExpandMacro(macro);
  // A finished REPT is replayed only when the enclosing block assembles code. An ENDR met during a
  // replay must not start another one, hence the test of m_expansion.
  if (m_blocks.back().active && m_statement.directiveId == AsmDirective::endr && m_expansion != ExpansionKind::rept &&
      (kind == AsmBlockKind::code || kind == AsmBlockKind::ifTrue))
    RunRept(reptKeyAtStart);
}

// ---- source paths ----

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
  std::filesystem::path path(asm_text::PathText(text));
  if (path.is_relative()) {
    // The name data/a.bin in /src/lib/gfx.asm gives /src/lib/data/a.bin; a source in memory has no
    // folder, so baseFolder stands in.
    const std::filesystem::path base =
        CurrentSourceInMemory() ? m_request.baseFolder : GetCurrentSourcePath().parent_path();
    path = base / path;
  }
  std::error_code ec;
  // canonical needs an existing file, so an output not yet written keeps the joined path as it is,
  // including any "..".
  if (std::filesystem::exists(path, ec)) {
    const auto canonical = std::filesystem::canonical(path, ec);
    if (!ec) return canonical;
  }
  return path;
}

std::shared_ptr<DataSource> Z80Assembler::MakeArgumentDataSource() {
  CheckMinArgumentCount(1);
  auto source = std::make_shared<DataSource>();
  // The source has just its path here; Include loads it.
  source->SetPath(MakeAbsolutePath(m_statement.arguments[0].text));
  return source;
}

}  // namespace velvz80
