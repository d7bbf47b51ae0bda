#pragma once

// The character sets of the ZX80, ZX81 and Jupiter Ace, and the texts that sit
// beside them: error reports and the key numbers of controller key names.

#include <cstdint>
#include <string>
#include <vector>

class CharacterTable;

// Fill a table with the set of the machine. The shared tables are built
// through GetCharacterTable (character_table.h), once per process.
void InitZX80CharacterTable(CharacterTable& table);
void InitZX81CharacterTable(CharacterTable& table);
void InitJupiterCharacterTable(CharacterTable& table);

// Report texts of the machines' error codes; "<Bad Error # N>" for a code the
// machine does not have.
std::string ZX80ErrorReportText(uint8_t code);
std::string ZX81ErrorReportText(uint8_t code);
std::string JupiterErrorReportText(uint8_t code);

// Key number (0-39) of a key name from a controller profile, 127 when the name
// is not a key of that keyboard.
uint8_t ZX81KeyFromName(const std::string& name);
uint8_t JupiterKeyFromName(const std::string& name);

// A program name as the ZX81 writes it in front of its program on tape (and
// as a .p81 file holds it): the text turned back into ZX81 character codes,
// the reverse of reading the name through the ZX81 table. Letters of either
// case give the capital (a name's codes cannot carry inverse video, whose
// bit 7 would end the name), "\ddd" gives the code ddd, a character the set
// lacks gives "?". At most 128 codes; bit 7 is set on the last. Empty when
// the text gives no code at all.
std::vector<uint8_t> ZX81TapeNameCodes(const std::string& text);
