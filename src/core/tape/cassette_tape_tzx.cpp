/*
 * Reads a TZX image into the deck, one record for each block it understands. Parse checks the
 * signature and walks the file; ParseTZXBlock picks a reader by block id, and the reader checks
 * the bytes left, appends its record and reports its length, by which the walk moves on.
 * blockOffset has to be set before a reader runs, because the records take their file position
 * from it. Blocks that are passed over leave no record, so their numbers are collected and jump,
 * call and select targets are corrected once the whole file is read. A list of tape file
 * extensions, built once on first use, is also kept here.
 */
#include "core/tape/cassette_tape_tzx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/tape/cassette_tape_csw.h"
#include "core/tape/tape_reader.h"
#include "core/tape/tzx_info_texts.h"

using tapebytes::LE16;
using tapebytes::LE24;
using tapebytes::LE32;

namespace {

// The array is nine bytes long with its terminating NUL; comparisons stop at 8 so that the NUL is
// not matched against the version byte that follows in the file.
constexpr char kTZXSignature[] = "ZXTape!\x1A";

// Built from a length, not a terminator, so NUL bytes inside the text are kept. The caller must
// have checked that `length` bytes are there.
std::string Text(const uint8_t* bytes, uint64_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::vector<uint8_t> Copy(const uint8_t* bytes, uint64_t length) {
  return std::vector<uint8_t>(bytes, bytes + length);
}

// Lines end at CR, LF or CR LF; a terminator at the very end adds no line.
std::vector<std::string> SplitReportLines(const std::string& text) {
  // "A\r\nB\n" gives "A" and "B", since CR LF is consumed as one terminator and nothing follows
  // the last LF. "A\r\rB" gives "A", an empty line and "B".
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Symbols of `bits` bits each, most significant first.
uint32_t SymbolAt(const std::vector<uint8_t>& stream, uint64_t symbol, uint8_t bits) {
  // The stream must reach the symbol's last bit, as no bound is checked here. With 2 bits per
  // symbol, symbol 3 of the byte 0x1B (00 01 10 11) is bits 6 and 7, so 3. With 3 bits, symbol 2
  // takes bits 6 to 8 and crosses into the next byte.
  uint32_t value = 0;
  uint64_t bit = symbol * bits;
  for (uint8_t b = 0; b < bits; ++b, ++bit) {
    value = (value << 1) | ((stream[bit / 8] >> (7 - bit % 8)) & 1u);
  }
  return value;
}

}  // namespace

// Asks for 10 bytes although 8 are compared: the two version bytes belong to the header, and Parse
// reads them.
bool IsTZXSignature(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 10 && std::memcmp(bytes.data(), kTZXSignature, 8) == 0;
}

bool IsTZXSignature(const DataSource& source) { return IsTZXSignature(source.GetData()); }

namespace {
// The flag guards the pointer below, which is null until the first InitTapeFileExtensions call has
// completed.
std::once_flag g_extensionsOnce;
std::vector<std::string>* g_extensions = nullptr;
}  // namespace

// Concurrent first callers wait until the list is built. If building it throws, call_once leaves
// the flag unset and the next call tries again.
void InitTapeFileExtensions() {
  std::call_once(g_extensionsOnce,
                 [] { g_extensions = new std::vector<std::string>(GetTapeFileExtensions()); });
}

// The vector is allocated with new and not deleted here, so the reference stays usable even while
// static objects are being destroyed at exit.
const std::vector<std::string>& TapeFileExtensions() {
  InitTapeFileExtensions();
  return *g_extensions;
}

// Stops at the first block that fails and returns its status; records appended before it stay in
// the deck, with targets still counted in file blocks.
Status CassetteTapeTZX::Parse() {
  const auto& bytes = Bytes();
  const uint64_t size = bytes.size();
  if (size < 10) return Malformed("File is not large enough to be a valid .tzx file");
  if (std::memcmp(bytes.data(), kTZXSignature, 8) != 0) {
    return Malformed("Incorrect .tzx file signature");
  }
  Report(0, "TZX Version " + std::to_string(bytes[8]) + "." + Padded2(bytes[9]));
  // The first block id follows the 8 signature bytes and the 2 version bytes.
  readPosition = 10;
  while (readPosition < size) {
    const uint8_t id = bytes[readPosition];
    // Stepping over the id here means every turn advances by at least one byte, so the loop ends
    // even when blocks have a length of 0. An id that is the file's last byte leaves its reader n
    // = 0, which is why readers test n before touching a byte.
    ++readPosition;
    // Points just past the id byte, so messages that give the block's own position subtract 1.
    blockOffset = readPosition;
    const Status status = ParseTZXBlock(id, bytes.data() + readPosition, size - readPosition);
    if (status != Status::ok) return status;
  }
  // Has to wait for the whole file: a forward jump can cross blocks that are passed over only
  // later.
  RenumberTargets();
  return Status::ok;
}

// Converts targets from file block numbers to deck indexes. With file block 2 of 0 to 4 passed
// over, blocks 3 and 4 become indexes 2 and 3; a jump of +2 from block 1 aimed at block 3, now
// index 2, and so becomes +1. When nothing was skipped both numberings agree and there is nothing
// to do. Running it twice would shift the targets twice.
void CassetteTapeTZX::RenumberTargets() {
  if (skippedBlocks.empty()) return;
  // The list index of file block `number`: a block passed over stands for
  // the next block kept; numbers before the first or past the last block stay
  // outside the list, so a jump that leaves the tape still does.
  auto toIndex = [this](int64_t number) {
    if (number < 0) return number;
    // Counts the skipped numbers strictly below `number`; lower_bound needs skippedBlocks in
    // ascending order. With block 2 skipped, target 2 has none below it and stays 2, the index
    // that file block 3 now has.
    const auto below = std::lower_bound(skippedBlocks.begin(), skippedBlocks.end(),
                                        static_cast<uint64_t>(number)) -
                       skippedBlocks.begin();
    return number - static_cast<int64_t>(below);
  };
  auto& blocks = deck.Blocks();
  // Carried from one record to the next, since it can only grow; this keeps the pass over the
  // skipped numbers linear.
  std::size_t skippedBefore = 0;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    // Each skipped number found pushes the record's file number up by one, which may reach the
    // next one. With blocks 2 and 3 skipped, index 2 first becomes 3 and then 4, so its file
    // number is 4.
    while (skippedBefore < skippedBlocks.size() &&
           skippedBlocks[skippedBefore] <= index + skippedBefore) {
      ++skippedBefore;
    }
    const int64_t own = static_cast<int64_t>(index);
    const int64_t number = static_cast<int64_t>(index + skippedBefore);
    // The new offset lies between 0 and the old one, so it fits where the old did.
    auto relative = [&](int16_t offset) {
      return static_cast<int16_t>(toIndex(number + offset) - own);
    };
    CassetteBlock& block = blocks[index];
    switch (block.type) {
      case CassetteBlockType::tzx_jump_to_block: {
        auto& jump = block.Payload<CassetteBlock::TZXJumpToBlock>();
        jump.offset = relative(jump.offset);
        break;
      }
      case CassetteBlockType::tzx_call_sequence:
        for (int16_t& offset : block.Payload<CassetteBlock::TZXCallSequence>().offsets) {
          offset = relative(offset);
        }
        break;
      case CassetteBlockType::tzx_select_block:
        for (auto& entry : block.Payload<CassetteBlock::TZXSelectBlock>().entries) {
          // Select entries hold absolute block numbers, not offsets, so the record's own index is
          // not subtracted.
          entry.targetBlock = static_cast<uint64_t>(toIndex(static_cast<int64_t>(entry.targetBlock)));
        }
        break;
      default:
        break;
    }
  }
}

// Finds the reader for an id and runs it on the n bytes after the id. `length` is an out parameter
// that counts the body without the id, and it is used only when the status is ok.
Status CassetteTapeTZX::ParseTZXBlock(uint8_t id, const uint8_t* bytes, uint64_t n) {
  // Taken before the reader appends, so it is the index the new record will get and the number
  // shown in both messages.
  const uint64_t i = deck.Size();
  if (m_settings.logLevel >= 1) {
    Report(0, "Parsing TZX block #" + Padded2(i) + ", type #" + Padded2(id) + " at offset " +
                  std::to_string(blockOffset - 1));
  }
  // Stays null for ids without a body reader; the chain after the switch sorts those into blocks
  // without a body, blocks that can be skipped and blocks that cannot.
  Reader reader = nullptr;
  switch (id) {
    case 0x10: reader = &CassetteTapeTZX::ParseTZXStandardSpeedData; break;
    case 0x11: reader = &CassetteTapeTZX::ParseTZXTurboSpeedData; break;
    case 0x12: reader = &CassetteTapeTZX::ParseTZXPureTone; break;
    case 0x13: reader = &CassetteTapeTZX::ParseTZXPulseSequence; break;
    case 0x14: reader = &CassetteTapeTZX::ParseTZXPureData; break;
    case 0x15: reader = &CassetteTapeTZX::ParseTZXDirectRecording; break;
    case 0x18: reader = &CassetteTapeTZX::ParseTZXCSWRecording; break;
    case 0x19: reader = &CassetteTapeTZX::ParseTZXGeneralisedData; break;
    case 0x20: reader = &CassetteTapeTZX::ParseTZXPauseCommand; break;
    case 0x21: reader = &CassetteTapeTZX::ParseTZXGroupStart; break;
    case 0x23: reader = &CassetteTapeTZX::ParseTZXJumpToBlock; break;
    case 0x24: reader = &CassetteTapeTZX::ParseTZXLoopStart; break;
    case 0x26: reader = &CassetteTapeTZX::ParseTZXCallSequence; break;
    case 0x28: reader = &CassetteTapeTZX::ParseTZXSelectBlock; break;
    case 0x2A: reader = &CassetteTapeTZX::ParseTZXStopTapeIf48K; break;
    case 0x2B: reader = &CassetteTapeTZX::ParseTZXSetSignalLevel; break;
    case 0x30: reader = &CassetteTapeTZX::ParseTZXTextDescription; break;
    case 0x31: reader = &CassetteTapeTZX::ParseTZXMessage; break;
    case 0x32: reader = &CassetteTapeTZX::ParseTZXArchiveInfo; break;
    case 0x33: reader = &CassetteTapeTZX::ParseTZXHardwareType; break;
    case 0x35: reader = &CassetteTapeTZX::ParseTZXCustomInfo; break;
    case 0x5A: reader = &CassetteTapeTZX::ParseTZXGlue; break;
    default: break;
  }

  uint64_t length = 0;
  Status status;
  if (reader) {
    status = (this->*reader)(length, bytes, n);
  } else if (id == 0x22) {
    // Group end, loop end and return have no body: `length` stays 0 and the next id is read from
    // the very next byte.
    status = deck.AddBlock(CassetteBlockType::tzx_group_end, blockOffset, 0,
                           CassetteBlock::DummyBlockData{});
  } else if (id == 0x25) {
    status = deck.AddBlock(CassetteBlockType::tzx_loop_end, blockOffset, 0,
                           CassetteBlock::DummyBlockData{});
  } else if (id == 0x27) {
    status = deck.AddBlock(CassetteBlockType::tzx_return_from_sequence, blockOffset, 0,
                           CassetteBlock::TZXReturnFromSequence{});
  } else if (id >= 0x28) {
    // From 0x28 on every block begins with its length, so one written by a
    // later version of the format can be passed over.
    status = SkipTZXUnknownBlock(id, length, bytes, n);
  } else {
    // An unlisted id below 0x28, such as 0x16, is not known to start with a length, so the next
    // block cannot be found and parsing has to fail.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(id));
    Report(2, std::string("Unsupported .tzx block type of 0x") + hex);
    status = Status::malformed;
  }

  if (status == Status::ok) {
    // The only place that moves past a body. A reader that left `length` at 0 after reading bytes
    // would have its own body parsed as block ids.
    readPosition += length;
    return Status::ok;
  }
  // Some readers return malformed without a message of their own, and this line is then the only
  // report of the failure.
  Report(2, "Error parsing TZX block #" + Padded2(i));
  return status;
}

// Records the block at blockOffset, the first byte after its id. The payload must be of the type
// that belongs to `kind`, because later code such as RenumberTargets fetches it by type.
Status CassetteTapeTZX::Append(CassetteBlockType kind, uint64_t length, std::any payload) {
  return deck.AddBlock(kind, blockOffset, length, std::move(payload));
}

// --- Data blocks -------------------------------------------------------------------

Status CassetteTapeTZX::ParseTZXStandardSpeedData(uint64_t& length, const uint8_t* bytes,
                                                  uint64_t n) {
  if (n < 4) {
    return Malformed("StandardSpeedData is not large enough to be valid (only " +
                     std::to_string(n) + " bytes)");
  }
  // The two length bytes at offset 2 count the data only; the 4 added are the pause and the length
  // field. A stated 19 makes a body of 23 bytes. Adding in 64 bits keeps the largest length from
  // wrapping.
  const uint64_t size = LE16(bytes + 2) + uint64_t{4};
  if (n < size) {
    return Malformed("StandardSpeedData is not large enough to be valid (reported block length " +
                         std::to_string(size) + " is greater than the " + std::to_string(n) +
                         " remaining bytes");
  }
  CassetteBlock::TZXStandardSpeedDataBlock block;
  block.pauseMs = LE16(bytes);
  block.data = Copy(bytes + 4, size - 4);
  length = size;
  return Append(CassetteBlockType::tzx_standard_speed_data, size, std::move(block));
}

// The 18 fixed bytes end with a 3-byte data length at offset 15, so those must be present before
// the full size can be worked out and checked.
Status CassetteTapeTZX::ParseTZXTurboSpeedData(uint64_t& length, const uint8_t* bytes,
                                               uint64_t n) {
  const char* kShort = "TurboSpeedDataBlock block is not large enough for a valid .tzx file";
  if (n < 18) return Malformed(kShort);
  const uint64_t size = LE24(bytes + 15) + uint64_t{18};
  if (n < size) return Malformed(kShort);
  CassetteBlock::TZXTurboSpeedDataBlock block;
  block.pilotPulse = LE16(bytes);
  block.sync1Pulse = LE16(bytes + 2);
  block.sync2Pulse = LE16(bytes + 4);
  block.zeroPulse = LE16(bytes + 6);
  block.onePulse = LE16(bytes + 8);
  block.pilotPulseCount = LE16(bytes + 10);
  block.usedBitsInLastByte = bytes[12];
  block.pauseMs = LE16(bytes + 13);
  block.data = Copy(bytes + 18, size - 18);
  length = size;
  return Append(CassetteBlockType::tzx_turbo_speed_data, size, std::move(block));
}

Status CassetteTapeTZX::ParseTZXPureTone(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 4) return Malformed("Pure Tone block is not large enough to be valid");
  CassetteBlock::TZXPureToneBlock block{LE16(bytes), LE16(bytes + 2)};
  length = 4;
  return Append(CassetteBlockType::tzx_pure_tone, 4, block);
}

