#pragma once

// Text helpers: UTF-8 decoding and encoding, conversions between UTF-8, wide
// text and file-system paths, fixed-width name fields of file formats, and
// tidying BASIC program text for typing.
//
// Wide text comes in two forms here. std::wstring is what the platform calls
// wide (32-bit wchar_t on Linux, one code point per unit). std::u16string is
// UTF-16 as file formats and the database keep it: code points above U+FFFF
// become surrogate pairs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace utils {

// Results of DecodeUTF8 besides a code point.
inline constexpr int32_t kUTF8Invalid = -1;  // not a valid sequence
inline constexpr int32_t kUTF8End = -2;      // input ends at the cursor or inside a sequence

// Decodes one UTF-8 sequence at `cursor` and moves the cursor past what it
// consumed. Returns the code point, kUTF8Invalid or kUTF8End.
//
// A sequence that is cut short by a byte that is not a continuation byte ends
// before that byte, so the byte is decoded on its own next. A sequence whose
// value is overlong, a surrogate or above U+10FFFF backs off to just after its
// first byte: the remaining bytes are decoded (each as invalid) on their own.
int32_t DecodeUTF8(const char*& cursor, const char* end);
int32_t DecodeUTF8(const uint8_t*& cursor, const uint8_t* end);

// Appends the code point as one to four UTF-8 bytes. Values above U+10FFFF
// cannot be encoded and append U+FFFD instead.
void AppendUTF8(std::string& text, uint32_t code_point);

// UTF-8 to wide text; every invalid or cut-off sequence becomes U+FFFD.
std::wstring UTF8ToWide(std::string_view utf8);
// Wide text to UTF-8. Units that are surrogates are paired when a high one is
// followed by a low one; any other surrogate, and any unit above U+10FFFF,
// becomes U+FFFD.
std::string WideToUTF8(std::wstring_view wide);

// UTF-8 to UTF-16 (above U+FFFF as surrogate pairs; invalid as U+FFFD).
std::u16string UTF8ToUTF16(std::string_view utf8);
// UTF-16 to UTF-8: a high surrogate followed by a low one gives one code
// point; a lone surrogate gives U+FFFD. A high surrogate followed by a unit
// that is not a low surrogate gives U+FFFD and the unit is kept.
std::string UTF16ToUTF8(std::u16string_view utf16);

// File-system paths hold UTF-8 bytes as they are: a name is never altered on
// the way in or out, so every existing file stays reachable.
std::filesystem::path UTF8ToPath(std::string_view utf8);
std::string PathToUTF8(const std::filesystem::path& path);
// The path as UTF-8 between double quotes, as messages show it.
inline std::string QuotedPath(const std::filesystem::path& path) { return "\"" + PathToUTF8(path) + "\""; }

// Bytes as text that can be shown: UTF-8 sequences as they are, and every
// byte outside a valid sequence as the Latin-1 character of its value, so a
// Latin-1 file name reads as it was meant and no byte disappears. For
// display only: the result does not give back the bytes.
std::string DisplayUTF8(std::string_view bytes);

// The characters of a NUL-padded field of `width` bytes up to the first NUL,
// or the whole width when it holds none.
std::string StringFromFixedField(const uint8_t* bytes, size_t width);

// Tidies BASIC program text for typing into a machine line by line. Lines
// are split as memview::ForEachLine splits them; lines not starting with a
// digit are left out, the rest are trimmed, runs of blanks squeezed,
// upper-cased, blanks around ':' removed and doubled backslashes made single.
// Each kept line ends with "\n".
std::string CompressBASICLines(std::string_view text);

}  // namespace utils
