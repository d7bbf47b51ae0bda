#include "core/basic/spectrum_texts.h"

#include <array>
#include <cstring>

namespace {

// Key indices, in the order of the keyboard matrix.
constexpr const char* kKeyNames[40] = {
    "B", "H", "Y", "6", "5", "T", "G", "V", "N", "J", "U", "7", "4", "R", "F", "C", "M", "K", "I", "8",
    "3", "E", "D", "X", "Symbol Shift", "L", "O", "9", "2", "W", "S", "Z", "Space", "Enter", "P", "0", "1", "Q", "A", "Caps Shift",
};

constexpr uint16_t kSym = 24;
constexpr uint16_t kCaps = 39;
constexpr uint16_t kExtended = 0x8000;

uint8_t Key(char c) {
  for (uint8_t i = 0; i < 40; ++i) {
    if (kKeyNames[i][0] == c && kKeyNames[i][1] == '\0') return i;
  }
  return zxkeys::kNoKey;
}

constexpr uint16_t ShiftedKeyCode(uint16_t shift, uint8_t key) { return static_cast<uint16_t>(shift << 8 | key); }

// One entry per character code 32-127 and keyword code 165-255: key index in
// the low byte, shift in the high byte (0 none), bit 15 for extended mode.
struct KeyTables {
  std::array<uint16_t, 256> codes{};
  std::array<bool, 256> present{};

  void Set(int code, uint16_t shift, char key, bool extended = false) {
    codes[code] = static_cast<uint16_t>(ShiftedKeyCode(shift, Key(key)) | (extended ? kExtended : 0));
    present[code] = true;
  }

