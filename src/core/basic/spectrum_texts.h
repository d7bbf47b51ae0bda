#pragma once

// Spectrum texts and key codes: file type names, fixed-width file names, the
// reports of the ROM and of Interface 1, key names, and the key presses that
// type a tokenised line on a Spectrum keyboard.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/status.h"

// A key press: low byte the key index (0-39, keyboard matrix order), high
// byte the key held with it (0xFF none, 24 Symbol Shift, 39 Caps Shift).
namespace zxkeys {
constexpr uint16_t kExtendedMode = 0x2718;  // Caps Shift with Symbol Shift
constexpr uint16_t kGraphicsMode = 0x271B;  // Caps Shift with 9
constexpr uint16_t kCursorRight = 0x2713;   // Caps Shift with 8
constexpr uint16_t kCursorDown = 0x2703;    // Caps Shift with 6
constexpr uint16_t kEnter = 0xFF21;
constexpr uint8_t kNoKey = 127;
}  // namespace zxkeys

// "Program", "Number array", "Character array", "Code"; "<file type N>" else.
std::string ZXFileTypeName(uint8_t type);
// The type of a tape or cartridge file as the listings name it: "Program",
// "Number Array", "Character Array", "Bytes"; "<FileType #N>" else.
std::string TapeFileTypeName(uint8_t type);
// Writes exactly ten characters to destination: text cut or padded with blanks.
void TextToZXFileName(char* destination, const std::string& text);

// Report text of a Spectrum error code; codes with bit 6 set are Interface 1
// reports. "<Bad Error # N>" for a code neither has.
std::string ZXErrorReportText(uint8_t code);
std::string IF1ErrorReportText(uint8_t code);

// Key index of a Spectrum key name ("Q", "Space", "Enter", "Symbol Shift",
// "Caps Shift"); 127 when the name is not a key.
uint8_t ZXKeyFromName(const std::string& name);

// How a Spectrum's editor takes keywords: the 48K ROM's, one key each in K
// mode (and in extended mode and with Symbol Shift), or spelled out letter
// by letter, as the 128's editor and OpenSE BASIC take them.
enum class SpectrumEditor : uint8_t { keyword_keys, spelled_keywords };

// What typing a text takes and leaves.
struct SpectrumTypedText {
  std::vector<uint16_t> keys;
  std::vector<uint8_t> codes;  // what the text stands for
  // A numbered program line: its number and the codes it leaves in the
  // program, as the ROM stores them before it adds its hidden numbers.
  std::optional<uint32_t> lineNumber;
  std::vector<uint8_t> lineCodes;
  // Why the text cannot be typed, when it cannot.
  std::string problem;
};

// The key presses that type a text into the editor: the text tokenised for
// the model with a listing's forms read back (\NNN any code, \\ the
// backslash, \A to \U the user-defined graphics, {UKP} and {C}), each code
// typed by its keys: characters, graphics through graphics mode, keywords
// by their keys or spelled out. The character 13 between them is ENTER,
// and for the 128's editor (spelled keywords on a 128 model) 1 and 10 are
// the cursor keys right and down. Status::bad_param, with
// the problem said, when a code cannot be typed where it stands: a control
// code, a keyword in a string for an editor that spells them, and in a
// program line for the 48K editor a letter where the cursor is in K mode or
// a K-mode keyword where it is not.
Status SpectrumTextToKeys(const std::string& text, Model model, SpectrumEditor editor, bool pressEnter,
                          SpectrumTypedText& typed);
