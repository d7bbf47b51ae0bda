#pragma once

// Intel HEX, the 16-bit subset: data records (type 00) and the end-of-file
// record (type 01). One contiguous block of bytes is written as records of
// 32 bytes, and read back from records that follow one another.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundations/status.h"

namespace intel_hex {

// Writes bytes, the first at startAddress, to path (replacing the file).
// Status 14 when the file cannot be opened or a write fails.
Status EncodeIntelHex(const std::filesystem::path& path, memview bytes, uint16_t startAddress);

// The text of the records, as EncodeIntelHex writes it.
std::string EncodeIntelHexText(memview bytes, uint16_t startAddress);

// Reads the data records of text into bytes. startAddress receives the first
// record's address when it holds no value yet. Every later record must start
// where the previous one ended: a gap or an overlap is status 8, as are
// malformed lines; a bad checksum is status 2, a record type other than 00
// and 01 status 7. The bytes of the records before a failing line stay.
// A maxBytes above 0 ends decoding once that many bytes are read: the bytes
// are cut there and later lines are not read.
Status DecodeIntelHex(const std::vector<uint8_t>& text, std::vector<uint8_t>& bytes,
                      std::optional<uint16_t>& startAddress, size_t maxBytes = 0);

// One line of the text; index counts lines from 0. Sets endReached on the
// end-of-file record. expected is the address the record must start at (none
// for the first data record) and is advanced past the record's bytes.
Status DecodeIntelHexLine(std::string_view line, size_t index, std::vector<uint8_t>& bytes,
                          std::optional<uint16_t>& startAddress, std::optional<uint16_t>& expected,
                          bool& endReached);

}  // namespace intel_hex
