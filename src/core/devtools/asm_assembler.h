#pragma once

// The Z80 assembler: source text with includes, macros, REPT blocks, STRUCTs,
// conditionals and forward references, assembled into the flat 64K page and
// the 16K banks of the 128K machines.
//
// One assembly is one call of Assemble. Pass 0 reads every line once and
// defines the names; statements that name labels not yet defined are
// recorded and run again in pass 1 (the fix-up pass) once every label is
// known. The assembler never touches a machine: the host reads the pages and
// the recorded requests afterwards.
//
// An assembly is bounded: REPT repetitions and macro expansions together
// (rounds) and the statements they produce are limited in each pass
// (kMaxAssemblyRounds, kMaxExpandedStatements), so that a REPT repeated by
// another through a macro fails, naming its line, instead of running for
// hours. It can be stopped from outside through an interrupt flag, which it
// looks at every few statements.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/foundations/interrupt_flag.h"
#include "core/devtools/asm_instruction.h"
#include "core/foundations/data_source.h"
#include "core/foundations/evaluator.h"
#include "core/foundations/status.h"
#include "core/machine/assembled_pages.h"

namespace velvz80 {

class Z80Assembler;

// One assembly's inputs, filled by the caller.
struct AssemblyRequest {
  std::shared_ptr<DataSource> source;
  std::filesystem::path symbolPath;
  std::filesystem::path listingPath;
  std::filesystem::path binaryPath;
  std::filesystem::path hexPath;
  std::filesystem::path baseFolder;  // relative paths of an in-memory source
  std::filesystem::path pokPath;
  MemoryCopyMode memCopyMode = MemoryCopyMode::fresh;
  Model target = Model::none;
  uint8_t readOnly = 0;
  uint8_t verbose = 0;
  uint8_t trace = 0;
  uint8_t summary = 1;
  uint8_t listing = 0;
  uint8_t symbols = 0;
  uint8_t flatSymbols = 0;
  uint8_t binary = 0;
  uint8_t intelHex = 0;
  uint8_t pok = 0;
  // Set by the host for a source that was merely loaded (opened, dropped,
  // from the library or an archive): every output path must then stay inside
  // the source's folder.
  uint8_t confineOutputs = 0;
};

class Z80AsmExpressionEvaluator : public utils::Evaluator {
 public:
  explicit Z80AsmExpressionEvaluator(Z80Assembler* assembler);

 protected:
  bool ResolveIdentifier(std::string_view identifier, int64_t& value) override;
  bool EvaluateFunction(uint32_t id) override;

