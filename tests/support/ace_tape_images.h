#pragma once

// Jupiter Ace tapes made in the tests: bytes files as the Ace's ROM saves
// them, in an Ace TAP file (no flag bytes) and in TZX files that hold the
// bytes as they are on tape (flag 0 before a header, 0xFF before data, the
// checksum the XOR of the bytes after the flag), played at standard speed or
// with the timings of the Ace's own saver.

#include <cstdint>
#include <string>
#include <vector>

namespace acetape {

using Bytes = std::vector<unsigned char>;

inline void AddWord(Bytes& out, uint32_t word) {
  out.push_back(static_cast<unsigned char>(word & 0xFF));
  out.push_back(static_cast<unsigned char>((word >> 8) & 0xFF));
}

inline Bytes WithChecksum(Bytes bytes) {
  unsigned char sum = 0;
  for (unsigned char b : bytes) sum ^= b;
  bytes.push_back(sum);
  return bytes;
}

// One file: its 25 header bytes and its data.
struct File {
  Bytes header;
  Bytes data;
};

// A bytes file (type 0x20) that loads at `address`; the name is padded with
// blanks to ten characters.
inline File BytesFile(const std::string& name, uint16_t address, const Bytes& data) {
  File file;
  file.header.push_back(0x20);
  for (std::size_t i = 0; i < 10; ++i) {
    file.header.push_back(i < name.size() ? static_cast<unsigned char>(name[i]) : ' ');
  }
  AddWord(file.header, static_cast<uint32_t>(data.size()));
  AddWord(file.header, address);
  file.header.resize(25, 0);
  file.data = data;
  return file;
}

inline Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The blocks of the files in the order they are on tape: the header, then
// the data, each as the Ace's ROM puts it on tape (flagged) or as an Ace TAP
// file holds it.
inline std::vector<Bytes> TapeBlocks(const std::vector<File>& files, bool flagged) {
  std::vector<Bytes> blocks;
  for (const File& f : files) {
    Bytes header = WithChecksum(f.header);
    Bytes data = WithChecksum(f.data);
    if (flagged) {
      header.insert(header.begin(), 0x00);
      data.insert(data.begin(), 0xFF);
    }
    blocks.push_back(std::move(header));
    blocks.push_back(std::move(data));
  }
  return blocks;
}

inline Bytes Tap(const std::vector<File>& files) {
  Bytes tap;
  for (const Bytes& block : TapeBlocks(files, false)) {
    AddWord(tap, static_cast<uint32_t>(block.size()));
    tap.insert(tap.end(), block.begin(), block.end());
  }
  return tap;
}

inline Bytes TzxSignature() { return {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}; }

// TZX blocks: standard speed (0x10), turbo (0x11) and pause (0x20).
inline void AddStandard(Bytes& tzx, const Bytes& block, uint16_t pauseMs = 1000) {
  tzx.push_back(0x10);
  AddWord(tzx, pauseMs);
  AddWord(tzx, static_cast<uint32_t>(block.size()));
  tzx.insert(tzx.end(), block.begin(), block.end());
}

// The Ace's saver at 3.25 MHz: pilot pulses of 2011 T-states (8192 of them
// before a header, 1024 before data), sync pulses of 601 and 791, bits of
// 801 and 1591.
inline void AddAceTurbo(Bytes& tzx, const Bytes& block, bool header, uint16_t pauseMs = 1000) {
  tzx.push_back(0x11);
  for (uint32_t v : {2011u, 601u, 791u, 801u, 1591u, header ? 8192u : 1024u}) AddWord(tzx, v);
  tzx.push_back(8);
  AddWord(tzx, pauseMs);
  const auto n = static_cast<uint32_t>(block.size());
  tzx.push_back(static_cast<unsigned char>(n & 0xFF));
  tzx.push_back(static_cast<unsigned char>((n >> 8) & 0xFF));
  tzx.push_back(static_cast<unsigned char>((n >> 16) & 0xFF));
  tzx.insert(tzx.end(), block.begin(), block.end());
}

inline void AddPause(Bytes& tzx, uint16_t pauseMs) {
  tzx.push_back(0x20);
  AddWord(tzx, pauseMs);
}

enum class Kind { standard, turbo };

// The files as a TZX of flagged blocks of one kind.
inline Bytes Tzx(const std::vector<File>& files, Kind kind, Bytes tzx = TzxSignature()) {
  bool header = true;
  for (const Bytes& block : TapeBlocks(files, true)) {
    if (kind == Kind::standard) {
      AddStandard(tzx, block);
    } else {
      AddAceTurbo(tzx, block, header);
    }
    header = !header;
  }
  return tzx;
}

}  // namespace acetape
