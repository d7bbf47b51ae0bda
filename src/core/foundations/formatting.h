#pragma once

// Number, address and text formatting: the house style for hexadecimal is a
// leading "$" and upper-case digits of a width fixed by the value's type;
// binary uses "0b". Debugger-facing numbers switch between hexadecimal and
// decimal with DebuggerResolveInHex (see settings_view.h). Also the release
// constants and a few text helpers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/memview.h"
#include "core/foundations/page_descriptor.h"

// Release constants.
inline const std::string ProductNameText = "Velvane";
inline const std::string ReleaseVersionText = "2.0.7";

namespace utils {

std::string HexByte(uint8_t value);         // "$" + 2 digits
std::string HexWord(uint16_t value);        // "$" + 4 digits
std::string HexAddress24(uint32_t value);   // "$" + 6 digits (low 24 bits)
std::string HexDword(uint32_t value);       // "$" + 8 digits
std::string HexQword(uint64_t value);       // "$" + 16 digits
std::string ToHex32(uint32_t value);        // 8 digits, no prefix

// Binary digits without leading zeros, padded on the left to minDigits
// (clamped to 1..64).
std::string ToBinaryString(uint64_t value, uint32_t minDigits);
// "0b" + ToBinaryString.
std::string ToBinaryStringPrefixed(uint64_t value, uint32_t minDigits);
// Base 2: "0b" and the digits; base 16: HexByte/HexWord/HexDword/HexQword by
// magnitude; any other base: the value as signed 64-bit decimal.
std::string ToBase(uint64_t value, int base);

// Each byte as two upper-case hex digits, separated by single blanks.
std::string BytesToHexString(memview bytes);
// The SHA-1 digest of the bytes as 40 lower-case hex digits.
std::string SHA1Hex(memview bytes);
// A copy with every byte below 32 or above 127 replaced by "?".
std::string ReplaceControlChars(std::string_view text);

// "$" [page as 2 hex digits ":"] then 4 address digits; the ROM wins over the
// RAM page when both are set.
std::string PageDescriptorToHex(const PageDescriptor& where);

// A date-time text as stored in the database (UTC, "YYYY-MM-DD HH:MM:SS" or
// with "T") converted to local time in the same layout; anything that cannot
// be converted comes back unchanged.
std::string UTCToLocalTimestamp(const std::string& utc);

// "true" or "false".
inline const char* BoolText(bool value) { return value ? "true" : "false"; }

// Appends a suggestion of similar candidates to message ("Did you mean X?" or
// "Did you mean one of the following? X, Y"); false when none is close.
bool DidYouMean(const std::vector<std::string>& candidates, std::string_view word,
                std::string& message);

// Splits text at delimiters outside single- or double-quoted stretches,
// appending each piece (trimmed of blanks and tabs, quotes kept) to pieces.
// The pieces are views into text.
void SplitOutsideQuotes(std::string_view text, std::vector<std::string_view>& pieces,
                        char delimiter);

}  // namespace utils

// Debugger numbers: hexadecimal or decimal as DebuggerResolveInHex says.
std::string FormatByte(uint8_t value);
std::string FormatWord(uint16_t value);
std::string FormatDword(uint32_t value);
// The same in the base the caller's own settings choose (hexadecimal when
// hex): what a machine formats goes by its settings value.
std::string FormatByte(uint8_t value, bool hex);
std::string FormatWord(uint16_t value, bool hex);
std::string FormatDword(uint32_t value, bool hex);
std::string FormatNumber(uint64_t value);
// HexWord, or decimal right-aligned with blanks to five characters.
std::string FormatAddress(uint16_t address);

// "RAM05:$C000", " SPEC:$0038", "UNMAP:23296" ...
std::string PageDescriptorToString(const PageDescriptor& where);
std::string PageDescriptorToString(const PageDescriptor& where, bool hex);
// Clears out, writes the page prefix when withPrefix is set, then appends
// FormatAddress of the address.
void FormatPageDescriptor(std::string& out, const PageDescriptor& where, bool withPrefix);

// "05s", "01m05s", "01h02m05s".
std::string FormatDuration(uint64_t seconds);

// The auxiliary side file of a file: the whole path with ".aux.xml" appended.
std::filesystem::path GetAuxFilePath(const std::filesystem::path& path);

// Major and minor numbers of the release version (2 and 0).
void GetReleaseVersion(int32_t& major, int32_t& minor);
// Recognises a creator text made by this product ("Velvane 2.0.3") and reads
// its three version numbers.
bool ParseCreatorVersion(std::string_view creator, int32_t& major, int32_t& minor,
                         int32_t& patch);