// One count byte, then that many 16-bit pulses: a count of 3 makes a body of 7 bytes. A count of 0
// is accepted and gives a record without pulses.
Status CassetteTapeTZX::ParseTZXPulseSequence(uint64_t& length, const uint8_t* bytes,
                                              uint64_t n) {
  const char* kShort = "Pulse Sequence block is not large enough to be valid";
  if (n == 0) return Malformed(kShort);
  const uint64_t count = bytes[0];
  const uint64_t size = 2 * count + 1;
  if (n < size) return Malformed(kShort);
  CassetteBlock::TZXPulseSequenceBlock block;
  for (uint64_t k = 0; k < count; ++k) block.pulses.push_back(LE16(bytes + 1 + 2 * k));
  length = size;
  return Append(CassetteBlockType::tzx_pulse_sequence, size, std::move(block));
}

// Like the turbo block but without the pilot and sync fields: 10 fixed bytes, the last three being
// the data length.
Status CassetteTapeTZX::ParseTZXPureData(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  const char* kShort = "PureDataBlock block is not large enough for a valid .tzx file";
  if (n < 10) return Malformed(kShort);
  const uint64_t size = LE24(bytes + 7) + uint64_t{10};
  if (n < size) return Malformed(kShort);
  CassetteBlock::TZXPureDataBlock block;
  block.zeroPulse = LE16(bytes);
  block.onePulse = LE16(bytes + 2);
  block.usedBitsInLastByte = bytes[4];
  // The format gives 1 to 8; other readers play a whole last byte for any
  // other value, and so does this one.
  if (bytes[4] == 0 || bytes[4] > 8) {
    Report(1, "Pure Data block #" + Padded2(deck.Size()) + ": 'Used bits in last byte' value of " +
                  std::to_string(bytes[4]) + " taken as 8");
    block.usedBitsInLastByte = 8;
  }
  block.pauseMs = LE16(bytes + 5);
  block.data = Copy(bytes + 10, size - 10);
  length = size;
  return Append(CassetteBlockType::tzx_pure_data, size, std::move(block));
}

