// The Spectrum's BASIC services: what keyboard assist, spooling and the BASIC
// views need to know of the ROM's editor, and the listings of the program and
// variables in memory. Everything is read from the 48K ROM's system variables
// through the current memory map; the 128K family overrides what its own
// editor keeps elsewhere.

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/basic/basic_listing.h"
#include "core/basic/character_table.h"
#include "core/basic/spectrum_texts.h"
#include "core/foundations/data_source.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/machine_tape_deck.h"
#include "core/models/spectrum/speccy.h"
#include "core/models/spectrum/speccy_blocks.h"
#include "core/tape/cassette_block.h"

namespace {

// System variables of the 48K ROM.
constexpr uint16_t kKState0 = 0x5C00;
constexpr uint16_t kKState4 = 0x5C04;
constexpr uint16_t kMode = 0x5C41;
constexpr uint16_t kVars = 0x5C4B;
constexpr uint16_t kProg = 0x5C53;
constexpr uint16_t kELine = 0x5C59;
constexpr uint16_t kStkEnd = 0x5C65;
constexpr uint16_t kFlags2 = 0x5C6A;
// Where the ROM keeps IY (and where some ROM variants move it).
constexpr uint16_t kIYErrNr = 0x5C3A;
constexpr uint16_t kIYAlternative = 0x5C80;
// Lowest address a BASIC area can start at (above the screen and printer
// buffer).
constexpr uint16_t kBASICAreaStart = 0x5B00;

// The Sinclair ROMs' keyword table begins "?", "RND", "INKEY$", "PI", each
// word's last letter with bit 7 set.
constexpr std::size_t kKeywordTable = 0x0095;
constexpr uint8_t kKeywordTableStart[] = {0xBF, 'R', 'N', 0xC4, 'I', 'N', 'K', 'E', 'Y', 0xA4, 'P', 0xC9};

constexpr uint8_t kEndOfVariables = 0x80;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kNumberPrefix = 14;
constexpr uint8_t kInterface1ReportBit = 0x40;

// Hold counts of keyboard assist, in frames.
constexpr int32_t kBaseHold = 48;
constexpr int32_t kSpeechHold = 96;  // the MicroSpeech slows the key scan
constexpr uint32_t kLongEditLine = 768;
constexpr std::size_t kScreenWidth = 64;  // characters of two screen rows

const char* const k128KReports[] = {
    "Merge error",        "Wrong file type",     "CODE error",          "Too many brackets",
    "File already exists", "Invalid name",       "File does not exist", "File does not exist",
    "Invalid device",     "Invalid baud rate",   "Invalid note name",   "Number too big",
    "Note out of range",  "Out of range",        "Too many tied notes", "Bad parameter",
};
constexpr int32_t kFirst128KReport = 28;
constexpr int32_t kLast128KReport = 43;

}  // namespace

// ---- The editor ------------------------------------------------------------------

std::optional<char> Speccy::GetCursorMode() const {
  switch (ReadByte(kMode)) {
    case 0:
      if ((ReadByte(kFlagsAddress) & 0x08) == 0) return 'K';
      return (ReadByte(kFlags2) & 0x08) != 0 ? 'C' : 'L';
    case 1:
      return 'E';
    case 2:
      return 'G';
    default:
      return '?';
  }
}

int32_t Speccy::GetEditorState(std::optional<int32_t>& errorCode) const {
  errorCode.reset();
  const uint8_t errNr = ReadByte(kErrNrAddress);
  if (Spooler().GetSpoolIndex() > 0 && errNr != 0xFF) {
    int32_t code = errNr + 1;
    if (GetErrNrWriterROM() == static_cast<uint8_t>(ROMType::zx_if1)) {
      code |= kInterface1ReportBit;
    }
    errorCode = code;
    return 2;
  }
  return ReadByte(ReadWord(kELine)) != kEnter ? 1 : 0;
}

bool Speccy::IsReadyForKeystroke() const {
  const uint16_t iy = m_z80.IY.W;
  if (iy != kIYErrNr && iy != kIYAlternative) return false;
  return ReadByte(kKState0) == 0xFF && ReadByte(kKState4) == 0xFF;
}

bool Speccy::TakesSpelledKeywords() const {
  for (const MachineROMImage& rom : GetROMImages()) {
    if (rom.page != GetBASIC48ROMType()) continue;
    // No image (yet): the Sinclair ROM's way.
    if (rom.bytes.size() < kKeywordTable + sizeof kKeywordTableStart) return false;
    return !std::equal(std::begin(kKeywordTableStart), std::end(kKeywordTableStart),
                       rom.bytes.begin() + kKeywordTable);
  }
  return false;
}