  KeyTables() {
    Set(' ', 0, ' ');
    codes[' '] = ShiftedKeyCode(0, 32);  // Space has a long name
    for (char c = '0'; c <= '9'; ++c) Set(c, 0, c);
    for (char c = 'a'; c <= 'z'; ++c) Set(c, 0, static_cast<char>(c - 'a' + 'A'));
    for (char c = 'A'; c <= 'Z'; ++c) Set(c, kCaps, c);
    const struct {
      char ch;
      char key;
    } symbol[] = {{'!', '1'}, {'"', 'P'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'&', '6'}, {'\'', '7'}, {'(', '8'},
                  {')', '9'}, {'*', 'B'}, {'+', 'K'}, {',', 'N'}, {'-', 'J'}, {'.', 'M'}, {'/', 'V'}, {':', 'Z'},
                  {';', 'O'}, {'<', 'R'}, {'=', 'L'}, {'>', 'T'}, {'?', 'C'}, {'@', '2'}, {'^', 'H'}, {'_', '0'},
                  {'`', 'X'}};
    for (const auto& s : symbol) Set(static_cast<unsigned char>(s.ch), kSym, s.key);
    const struct {
      char ch;
      char key;
    } extendedSymbol[] = {{'[', 'Y'}, {'\\', 'D'}, {']', 'U'}, {'{', 'F'}, {'|', 'S'}, {'}', 'G'}, {'~', 'A'}, {'\x7f', 'P'}};
    for (const auto& s : extendedSymbol) Set(static_cast<unsigned char>(s.ch), kSym, s.key, true);

    const struct {
      int code;
      char key;
    } extendedPlain[] = {{165, 'T'}, {166, 'N'}, {167, 'M'}, {173, 'P'}, {175, 'I'}, {176, 'J'}, {177, 'K'},
                         {178, 'Q'}, {179, 'W'}, {180, 'E'}, {184, 'Z'}, {185, 'X'}, {186, 'R'}, {187, 'H'},
                         {188, 'F'}, {189, 'G'}, {190, 'O'}, {192, 'L'}, {193, 'Y'}, {194, 'U'}, {196, 'B'},
                         {224, 'C'}, {225, 'V'}, {227, 'A'}, {228, 'D'}, {229, 'S'}};
    for (const auto& k : extendedPlain) Set(k.code, 0, k.key, true);
    const struct {
      int code;
      char key;
    } extendedSym[] = {{168, '2'}, {169, '8'}, {170, 'K'}, {171, 'L'}, {174, 'J'}, {181, 'Q'}, {182, 'W'},
                       {183, 'E'}, {191, 'I'}, {202, '3'}, {206, '1'}, {207, '9'}, {208, '0'}, {209, '6'},
                       {210, '7'}, {211, '4'}, {212, '5'}, {213, 'T'}, {214, 'R'}, {215, 'Z'}, {216, 'H'},
                       {217, 'X'}, {218, 'C'}, {219, 'V'}, {220, 'B'}, {221, 'M'}, {222, 'N'}, {223, 'O'}};
    for (const auto& k : extendedSym) Set(k.code, kSym, k.key, true);
    const struct {
      int code;
      char key;
    } sym[] = {{172, 'I'}, {195, 'S'}, {197, 'U'}, {198, 'Y'}, {199, 'Q'}, {200, 'E'},
               {201, 'W'}, {203, 'G'}, {204, 'F'}, {205, 'D'}, {226, 'A'}};
    for (const auto& k : sym) Set(k.code, kSym, k.key);
    const struct {
      int code;
      char key;
    } plain[] = {{230, 'A'}, {231, 'B'}, {232, 'C'}, {233, 'D'}, {234, 'E'}, {235, 'F'}, {236, 'G'},
                 {237, 'H'}, {238, 'I'}, {239, 'J'}, {240, 'K'}, {241, 'L'}, {242, 'M'}, {243, 'N'},
                 {244, 'O'}, {245, 'P'}, {246, 'Q'}, {247, 'R'}, {248, 'S'}, {249, 'T'}, {250, 'U'},
                 {251, 'V'}, {252, 'W'}, {253, 'X'}, {254, 'Y'}, {255, 'Z'}};
    for (const auto& k : plain) Set(k.code, 0, k.key);
  }
};

const KeyTables& Keys() {
  static const KeyTables tables;
  return tables;
}

void Emit(std::vector<uint16_t>& keys, uint16_t entry) {
  if (entry & kExtended) {
    keys.push_back(zxkeys::kExtendedMode);
    entry &= static_cast<uint16_t>(~kExtended);
  }
  if ((entry >> 8) == 0) entry |= 0xFF00;
  keys.push_back(entry);
}

// Types one graphic in graphics mode. Consecutive graphics share one switch
// on and one switch off: the switch that closed the previous graphic is taken
// out again.
void EmitGraphic(std::vector<uint16_t>& keys, uint16_t press) {
  // Only graphics switch graphics mode, so a switch at the end closed the
  // graphic just before.
  if (!keys.empty() && keys.back() == zxkeys::kGraphicsMode) {
    keys.pop_back();  // stay in graphics mode
  } else {
    keys.push_back(zxkeys::kGraphicsMode);
  }
  keys.push_back(press);
  keys.push_back(zxkeys::kGraphicsMode);
}

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

bool Follows(const std::vector<uint8_t>& bytes, size_t at, const char* text) {
  const size_t len = std::strlen(text);
  if (at + len > bytes.size()) return false;
  return std::memcmp(bytes.data() + at, text, len) == 0;
}

constexpr const char* kReports[28] = {
    "OK",
    "NEXT without FOR",
    "Variable not found",
    "Subscript wrong",
    "Out of memory",
    "Out of screen",
    "Number too big",
    "RETURN without GO SUB",
    "End of file",
    "STOP statement",
    "Invalid argument",
    "Integer out of range",
    "Nonsense in BASIC",
    "BREAK - CONT repeats",
    "Out of DATA",
    "Invalid file name",
    "No room for line",
    "STOP in INPUT",
    "FOR without NEXT",
    "Invalid I/O device",
    "Invalid colour",
    "BREAK into program",
    "RAMTOP no good",
    "Statement lost",
    "Invalid stream",
    "FN without DEF",
    "Parameter error",
    "Tape loading error",
};

constexpr const char* kIF1Reports[24] = {
    "Program finished",
    "Nonsense in BASIC",
    "Invalid stream number",
    "Invalid device expression",
    "Invalid name",
    "Invalid drive number",
    "Invalid station number",
    "Missing name",
    "Missing station number",
    "Missing drive number",
    "Missing baud rate",
    "Header mismatch error",
    "Stream already open",
    "Writing to a 'read' file",
    "Reading a 'write' file",
    "Drive 'write' protected",
    "Microdrive full",
    "Microdrive not present",
    "File not found",
    "Hook code error",
    "CODE error",
    "MERGE error",
    "Verification has failed",
    "Wrong file type",
};

}  // namespace

