#pragma once

// The character sets of the ZX80, ZX81 and Jupiter Ace, and the texts that sit
// beside them: error reports and the key numbers of controller key names.

#include <cstdint>
#include <string>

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
