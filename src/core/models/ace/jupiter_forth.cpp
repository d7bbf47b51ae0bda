// The Jupiter Ace's Forth as the host, keyboard assist and the debugger see
// it: the dictionary listing, error reports through the hidden breakpoint on
// the ROM's error variable, the keys that type a line, the tape's load
// command and the screen as text.

#include <algorithm>
#include <array>
#include <span>

#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/basic/zx_machine_texts.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine_tape_deck.h"
#include "core/models/ace/jupiter.h"
#include "core/tape/cassette_block.h"

namespace {

// Keyboard state the ROM keeps while it waits for a key.
constexpr uint16_t kKeyState = 0x3C20;
constexpr uint16_t kLastKey = 0x3C22;
constexpr uint16_t kKeyFlags = 0x3C26;

// 0xFF in the high byte says that no first key is held, so adding a plain key code gives a
// complete 16-bit code.
constexpr uint16_t kAceNoModifier = 0xFF00;
constexpr uint16_t kEnterKey = 0xFF00 | Jupiter::kKeyEnter;
// A key code, not the character: half-row 0 and column 4, which is data bit 0 on address line A15.
// That it equals the ASCII blank is a coincidence.
constexpr uint8_t kSpaceKey = 0x20;

// The symbols typed with SYMBOL SHIFT and the key below them.
struct SymbolKey {
  char symbol;
  char key;
};
constexpr SymbolKey kSymbols[] = {
    {'!', '1'}, {'"', 'P'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'&', '6'}, {'\'', '7'},
    {'(', '8'}, {')', '9'}, {'*', 'B'}, {'+', 'K'}, {',', 'N'}, {'-', 'J'}, {'.', 'M'},
    {'/', 'V'}, {':', 'Z'}, {';', 'O'}, {'<', 'R'}, {'=', 'L'}, {'>', 'T'}, {'?', 'C'},
    {'@', '2'}, {'[', 'Y'}, {'\\', 'D'}, {']', 'U'}, {'^', 'H'}, {'_', '0'}, {'`', 'X'},
    {'{', 'F'}, {'|', 'S'}, {'}', 'G'}, {'~', 'A'}, {0x7F, 'I'},
};

uint8_t LegendKey(char legend) { return JupiterKeyFromName(std::string(1, legend)); }

// The key code of each character 0x20-0x7F; 0xFFFF where none.
std::array<uint16_t, 128> BuildKeyTable() {
  // Indexed by the character itself. Plain keys are stored with a high byte of 0, shifted ones
  // with the shift key there; TextToKeystrokes relies on that difference. With O at 0x1A, 'o' is
  // 0x001A, 'O' 0x271A and ';' 0x1F1A.
  std::array<uint16_t, 128> table{};
  table.fill(0xFFFF);
  table[' '] = kSpaceKey;
  for (char c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = LegendKey(c);
  for (char c = 'A'; c <= 'Z'; ++c) {
    const uint8_t key = LegendKey(c);
    table[static_cast<std::size_t>(c - 'A' + 'a')] = key;
    table[static_cast<std::size_t>(c)] = static_cast<uint16_t>((Jupiter::kKeyShift << 8) | key);
  }
  for (const SymbolKey& s : kSymbols) {
    table[static_cast<std::size_t>(s.symbol)] =
        static_cast<uint16_t>((Jupiter::kKeySymbolShift << 8) | LegendKey(s.key));
  }
  return table;
}

const std::array<uint16_t, 128>& AceKeyTable() {
  // Built on the first call and kept for all later ones.
  static const std::array<uint16_t, 128> table = BuildKeyTable();
  return table;
}

// Appends the names, each behind a blank, in lines of about 80 characters
// numbered from `number`; the last line even when empty. Answers the number
// of the last line.
uint32_t PackWords(const std::vector<std::string>& words, uint32_t number,
                   std::vector<std::pair<uint32_t, std::string>>& lines) {
  std::string line;
  for (const std::string& word : words) {
    // The blank is not counted, so a line can reach 81 characters: 76 already there and a word of
    // 4 still fit. Dictionary names have at most 63 characters, so no empty line is pushed out
    // ahead of a long word.
    if (word.size() + line.size() > 80) {
      lines.emplace_back(number++, std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied before being used again.
      line.clear();
    }
    line += ' ';
    line += word;
  }
  lines.emplace_back(number, std::move(line));
  return number;
}

}  // namespace

// ---- The dictionary --------------------------------------------------------------------

Status Jupiter::WalkDictionary(
    const std::function<bool(const std::string&, bool)>& callback) const {
  // Two steps lead to the newest word: the system variable points to a cell, and that cell holds
  // the address of the word's length byte. From there b moves from length byte to length byte
  // until a link of 0.
  const uint16_t first = ReadWord(kDictionaryStart);
  uint16_t b = ReadWord(first);
  // One bit for each 16-bit address, so damaged links that form a loop cannot keep the walk going
  // for ever. Address 0x3C51 is bit 17 of element 241.
  std::vector<uint64_t> visited(65536 / 64, 0);
  while (b != 0) {
    uint64_t& bits = visited[b / 64];
    const uint64_t bit = uint64_t{1} << (b % 64);
    if (bits & bit) {
      VelvyLog::Get().Log(1, std::string(kTag) +
                                 "Abandoning search for Forth words, as have visited " +
                                 utils::HexWord(b) + " twice.");
      return Status::bad_param;
    }
    bits |= bit;
    // The low six bits are the name's length. A word of length 0 is not reported, but its link is
    // still followed.
    const uint32_t length = ReadByte(b) & 0x3Fu;
    if (length > 0) {
      const bool inROM = b < 0x3C00;
      // The name ends right before the link in ROM, while RAM words have two more bytes in
      // between. For a RAM word with b = 0x3C60 and length 3, the name is at 0x3C59-0x3C5B and the
      // link at 0x3C5E.
      uint16_t at = static_cast<uint16_t>(b - length - (inROM ? 2 : 4));
      std::string name;
      for (uint32_t i = 0; i < length; ++i, ++at) {
        // Bit 7 is no part of the character; the Ace sets it on the last one of a name.
        name += static_cast<char>(ReadByte(at) & 0x7F);
      }
      // A callback that has seen enough ends the walk with ok, which tells it apart from a loop in
      // the links.
      if (!callback(name, inROM)) return Status::ok;
    }
    b = ReadWord(static_cast<uint16_t>(b - 2));
  }
  return Status::ok;
}

Status Jupiter::DumpBASICArea(std::vector<std::pair<uint32_t, std::string>>& lines,
                              std::optional<bool> /*listing*/) {
  std::vector<std::string> rom;
  std::vector<std::string> ram;
  // A walk that stops on a loop still lists what it found before.
  (void)WalkDictionary([&](const std::string& name, bool inROM) {
    if (inROM) {
      rom.push_back(name);
    } else {
      std::string shown = name;
      for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 32) c = '?';
      }
      ram.push_back(std::move(shown));
    }
    return true;
  });
  lines.emplace_back(1, std::to_string(rom.size()) + " Words in ROM");
  const uint32_t last = PackWords(rom, 2, lines);
  lines.emplace_back(last + 1, std::to_string(ram.size()) + " Words in RAM");
  PackWords(ram, last + 2, lines);
  return Status::ok;
}

