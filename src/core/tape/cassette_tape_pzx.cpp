/*
 * Walks a PZX image block by block and appends a record for each one it decodes. Parse reads an
 * eight-byte head, made of a four-character tag and a little-endian body size, and hands the body
 * to ParseBlock, which chooses the decoding by tag. Every decoded block goes through Append, which
 * takes its image position from blockOffset, so Parse sets that first. A block that fails to
 * decode ends the walk with its status.
 */
#include "core/tape/cassette_tape_pzx.h"

#include <cstring>
#include <string>

#include "core/tape/tape_reader.h"

using tapebytes::LE16;
using tapebytes::LE32;

namespace {

// The tag has no terminating zero in the image, so the length must be given.
std::string TagText(const uint8_t* tag) { return std::string(reinterpret_cast<const char*>(tag), 4); }

bool IsTag(const uint8_t* tag, const char* name) { return std::memcmp(tag, name, 4) == 0; }

}  // namespace

Status CassetteTapePZX::Parse() {
  const auto& bytes = Bytes();
  const uint64_t size = bytes.size();
  readPosition = 0;
  blockOffset = 0;
  // This also keeps size - 8 in the loop condition from wrapping round.
  if (size < 8) {
    return Malformed("The .pzx file is too small to be valid (" + std::to_string(size) + " bytes)");
  }
  // Only the tag is checked here; the loop then decodes this first block like the others.
  if (!IsTag(bytes.data(), "PZXT")) return Malformed("Incorrect .pzx file signature");
  // More than a block head must remain; up to eight trailing bytes, or a
  // last head with an empty body, are left alone.
  while (readPosition < size - 8) {
    const uint8_t* head = bytes.data() + readPosition;
    const uint32_t s = LE32(head + 4);
    readPosition += 8;
    // A body cut short ends the walk with ok, so the blocks before the cut are kept. If there were
    // none, ParseTapeImage turns the empty list into an error.
    if (s > size - readPosition) {
      Report(2, "Warning - block goes off the end of the file");
      return Status::ok;
    }
    // The recorded offset is that of the body, not the head: 8 for the first block.
    blockOffset = readPosition;
    const Status status = ParseBlock(head, bytes.data() + readPosition, s);
    readPosition += s;
    if (status != Status::ok) {
      Report(2, "Error parsing PZX block #" + Padded2(deck.Size()));
      return status;
    }
  }
  return Status::ok;
}

// The payload's type must be the structure that belongs to the kind, because
// CassetteBlock::Payload throws for another one.
Status CassetteTapePZX::Append(CassetteBlockType kind, uint32_t s, std::any payload) {
  return deck.AddBlock(kind, blockOffset, s, std::move(payload));
}

Status CassetteTapePZX::ParseBlock(const uint8_t* tag, const uint8_t* body, uint32_t s) {
  using B = CassetteBlock;
  if (m_settings.logLevel >= 1) {
    Report(0, "Parsing PZX block #" + Padded2(deck.Size()) + ", type " + TagText(tag));
  }
  if (IsTag(tag, "PZXT")) return ParsePZXT(body, s);
  if (IsTag(tag, "BRWS")) {
    // The text is the whole body by length, including any zero bytes in it.
    return Append(CassetteBlockType::pzx_brws, s,
                  B::PZXBRWSBlock{std::string(reinterpret_cast<const char*>(body), s)});
  }
  if (IsTag(tag, "PULS")) return ParsePULS(body, s);
  if (IsTag(tag, "DATA")) return ParseDATA(body, s);
  if (IsTag(tag, "PAUS")) {
    if (s < 4) {
      Report(1, "PAUS block size is invalid: " + std::to_string(s));
      return Status::malformed;
    }
    // The top bit is the level and the lower 31 bits are the duration: 0x80000064 gives a duration
    // of 100 with initialLevel true.
    const uint32_t word = LE32(body);
    return Append(CassetteBlockType::pzx_paus, s,
                  B::PZXPAUSBlock{word & 0x7FFFFFFFu, (word & 0x80000000u) != 0});
  }
  if (IsTag(tag, "STOP")) {
    if (s < 2) {
      Report(1, "The STOP block size is invalid: " + std::to_string(s));
      return Status::malformed;
    }
    return Append(CassetteBlockType::pzx_stop, s, B::PZXSTOPBlock{LE16(body)});
  }
  Report(2, "Unrecognised PZX block name: " + TagText(tag));
  return Status::malformed;
}