 private:
  Z80Assembler* m_assembler;
  uint32_t m_high = 0, m_low = 0, m_word = 0;
};

enum class AssemblerPass : int32_t { main = 0, fixup = 1, listing = 2 };
enum class ExpansionKind : int32_t { none = 0, macro = 2, rept = 3 };
enum class AsmBlockKind : int32_t { code = 0, structure = 1, macro = 2, rept = 3, ifTrue = 4, ifFalse = 5 };

// A directive's id, one per directive; a second spelling shares the id of
// the first (DEVICE and TARGET, DEFL and "=", SAVESYMBOLS and LABELSLIST,
// SAVESNAP and SAVESNA). `none` marks a statement that is no directive.
enum class AsmDirective : int32_t {
  none = 0,
  align = 1,            // ALIGN
  incbin = 2,           // INCBIN
  inchex = 3,           // INCHEX
  target = 4,           // DEVICE, TARGET
  include = 5,          // INCLUDE
  display = 6,          // DISPLAY
  org = 7,              // ORG
  bank = 8,             // BANK
  define = 9,           // DEFINE
  defl = 10,            // DEFL, =
  defnm = 11,           // DEFNM
  equ = 12,             // EQU
  ifExpression = 13,    // IF
  ifdef = 14,           // IFDEF
  ifndef = 15,          // IFNDEF
  iflabel = 16,         // IFLABEL
  ifnlabel = 17,        // IFNLABEL
  endif = 18,           // ENDIF
  elseBranch = 19,      // ELSE
  structure = 20,       // STRUCT
  ends = 21,            // ENDS
  macro = 22,           // MACRO
  endm = 23,            // ENDM
  rept = 24,            // REPT
  endr = 25,            // ENDR
  assertion = 26,       // ASSERT
  assertIfdef = 27,     // ASSERTIFDEF
  assertIfndef = 28,    // ASSERTIFNDEF
  assertStr = 29,       // ASSERTSTR
  end = 30,             // END
  saveSymbols = 31,     // SAVESYMBOLS, LABELSLIST
  saveListing = 32,     // SAVELISTING
  saveSnap = 33,        // SAVESNAP, SAVESNA
  saveBin = 34,         // SAVEBIN
  saveHex = 35,         // SAVEHEX
  saveTap = 36,         // SAVETAP
  saveTape = 37,        // SAVETAPE
  tapeInfo = 38,        // TAPEINFO
  unrefs = 39,          // UNREFS
  execute = 40,         // EXECUTE
  tapeLoaderExec = 41,  // TAPELOADEREXEC
  tapeProgName = 42,    // TAPEPROGNAME
  importSymbols = 43,   // IMPORT
  setRegister = 44,     // SETREGISTER
  memCopyMode = 45,     // MEMCOPYMODE
  savePok = 46,         // SAVEPOK
  pokTrainer = 47,      // POKTRAINER
  endPokTrainer = 48,   // ENDPOKTRAINER
  verbose = 49,         // VERBOSE
  trace = 50,           // TRACE
  breakpoint = 51,      // BREAK
};

struct DefinitionLocation {
  std::optional<uint32_t> file;
  uint64_t line = 0;
};

struct AsmLocalLabel {
  std::string_view name;  // without the dot
  PageDescriptor location;
};

struct AsmLabel {
  PageDescriptor location;
  uint8_t imported = 0;
  std::vector<AsmLocalLabel> localLabels;
  // Name to place in localLabels: a REPT of thousands of repetitions gives
  // one main label as many local labels, each defined and looked up once.
  std::unordered_map<std::string_view, size_t> localIndex;
  std::string_view structType;
  DefinitionLocation definition;
  uint64_t references = 0;
};

struct AsmIdentifier {
  std::string_view text;
  uint8_t isString = 0;
  int64_t value = 0;
  uint64_t references = 0;
  DefinitionLocation definition;
  uint8_t redefinable = 0;
  // Every value a redefinable identifier took in pass 0, with the count of
  // assignments made before it: a recorded statement is fixed up with the
  // value in force when it was recorded.
  struct Assignment {
    uint64_t clock;
    std::string_view text;
    uint8_t isString;
    int64_t value;
  };
  std::vector<Assignment> history;
};

struct AsmStructMember {
  std::string_view name;
  std::vector<uint8_t> initialBytes;
  uint16_t offset = 0;
  uint8_t instruction = 0;
};

struct AsmStruct {
  std::vector<AsmStructMember> members;
  DefinitionLocation definition;
  uint64_t references = 0;
  uint16_t initialOffset = 0;
  uint16_t size = 0;
};

struct AsmMacro {
  std::string_view name;
  std::set<std::string_view> localLabels;
  std::vector<std::string_view> parameters;
  std::vector<std::string_view> body;
  DefinitionLocation definition;
  uint64_t references = 0;
};

struct AsmRept {
  std::vector<std::pair<uint64_t, std::string_view>> lines;
  std::set<std::string_view> localLabels;
  uint64_t file = 0;
  uint64_t line = 0;
  uint16_t count = 0;
  std::string_view statement;  // the REPT line, for messages
};

// REPT repetitions and macro expansions one pass may run, and the statements
// they may produce (the source's own lines are not counted).
inline constexpr uint64_t kMaxAssemblyRounds = uint64_t{1} << 20;
inline constexpr uint64_t kMaxExpandedStatements = uint64_t{1} << 22;

struct AsmBlock {
  AsmBlockKind kind = AsmBlockKind::code;
  uint8_t parentActive = 1;
  uint8_t active = 1;
  uint8_t elseSeen = 0;
  uint64_t file = 0;
  uint64_t line = 0;
};

struct SourcePosition {
  std::optional<uint32_t> file;
  uint64_t line = 0;
  ExpansionKind kind = ExpansionKind::none;
};

struct StatementArgument {
  std::string_view text;
  size_t column = 0;
};

// A register value SETREGISTER asks the receiving machine to take.
struct RegisterRequest {
  std::string name;  // as the register name table writes it
  uint16_t value = 0;
};

// One POKTRAINER block: the addresses written while it was open.
struct PokTrainerBlock {
  std::string name;
  std::vector<bool> addresses = std::vector<bool>(65536, false);
  uint8_t page = 0xFF;
};

// The type word of a BREAK statement, numbered as the host's breakpoint
// kinds take them.
enum class BreakType : int32_t {
  none = 0,
  here = 1,             // HERE: the address of the statement
  branch = 2,           // BRANCH: the conditional branch there is taken
  noBranch = 3,         // NO_BRANCH: it is not taken
  read = 4,             // READ, WRITE, READ_WRITE: memory accesses
  write = 5,
  readWrite = 6,
  portRead = 7,         // PORT_READ, PORT_WRITE, PORT_READ_WRITE: port
  portWrite = 8,        // accesses (they need ADDRESS)
  portReadWrite = 9,
  condition = 10,       // CONDITION expression
  diHalt = 11,          // DI_HALT
  intTaken = 12,        // INT_TAKEN
  nmiTaken = 13,        // NMI_TAKEN
  intRetriggered = 14,  // INT_RETRIGGERED
};

// One BREAK statement's request; the host turns it into a breakpoint.
struct BreakDirective {
  BreakType type = BreakType::none;
  PageDescriptor location;
  std::optional<uint8_t> value;
  std::optional<uint16_t> length;
  std::optional<uint16_t> addressMask;
  std::filesystem::path sourcePath;
  std::string condition;
  std::string comment;
  uint64_t snippet = 0;
  uint64_t sourceLine = 0;
  bool oneShot = false;
};

struct OpenBlockInfo {
  std::filesystem::path file;
  uint64_t line = 0;
  std::string kind;  // "macro" or "code"
};

// What the assembler needs of the BASIC services for a TARGET model; the
// host implements it (the BASIC layer sits beside this one).
class AssemblerTargetServices {
 public:
  virtual ~AssemblerTargetServices() = default;
  // True when the model has a character table.
  virtual bool HasCharacterTable(Model model) = 0;
  // A message in the model's character codes, keywords as their tokens.
  virtual Status TokeniseText(Model model, const std::string& text, std::vector<uint8_t>& out) = 0;
  // ZX80 and ZX81: the address at which the code of a loader program with an
  // empty code block lies (ZX80 with PRINT USR, ZX81 with RAND USR).
  virtual std::optional<uint16_t> LoaderCodeAddress(Model model) = 0;
};

class Z80Assembler {
 public:
  using MessageCallback = std::function<void(MessageStyle, const std::string&)>;
  using Handler = void (Z80Assembler::*)();