Status CassetteTapeTZX::ParseTZXDirectRecording(uint64_t& length, const uint8_t* bytes,
                                                uint64_t n) {
  const char* kShort = "Insufficient bytes for Direct Recording block";
  if (n < 8) return Malformed(kShort);
  const uint64_t count = LE24(bytes + 5);
  const uint64_t size = count + 8;
  if (n < size) return Malformed(kShort);
  CassetteBlock::TZXDirectRecordingBlock block;
  block.tStatesPerSample = LE16(bytes);
  block.pauseMs = LE16(bytes + 2);
  block.usedBitsInLastByte = bytes[4];
  // Copied before the bit count is examined, because a count of 0 takes the last byte off this
  // copy.
  block.samples = Copy(bytes + 8, count);
  // The format gives 1 to 8. As other readers do, 0 leaves the last byte
  // without samples and more than 8 uses all of it.
  if (bytes[4] == 0 || bytes[4] > 8) {
    Report(1, "Direct Recording block #" + Padded2(deck.Size()) +
                  ": 'Used bits in last byte' value of " + std::to_string(bytes[4]) +
                  (bytes[4] == 0 ? ": its last byte holds no samples" : " taken as 8"));
    // After the drop, the byte before it is the last one and is used whole, hence the 8 below. For
    // three bytes with a bit count of 0, two remain, giving 16 samples.
    if (bytes[4] == 0 && !block.samples.empty()) block.samples.pop_back();
    block.usedBitsInLastByte = 8;
  }
  // A block without samples is accepted, as other readers accept it: only
  // its pause plays.
  if (block.samples.empty()) {
    Report(1, "Direct Recording block #" + Padded2(deck.Size()) +
                  " holds no samples: only its pause is played");
  }
  // Still the size in the file, even when a sample byte was dropped, so that the next block is
  // found where it begins.
  length = size;
  return Append(CassetteBlockType::tzx_direct_recording, size, std::move(block));
}