Status Speccy::TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) {
  // A ROM that takes keywords spelled out is given them so; the Sinclair
  // ROM a key each.
  return TypeSpectrumText(text, TakesSpelledKeywords() ? SpectrumEditor::spelled_keywords
                                                       : SpectrumEditor::keyword_keys,
                          request);
}

Status Speccy::TypeSpectrumText(const std::string& text, SpectrumEditor editor,
                                KeyboardAssistRequest& request) const {
  const Model model = static_cast<Model>(GetModel());
  SpectrumTypedText typed;
  const Status status = SpectrumTextToKeys(text, model, editor, request.sendEnter, typed);
  request.keys = std::move(typed.keys);
  request.lineNumber = typed.lineNumber;
  request.lineCodes = std::move(typed.lineCodes);
  request.problem = std::move(typed.problem);
  const CharacterTable* table = GetCharacterTable(model);
  request.text = table ? ZXBytesToText(*table, memview(typed.codes)) : text;
  return status;
}

Status Speccy::ReadStoredBASICLine(uint32_t number, std::vector<uint8_t>& codes) const {
  codes.clear();
  const uint16_t prog = ReadWord(kProg);
  const uint16_t vars = ReadWord(kVars);
  if (prog < kBASICAreaStart || vars < prog) return Status::bad_param;
  for (uint32_t at = prog; at + 4 <= vars;) {
    const uint32_t lineNumber = static_cast<uint32_t>(ReadByte(static_cast<uint16_t>(at)) << 8 |
                                                      ReadByte(static_cast<uint16_t>(at + 1)));
    const uint32_t length = ReadWord(static_cast<uint16_t>(at + 2));
    if (lineNumber > number || length == 0 || at + 4 + length > vars) break;
    if (lineNumber == number) {
      const std::vector<uint8_t> content = Memory().ReadMemoryBlock(static_cast<uint16_t>(at + 4), length - 1);
      codes = WithoutHiddenNumbers(memview(content), *GetSpectrumCharacterTable(), kNumberPrefix);
      return Status::ok;
    }
    at += 4 + length;
  }
  return Status::not_found;
}

int32_t Speccy::GetKeyHoldCount() const {
  const int32_t base =
      IsPeripheralAttached(static_cast<int32_t>(PeripheralId::currah_uspeech)) ? kSpeechHold
                                                                               : kBaseHold;
  const uint32_t eLine = ReadWord(kELine);
  const uint32_t stkEnd = ReadWord(kStkEnd);
  if (eLine + 1 >= stkEnd) return base;
  const uint32_t length = stkEnd - eLine - 2;
  if (length >= kLongEditLine) return base;
  const std::vector<uint8_t> bytes = Memory().ReadMemoryBlock(static_cast<uint16_t>(eLine), length);
  const std::size_t shown = ZXBytesToText(*GetSpectrumCharacterTable(), memview(bytes)).size();
  if (shown < kScreenWidth) return base;
  return static_cast<int32_t>(shown / kScreenWidth) * base;
}

// ---- Commands ---------------------------------------------------------------------

std::optional<std::string> Speccy::GetAutoLoadCommand() const {
  if (const MachineTapeDeck* deck = m_context.GetTapeDeck()) return GetAutoLoadCommand(*deck);
  return std::string("LOAD\"\"");
}

std::optional<std::string> Speccy::GetAutoLoadCommand(const MachineTapeDeck& deck) const {
  if (!IsCodeLoaderTape(deck)) return std::string("LOAD\"\"");
  // The 16K has no room for a BASIC loader of its own: a tape of plain CODE
  // is loaded straight, and with flash loading the PAUSE gives the ROM a
  // frame to settle before the first block is taken.
  if (m_model == static_cast<int32_t>(Model::spectrum_16k) && deck.IsFlashLoadEnabled()) {
    return std::string("PAUSE 1:LOAD\"\"CODE");
  }
  return std::string("LOAD\"\"CODE");
}