// ---- Error reports -----------------------------------------------------------------------

std::optional<std::string> Jupiter::GetErrorReport() {
  // Meant to be called repeatedly. Each call brings the hidden breakpoint in line with the
  // setting, then hands over a code Notify has caught since the last call. Exchanging the id for 0
  // makes sure the breakpoint is removed only once.
  if (!m_settings.JupiterShowSystemErrors) {
    const uint32_t id = m_errorBreakpointId.exchange(0);
    if (id != 0) {
      (void)Breakpoints().RemoveBreakpoint(id);
      Breakpoints().UpdateBreakpointMask();
    }
    return std::nullopt;
  }
  // Setting the breakpoint also drops any old code, so a report has to come from a write made
  // after this point.
  if (m_errorBreakpointId.load() == 0) {
    m_capturedError = 0xFF;
    Breakpoint b;
    b.type = MachineBreakpoints::bp_memory_write;
    b.address = kErrorCode;
    b.mask = 0xFFFF;
    b.hitMode = MachineBreakpoints::hit_always;
    b.hitParameter = 1;
    b.hidden = true;
    b.notSaved = true;
    b.showMessage = false;
    // The machine runs on through the hit; the event below is what brings it to Notify.
    b.pauseOnHit = false;
    b.hitEvent = kObserverEventAceBreakpoint;
    m_errorBreakpointId = Breakpoints().AddBreakpoint(b);
  }
  // Reading and clearing in one step reports each code once, and does not lose one that Notify
  // stores at the same moment.
  const uint8_t code = m_capturedError.exchange(0xFF);
  // Bit 7 covers both the empty mark 0xFF and the ROM's values for no error.
  if (code & 0x80) return std::nullopt;
  return "System error " + std::to_string(code) + " (" + JupiterErrorReportText(code) + ")";
}