// Reads the fixed fields, then leaves the pulse data to ParseCSWPayload. That call is given the
// deck and blockOffset itself, so this reader does not end with Append as the others do.
Status CassetteTapeTZX::ParseTZXCSWRecording(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  const char* kShort = "Insufficient bytes remaining in file for a CSW Block";
  if (n < 15) return Malformed(kShort);
  const uint64_t size = LE32(bytes) + uint64_t{4};
  // Without this test `size - 14` below could wrap to a huge payload length. A stated length of 10
  // gives size 14 and an empty payload, the smallest that passes.
  if (size < 14) return Malformed("Invalid CSW block length of " + std::to_string(size));
  if (n < size) return Malformed(kShort);
  CassetteBlock::CSWBlock block;
  block.pauseMs = LE16(bytes + 4);
  block.sampleRate = LE24(bytes + 6);
  block.compression = bytes[9];
  block.totalPulses = LE32(bytes + 10);
  // A TZX CSW block states no level: start low, as a tape at rest does, and
  // give it the version of the CSW data it embeds.
  block.majorVersion = 2;
  block.minorVersion = 0;
  block.initialLevel = false;
  const Status status = ParseCSWPayload(deck, block, bytes + 14, size - 14, blockOffset);
  if (status == Status::ok) length = size;
  return status;
}