std::string ZXFileTypeName(uint8_t type) {
  switch (type) {
    case 0:
      return "Program";
    case 1:
      return "Number array";
    case 2:
      return "Character array";
    case 3:
      return "Code";
    default:
      return "<file type " + std::to_string(type) + ">";
  }
}

std::string TapeFileTypeName(uint8_t type) {
  switch (type) {
    case 0: return "Program";
    case 1: return "Number Array";
    case 2: return "Character Array";
    case 3: return "Bytes";
    default: return "<FileType #" + std::to_string(type) + ">";
  }
}

void TextToZXFileName(char* destination, const std::string& text) {
  for (size_t i = 0; i < 10; ++i) destination[i] = i < text.size() ? text[i] : ' ';
}

std::string ZXErrorReportText(uint8_t code) {
  if (code & 0x40) {
    const uint8_t if1 = code & static_cast<uint8_t>(~0x40);
    if (if1 < 24) return IF1ErrorReportText(if1);
  } else if (code < 28) {
    return kReports[code];
  }
  return "<Bad Error # " + std::to_string(code) + ">";
}

std::string IF1ErrorReportText(uint8_t code) {
  if (code < 24) return kIF1Reports[code];
  return "<Bad IF1 Error # " + std::to_string(code) + ">";
}

uint8_t ZXKeyFromName(const std::string& name) {
  if (name.size() == 1) return Key(name[0]);
  if (name == "Space") return 32;
  if (name == "Enter") return 33;
  if (name == "Symbol Shift") return 24;
  if (name == "Caps Shift") return 39;
  return zxkeys::kNoKey;
}

Status ZXBytesToKeystrokes(const std::vector<uint8_t>& bytes, std::vector<uint16_t>& keys, bool pressEnter) {
  keys.clear();
  const KeyTables& table = Keys();
  // Graphics-mode keys of the block graphics 128-143: the digit keys 1-8 give
  // 129-135 and 128; with Caps Shift they give the inverse shapes.
  constexpr char kBlockDigit[8] = {'8', '1', '2', '3', '4', '5', '6', '7'};
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = bytes[i];
    if (b == '\\') {
      if (i + 3 < bytes.size() && IsDigit(bytes[i + 1]) && IsDigit(bytes[i + 2]) && IsDigit(bytes[i + 3])) {
        const int value = (bytes[i + 1] - '0') * 100 + (bytes[i + 2] - '0') * 10 + (bytes[i + 3] - '0');
        if (value == 1) {
          keys.push_back(zxkeys::kCursorRight);
        } else if (value == 10) {
          keys.push_back(zxkeys::kCursorDown);
        } else if (value == 13) {
          keys.push_back(zxkeys::kEnter);
        } else if (value >= 128 && value <= 143) {
          const int shape = value - 128;
          const bool inverse = shape >= 8;
          const int plain = inverse ? shape ^ 15 : shape;
          EmitGraphic(keys, ShiftedKeyCode(inverse ? kCaps : 0xFF, Key(kBlockDigit[plain])));
        } else {
          keys.push_back(0xFF00);
        }
        i += 4;
        continue;
      }
      if (i + 1 < bytes.size() && bytes[i + 1] == '\\') {
        Emit(keys, table.codes['\\']);
        i += 2;
        continue;
      }
      if (i + 1 < bytes.size()) {
        const uint8_t next = bytes[i + 1];
        const bool lower = next >= 'a' && next <= 'u';
        const bool upper = next >= 'A' && next <= 'U';
        if (lower || upper) {
          const char letter = static_cast<char>(lower ? next - 'a' + 'A' : next);
          EmitGraphic(keys, ShiftedKeyCode(0xFF, Key(letter)));
          i += 2;
          continue;
        }
      }
      Emit(keys, table.codes['\\']);
      ++i;
      continue;
    }
    // The listed forms of the pound and copyright signs.
    if (b == '{' && Follows(bytes, i, "{UKP}")) {
      Emit(keys, table.codes['`']);
      i += 5;
      continue;
    }
    if (b == '{' && Follows(bytes, i, "{C}")) {
      Emit(keys, table.codes[127]);
      i += 3;
      continue;
    }
    if (b == 13) {
      keys.push_back(zxkeys::kEnter);
    } else if (table.present[b]) {
      Emit(keys, table.codes[b]);
    } else {
      return Status::bad_param;
    }
    ++i;
  }
  if (pressEnter) keys.push_back(zxkeys::kEnter);
  return Status::ok;
}