  class AssemblerError : public std::runtime_error {
   public:
    AssemblerError(Status code, const std::string& message, size_t column)
        : std::runtime_error(message), code(code), column(column) {}
    Status code;
    size_t column;
  };

  enum DirectiveFlags : uint32_t { kConditional = 1, kExpressionArguments = 2 };
  struct DirectiveEntry {
    AsmDirective id = AsmDirective::none;
    uint32_t flags = 0;
    Handler handler = nullptr;
  };

  explicit Z80Assembler(MessageCallback callback);
  ~Z80Assembler();
  Z80Assembler(const Z80Assembler&) = delete;
  Z80Assembler& operator=(const Z80Assembler&) = delete;

  Status Assemble(const AssemblyRequest& request);
  // Not owned; may be null (DEFNM then refuses texts, and TARGET leaves $
  // alone for the ZX80 and ZX81).
  void SetTargetServices(AssemblerTargetServices* services) { m_services = services; }
  // A flag that a signal handler sets (null for none): once it is set the
  // assembly in progress fails with Status::cancelled within a few
  // statements.
  void SetInterruptFlag(const InterruptFlag* flag) { m_interrupt = flag; }
  const std::vector<std::string>& GetDirectiveNames();
  std::string GetDirectiveName(AsmDirective id) const;

