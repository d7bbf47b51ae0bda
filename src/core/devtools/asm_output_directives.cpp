// The output, tape and POK trainer directives. They only record requests:
// the output files are written after the fix-up pass (asm_output_files.cpp),
// and the snapshots and the tape image by the host, from the program
// MakeProgram hands it.

#include "core/devtools/asm_assembler.h"

#include <algorithm>

#include "core/devtools/asm_text.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// Turns output, tape and POK statements into stored settings. The handlers read m_statement and
// leave their result either in m_request, which the file writers consult, or in members such as
// m_tapePath, m_tapeInfo and m_snapshots, which MakeProgram copies into an AssembledProgram. The
// same statement can be met in several passes, so handlers that append to a list or wait for an
// address look at m_pass first. POKTRAINER depends on an earlier SAVEPOK, because it tests the
// flag that SAVEPOK sets.
const std::vector<std::string> kExecuteModes{"AUTO", "IMMEDIATE", "TAPE"};
const std::vector<std::string> kLoaderCalls{"PRINT", "RAND", "LET"};
// This list and kInfoNames run in parallel: the index found here picks the spelling there, so YEAR
// at index 3 prints as Year. An entry added to one must be added to the other at the same place.
const std::vector<std::string> kInfoKeywords{"TITLE", "PUBLISHER", "AUTHOR", "YEAR",   "LANGUAGE",
                                             "TYPE",  "PRICE",     "PROTECTION", "ORIGIN", "COMMENT"};
const std::vector<std::string> kInfoNames{"Title", "Publisher", "Author", "Year",   "Language",
                                          "Type",  "Price",     "Protection", "Origin", "Comment"};
// A comment is kept with the id 0xFF; the others with their index.
constexpr size_t kInfoComment = 9;

using asm_text::TrimBlanks;
using asm_text::Unquote;

}  // namespace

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
  // The stored id 0xFF is clamped to 9 and prints as "Comment: ..."; an id of 3 stays 3 and prints
  // as "Year: ...".
  for (const auto& [id, text] : m_tapeInfo)
    program.tapeInfo.push_back(kInfoNames[std::min<size_t>(id, kInfoComment)] + ": " + text);
  program.outputTape = m_tapePath;
  program.executeMode = m_executeMode;
  program.snapshots = m_snapshots;
  return program;
}

// ---- output files ----