void Jupiter::Notify(int code, int /*value*/) {
  if (code != kObserverEventAceBreakpoint) return;
  // The breakpoint is checked before the byte is stored: the byte being
  // written is the code.
  const uint8_t error = Breakpoints().GetLastAccessAddress() == kErrorCode ? Breakpoints().GetLastAccessValue()
                                                             : ReadByte(kErrorCode);
  const uint16_t pc = m_z80.PC;
  // Only the ROM's own error restart counts: IX must point at the system variables and the
  // processor must be within the eight bytes of RST 20h. Other writes to the variable, such as a
  // program's own, are ignored.
  if ((error & 0x80) == 0 && m_z80.IX.W == kSystemVariables && pc >= 0x0020 && pc <= 0x0027) {
    m_capturedError = error;
  }
}

bool Jupiter::IsValidErrorCode(int32_t code) const {
  // 0 and 15-127 are refused. Any value with bit 7 set passes, among them 255 and also -1.
  return (code >= 1 && code <= 14) || (code & 0x80) != 0;
}

std::string Jupiter::GetErrorCodeText(int32_t code) const {
  return JupiterErrorReportText(static_cast<uint8_t>(code));
}

// ---- Keyboard assist ----------------------------------------------------------------------

bool Jupiter::IsReadyForKeystroke() const {
  // All three conditions must hold at once. A program that uses IX for itself keeps typing back,
  // and so do equal bytes at 0x3C20 and 0x3C22.
  return m_z80.IX.W == kSystemVariables && ReadByte(kKeyFlags) == 0 &&
         ReadByte(kKeyState) != ReadByte(kLastKey);
}

Status Jupiter::TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) {
  std::vector<uint8_t> codes;
  const Status tokenised = TokeniseBASIC(text, codes, Model::ace);
  // The text goes through the tokeniser and back, so the keys are made from the normalised text in
  // the request and not from the caller's string.
  if (tokenised != Status::ok) return tokenised;
  const CharacterTable* table = GetCharacterTable(Model::ace);
  request.text = table ? ZXBytesToText(*table, memview(codes.data(), codes.size()))
                       : std::string("<not supported>");
  request.keys.clear();
  const std::array<uint16_t, 128>& keys = AceKeyTable();
  for (char ch : request.text) {
    const auto c = static_cast<unsigned char>(ch);
    // The range test has to come first, as it keeps the table index valid. On this return the
    // request already holds the keys of the characters before the bad one, so its contents count
    // only with ok.
    if (c < 0x20 || c > 0x7F || keys[c] == 0xFFFF) return Status::bad_param;
    const uint16_t key = keys[c];
    // A plain 0x1A becomes 0xFF1A, while 0x271A already carries its shift key and stays as it is.
    request.keys.push_back(key <= 0xFF ? static_cast<uint16_t>(kAceNoModifier + key) : key);
  }
  if (request.sendEnter) request.keys.push_back(kEnterKey);
  return Status::ok;
}

int32_t Jupiter::GetEditorState(std::optional<int32_t>& errorCode) const {
  // No editor state is worked out for this machine; emptying the code keeps the caller from seeing
  // an old one.
  errorCode.reset();
  return 0;
}

std::optional<std::string> Jupiter::GetAutoLoadCommand() const {
  std::string text = "load";
  const MachineTapeDeck* deck = m_context.GetTapeDeck();
  if (deck == nullptr) return text;
  // The first header, from an Ace TAP tape or a TZX that holds the blocks
  // as the ROM puts them on tape.
  for (const CassetteBlock& block : deck->GetBlocks()) {
    const std::span<const uint8_t> header = block.GetJupiterHeader();
    // The type byte and the ten name characters take 11 bytes; a block that offers fewer is passed
    // over and the search goes on.
    if (header.size() <= 10) continue;
    std::string name(header.begin() + 1, header.begin() + 11);
    for (char& c : name) {
      // Control characters have no key, and TextToKeystrokes would refuse the whole command
      // because of one.
      if (static_cast<unsigned char>(c) < 32) c = '?';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    text += ' ';
    text += name;
    // A type other than 0 is a bytes file. The inserted b joins the word behind it: a name of
    // "main" gives "0 0 bload main", where the zeros leave address and length to the header.
    if (header[0] != 0) text.insert(0, "0 0 b");
    break;
  }
  return text;
}

// ---- Screen text -------------------------------------------------------------------------

void Jupiter::ScreenToText(std::vector<std::string>& lines) const {
  lines.clear();
  for (uint32_t row = 0; row < 24; ++row) {
    std::string line;
    for (uint32_t column = 0; column < 32; ++column) {
      // Bit 7 only shows the character inverted, so it is dropped.
      const auto c = static_cast<uint8_t>(m_ram[row * 32 + column] & 0x7F);
      if (c < 0x20) {
        line += ' ';
      } else if (c == 0x60) {
        line += '$';
      } else if (c == 0x7F) {
        line += 'C';
      } else {
        line += static_cast<char>(c);
      }
    }
    lines.push_back(std::move(line));
  }
}