  // ---- results of the last assembly ----
  uint64_t linesProcessed = 0;
  float seconds = 0;
  uint64_t instructions = 0;
  uint64_t undocumented = 0;
  uint64_t forwardReferences = 0;
  uint16_t endAddress = 0;
  std::optional<uint16_t> firstAddress;
  std::optional<uint16_t> startAddress;
  std::vector<std::filesystem::path> filesWritten;
  Status errorCode = Status::ok;
  std::filesystem::path errorFile;
  uint64_t errorLine = 0;
  uint64_t errorColumn = 0;
  std::string errorText;
  std::vector<OpenBlockInfo> openBlocks;
  std::vector<RegisterRequest> registerRequests;
  std::vector<std::pair<uint32_t, std::string>> trainersGenerated;  // poke count, name
  std::vector<BreakDirective> breakDirectives;

  // Writes the tables of the last assembly to the message callback.
  void DumpState(bool withForwardReferences);

  // The pages by bank number (255 the flat 64K page).
  const std::map<uint8_t, AssembledPage>& Pages() const { return m_pages; }
  // The pages and requests as the machines take them.
  AssembledProgram MakeProgram() const;
  const AssemblyRequest& Request() const { return m_request; }
  const std::vector<SaveSnapRequest>& Snapshots() const { return m_snapshots; }

  // Table access for the output writers and tests.
  const AsmLabel* PeekLabel(std::string_view name) const;
  const AsmIdentifier* LookupIdentifier(std::string_view name) const;
  const std::unordered_map<std::string_view, AsmLabel>& Labels() const { return m_labels; }
  // The expression evaluator, which knows the labels of the last assembly.
  utils::Evaluator& GetEvaluator() { return *m_evaluator; }
  // The execution mode the EXECUTE directive chose in the last assembly.
  AssemblerExecuteMode GetExecuteMode() const { return m_executeMode; }

 private:
  friend class Z80AsmExpressionEvaluator;
  struct StatementState {
    std::string_view line;
    std::string_view label;
    std::string_view operation;
    std::vector<StatementArgument> arguments;
    AsmDirective directiveId = AsmDirective::none;
    const DirectiveEntry* entry = nullptr;
    size_t operationColumn = 0;
    size_t endColumn = 0;
    size_t cursor = 0;
  };

  // One statement recorded for the fix-up pass, with its whole context.
  struct ForwardReference {
    std::optional<size_t> listingIndex;
    std::vector<SourcePosition> positions;
    StatementState statement;
    std::string_view mainLabel;
    ExpansionKind expansion = ExpansionKind::none;
    PageDescriptor location;
    uint64_t line = 0;
    std::optional<uint32_t> file;
    uint64_t clock = 0;       // DEFL assignments made before it
    uint32_t tapOrdinal = 0;  // SAVETAP statements before it
  };

  // ---- asm_assembler.cpp: the assembly, its report, the memory image and
  // the statements recorded for the fix-up pass.
  void DefinePredefinedSymbols();
  void ResetPassState(AssemblerPass pass);
  void ReportFailure(const AssemblerError& e);
  void ListOpenBlocks();
  void Report();
  std::string_view Keep(std::string text);
  [[noreturn]] void Fail(Status code, const std::string& message, size_t column);
  void SelectBank(uint8_t bank);
  void EmitBytes(const uint8_t* data, size_t n);
  void RecordForwardReference();
  void FixUpForwardReferences();
  // The line of the innermost source position (0 before the first line), and
  // that line in the current source as a definition's location.
  uint64_t CurrentLine() const { return m_positions.empty() ? 0 : m_positions.back().line; }
  DefinitionLocation Here() const { return DefinitionLocation{m_currentFile, CurrentLine()}; }

  // ---- asm_statements.cpp: sources, statements and the paths they name.
  void Include(const std::shared_ptr<DataSource>& source);
  bool ProcessSourceLine(std::string_view line, uint64_t index);
  void ProcessLine();
  bool NextStatementToken(std::string_view line, size_t& cursor, std::string_view delimiters,
                          std::string_view& token, size_t& column);
  std::filesystem::path MakeAbsolutePath(std::string_view text);
  std::shared_ptr<DataSource> MakeArgumentDataSource();
  std::filesystem::path GetCurrentSourcePath() const;
  bool CurrentSourceInMemory() const;

