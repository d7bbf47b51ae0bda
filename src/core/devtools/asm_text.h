#pragma once

// Text helpers shared by the assembler's units: the characters a name may
// hold, ASCII case, quotes and blanks. Source text is bytes: nothing here
// looks at the locale, and bytes above 127 are never letters.

#include <algorithm>
#include <string>
#include <string_view>

namespace velvz80::asm_text {

// A letter, a digit, '.' or '_': the characters of a label, an identifier or
// a macro parameter.
inline bool IsNameChar(char c) {
  return c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter or a digit (ASCII only).
inline bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The text without one pair of enclosing double quotes; unchanged when it is
// not enclosed in them.
inline std::string_view Unquote(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The path a statement names: unquoted, and with '\\' as the separator '/'.
inline std::string PathText(std::string_view text) {
  std::string path(Unquote(text));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

inline std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Without leading and trailing blanks (spaces and tabs).
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return TrimTrailingBlanks(text);
}

}  // namespace velvz80::asm_text