void Z80Assembler::DirectiveSAVESYMBOLS() {
  m_request.symbolPath = GetOutputPath(".sym");
  m_request.symbols = 1;
  if (m_statement.arguments.size() >= 2) {
    const std::string_view text = GetArgumentText(1);
    int64_t v = 0;
    ParseNumber(text, v, FirstArgumentColumn(), true, false);
    // The cast makes one comparison cover both ends: -1 becomes a huge unsigned number and is
    // refused just as 65536 is.
    if (static_cast<uint64_t>(v) > 65535) {
      std::string t(TrimBlanks(text));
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

void Z80Assembler::DirectiveSAVEPOK() {
  m_request.pokPath = GetOutputPath(".pok");
  m_request.pok = 1;
}

// ---- snapshots and tapes ----

// The optional start address of SAVESNAP and SAVETAP (the low 16 bits of the
// second argument). False when the statement was deferred to the fix-up pass.
bool Z80Assembler::ParseStartArgument(std::optional<uint16_t>& start) {
  if (m_statement.arguments.size() < 2) return true;
  const StatementArgument& a = m_statement.arguments[1];
  int64_t v = 0;
  if (!EvaluateOrDefer(a.text, a.column, false, v)) {
    RecordForwardReference();
    return false;
  }
  start = static_cast<uint16_t>(v);
  return true;
}

void Z80Assembler::DirectiveSAVESNAP() {
  if (m_pass == AssemblerPass::listing) return;
  CheckOneOrTwoArguments();
  SaveSnapRequest request;
  request.path = MakeOutputArgumentPath(m_statement.arguments[0]);
  // A deferred snapshot is not stored now, or it would be stored a second time when the fix-up
  // pass runs the statement; the request is built afresh there.
  if (!ParseStartArgument(request.startAddress)) return;
  m_snapshots.push_back(std::move(request));
}

void Z80Assembler::DirectiveSAVETAP() {
  CheckOneOrTwoArguments();
  if (m_pass == AssemblerPass::fixup) {
    // Only the start address was deferred; a later SAVETAP or SAVETAPE has
    // the last word on the path, and a later SAVETAP on the address too.
    std::optional<uint16_t> start;
    // m_tapOrdinal holds the number of SAVETAPs met in the main pass. With two of them and the
    // first one deferred, it stands at 2 here, the first one's ordinal 1 does not match, and its
    // late address is dropped.
    if (ParseStartArgument(start) && m_viewTapOrdinal == m_tapOrdinal) m_tapeStart = start;
    return;
  }
  const std::filesystem::path path = MakeOutputArgumentPath(m_statement.arguments[0]);
  if (m_pass == AssemblerPass::main) ++m_tapOrdinal;
  m_tapePath = path;
  // Clears the address of an earlier SAVETAP, so that a statement without one, or one whose
  // address is deferred, does not inherit it.
  m_tapeStart.reset();
  std::optional<uint16_t> start;
  if (ParseStartArgument(start)) m_tapeStart = start;
}

void Z80Assembler::DirectiveSAVETAPE() {
  if (m_pass == AssemblerPass::fixup) return;
  CheckOneOrTwoArguments();
  const std::filesystem::path path = MakeOutputArgumentPath(m_statement.arguments[0]);
  m_tapePath = path;
  // A SAVETAPE without a second argument drops the screen of an earlier one. m_tapeStart is left
  // alone, since it belongs to SAVETAP.
  m_loadingScreen.reset();
  if (m_statement.arguments.size() == 2) m_loadingScreen = MakeAbsolutePath(m_statement.arguments[1].text);
}

void Z80Assembler::DirectiveTAPEINFO() {
  // Entries are appended, so running in another pass would list them twice.
  if (m_pass != AssemblerPass::main) return;
  CheckArgumentCount(1);
  const size_t column = FirstArgumentColumn();
  const std::string_view text = Unquote(m_statement.arguments[0].text);
  // The first colon divides the text: "Title: Part 2: Return" gives the category Title and the
  // value "Part 2: Return".
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) Fail(Status::bad_value, "Expected colon in TAPEINFO parameter:", column);
  const std::string_view category = TrimBlanks(text.substr(0, colon));
  const std::string_view value = TrimBlanks(text.substr(colon + 1));
  if (category.empty()) Fail(Status::expected_value, "Missing category in TAPEINFO parameter:", column);
  if (value.empty()) Fail(Status::expected_value, "Missing text in TAPEINFO parameter:", column);
  const size_t k = MatchKeyword(category, kInfoKeywords);
  if (k == kInfoKeywords.size())
    FailWithSuggestions(Status::unrecognised_value, "Unrecognised TAPEINFO category '" + std::string(category) + "'",
                        kInfoNames, category, column);
  m_tapeInfo.emplace_back(k < kInfoComment ? static_cast<uint8_t>(k) : 0xFF, std::string(value));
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
  // The match is cast straight to the enumeration, so the order of kExecuteModes must follow its
  // enumerators; kLoaderCalls is bound to LoaderCallForm in the same way.
  m_executeMode = static_cast<AssemblerExecuteMode>(
      MatchKeywordArgument(m_statement.arguments[0], kExecuteModes, std::string(m_statement.operation) + " mode"));
}

void Z80Assembler::DirectiveTAPELOADEREXEC() {
  CheckArgumentCount(1);
  m_loaderCall = static_cast<LoaderCallForm>(
      MatchKeywordArgument(m_statement.arguments[0], kLoaderCalls, std::string(m_statement.operation) + " mode"));
}

// ---- POK trainers ----

void Z80Assembler::CloseTrainer() {
  if (!m_openTrainer) return;
  m_trainers.push_back(std::move(*m_openTrainer));
  // Moving the block out leaves the optional engaged, so it has to be reset; otherwise the next
  // call would store the emptied trainer.
  m_openTrainer.reset();
}

void Z80Assembler::DirectivePOKTRAINER() {
  if (m_pass != AssemblerPass::main) return;
  if (!m_request.pok)
    Fail(Status::no_target, "POKTRAINER used without first specifying SAVEPOK", m_statement.operationColumn);
  // Trainers do not nest: opening one ends the one before it, with or without an ENDPOKTRAINER.
  CloseTrainer();
  CheckArgumentCount(1);
  PokTrainerBlock block;
  block.name = std::string(Unquote(m_statement.arguments[0].text));
  block.page = static_cast<uint8_t>(m_location.ramPage);
  m_openTrainer = std::move(block);
}

void Z80Assembler::DirectiveENDPOKTRAINER() { CloseTrainer(); }

}  // namespace velvz80
