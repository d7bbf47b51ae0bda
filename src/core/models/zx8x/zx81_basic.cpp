// The ZX80 and ZX81 BASIC editor as keyboard assist, the host and the
// debugger see it: readiness for a key, the cursor mode, the editor state,
// the keys that type a line, how long each is held, the tape's load command
// and the error reports. Every rule depends on the ROM type, not the model.

#include <algorithm>
#include <array>

#include "core/basic/basic_listing.h"
#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/basic/zx_machine_texts.h"
#include "core/models/zx8x/zx81.h"
#include "core/models/zx8x/zx81_keys.h"

namespace {

// System variables of the ZX80 ROM.
namespace zx80 {
constexpr uint16_t kErrNr = 0x4000;
constexpr uint16_t kFlags = 0x4001;
constexpr uint16_t kPPC = 0x4002;
constexpr uint16_t kELine = 0x400A;
constexpr uint16_t kDFile = 0x400C;
constexpr uint16_t kXPtr = 0x4015;
constexpr uint16_t kFrames = 0x401E;
}  // namespace zx80

// System variables of the ZX81 ROM.
namespace zx81 {
constexpr uint16_t kErrNr = 0x4000;
constexpr uint16_t kFlags = 0x4001;
constexpr uint16_t kMode = 0x4006;
constexpr uint16_t kPPC = 0x4007;
constexpr uint16_t kDFile = 0x400C;
constexpr uint16_t kELine = 0x4014;
constexpr uint16_t kStkEnd = 0x401C;
constexpr uint16_t kDFSz = 0x4022;
constexpr uint16_t kDebounce = 0x4027;
constexpr uint16_t kFrames = 0x4034;
}  // namespace zx81

// The report the ZX81 ROM raises for a line it cannot take (C), as
// GetEditorState gives report codes (ERR_NR + 1).
constexpr int32_t kSyntaxErrorReport = 12;

// DEBOUNCE as the ROM leaves it on taking a key; its keyboard scan, once a
// frame, never leaves more than 0x0F there.
constexpr uint8_t kKeyTakenDebounce = 0xFF;

constexpr uint16_t kSystemVariables = 0x4000;  // IY while the ROM runs BASIC
constexpr uint16_t kEditLineReport = 0xFFFE;   // PPC of a report from the edit line

// Key numbers of the 8 x 5 matrix (row x 5 + bit).
constexpr uint8_t kZX81ShiftKey = 0;
constexpr uint8_t kZX81SpaceKey = 35;
constexpr uint16_t kZX81NoModifier = 0xFF00;
using zx81_keys::kEmptyStep;
using zx81_keys::kFunction;

// How a character code is typed: a key alone, with Shift, after FUNCTION;
// an empty step; Shift on its own; or no way at all.
enum class Press : uint8_t { none, key, shift, function, empty, shift_alone };

struct KeyEntry {
  Press press = Press::none;
  char key = 0;  // the key's legend: a letter, a digit, '.' or ' ' (Space)
};

uint8_t KeyNumber(char legend) {
  if (legend == ' ') return kZX81SpaceKey;
  return ZX81KeyFromName(std::string(1, legend));
}

using KeyTable = std::array<KeyEntry, 256>;

void Set(KeyTable& table, int code, Press press, char key = 0) {
  table[static_cast<std::size_t>(code)] = {press, key};
}

// Codes first to first + count - 1 typed by the keys of `keys` in order.
void SetRun(KeyTable& table, int first, const char* keys) {
  for (int i = 0; keys[i] != '\0'; ++i) Set(table, first + i, Press::key, keys[i]);
}

// Each code with its Shift key, from a string of legends.
void SetShifted(KeyTable& table, int first, const char* keys) {
  for (int i = 0; keys[i] != '\0'; ++i) Set(table, first + i, Press::shift, keys[i]);
}

void SetFunctions(KeyTable& table, int first, const char* keys) {
  for (int i = 0; keys[i] != '\0'; ++i) Set(table, first + i, Press::function, keys[i]);
}

const KeyTable& ZX81Keys() {
  static const KeyTable table = [] {
    KeyTable t{};
    Set(t, 0, Press::key, ' ');
    SetShifted(t, 11, "P UZCIOMNLKJBVX.");  // 11 to 26
    SetRun(t, 27, ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // 27 to 63
    SetFunctions(t, 64, "TBM");  // RND, INKEY$, PI
    Set(t, 192, Press::shift, 'Q');
    Set(t, 193, Press::function, 'C');
    Set(t, 194, Press::function, 'P');
    Set(t, 195, Press::empty);
    SetFunctions(t, 196, "IJKQWEASDZXRHFGOLYUN");  // 196 to 215
    SetShifted(t, 216, "HW2RYT34ESGADF");          // 216 to 229
    SetRun(t, 230, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // 230 to 255
    return t;
  }();
  return table;
}

// The ZX81's graphics mode: the keys that give the block graphics (1 to
// 10, 128 to 138) and the inverse characters (139 to 191: the keys of the
// plain character, Shift and all).
const KeyTable& ZX81GraphicsKeys() {
  static const KeyTable table = [] {
    KeyTable t{};
    SetShifted(t, 1, "12745TEADS");   // 1 to 10
    Set(t, 128, Press::key, ' ');
    SetShifted(t, 129, "QW6R8Y3HGF");  // 129 to 138
    const KeyTable& plain = ZX81Keys();
    for (int code = 139; code <= 191; ++code) t[static_cast<std::size_t>(code)] = plain[static_cast<std::size_t>(code - 128)];
    return t;
  }();
  return table;
}

bool IsZX81GraphicsCode(uint8_t code) { return (code >= 1 && code <= 10) || (code >= 128 && code <= 191); }

const KeyTable& ZX80Keys() {
  static const KeyTable table = [] {
    KeyTable t{};
    Set(t, 0, Press::key, ' ');
    Set(t, 1, Press::shift, 'Y');
    SetShifted(t, 12, " UZCIOJKPVLMNX.");  // 12 to 26
    SetRun(t, 27, ".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // 27 to 63
    for (int code = 140; code <= 191; ++code) t[static_cast<std::size_t>(code)] = t[static_cast<std::size_t>(code - 128)];
    SetShifted(t, 212, "Y34X.OI1JKPV2BHLMN");  // 212 to 229
    SetRun(t, 230, "ABCDEFGHIJK");             // 230 to 240
    // 241, 242 and 245 have no key.
    SetRun(t, 243, "NO");
    SetRun(t, 246, "QRSTUVWXY");
    Set(t, 255, Press::shift_alone);
    return t;
  }();
  return table;
}

// Appends the key codes of one table entry; false when it has none.
bool AppendKeys(const KeyEntry& entry, std::vector<uint16_t>& keys) {
  switch (entry.press) {
    case Press::none: return false;
    case Press::empty: keys.push_back(kEmptyStep); return true;
    case Press::shift_alone: keys.push_back(static_cast<uint16_t>(kZX81NoModifier | kZX81ShiftKey)); return true;
    case Press::key: keys.push_back(static_cast<uint16_t>(kZX81NoModifier | KeyNumber(entry.key))); return true;
    case Press::shift: keys.push_back(static_cast<uint16_t>((kZX81ShiftKey << 8) | KeyNumber(entry.key))); return true;
    case Press::function:
      keys.push_back(kFunction);
      keys.push_back(static_cast<uint16_t>(kZX81NoModifier | KeyNumber(entry.key)));
      return true;
  }
  return false;
}

// Which codes each ROM can type at all; the rest stop the conversion.
bool ZX81CodeTypable(uint8_t code) {
  return code <= 66 || code >= 128;
}
bool ZX80CodeTypable(uint8_t code) {
  return code <= 1 || (code >= 12 && code <= 63) || (code >= 140 && code <= 191) || code >= 212;
}

std::string ReportText(uint8_t code, uint16_t ppc, bool zx80) {
  std::string text = "BASIC error " + std::to_string(code) + " (" +
                     (zx80 ? ZX80ErrorReportText(code) : ZX81ErrorReportText(code)) + ")";
  if (ppc != kEditLineReport) text += " at line " + std::to_string(ppc);
  return text;
}

}  // namespace

Status zx81_keys::AppendKeystrokes(bool zx80ROM, const std::vector<uint8_t>& codes,
                                   std::vector<uint16_t>& keys) {
  if (zx80ROM) {
    for (uint8_t code : codes) {
      if (!ZX80CodeTypable(code) || !AppendKeys(ZX80Keys()[code], keys)) return Status::bad_param;
    }
    return Status::ok;
  }
  // The ZX81 types its block graphics and inverse characters in graphics
  // mode, switched on before a run of them and off after it (ENTER in
  // graphics mode would only end the mode).
  bool graphics = false;
  for (uint8_t code : codes) {
    if (!ZX81CodeTypable(code)) return Status::bad_param;
    const bool wanted = IsZX81GraphicsCode(code);
    if (wanted != graphics) {
      keys.push_back(kGraphics);
      graphics = wanted;
    }
    if (!AppendKeys((graphics ? ZX81GraphicsKeys() : ZX81Keys())[code], keys)) return Status::bad_param;
  }
  if (graphics) keys.push_back(kGraphics);
  return Status::ok;
}

const CharacterTable& ZX81::GetROMCharacterTable() const {
  return *(IsZX80ROM() ? GetZX80CharacterTable() : GetZX81CharacterTable());
}

bool ZX81::IsAtEditLine() const {
  if (m_z80.IY.W != kSystemVariables) return false;
  if (IsZX80ROM()) {
    const uint16_t eline = ReadWord(zx80::kELine);
    return ReadByte(static_cast<uint16_t>(eline - 1)) == 0x80 || ReadByte(ReadWord(zx80::kDFile)) == 0x76;
  }
  const uint16_t eline = ReadWord(zx81::kELine);
  return ReadByte(static_cast<uint16_t>(eline - 1)) == 0x80 && ReadByte(zx81::kFlags) != 0;
}

// The ZX80 ROM shows no sign of having taken a key, so a key counts as taken
// once FRAMES has moved on by six since the ROM was first seen waiting.
bool ZX81::IsZX80ReadyForKeystroke() const {
  if (!IsAtEditLine()) {
    m_readyFrameStampSet = false;
    return false;
  }
  const uint16_t frames = ReadWord(zx80::kFrames);
  if (!m_readyFrameStampSet) {
    m_readyFrameStamp = frames;
    m_readyFrameStampSet = true;
    return false;
  }
  if (static_cast<uint16_t>(frames - m_readyFrameStamp) <= 5) return false;
  m_readyFrameStamp = frames;
  return true;
}

bool zx81_keys::HasZX81EditorWait(const std::vector<uint8_t>& rom) {
  // LD HL,0xFFFF; LD BC,0xFEFE; IN A,(C) / BIT 7,(HL); CALL Z,0x0229;
  // BIT 0,(HL); JR Z,-4.
  constexpr std::array<uint8_t, 8> kScan{0x21, 0xFF, 0xFF, 0x01, 0xFE, 0xFE, 0xED, 0x78};
  constexpr std::array<uint8_t, 9> kWait{0xCB, 0x7E, 0xCC, 0x29, 0x02, 0xCB, 0x46, 0x28, 0xFC};
  const auto at = [&rom](std::size_t address, const auto& bytes) {
    return rom.size() >= address + bytes.size() && std::equal(bytes.begin(), bytes.end(), rom.begin() + address);
  };
  return at(kZX81KeyboardScan - 6, kScan) && at(kZX81EditorWait - 5, kWait);
}

void ZX81::NoteKeyboardScan() {
  // FAST: the display routine called from the editor's wait returns to it.
  // SLOW: the NMI pushed the interrupted PC, then AF, BC, DE and HL; the
  // call of KEYBOARD its return address.
  const uint16_t sp = m_z80.SP;
  const uint16_t fast = ReadWord(static_cast<uint16_t>(sp + 2));
  const uint16_t slow = ReadWord(static_cast<uint16_t>(sp + 10));
  m_editorWaitedAtScan = fast == zx81_keys::kZX81EditorWait || slow == zx81_keys::kZX81EditorWait ||
                         slow == zx81_keys::kZX81EditorWaitJump;
  m_lastScanTStates = GetTotalTStates();
}

bool ZX81::EditorWaitedAtLastScan() const {
  if (!m_editorWaitedAtScan) return false;
  const uint64_t now = GetTotalTStates();
  // A reset winds the count back; a machine that scans no more (a program
  // in FAST mode) has left the wait.
  return now >= m_lastScanTStates && now - m_lastScanTStates <= 2 * uint64_t{kFrameTStates};
}

bool ZX81::IsReadyForKeystroke() const {
  if (IsZX80ROM()) return IsZX80ReadyForKeystroke();
  // The ROM takes a key held across two of its scans with DEBOUNCE at 0,
  // and only while its editor waits for one; a ROM not laid out as the
  // ZX81's is judged by its system variables alone.
  if (!IsAtEditLine() || ReadByte(zx81::kDebounce) != 0) return false;
  return !m_knownEditorWait || EditorWaitedAtLastScan();
}

std::optional<char> ZX81::GetCursorMode() const {
  if (!IsAtEditLine()) return '?';
  const uint8_t flags = ReadByte(IsZX80ROM() ? zx80::kFlags : zx81::kFlags);
  if (IsZX80ROM()) return (flags & 0x04) ? 'K' : 'L';
  const uint8_t mode = ReadByte(zx81::kMode);
  if (mode != 0) return (mode & 0x04) ? 'G' : 'F';
  return (flags & 0x04) ? 'L' : 'K';
}

bool ZX81::ShowsSyntaxMarker() const {
  constexpr uint8_t kMarker = 0xB8;  // an inverse S
  constexpr uint8_t kNewline = 0x76;
  const uint32_t lowerLines = ReadByte(zx81::kDFSz);
  if (lowerLines == 0 || lowerLines > 24) return false;
  // The display file: a NEWLINE, then 24 lines, each ended by one, of 32
  // characters at most.
  uint16_t a = ReadWord(zx81::kDFile);
  if (ReadByte(a++) != kNewline) return false;
  uint32_t line = 0;
  uint32_t shown = 0;
  for (uint32_t n = 0; n < 24 * 33 && line < 24; ++n, ++a) {
    const uint8_t b = ReadByte(a);
    if (b == kNewline) {
      ++line;
    } else if (b == kMarker && line >= 24 - lowerLines) {
      ++shown;
    }
  }
  if (shown == 0) return false;
  uint32_t own = 0;
  uint16_t e = ReadWord(zx81::kELine);
  for (uint32_t n = 0; n < 0x4000; ++n, ++e) {
    const uint8_t b = ReadByte(e);
    if (b == kNewline) break;
    if (b == kMarker) ++own;
  }
  return shown > own;
}

int32_t ZX81::GetEditorState(std::optional<int32_t>& errorCode) const {
  errorCode.reset();
  if (IsZX80ROM()) {
    if (ReadWord(zx80::kXPtr) != 0) return 2;
    return ReadByte(ReadWord(zx80::kELine)) == 0xB0 ? 0 : 1;
  }
  const uint8_t err = ReadByte(zx81::kErrNr);
  // A line refused with a syntax error stays in the editor, which clears
  // the report C it raised and X_PTR before it waits for the next key, but
  // shows the marker at the error.
  if (err == 0xFF && ShowsSyntaxMarker()) {
    errorCode = kSyntaxErrorReport;
    return 2;
  }
  if (err == 0xFF) {
    if (ReadByte(zx81::kFlags) & 0x04) return 1;
    return ReadByte(ReadWord(zx81::kELine)) == 0x7F ? 0 : 1;
  }
  if (err == 4) return 1;
  errorCode = err + 1;
  return 2;
}

std::optional<std::string> ZX81::GetErrorReport() {
  if (IsZX80ROM()) {
    if (!IsZX80ReadyForKeystroke()) return std::nullopt;
    if (!m_settings.ZX80ShowBASICErrors) {
      m_lastFlagsValid = false;
      return std::nullopt;
    }
    std::optional<std::string> report;
    const uint8_t flags = ReadByte(zx80::kFlags);
    const uint8_t code = static_cast<uint8_t>(ReadByte(zx80::kErrNr) + 1);
    if ((flags & 0x80) && (!m_lastFlagsValid || !(m_lastFlags & 0x80)) && code != 0) {
      report = ReportText(code, ReadWord(zx80::kPPC), true);
    }
    m_lastFlags = flags;
    m_lastFlagsValid = true;
    return report;
  }

  if (!IsAtEditLine() || ReadByte(zx81::kDebounce) != 0) return std::nullopt;
  if (!m_settings.ZX81ShowBASICErrors) {
    m_lastErrorValid = false;
    return std::nullopt;
  }
  std::optional<std::string> report;
  const uint8_t code = static_cast<uint8_t>(ReadByte(zx81::kErrNr) + 1);
  if (code != 0 && m_lastErrorValid && m_lastError == 0) {
    report = ReportText(code, ReadWord(zx81::kPPC), false);
  }
  m_lastError = code;
  m_lastErrorValid = true;
  return report;
}

Status ZX81::TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) {
  const bool zx80 = IsZX80ROM();
  std::vector<uint8_t> codes;
  // The ZX81 reads a listing's own forms back: its block graphics, inverse
  // letters and quote images.
  TokeniseOptions options;
  options.listingForms = !zx80;
  const Status tokenised = TokeniseBASIC(text, codes, zx80 ? Model::zx80 : Model::zx81, options);
  if (tokenised != Status::ok) return tokenised;

  // After a report the ZX80 takes the first key to clear it; a Space does
  // that without typing anything.
  if (zx80 && IsAtEditLine() && (ReadByte(zx80::kFlags) & 0x80)) codes.insert(codes.begin(), 0);

  request.keys.clear();
  request.text = ZXBytesToText(GetROMCharacterTable(), memview(codes.data(), codes.size()));
  if (!zx80) {
    const Status typable = CheckZX81ProgramLine(codes, request);
    if (typable != Status::ok) return typable;
  }
  const Status result = zx81_keys::AppendKeystrokes(zx80, codes, request.keys);
  if (result == Status::ok && request.sendEnter) request.keys.push_back(zx81_keys::kEnter);
  if (result != Status::ok && request.problem.empty()) request.problem = "a code in it has no key";
  return result;
}

Status ZX81::CheckZX81ProgramLine(const std::vector<uint8_t>& codes, KeyboardAssistRequest& request) const {
  constexpr uint8_t kZero = 28;
  constexpr uint8_t kQuote = 11;
  constexpr uint8_t kThen = 222;
  constexpr uint8_t kRem = 234;
  constexpr uint8_t kFirstKModeKeyword = 230;  // NEW to COPY: a letter key in K mode
  constexpr uint8_t kNoCharacter = 195;        // no key makes it
  std::size_t content = 0;
  uint32_t number = 0;
  while (content < codes.size() && codes[content] >= kZero && codes[content] <= kZero + 9 && number <= 9999) {
    number = number * 10 + (codes[content] - kZero);
    ++content;
  }
  if (content == 0 || number > 9999) return Status::ok;  // no program line
  request.lineNumber = number;
  request.lineCodes.assign(codes.begin() + static_cast<std::ptrdiff_t>(content), codes.end());
  // The keywords of K mode come only where a statement starts (after the
  // line number or THEN), never in a string or REM text, where the cursor
  // is in L mode; the codes without a key nowhere.
  bool inString = false;
  bool remText = false;
  bool statementStart = true;
  for (std::size_t i = content; i < codes.size(); ++i) {
    const uint8_t code = codes[i];
    auto refuse = [&](const char* why) {
      request.problem = "code " + std::to_string(code) + " " + why;
      return Status::bad_param;
    };
    if (!ZX81CodeTypable(code) || code == kNoCharacter) return refuse("has no key");
    if (code >= kFirstKModeKeyword && (inString || remText || !statementStart)) {
      return refuse("is typed in K mode, which the cursor is not in here");
    }
    if (remText) continue;
    if (code == kQuote) {
      inString = !inString;
    } else if (!inString) {
      if (code == kRem && statementStart) remText = true;
      statementStart = code == kThen || (statementStart && code == 0);
    }
  }
  return Status::ok;
}

Status ZX81::ReadStoredBASICLine(uint32_t number, std::vector<uint8_t>& codes) const {
  constexpr uint16_t kProg = 0x407D;
  constexpr uint16_t kDFile = 0x400C;
  constexpr uint8_t kNumberPrefix = 126;
  codes.clear();
  if (IsZX80ROM()) return Status::unsupported;
  const uint32_t end = ReadWord(kDFile);
  if (end < kProg) return Status::bad_param;
  for (uint32_t at = kProg; at + 4 <= end;) {
    const uint32_t lineNumber = static_cast<uint32_t>(ReadByte(static_cast<uint16_t>(at)) << 8 |
                                                      ReadByte(static_cast<uint16_t>(at + 1)));
    const uint32_t length = ReadWord(static_cast<uint16_t>(at + 2));
    if (lineNumber > number || length == 0 || at + 4 + length > end) break;
    if (lineNumber == number) {
      const std::vector<uint8_t> content = Memory().ReadMemoryBlock(static_cast<uint16_t>(at + 4), length - 1);
      codes = WithoutHiddenNumbers(memview(content.data(), content.size()), *GetZX81CharacterTable(), kNumberPrefix);
      return Status::ok;
    }
    at += 4 + length;
  }
  return Status::not_found;
}

int32_t ZX81::GetKeyHoldCount() const {
  constexpr int32_t kHold = 36;
  if (IsZX80ROM()) return 18;
  const uint16_t eline = ReadWord(zx81::kELine);
  const uint16_t stkend = ReadWord(zx81::kStkEnd);
  if (stkend <= eline + 1) return kHold;
  const uint32_t n = static_cast<uint32_t>(stkend - eline - 2);
  if (n >= 768) return kHold;
  // A long edit line takes the ROM longer to redraw after every key.
  const std::vector<uint8_t> line = Memory().ReadMemoryBlock(eline, n);
  const std::size_t length = ZXBytesToText(*GetZX81CharacterTable(), memview(line.data(), line.size())).size();
  if (length < 26) return kHold;
  return static_cast<int32_t>((length - 26) / 10 + 2) * kHold;
}

std::optional<KeyboardScanSigns> ZX81::GetKeyboardScanSigns() const {
  // The ZX80 ROM keeps no such signs.
  if (IsZX80ROM()) return std::nullopt;
  // The ROM scans the keyboard once a frame, FRAMES counted down just
  // before. A key held across two scans alike, with DEBOUNCE at 0 (every
  // key seen up for some scans before), is offered to the editor until the
  // next scan only: an editor still busy with the key before (say, growing
  // the lower screen of a collapsed display into whole lines of spaces on a
  // machine whose RAM says the display is expanded) lets it go by, and it
  // is not offered again until it has been released. Taking it sets
  // DEBOUNCE to 0xFF, which the next scan turns into 0x0F (the BREAK test
  // between the statements of a running program sets it too).
  KeyboardScanSigns signs;
  signs.keyTaken = ReadByte(zx81::kDebounce) == kKeyTakenDebounce;
  signs.scan = ReadWord(zx81::kFrames);
  return signs;
}

int32_t ZX81::GetKeyReleaseCount() const {
  // The ROMs read the keyboard's eight half-rows in nine reads a scan: two
  // scans' worth of reads holds one whole scan that sees no key, and only
  // such a key-up lets the ROM take the same key again (or ENTER after a
  // keyword it has taken at once).
  return 18;
}

std::optional<std::string> ZX81::GetAutoLoadCommand() const {
  if (IsZX80ROM()) return std::string("LOAD");
  // A 1 K ZX81 is given the command behind the line number 0.
  if (m_ram.size() == 1024) return std::string("0 LOAD\"\"");
  return std::string("LOAD\"\"");
}

void ZX81::GetSystemVariableTables(SystemVariableTables& tables) const {
  const int32_t kind = static_cast<int32_t>(IsZX80ROM() ? Model::zx80 : Model::zx81);
  m_context.GetSystemVariableTables(kind, m_attachedMask, tables);
}

bool ZX81::IsValidErrorCode(int32_t code) const {
  return (code & 0xFF) < (IsZX80ROM() ? 10 : 16);
}

std::string ZX81::GetErrorCodeText(int32_t code) const {
  const auto c = static_cast<uint8_t>(code);
  return IsZX80ROM() ? ZX80ErrorReportText(c) : ZX81ErrorReportText(c);
}
