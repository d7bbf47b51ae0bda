// The assembler's core: construction, one assembly from the reset of its
// tables through the main pass and the fix-up pass to the output files, the
// failure report, the summary, the memory image the statements write into and
// the record of statements left for the fix-up pass. The statements
// themselves are read in asm_statements.cpp; the directives live in the
// asm_directives.cpp family.

#include "core/devtools/asm_assembler.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "core/build_info.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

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
  m_runningRepts.clear();
  m_rounds = 0;
  m_expandedStatements = 0;
  m_statementsRun = 0;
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
    Message(MessageStyle::info, "There are " + std::to_string(registerRequests.size()) + " " +
                                    GetDirectiveName(AsmDirective::setRegister) + " requests");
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
  r.line = CurrentLine();
  r.file = m_currentFile;
  r.clock = m_identifierClock;
  r.tapOrdinal = m_tapOrdinal;
  if (m_recordListing) r.listingIndex = m_listing.size();  // the entry step 5 adds next
  m_forwards.push_back(std::move(r));
  ++forwardReferences;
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

}  // namespace velvz80