Status CassetteTapePZX::ParsePZXT(const uint8_t* body, uint32_t s) {
  if (s < 2) {
    Report(1, "The PZXT block size is invalid: " + std::to_string(s));
    return Status::malformed;
  }
  CassetteBlock::PZXPZXTBlock block;
  block.majorVersion = body[0];
  block.minorVersion = body[1];
  Report(0, "PZX version " + std::to_string(block.majorVersion) + "." +
                std::to_string(block.minorVersion));
  // A later version only warns; the texts are still read.
  if (block.majorVersion > 1) Report(1, "Unsupported version of PZX file");

  // Zero-terminated texts: the title, then tag/value pairs. A text cut off
  // by the end of the body counts only as the value of a pending tag.
  const char* p = reinterpret_cast<const char*>(body) + 2;
  const char* end = reinterpret_cast<const char*>(body) + s;
  bool haveTitle = false;
  bool tagPending = false;
  // The body "Game\0Language\0English\0" gives the title "Game" and the pair Language/English. An
  // unterminated text moves p to the end and so is the last one.
  while (p < end) {
    const char* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    const bool terminated = zero != nullptr;
    std::string text(p, terminated ? zero : end);
    p = terminated ? zero + 1 : end;
    if (!haveTitle) {
      haveTitle = true;
      if (terminated) block.title = std::move(text);
    } else if (tagPending) {
      block.info.back().second = std::move(text);
      tagPending = false;
    } else if (terminated) {
      // The value starts out empty and stays so if the body ends right after the tag.
      block.info.emplace_back(std::move(text), std::string());
      tagPending = true;
    }
  }
  if (!block.title.empty()) Report(0, "  Title: " + block.title);
  for (const auto& [tag, value] : block.info) Report(0, "  " + tag + ": " + value);
  return Append(CassetteBlockType::pzx_pzxt, s, std::move(block));
}

Status CassetteTapePZX::ParsePULS(const uint8_t* body, uint32_t s) {
  if (s < 2) {
    Report(1, "The PULS block size is invalid: " + std::to_string(s));
    return Status::malformed;
  }
  CassetteBlock::PZXPULSBlock block;
  // A pulse takes at least one word, so this is the most entries the body can give.
  block.pulses.reserve(s / 2);
  uint32_t i = 0;
  // An odd last byte is left unread.
  while (s - i >= 2) {
    uint32_t word = LE16(body + i);
    i += 2;
    uint16_t count = 1;
    // Above 0x8000 the word is a repeat count and the duration follows: 0x8003 0x0878 is three
    // pulses of 2168. The value 0x8000 itself is not a count of zero but the first word of a long
    // duration.
    if (word > 0x8000) {
      if (s - i < 2) return Malformed("Insufficient bytes PULS. Duration > 0x8000");
      count = static_cast<uint16_t>(word & 0x7FFF);
      word = LE16(body + i);
      i += 2;
    }
    uint32_t duration = word;
    // The low 15 bits are the upper part of a two-word duration: 0x8000 0xC350 is 50000. A first
    // word above 0x8000 would be taken as a count, so longer durations need a count before them:
    // 0x8001 0x8001 0x0000 is one pulse of 65536.
    if (word >= 0x8000) {
      if (s - i < 2) return Malformed("Insufficient bytes PULS. Duration >= 0x8000");
      duration = ((word & 0x7FFF) << 16) | LE16(body + i);
      i += 2;
    }
    block.pulses.push_back({count, duration});
  }
  return Append(CassetteBlockType::pzx_puls, s, std::move(block));
}

Status CassetteTapePZX::ParseDATA(const uint8_t* body, uint32_t s) {
  if (s < 8) {
    Report(1, "The DATA block size is invalid: " + std::to_string(s));
    return Status::malformed;
  }
  CassetteBlock::PZXDATABlock block;
  const uint32_t word = LE32(body);
  block.bitCount = word & 0x7FFFFFFFu;
  block.initialLevel = static_cast<uint8_t>(word >> 31);
  block.tailPulse = LE16(body + 4);
  const uint32_t p0 = body[6];
  const uint32_t p1 = body[7];
  // Rounded up to whole bytes, so 12 bits take 2. With two pulses for each bit value, the block
  // then needs 8 + 4 + 4 + 2 = 18 bytes.
  const uint64_t dataBytes = (uint64_t{block.bitCount} + 7) / 8;
  const uint64_t t = 8 + 2 * uint64_t{p0} + 2 * uint64_t{p1} + dataBytes;
  // This one test covers all the reads below, so it must come before them. Spare bytes after the
  // data are ignored.
  if (t > s) {
    return Malformed("Size of DATA block stream (" + std::to_string(t) +
                     " bytes) exceeds block size of " + std::to_string(s));
  }
  // The zero-bit pulses, the one-bit pulses and the data lie back to back, and p runs through all
  // three, so the order of these steps matters.
  const uint8_t* p = body + 8;
  for (uint32_t k = 0; k < p0; ++k, p += 2) block.zeroPulses.push_back(LE16(p));
  for (uint32_t k = 0; k < p1; ++k, p += 2) block.onePulses.push_back(LE16(p));
  block.data.assign(p, p + dataBytes);
  return Append(CassetteBlockType::pzx_data, s, std::move(block));
}

constinit const TapeReader kTapeReaderPZX{ReadTapeAs<CassetteTapePZX>};
