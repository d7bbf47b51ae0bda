/*
 * Turns a block of bytes into Intel HEX text and back. Encoding builds the whole text in memory,
 * and the file writer only stores that string. Decoding goes line by line: the whole-text decoder
 * owns the expected address and the end flag and passes them to the line decoder by reference, so
 * records are checked against one another. A line that fails leaves the byte vector as it was
 * before that line.
 */
#include "core/devtools/asm_intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/foundations/file_utils.h"

namespace intel_hex {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

void AppendByte(std::string& out, uint8_t b) {
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 15]);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte at character offset i of line, -1 when it is not a digit pair.
int PairAt(std::string_view line, size_t i) {
  if (i + 1 >= line.size()) return -1;
  const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
  return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

}  // namespace

std::string EncodeIntelHexText(memview bytes, uint16_t startAddress) {
  std::string out;
  // Each record adds 12 characters to its digits: colon, eight header digits, two checksum digits
  // and newline. The extra 24 cover a short last record and the end record.
  out.reserve(static_cast<size_t>(bytes.size) * 2 + bytes.size / 32 * 12 + 24);
  uint16_t address = startAddress;
  for (uint64_t at = 0; at < bytes.size; at += 32) {
    const uint64_t n = std::min<uint64_t>(32, bytes.size - at);
    uint8_t sum = static_cast<uint8_t>(n + (address >> 8) + (address & 0xFF));
    out.push_back(':');
    AppendByte(out, static_cast<uint8_t>(n));
    AppendByte(out, static_cast<uint8_t>(address >> 8));
    AppendByte(out, static_cast<uint8_t>(address));
    AppendByte(out, 0);
    for (uint64_t k = 0; k < n; ++k) {
      const uint8_t b = bytes.data[at + k];
      sum = static_cast<uint8_t>(sum + b);
      AppendByte(out, b);
    }
    // The checksum brings the record's byte sum to 0 modulo 256. One byte 41h at 8000h sums to 01h
    // + 80h + 00h + 41h = C2h, so 3Eh is written.
    AppendByte(out, static_cast<uint8_t>(-sum));
    out.push_back('\n');
    address = static_cast<uint16_t>(address + 32);
  }
  out += ":00000001FF\n";
  return out;
}

Status EncodeIntelHex(const std::filesystem::path& path, memview bytes, uint16_t startAddress) {
  const std::string text = EncodeIntelHexText(bytes, startAddress);
  return utils::WriteFileBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

Status DecodeIntelHexLine(std::string_view line, size_t index, std::vector<uint8_t>& bytes,
                          std::optional<uint16_t>& startAddress, std::optional<uint16_t>& expected,
                          bool& endReached) {
  static_cast<void>(index);
  // The shortest record has a colon and five digit pairs, hence 11 characters and always an odd
  // length. An empty line is malformed.
  if (line.size() < 11 || line.size() % 2 == 0 || line[0] != ':') return Status::malformed;
  const int count = PairAt(line, 1), hi = PairAt(line, 3), lo = PairAt(line, 5), type = PairAt(line, 7);
  if (count < 0 || hi < 0 || lo < 0 || type < 0) return Status::malformed;
  if (type == 1) {
    endReached = true;
    return Status::ok;
  }
  if (type != 0) return Status::unsupported;
  const size_t need = 9 + static_cast<size_t>(count) * 2 + 2;
  if (line.size() < need) return Status::malformed;
  uint8_t sum = static_cast<uint8_t>(count + hi + lo + type);
  // Bytes are appended before the checksum and address are known to be right, so each failure
  // below cuts the vector back to this size.
  const size_t before = bytes.size();
  for (int k = 0; k <= count; ++k) {  // the data, then the checksum
    const int b = PairAt(line, 9 + static_cast<size_t>(k) * 2);
    if (b < 0) {
      bytes.resize(before);
      return Status::malformed;
    }
    sum = static_cast<uint8_t>(sum + b);
    if (k < count) bytes.push_back(static_cast<uint8_t>(b));
  }
  if (sum != 0) {
    bytes.resize(before);
    return Status::bad_param;
  }
  const uint16_t address = static_cast<uint16_t>(hi * 256 + lo);
  // The records make one block: each must start where the one before ended.
  if (expected && *expected != address) {
    bytes.resize(before);
    return Status::malformed;
  }
  if (!startAddress) startAddress = address;
  // The sum wraps at 64K as the encoder's address does: 32 bytes at FFE0h make the next record
  // start at 0000h.
  expected = static_cast<uint16_t>(address + count);
  return Status::ok;
}

Status DecodeIntelHex(const std::vector<uint8_t>& text, std::vector<uint8_t>& bytes,
                      std::optional<uint16_t>& startAddress, size_t maxBytes) {
  bytes.clear();
  bytes.reserve(maxBytes > 0 ? std::min(text.size() / 3, maxBytes) : text.size() / 3);
  Status result = Status::ok;
  bool endReached = false;
  std::optional<uint16_t> expected;
  memview(text).ForEachLine([&](memview line, size_t index) {
    result = DecodeIntelHexLine(line.str(), index, bytes, startAddress, expected, endReached);
    // A record is appended whole before the limit is applied: with a limit of 40 and 32-byte
    // records, the second one makes 64 bytes, cut to 40.
    if (result == Status::ok && maxBytes > 0 && bytes.size() >= maxBytes) {
      bytes.resize(maxBytes);
      endReached = true;
    }
    return result == Status::ok && !endReached;
  });
  return result;
}

}  // namespace intel_hex
