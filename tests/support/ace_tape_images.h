#pragma once

// Jupiter Ace tapes made in the tests: bytes files as the Ace's ROM saves
// them, in an Ace TAP file (no flag bytes) and in TZX files that hold the
// bytes as they are on tape (flag 0 before a header, 0xFF before data, the
// checksum the XOR of the bytes after the flag), played at standard speed or
// with the timings of the Ace's own saver, and that saver's signal as
// samples, for recordings made from them.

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

// A dictionary file (type 0) as the ROM's SAVE writes it: `dictionary` is
// the memory from 0x3C51 up to STKBOT; the header holds its length and
// address, then the word at 0x3C4C and the eight bytes from 0x3C31, which the
// ROM copies into it.
inline File DictionaryFile(const std::string& name, const Bytes& dictionary, uint16_t word3C4C,
                           const Bytes& from3C31) {
  File file;
  file.header.push_back(0x00);
  for (std::size_t i = 0; i < 10; ++i) {
    file.header.push_back(i < name.size() ? static_cast<unsigned char>(name[i]) : ' ');
  }
  AddWord(file.header, static_cast<uint32_t>(dictionary.size()));
  AddWord(file.header, 0x3C51);
  AddWord(file.header, word3C4C);
  file.header.insert(file.header.end(), from3C31.begin(), from3C31.end());
  file.header.resize(25, 0);
  file.data = dictionary;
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

// The signal of the Ace's saver (the timings above) as pulse lengths in
// T-states: `gap` T-states of one level before each block and after the
// last, then the block's pilot, its sync pulses and two pulses a bit, most
// significant first.
inline std::vector<uint32_t> AceSaverPulses(const std::vector<File>& files, uint32_t gap) {
  std::vector<uint32_t> pulses;
  bool header = true;
  for (const Bytes& block : TapeBlocks(files, true)) {
    pulses.push_back(gap);
    pulses.insert(pulses.end(), header ? 8192 : 1024, 2011);
    pulses.push_back(601);
    pulses.push_back(791);
    for (unsigned char byte : block) {
      for (int bit = 7; bit >= 0; --bit) {
        const uint32_t length = ((byte >> bit) & 1) != 0 ? 1591 : 801;
        pulses.push_back(length);
        pulses.push_back(length);
      }
    }
    header = !header;
  }
  pulses.push_back(gap);
  return pulses;
}

// Pulses of T-states at 3.25 MHz as signed 16-bit little-endian samples at
// `rate` Hz, the levels +20000 and -20000 by turns.
inline Bytes PulsesToSamples(const std::vector<uint32_t>& pulses, uint32_t rate) {
  Bytes samples;
  uint64_t elapsed = 0;  // T-states
  uint64_t written = 0;  // samples
  bool high = true;
  for (uint32_t pulse : pulses) {
    elapsed += pulse;
    const int16_t level = high ? 20000 : -20000;
    for (; written * 3250000 < elapsed * rate; ++written) {
      samples.push_back(static_cast<unsigned char>(level & 0xFF));
      samples.push_back(static_cast<unsigned char>((level >> 8) & 0xFF));
    }
    high = !high;
  }
  return samples;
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