// The body is 18 fixed bytes, then a pilot symbol table with its runs, then a data symbol table
// with its bit stream. Either half is absent when its symbol count is 0, so the data table may
// start right at byte 18. Each part is checked against the block's size before it is read.
Status CassetteTapeTZX::ParseTZXGeneralisedData(uint64_t& length, const uint8_t* bytes,
                                                uint64_t n) {
  const char* kShort = "Insufficient bytes remaining in file for a Generalised Data Block";
  if (n < 18) return Malformed(kShort);
  const uint64_t size = LE32(bytes) + uint64_t{4};
  if (n < size) return Malformed(kShort);
  // The fixed fields must lie within the block itself, not merely the file.
  if (size < 18) {
    return Malformed("Invalid Generalised Data Block length of " + std::to_string(size));
  }
  CassetteBlock::TZXGeneralisedDataBlock block;
  block.pauseMs = LE16(bytes + 4);
  block.pilotSymbolCount = LE32(bytes + 6);
  block.maxPulsesPerPilotSymbol = bytes[10];
  // A stored 0 stands for 256, which does not fit in a byte; the wider count is what the table
  // sizes and range checks below use.
  block.pilotAlphabetSize = bytes[11] == 0 ? 256 : bytes[11];
  block.dataSymbolCount = LE32(bytes + 12);
  block.maxPulsesPerDataSymbol = bytes[16];
  block.dataAlphabetSize = bytes[17] == 0 ? 256 : bytes[17];

  // Reads `count` symbols of one flag byte and `pulses` 16-bit values each, and leaves p just
  // after the table. It makes no bound check, so the caller has to test the table size first. Zero
  // pulse values are kept, so each symbol has the same number of entries.
  auto readSymbols = [&](uint64_t& p, uint16_t count, uint8_t pulses,
                         std::vector<CassetteBlock::GeneralisedSymbol>& out) {
    out.reserve(count);
    for (uint16_t s = 0; s < count; ++s) {
      CassetteBlock::GeneralisedSymbol symbol;
      symbol.flags = bytes[p++];
      for (uint8_t k = 0; k < pulses; ++k, p += 2) symbol.pulses.push_back(LE16(bytes + p));
      out.push_back(std::move(symbol));
    }
  };

  uint64_t p = 18;
  if (block.pilotSymbolCount != 0) {
    // With 2 pulses per symbol and an alphabet of 4 this is (2 * 2 + 1) * 4 = 20 bytes. Computed
    // in 64 bits, as are the sums below, so large counts cannot wrap past the checks.
    const uint64_t table = (2 * uint64_t{block.maxPulsesPerPilotSymbol} + 1) * block.pilotAlphabetSize;
    if (p + table > size) return Status::malformed;
    readSymbols(p, block.pilotAlphabetSize, block.maxPulsesPerPilotSymbol, block.pilotSymbols);
    // Tested before the reserve, so a huge count in a small block fails here and does not ask for
    // memory first. Each run takes 3 bytes.
    if (p + 3 * uint64_t{block.pilotSymbolCount} > size) return Status::malformed;
    block.pilotStream.reserve(block.pilotSymbolCount);
    for (uint32_t r = 0; r < block.pilotSymbolCount; ++r, p += 3) {
      const CassetteBlock::GeneralisedRun run{bytes[p], LE16(bytes + p + 1)};
      // A run must name a symbol of the alphabet, or playing it would look
      // past the symbol table.
      if (run.symbol >= block.pilotAlphabetSize) {
        return Malformed("Generalised Data Block pilot run #" + std::to_string(r) +
                         " names symbol " + std::to_string(run.symbol) +
                         " outside its alphabet of " + std::to_string(block.pilotAlphabetSize));
      }
      block.pilotStream.push_back(run);
    }
  }
  if (block.dataSymbolCount != 0) {
    const uint64_t table = (2 * uint64_t{block.maxPulsesPerDataSymbol} + 1) * block.dataAlphabetSize;
    if (p + table > size) return Status::malformed;
    readSymbols(p, block.dataAlphabetSize, block.maxPulsesPerDataSymbol, block.dataSymbols);
    // Finds the fewest bits that can number the whole alphabet: 2 symbols need 1 bit, 3 need 2 and
    // 256 need 8. An alphabet of one needs none, and its stream is then empty.
    uint8_t bits = 0;
    while ((1u << bits) < block.dataAlphabetSize) ++bits;
    block.bitsPerDataSymbol = bits;
    // Rounds up to whole bytes: 9 symbols of 1 bit take 2 bytes.
    const uint64_t streamBytes = (uint64_t{bits} * block.dataSymbolCount + 7) / 8;
    if (p + streamBytes > size) return Status::malformed;
    block.dataStream = Copy(bytes + p, streamBytes);
    // With an alphabet whose size is not a power of two a code can lie past
    // the last symbol; such a block has no defined signal.
    if (bits != 0 && (1u << bits) != block.dataAlphabetSize) {
      // With 3 symbols, 2-bit codes run from 0 to 3 and a 3 names nothing. When the size is a
      // power of two every code is valid, and this scan of the whole stream is spared.
      for (uint64_t s = 0; s < block.dataSymbolCount; ++s) {
        const uint32_t code = SymbolAt(block.dataStream, s, bits);
        if (code >= block.dataAlphabetSize) {
          return Malformed("Generalised Data Block data symbol #" + std::to_string(s) + " is " +
                               std::to_string(code) + ", outside its alphabet of " +
                               std::to_string(block.dataAlphabetSize));
        }
      }
    }
  }
  // Taken from the stated length, not from p, so bytes left over after the data stream are stepped
  // over.
  length = size;
  return Append(CassetteBlockType::tzx_generalised_data, size, std::move(block));
}