  // ---- asm_names.cpp: names, source locations and arguments.
  void CheckName(std::string_view name, size_t column, Status code, const std::string& prefix);
  AsmLabel* DefineLabel();
  AsmLabel* LookupLabel(std::string_view name);
  AsmStruct* LookupStruct(std::string_view name);
  AsmMacro* LookupMacro(std::string_view name);
  bool ResolveLabel(std::string_view name, int64_t& value);
  bool ResolveIdentifierValue(AsmIdentifier& id, std::string_view& text, bool& isString, int64_t& value);
  bool OperandResolver(std::string_view text, Z80Instruction::ValuePack& pack);
  void SetIdentifier(std::string_view name, const AsmIdentifier& value, bool keepReferences);
  std::string FormatLocation(const DefinitionLocation& location) const;
  std::string AppendSourceLocation(const DefinitionLocation& location) const;
  std::string FileNumberToName(std::optional<uint32_t> file) const;
  std::filesystem::path FileNumberToWidePath(std::optional<uint32_t> file) const;
  bool ParseNumber(std::string_view text, int64_t& value, size_t column, bool throwIfUnresolved, bool word);
  int64_t GetNumericArgument(bool word, bool positive);
  int64_t EvaluateFrom(size_t argumentIndex, bool word);
  bool GetStringArgument(const StatementArgument& argument, std::string_view& text);
  std::string_view GetArgumentText(size_t index = 0) const;
  size_t FirstArgumentColumn() const;
  size_t ArgumentColumn(size_t index) const;
  void CheckArgumentCount(size_t count);
  void CheckMinArgumentCount(size_t count);
  void CheckOneOrTwoArguments();
  [[noreturn]] void ThrowCannotEvaluate(std::string_view text, size_t column);
  // Evaluates an operand that may name a label defined further on: false in
  // the main pass when it names one not defined yet (the caller then records
  // the statement for the fix-up pass); any other failure is raised.
  bool EvaluateOrDefer(std::string_view text, size_t column, bool word, int64_t& value);
  // Fails with the message followed by the names of the list close to word.
  [[noreturn]] void FailWithSuggestions(Status code, std::string message, const std::vector<std::string>& names,
                                        std::string_view word, size_t column);

  // ---- asm_directives.cpp: the directive table; memory, symbol, source and
  // control directives.
  void RegisterDirectives();
  void AddDirective(const char* name, AsmDirective id, Handler handler, uint32_t flags);
  // The name of the current statement's directive.
  std::string CurrentDirectiveName() const;
  // The index of word in list, compared without regard to ASCII case; the
  // list's size when it is not there.
  size_t MatchKeyword(std::string_view word, const std::vector<std::string>& list) const;
  // The index of the argument in keywords; when it is none of them, fails
  // with "Unrecognised <what> '<argument>'" and the close keywords.
  size_t MatchKeywordArgument(const StatementArgument& argument, const std::vector<std::string>& keywords,
                              const std::string& what);
  void ParseOnOffArgument(AsmDirective id, bool& value);
  void DirectiveORG();
  void DirectiveALIGN();
  void DirectiveBANK();
  void DirectiveTARGET();
  void DirectiveINCBIN();
  void DirectiveINCHEX();
  void DirectiveDEFNM();
  void DirectiveDEFINE();
  void DirectiveDEFL();
  void DirectiveEQU();
  void DirectiveDISPLAY();
  void DirectiveINCLUDE();
  void DirectiveEND();
  void DirectiveUNREFS();
  void DirectiveVERBOSE();
  void DirectiveTRACE();
  void DirectiveIMPORT();
  void ImportSystemVariables();
  void DirectiveSETREGISTER();
  void DirectiveMEMCOPYMODE();

