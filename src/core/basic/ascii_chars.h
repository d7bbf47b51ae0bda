#pragma once

// ASCII character tests shared by the BASIC text code: the tokeniser, the
// program generator and the character sets. Text is bytes here: the locale
// plays no part, and no byte above 127 is a letter or a digit.

namespace basic_ascii {

inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace basic_ascii