// --- Control blocks -------------------------------------------------------------

Status CassetteTapeTZX::ParseTZXPauseCommand(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  // The value is stored as read, and a pause of 0 gets its record like any other.
  if (n < 2) return Malformed("Pause block is not large enough for a valid .tzx file");
  length = 2;
  return Append(CassetteBlockType::tzx_pause_command, 2,
                CassetteBlock::TZXPauseCommandBlock{LE16(bytes)});
}

// A length byte and its text: a length of 5 makes a body of 6 bytes. The test for n == 0 has to
// come first, since the other one reads bytes[0].
Status CassetteTapeTZX::ParseTZXGroupStart(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  const char* kShort = "Group Start block is not large enough to be valid";
  if (n == 0 || n < uint64_t{bytes[0]} + 1) return Malformed(kShort);
  const uint64_t size = uint64_t{bytes[0]} + 1;
  length = size;
  return Append(CassetteBlockType::tzx_group_start, size,
                CassetteBlock::TZXGroupStartBlock{Text(bytes + 1, size - 1)});
}

// The offset is signed, so 0xFFFF becomes -1, the block before this one. It counts file blocks
// until RenumberTargets runs.
Status CassetteTapeTZX::ParseTZXJumpToBlock(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 2) return Malformed("Insufficient bytes remaining in file for Jump-To block");
  length = 2;
  return Append(CassetteBlockType::tzx_jump_to_block, 2,
                CassetteBlock::TZXJumpToBlock{static_cast<int16_t>(LE16(bytes))});
}

// A count of 0 only draws a warning; the record is still added, so that the matching loop end is
// not left without its start.
Status CassetteTapeTZX::ParseTZXLoopStart(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 2) return Malformed("Loop Start block is not large enough to be valid");
  const uint16_t repetitions = LE16(bytes);
  if (repetitions == 0) {
    Report(1, "The loop at block #" + std::to_string(deck.Size()) +
                  " contains 0 iterations and will probably prevent this tape from loading "
                  "correctly");
  }
  length = 2;
  return Append(CassetteBlockType::tzx_loop_start, 2, CassetteBlock::TZXLoopStartBlock{repetitions});
}

// Offsets are signed and relative to this block, as in a jump. A count of 0 passes and gives an
// empty list.
Status CassetteTapeTZX::ParseTZXCallSequence(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  const char* kShort = "Insufficient bytes remaining in file for a Call Sequence block";
  if (n < 4) return Malformed(kShort);
  const uint64_t count = LE16(bytes);
  const uint64_t size = 2 * count + 2;
  if (n < size) return Malformed(kShort);
  CassetteBlock::TZXCallSequence block;
  for (uint64_t k = 0; k < count; ++k) {
    block.offsets.push_back(static_cast<int16_t>(LE16(bytes + 2 + 2 * k)));
  }
  length = size;
  return Append(CassetteBlockType::tzx_call_sequence, size, std::move(block));
}

