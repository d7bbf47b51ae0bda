/*
 * Turns a TAP image into one deck record per stored block, and judges from its first bytes which
 * machine it was made for. IsJupiterAceTapImage works from the bytes alone, so GetPreferredModel
 * and Parse reach the same answer without sharing state or needing a call order. Parse walks the
 * image twice, once to count blocks and once to copy them; a block cut short ends the walk without
 * failing the tape.
 */
#include "core/tape/cassette_tape_tap.h"

#include <algorithm>
#include <string>

#include "core/foundations/formatting.h"
#include "core/tape/tape_reader.h"

using tapebytes::LE16;

bool IsJupiterAceTapImage(const std::vector<uint8_t>& bytes) {
  constexpr std::size_t kHeaderLength = 26;
  if (bytes.size() < 2 + kHeaderLength) return false;
  if (LE16(bytes.data()) != kHeaderLength) return false;
  const uint8_t* header = bytes.data() + 2;
  if (header[0] != 0x00 && header[0] != 0x20) return false;
  // Names are padded with blanks; inverse-video characters have bit 7 set.
  for (int i = 1; i <= 10; ++i) {
    if ((header[i] & 0x7F) < 0x20) return false;
  }
  const std::size_t next = 2 + kHeaderLength;
  // The second block holds the announced data plus one checksum byte: a header announcing 256
  // bytes needs a second length of 257. With fewer than two bytes after the header, the header
  // alone decides.
  if (bytes.size() >= next + 2) {
    const uint32_t dataLength = LE16(header + 11);
    if (LE16(bytes.data() + next) != dataLength + 1) return false;
  }
  return true;
}

Model CassetteTapeTAP::GetPreferredModel() {
  const auto& bytes = Bytes();
  if (bytes.empty()) return CassetteTape::GetPreferredModel();
  if (IsJupiterAceTapImage(bytes)) {
    Report(0, "The tape image appears to be a Jupiter ACE tape");
    return Model::ace;
  }
  if (bytes[0] == 19) {
    Report(0, "The tape image appears to be a ZX Spectrum tape");
  } else {
    Report(1, "The tape image's first block is not a header (first byte is " +
                  utils::HexByte(bytes[0]) + ")");
  }
  return CassetteTape::GetPreferredModel();
}

Status CassetteTapeTAP::Parse() {
  const auto& bytes = Bytes();
  const uint64_t size = bytes.size();
  if (size < 5) {
    return Malformed("The file is too small (" + std::to_string(size) +
                     " bytes) to be a valid .tap file");
  }
  const bool ace = IsJupiterAceTapImage(bytes);
  const CassetteBlockType kind = ace ? CassetteBlockType::jupiter_ace : CassetteBlockType::zx_spectrum;
  // The list is made as large as the blocks need at once (up to the most a
  // tape may hold): growing it block by block would hold it twice over.
  uint64_t count = 0;
  for (uint64_t at = 0; at + 3 <= size && count <= TapeBlockList::kMaxBlocks; ++count) {
    // Only the length is read, so `at` may land past the end; the loop condition then stops before
    // another read.
    at += 2 + uint64_t{LE16(bytes.data() + at)};
  }
  deck.Blocks().reserve(deck.Size() + std::min<uint64_t>(count, TapeBlockList::kMaxBlocks));
  uint64_t p = 0;
  uint64_t k = 1;
  uint32_t isData = 0;
  uint64_t empty = 0;
  // Empty blocks play nothing; they are counted and reported once.
  auto reportEmpty = [&]() {
    if (empty != 0) {
      Report(1, "Ignoring " + std::to_string(empty) + (empty == 1 ? " block" : " blocks") +
                    " with no data");
    }
  };
  // Needing three bytes keeps `size - p - 2` from wrapping, and drops one or two stray bytes at
  // the end.
  while (p + 3 <= size) {
    const uint64_t n = LE16(bytes.data() + p);
    if (n > size - p - 2) {
      Report(1, "Stopped reading the tape image at block #" + std::to_string(k) +
                    " as its length of " + std::to_string(n) +
                    " bytes would exceed the remaining size of the .tap file");
      reportEmpty();
      return Status::ok;
    }
    if (n == 0) ++empty;
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(p + 2);
    std::vector<uint8_t> data(first, first + static_cast<std::ptrdiff_t>(n));
    Status status;
    if (ace) {
      status = deck.AddBlock(kind, p + 2, n, CassetteBlock::JupiterTAPBlock{std::move(data), isData});
      // The flag alternates 0, 1, 0, 1 by position alone, whatever the block holds.
      isData ^= 1;
    } else {
      status = deck.AddBlock(kind, p + 2, n, CassetteBlock::TAPBlock{std::move(data)});
    }
    p += 2 + n;
    ++k;
    if (status != Status::ok) return status;
  }
  reportEmpty();
  return Status::ok;
}

constinit const TapeReader kTapeReaderTAP{ReadTapeAs<CassetteTapeTAP>};