  // ---- asm_blocks.cpp: conditionals, STRUCT, MACRO and REPT, the block
  // stack and the expansions.
  void DirectiveIF();
  void DirectiveIFDEF();
  void DirectiveIFNDEF();
  void DirectiveIFLABEL();
  void DirectiveIFNLABEL();
  // Opens an IF block that assembles when found is wanted.
  void DirectiveIfFound(bool found, bool wanted);
  // IFDEF and IFNDEF: whether the one argument names an identifier (then
  // counted as a reference).
  bool ArgumentIsIdentifier();
  void DirectiveELSE();
  void DirectiveENDIF();
  void DirectiveSTRUCT();
  void DirectiveENDS();
  void DirectiveMACRO();
  void DirectiveENDM();
  void DirectiveREPT();
  void DirectiveENDR();
  void PushBlock(AsmBlockKind kind, uint8_t active);
  // The innermost block that is not an IF is a STRUCT.
  bool InStructBody() const;
  void CloseBlock();
  void CheckNotNested(AsmBlockKind kind);
  void DefineStructMember();
  void RegisterMacroLocalLabel();
  void RegisterReptLocalLabel();
  void ExpandMacro(AsmMacro* macro);
  void RunRept(std::string_view key);
  // Counts one round (a repetition or an expansion) and one statement run,
  // failing past the limits or once the interrupt flag is set.
  void CountRound();
  void CountStatement();
  // Fails with Status::too_big: what was passed, and where (the innermost
  // running REPT and the ones that repeat it, else the current statement).
  [[noreturn]] void FailTooMuchWork(const std::string& what);
  bool SubstituteMacroArguments(std::string& line, const AsmMacro& macro, const StatementState& call,
                                uint16_t callAddress);
  bool ReplaceLocalLabelNames(std::string& line, const std::set<std::string_view>& names,
                              const std::function<std::string(std::string_view)>& formatter);

  // ---- asm_assertions.cpp
  void DirectiveASSERT();
  void DirectiveASSERTIFDEF();
  void DirectiveASSERTIFNDEF();
  void DirectiveASSERTSTR();
  bool FindSymbolLocation(std::string_view name, std::string& text);
  // ASSERTIFDEF (failing when its name is defined in any table) and
  // ASSERTIFNDEF (failing when it is not).
  void AssertDefinition(bool failWhenDefined);

  // ---- asm_output_directives.cpp: output, tape and POK trainer requests.
  void DirectiveSAVESYMBOLS();
  void DirectiveSAVELISTING();
  void DirectiveSAVEBIN();
  void DirectiveSAVEHEX();
  void DirectiveSAVEPOK();
  bool ParseStartArgument(std::optional<uint16_t>& start);
  void DirectiveSAVESNAP();
  void DirectiveSAVETAP();
  void DirectiveSAVETAPE();
  void DirectiveTAPEINFO();
  void DirectiveTAPEPROGNAME();
  void DirectiveEXECUTE();
  void DirectiveTAPELOADEREXEC();
  void CloseTrainer();
  void DirectivePOKTRAINER();
  void DirectiveENDPOKTRAINER();

  // ---- asm_output_files.cpp: output paths and files.
  std::filesystem::path MakeOutputArgumentPath(const StatementArgument& argument);
  std::filesystem::path GetOutputPath(const std::string& extension);
  void CheckOutputPath(const std::filesystem::path& path, size_t column);
  std::filesystem::path DefaultOutputPath(const std::filesystem::path& given, const char* extension,
                                          const char* disabledMessage);
  void WriteOutputs();
  // Writes one text output at its given or default path (nothing when the
  // default would be the main source: DefaultOutputPath warns), body writing
  // its lines. A file that cannot be created or written fails the assembly
  // ("Unable to create <kind> file: ...", "Unable to write ..."); one written
  // is added to filesWritten.
  void WriteTextOutput(const std::filesystem::path& given, const char* extension, const char* disabledMessage,
                       const char* kind, const std::function<void(std::ostream&)>& body);
  void GenerateSymbolFile();
  void GeneratePOKFile();
  void ReportUnreferencedLabels(const MessageCallback& callback);

  // ---- asm_listing.cpp
  void RecordListingLine(AsmBlockKind kind, AsmDirective directive);
  void GenerateListingFile();

  // ---- asm_break.cpp
  void DirectiveBREAK();
  bool ParseBreakDirective(BreakDirective& request);

  // ---- asm_state_dump.cpp
  void EmitDumpHeader(const std::string& title);

  void Message(MessageStyle style, const std::string& text) {
    if (m_callback) m_callback(style, text);
  }