bool Speccy::IsCodeLoaderTape(const MachineTapeDeck& deck) {
  const std::vector<CassetteBlock>& blocks = deck.GetBlocks();
  // A header as the last block has no data after it to load, so it is not
  // counted.
  auto headerType = [&](std::size_t i) -> std::optional<uint8_t> {
    const CassetteBlock::Bytes* data = blocks[i].GetDataBytes();
    if (!data || data->size() != speccy_blocks::kHeaderLength) return std::nullopt;
    if ((*data)[0] != 0) return std::nullopt;
    return (*data)[1];
  };
  // The block the ROM reads first as a header decides whether the tape
  // starts with CODE: the first with flag 0 long enough to hold a header's
  // 17 bytes (the ROM passes over the others). Only a true CODE header makes
  // it CODE: a longer block (an assembler's source file) would be taken for
  // one whose length and address are any bytes, loaded over the system
  // variables, where LOAD "" only names it and waits...
  bool codeFirst = false;
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    const CassetteBlock::Bytes* data = blocks[i].GetDataBytes();
    if (!data || data->size() < speccy_blocks::kHeaderLength - 1 || (*data)[0] != 0) continue;
    codeFirst = headerType(i) == speccy_blocks::kCodeHeader;
    break;
  }
  if (!codeFirst) return false;
  // ...but a BASIC program anywhere on the tape is what loads the rest: a
  // CODE file saved ahead of its loader (or the data file of an assembler)
  // must not be taken for the whole tape, or the program never arrives.
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
    if (headerType(i) == speccy_blocks::kProgramHeader) return false;
  }
  return true;
}

std::optional<std::string> Speccy::GetRunCommand() const { return std::string("RUN"); }

// ---- Reports ----------------------------------------------------------------------

bool Speccy::IsValidErrorCode(int32_t code) const {
  if (code < 0) return false;
  if ((code & kInterface1ReportBit) != 0) return (code & 0xBF) < 24;
  return code < 28;
}

std::string Speccy::GetErrorCodeText(int32_t code) const {
  return ZXErrorReportText(static_cast<uint8_t>(code));
}

std::string Speccy::GetSpectrumErrorReportText(int32_t code) {
  const bool interface1 = code >= 0 && (code & kInterface1ReportBit) != 0;
  if (code >= 0 && (interface1 ? (code & 0xBF) < 24 : code < 28)) {
    return ZXErrorReportText(static_cast<uint8_t>(code));
  }
  if (code >= kFirst128KReport && code <= kLast128KReport) {
    return k128KReports[code - kFirst128KReport];
  }
  return "<Bad Error # " + std::to_string(code) + ">";
}

// ---- Program and variables in memory ------------------------------------------------

Status Speccy::ReadBASICVariables(std::vector<uint8_t>& bytes) {
  bytes.clear();
  const uint16_t vars = ReadWord(kVars);
  const uint16_t eLine = ReadWord(kELine);
  if (vars < kBASICAreaStart || vars >= eLine) return Status::bad_param;
  if (ReadByte(static_cast<uint16_t>(eLine - 1)) != kEndOfVariables) return Status::bad_param;
  bytes = Memory().ReadMemoryBlock(vars, static_cast<uint32_t>(eLine - vars));
  return Status::ok;
}

Status Speccy::ReadBASICVariables(std::vector<BASICVariable>& variables) {
  std::vector<uint8_t> bytes;
  const Status status = ReadBASICVariables(bytes);
  if (status != Status::ok) return status;
  const Model model = static_cast<Model>(m_model);
  ListBASICVariables(memview(bytes), variables, *GetCharacterTable(model), model);
  return Status::ok;
}

Status Speccy::DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                             std::optional<bool> listing) {
  const uint16_t prog = ReadWord(kProg);
  const uint16_t vars = ReadWord(kVars);
  if (prog < kBASICAreaStart || vars < prog) return Status::bad_param;
  const std::vector<uint8_t> bytes = Memory().ReadMemoryBlock(prog, static_cast<uint32_t>(vars - prog));
  // Every Spectrum lists its program through the 48K set: the 128K editor's
  // two extra keywords never reach the program area.
  std::vector<BASICLine> listed;
  ListBASICProgram(memview(bytes), *GetSpectrumCharacterTable(), kNumberPrefix, listed,
                   BASICListingOptions(m_settings, listing));
  for (BASICLine& line : listed) lines.emplace_back(line.lineNumber, std::move(line.text));
  return Status::ok;
}

// ---- Programs on tape -----------------------------------------------------------------

namespace {

// Blanks at the end of a stored file name are padding.
std::string HeaderName(const CharacterTable& table, const CassetteBlock::Bytes& header,
                       bool keepTrailingBlanks) {
  std::size_t length = 10;
  if (!keepTrailingBlanks) {
    while (length > 0 && header[1 + length] == ' ') --length;
  }
  return ZXBytesToText(table, memview(header.data() + 2, length));
}

void AppendVariables(memview bytes, const CharacterTable& table, Model model,
                     std::vector<std::pair<std::string, std::string>>& out) {
  std::vector<BASICVariable> listed;
  ListBASICVariables(bytes, listed, table, model);
  for (BASICVariable& v : listed) out.emplace_back(std::move(v.name), std::move(v.value));
}

}  // namespace