Status CassetteTapeTZX::ParseTZXSelectBlock(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  const char* kShort = "Insufficient bytes for Select block";
  const char* kIntegrity = "Integrity error in Select block";
  if (n < 2) return Malformed(kShort);
  const uint64_t size = LE16(bytes) + uint64_t{2};
  if (n < size) return Malformed(kShort);
  // The count byte at offset 2 has to lie inside the block itself, not merely inside the file.
  if (size < 3) return Malformed(kIntegrity);
  const unsigned count = bytes[2];
  if (count == 0) return Malformed("No selections present for Select block");
  // Targets count the file's blocks until RenumberTargets turns them into
  // indexes of the list.
  const int64_t own = static_cast<int64_t>(FileBlockNumber());
  CassetteBlock::TZXSelectBlock block;
  uint64_t p = 3;
  for (unsigned e = 0; e < count; ++e) {
    // Guards the 2-byte offset and the text length byte; the second test below can then use that
    // length to guard the text. An entry with 5 characters takes 8 bytes.
    if (p + 3 > size) return Malformed(kIntegrity);
    const int64_t target = own + static_cast<int16_t>(LE16(bytes + p));
    // Only targets before the tape's start are refused. How many blocks follow is not known yet,
    // so one past the end is kept. The test also makes the later cast to unsigned exact.
    if (target < 0) {
      return Malformed("Select block choice entry # " + std::to_string(e) + " has invalid block #" +
                           std::to_string(target));
    }
    const uint64_t textLength = bytes[p + 2];
    if (p + 3 + textLength > size) return Malformed(kIntegrity);
    block.entries.push_back({static_cast<uint64_t>(target), Text(bytes + p + 3, textLength)});
    p += 3 + textLength;
  }
  // The entries must fill the block exactly; bytes left over fail it just as missing ones do.
  if (p != size) return Malformed(kIntegrity);
  length = size;
  return Append(CassetteBlockType::tzx_select_block, size, std::move(block));
}

Status CassetteTapeTZX::ParseTZXStopTapeIf48K(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 4) return Malformed("Invalid StopTapeIf48K block length");
  const uint32_t stated = LE32(bytes);
  if (stated != 0) {
    Report(1, "Warning: StopTapeIf48K block length is not zero, but " + std::to_string(stated) +
                  ". It will be considered zero for compatibility.");
  }
  // Fixed at 4 whatever length was stated, so the next id is read right after the length field.
  length = 4;
  return Append(CassetteBlockType::tzx_stop_tape_if_48k, 4, CassetteBlock::DummyBlockData{});
}

Status CassetteTapeTZX::ParseTZXSetSignalLevel(uint64_t& length, const uint8_t* bytes,
                                                uint64_t n) {
  if (n < 5) return Malformed("Insufficient bytes remaining in file for a Set Signal Level block");
  const uint64_t stated = LE32(bytes);
  // n is at least 5 here, so n - 4 cannot wrap. Only the first byte after the length gives the
  // level, any nonzero value meaning high; a longer body is accepted and the rest stepped over.
  if (stated < 1 || stated > n - 4) {
    return Malformed("Invalid Set Signal Level block length of " + std::to_string(stated));
  }
  length = stated + 4;
  return Append(CassetteBlockType::tzx_set_signal_level, length,
                CassetteBlock::TZXSetSignalLevelBlock{bytes[4] != 0});
}

Status CassetteTapeTZX::SkipTZXUnknownBlock(uint8_t id, uint64_t& length, const uint8_t* bytes,
                                            uint64_t n) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(id));
  // The order matters: with fewer than 4 bytes left, reading the length would run past the end and
  // n - 4 would wrap.
  if (n < 4 || LE32(bytes) > n - 4) {
    return Malformed(std::string("Unsupported .tzx block type of 0x") + hex +
                         " whose length runs past the end of the file");
  }
  length = uint64_t{LE32(bytes)} + 4;
  // No record is added for this block, so from here on file numbers run ahead of deck indexes.
  // RenumberTargets needs this entry to bring them together again.
  skippedBlocks.push_back(FileBlockNumber());
  Report(1, std::string("Skipping unsupported .tzx block type of 0x") + hex + " (" +
                std::to_string(length) + " bytes) at offset " + std::to_string(blockOffset - 1));
  return Status::ok;
}

// The id 0x5A is the letter Z, so the header of a TZX file joined onto another reads as this
// block: the other 7 signature bytes and 2 version bytes make its 9-byte body. The 7 bytes are
// stored, not compared.
Status CassetteTapeTZX::ParseTZXGlue(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 9) return Malformed("Insufficient bytes remaining in file for Glue block");
  CassetteBlock::TZXGlueBlock block;
  std::memcpy(block.signature.data(), bytes, 7);
  block.majorVersion = bytes[7];
  block.minorVersion = bytes[8];
  length = 9;
  return Append(CassetteBlockType::tzx_glue, 9, block);
}

// --- Information blocks -----------------------------------------------------------

Status CassetteTapeTZX::ParseTZXTextDescription(uint64_t& length, const uint8_t* bytes,
                                                uint64_t n) {
  // Same layout and same order of tests as the group start block.
  if (n == 0 || n < uint64_t{bytes[0]} + 1) {
    return Malformed("Insufficient bytes remaining in file for a Text Description block");
  }
  const uint64_t size = uint64_t{bytes[0]} + 1;
  length = size;
  return Append(CassetteBlockType::tzx_text_description, size,
                CassetteBlock::TZXDescriptionBlock{Text(bytes + 1, size - 1)});
}

