#pragma once

// Spectrum texts and key codes: file type names, fixed-width file names, the
// reports of the ROM and of Interface 1, key names, and the key presses that
// type a tokenised line on a Spectrum keyboard.

#include <cstdint>
#include <string>
#include <vector>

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

// The key presses that type the tokenised bytes. Listed escapes type back as
// what they list: "\A".."\U" user-defined graphics, "\128".."\143" block
// graphics (both through graphics mode), "{UKP}" the pound sign and "{C}" the
// copyright sign. Status::bad_param at a byte that cannot be typed (the codes
// written up to it remain).
Status ZXBytesToKeystrokes(const std::vector<uint8_t>& bytes, std::vector<uint16_t>& keys, bool pressEnter);