Status Speccy::ListTapeBASIC(const MachineTapeDeck& deck, BasicProgramListing& listing,
                             std::optional<bool> listingOption,
                             std::optional<uint64_t> block) const {
  if (!deck.HasTape()) return Status::no_media;
  // The source stays alive while its name is used, even should the tape be
  // ejected meanwhile.
  const std::shared_ptr<const DataSource> source = deck.GetImageSource();
  listing.SetTitle(GetModelName(), source ? source->GetDisplayPath() : std::string());

  if (block) {
    uint64_t index = *block;
    return ListTapeBASICEntry(deck, index, listing, listingOption);
  }
  for (uint64_t index = 0;; ++index) {
    if (ListTapeBASICEntry(deck, index, listing, listingOption) != Status::ok) break;
  }
  return Status::ok;
}

Status Speccy::ListTapeBASICEntry(const MachineTapeDeck& deck, uint64_t& index, BasicProgramListing& listing,
                                  std::optional<bool> listingOption) const {
  using namespace speccy_blocks;
  const std::vector<CassetteBlock>& blocks = deck.GetBlocks();
  // Written so that no index, however large, wraps round to a small one.
  if (blocks.empty() || index >= blocks.size() - 1) return Status::bad_param;

  const CassetteBlock::Bytes* header = blocks[index].GetDataBytes();
  if (!header || header->size() != kHeaderLength || (*header)[0] != 0 ||
      (*header)[1] > kCharacterArrayHeader) {
    return Status::ok;  // not a program or an array: the caller moves on
  }

  uint64_t dataIndex = index + 1;
  const CassetteBlock::Bytes* data = nullptr;
  for (; dataIndex < blocks.size(); ++dataIndex) {
    data = blocks[dataIndex].GetDataBytes();
    if (data) break;
  }
  if (!data || data->empty()) return Status::not_found;
  // A header met before any data (its own data missing from the tape) is
  // not this header's data: the header is passed over and the other is
  // listed in its turn.
  if ((*data)[0] != kDataFlag) return Status::ok;

  const Model model = static_cast<Model>(m_model);
  const CharacterTable& table = *GetCharacterTable(model);
  const CassetteBlock::Bytes& h = *header;
  const CassetteBlock::Bytes& d = *data;
  const uint32_t length = static_cast<uint32_t>(h[12] | (h[13] << 8));
  const std::string blocksText = std::to_string(index + 1) + ", " + std::to_string(dataIndex + 1);
  std::string name = HeaderName(table, h, false);

  BasicProgramBlock entry;
  entry.blockIndex = index;
  if (h[1] != kProgramHeader) {
    entry.variablesTitle = std::string("--- ") +
                           (h[1] == kNumberArrayHeader ? "NUMBER" : "CHARACTER") +
                           " ARRAY FROM BLOCKS " + blocksText + ", FILE '" + name + "' ---";
    if (d.size() >= length + 2) {
      // The array as the variables area holds it: its name, its length,
      // then the saved body between the flag and the checksum.
      std::vector<uint8_t> variable = {h[15], h[12], h[13]};
      variable.insert(variable.end(), d.begin() + 1, d.end() - 1);
      AppendVariables(memview(variable), table, model, entry.variableLines);
    }
  } else {
    const uint32_t programLength = static_cast<uint32_t>(h[16] | (h[17] << 8));
    if (programLength != 0 && d.size() >= programLength && d[0] == kDataFlag) {
      name = HeaderName(table, h, true);
      entry.programTitle = "--- PROGRAM IN BLOCKS " + blocksText + ", FILE '" + name + "'";
      if ((h[15] & 0x80) == 0) {
        entry.programTitle += " AUTOSTART LINE " + std::to_string(h[14] | (h[15] << 8));
      }
      entry.programTitle += " ---";
      std::vector<BASICLine> lines;
      ListSpectrumBASICProgram(memview(d.data() + 1, d.size() - 1), lines,
                               BASICListingOptions(m_settings, listingOption));
      for (BASICLine& line : lines) entry.programLines.emplace_back(line.lineNumber, std::move(line.text));
    }
    // The variables follow the program; the block's last byte is its
    // checksum, not a variable.
    if (d.size() > programLength + 2) {
      entry.variablesTitle =
          "--- VARIABLES IN BLOCKS " + blocksText + ", FILE '" + name + "' ---";
      AppendVariables(memview(d.data() + programLength + 1, d.size() - programLength - 2), table,
                      model, entry.variableLines);
    }
  }

  if (!entry.programLines.empty() || !entry.variableLines.empty()) {
    entry.name = name;
    entry.rawName.assign(h.begin() + 2, h.begin() + 2 + BasicProgramBlock::kRawNameLength);
    listing.entries.push_back(std::move(entry));
  }
  index = dataIndex;
  return Status::ok;
}