  MessageCallback m_callback;
  AssemblerTargetServices* m_services = nullptr;
  std::unique_ptr<Z80AsmExpressionEvaluator> m_evaluator;
  std::unique_ptr<Z80Instruction> m_encoder;
  AssemblyRequest m_request;

  std::unordered_map<std::string_view, DirectiveEntry> m_directives;
  std::map<AsmDirective, std::string> m_directiveNames;
  std::vector<std::string> m_directiveNameList;

  std::unordered_map<std::string_view, AsmIdentifier> m_identifiers;
  std::unordered_map<std::string_view, AsmLabel> m_labels;
  std::unordered_map<std::string_view, AsmStruct> m_structs;
  std::unordered_map<std::string_view, AsmMacro> m_macros;
  std::unordered_map<std::string_view, AsmRept> m_repts;
  std::unordered_map<std::string_view, uint32_t> m_reptKeysThisPass;
  std::deque<std::string> m_textStore;
  uint64_t m_identifierClock = 0;        // DEFL assignments so far in pass 0
  std::optional<uint64_t> m_viewClock;   // set while a recorded statement runs again

  std::vector<std::shared_ptr<DataSource>> m_sources;
  std::vector<SourcePosition> m_positions;
  std::optional<uint32_t> m_currentFile;
  ExpansionKind m_expansion = ExpansionKind::none;
  int32_t m_macroDepth = 0;
  // The REPTs whose repetitions are running, outermost first, and the
  // work counted in this pass.
  std::vector<const AsmRept*> m_runningRepts;
  uint64_t m_rounds = 0;
  uint64_t m_expandedStatements = 0;
  uint64_t m_statementsRun = 0;
  const InterruptFlag* m_interrupt = nullptr;
  bool m_lineContinue = true;

  std::vector<AsmBlock> m_blocks;
  std::string_view m_structName, m_macroName, m_reptKey;

  StatementState m_statement;
  std::string_view m_mainLabel;
  std::vector<ForwardReference> m_forwards;

  std::map<uint8_t, AssembledPage> m_pages;
  AssembledPage* m_page = nullptr;
  PageDescriptor m_location;
  size_t m_statementBytes = 0;
  uint16_t m_statementStart = 0;
  bool m_banksAllowed = false;
  AssemblerPass m_pass = AssemblerPass::main;
  uint64_t m_startNanos = 0, m_endNanos = 0;
  std::string m_scratch;
  bool m_unrefs = false;

  // Requests of the output and tape directives.
  std::vector<SaveSnapRequest> m_snapshots;
  std::filesystem::path m_tapePath;
  std::optional<std::filesystem::path> m_loadingScreen;
  std::optional<uint16_t> m_tapeStart;
  std::vector<std::pair<uint8_t, std::string>> m_tapeInfo;
  std::string m_tapeProgramName;
  AssemblerExecuteMode m_executeMode = AssemblerExecuteMode::automatic;
  LoaderCallForm m_loaderCall = LoaderCallForm::print;
  // SAVETAP statements of pass 0 are numbered: a deferred start address is
  // taken in the fix-up pass only when its statement is still the last one.
  uint32_t m_tapOrdinal = 0;
  std::optional<PokTrainerBlock> m_openTrainer;
  std::vector<PokTrainerBlock> m_trainers;
  uint32_t m_viewTapOrdinal = 0;

  // The listing is recorded while pass 0 runs (and corrected by the fix-up
  // pass), so it shows the statements exactly as they were assembled.
  struct ListingEntry {
    uint64_t line = 0;
    uint8_t nested = 0;
    uint8_t tilde = 0;
    uint16_t start = 0;
    uint32_t count = 0;         // bytes written by the statement
    uint32_t byteOffset = 0;    // into m_listingBytes
    uint32_t stored = 0;        // bytes kept: all up to 64, else 3
    std::string_view text;
  };
  bool m_recordListing = false;
  bool m_includeListed = false;
  std::vector<ListingEntry> m_listing;
  std::vector<uint8_t> m_listingBytes;
  std::optional<size_t> m_fixupListingEntry;
  uint64_t m_lineCounter = 0;
};

}  // namespace velvz80