// Two header bytes, the display time and the text length, come before the text, so a text of 10
// bytes makes a body of 12.
Status CassetteTapeTZX::ParseTZXMessage(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 2 || n < uint64_t{bytes[1]} + 2) return Malformed("Insufficient bytes for Message block");
  const uint64_t size = uint64_t{bytes[1]} + 2;
  CassetteBlock::TZXMessageBlock block;
  block.displaySeconds = bytes[0];
  const std::string text = Text(bytes + 2, size - 2);
  std::size_t start = 0;
  // Splits at CR only and keeps what follows the last one, even if empty: "A\r" gives "A" and an
  // empty line, and an empty text gives one empty line. `lines` therefore holds at least one
  // entry, unlike the result of SplitReportLines.
  for (;;) {
    const std::size_t cr = text.find('\r', start);
    if (cr == std::string::npos) {
      block.lines.push_back(text.substr(start));
      break;
    }
    block.lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  length = size;
  return Append(CassetteBlockType::tzx_message, size, std::move(block));
}

// Treats two kinds of damage differently: a text that runs past the block fails the tape, while a
// block that ends before all announced entries were read only draws a warning and keeps those it
// has.
Status CassetteTapeTZX::ParseTZXArchiveInfo(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  const char* kShort = "Archive info block is not large enough to be valid";
  if (n < 3) return Malformed(kShort);
  const uint64_t size = LE16(bytes) + uint64_t{2};
  if (n < size) return Malformed(kShort);
  const unsigned count = bytes[2];
  if (count != 0) Report(0, "Archive Information:");
  CassetteBlock::TZXArchiveInfoBlock block;
  uint64_t p = 3;
  unsigned read = 0;
  // An entry is its two header bytes and its text; one with an empty text
  // may end the block exactly.
  while (read < count && p + 2 <= size) {
    const uint8_t id = bytes[p];
    const uint64_t textLength = bytes[p + 1];
    if (p + 2 + textLength > size) {
      Report(2, "Archive string #" + std::to_string(read) +
                    " exceeds the reported archive block size",
             false);
      return Status::malformed;
    }
    std::string text = Text(bytes + p + 2, textLength);
    // The split serves the report only; the record keeps the text whole with its line ends, and so
    // the move has to come after this loop.
    for (const auto& line : SplitReportLines(text)) {
      Report(0, "  " + TZXArchiveInfoTypeName(id) + ": " + line);
    }
    block.entries.push_back({id, std::move(text)});
    p += 2 + textLength;
    ++read;
  }
  // With a size of 10 and a count of 2, a first text of 5 characters moves p from 3 to 10. No
  // second header fits, so one entry is kept and this warning given.
  if (read < count) {
    Report(1, "Only " + std::to_string(read) + " of the expected " + std::to_string(count) +
                  " strings were processed, suggesting a possible malformed .tzx file",
           false);
  }
  length = size;
  return Append(CassetteBlockType::tzx_archive_info, size, std::move(block));
}

// One count byte, then 3 bytes per entry: 2 entries make a body of 7 bytes. Each entry is reported
// as it is read, and a count of 0 gives an empty record.
Status CassetteTapeTZX::ParseTZXHardwareType(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n == 0 || n < 3 * uint64_t{bytes[0]} + 1) {
    return Malformed("Insufficient bytes remaining in file for Hardware block");
  }
  const uint64_t count = bytes[0];
  CassetteBlock::TZXHardwareTypeBlock block;
  for (uint64_t k = 0; k < count; ++k) {
    const uint8_t* e = bytes + 1 + 3 * k;
    CassetteBlock::HardwareEntry entry{e[0], e[1], e[2]};
    Report(0, "Hardware " + TZXHardwareInfoText(entry));
    block.entries.push_back(entry);
  }
  length = 3 * count + 1;
  return Append(CassetteBlockType::tzx_hardware_type, length, std::move(block));
}

Status CassetteTapeTZX::ParseTZXCustomInfo(uint64_t& length, const uint8_t* bytes, uint64_t n) {
  if (n < 20) return Malformed("Insufficient bytes for Custom Info");
  CassetteBlock::TZXCustomInfoBlock block;
  block.identification = Text(bytes, 16);
  // Cuts the 16-byte name at its first NUL. If it has none, the string's own terminator ends the
  // search and all 16 characters stay; padding with blanks is not removed.
  block.identification.resize(std::strlen(block.identification.c_str()));
  const uint64_t stated = LE32(bytes + 16);
  // The two tests differ in their message. With n = 100, a stated 200 is invalid, 90 is
  // insufficient because 110 bytes would be needed, and 80 just fits. The sum is made in 64 bits
  // and cannot wrap.
  if (stated > n) return Malformed("Invalid Custom Info length: " + std::to_string(stated));
  if (n < stated + 20) {
    return Malformed("Insufficient bytes for Custom Info: " + std::to_string(stated));
  }
  Report(0, "Custom Info present: " + block.identification);
  block.data = Copy(bytes + 20, stated);
  length = stated + 20;
  return Append(CassetteBlockType::tzx_custom_info, length, std::move(block));
}

// constinit has the reader initialised at compile time, so it is ready for code that runs during
// the start-up of other static objects.
constinit const TapeReader kTapeReaderTZX{ReadTapeAs<CassetteTapeTZX>};
