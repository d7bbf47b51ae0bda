/*
 * Decodes recordings stored as run lengths of half-waves. Parse checks the signature, reads a
 * version 1 or version 2 header into a block and passes the rest of the file to ParseCSWPayload.
 * That function inflates the payload if it is compressed, expands the run lengths into pulses and
 * appends the block. The bytes inflated are tallied in the block list, so one budget covers all
 * payloads read into it.
 */
#include "core/tape/cassette_tape_csw.h"

#include <cstring>
#include <string>

#include "core/foundations/compression.h"
#include "core/foundations/text_utils.h"
#include "core/tape/tape_reader.h"

using tapebytes::LE16;
using tapebytes::LE32;

namespace {
constexpr char kCSWSignature[] = "Compressed Square Wave";
constexpr std::size_t kCSWSignatureLength = 22;
}  // namespace

// On success the block's contents are moved into the list, so the caller must treat its block as
// spent afterwards.
Status ParseCSWPayload(TapeBlockList& deck, CassetteBlock::CSWBlock& block,
                       const uint8_t* payload, uint64_t length, uint64_t imageOffset) {
  const char* tag = TapeBlockList::kTag;
  if (block.sampleRate == 0) {
    deck.Report(tag, 2, "Invalid .csw sample rate of " + std::to_string(block.sampleRate));
    return Status::malformed;
  }
  if (block.compression != 1 && block.compression != 2) {
    deck.Report(tag, 2, "Unrecognised .csw compression type of " +
                            std::to_string(static_cast<unsigned>(block.compression)));
    return Status::malformed;
  }

  std::vector<uint8_t> inflated;
  const uint8_t* rle = payload;
  uint64_t rleLength = length;
  if (block.compression == 2) {
    // Earlier payloads have used up part of the limit. Once it is reached the budget is 0; a plain
    // unsigned subtraction could wrap round to a huge allowance.
    const uint64_t budget =
        deck.inflatedBytes < kMaxCSWInflatedBytes ? kMaxCSWInflatedBytes - deck.inflatedBytes : 0;
    const Status status = utils::ZlibInflate(payload, static_cast<std::size_t>(length), inflated,
                                             static_cast<std::size_t>(budget));
    if (status != Status::ok) {
      if (status == Status::too_big) {
        deck.Report(tag, 2, "The CSW payload would decompress to more than " +
                                std::to_string(kMaxCSWInflatedBytes) + " bytes");
      }
      deck.Report(tag, 2, "Unable to decompress the CSW payload");
      return status;
    }
    // From here rle points into the inflated vector, which must stay unchanged until the loop
    // below is done.
    rle = inflated.data();
    rleLength = inflated.size();
    deck.inflatedBytes += rleLength;
  }

  block.pulses.clear();
  uint64_t fiveByteEntries = 0;
  uint64_t i = 0;
  // A nonzero byte is a half-wave of 1 to 255 samples. A zero byte announces a 32-bit
  // little-endian length in the next four bytes. The bytes 05 00 2C 01 00 00 thus give two
  // half-waves, of 5 and 300 samples.
  while (i < rleLength) {
    if (rle[i] != 0) {
      block.pulses.push_back(rle[i]);
      ++i;
      continue;
    }
    // The zero byte and its four length bytes must all be present. The subtraction cannot wrap,
    // since i is below rleLength here.
    if (rleLength - i < 5) {
      deck.Report(tag, 2, "5 byte sequence would go off the end of the file");
      return Status::malformed;
    }
    block.pulses.push_back(LE32(rle + i + 1));
    i += 5;
    ++fiveByteEntries;
  }

  // A wrong count only warns; the decoded list stands.
  if (block.totalPulses && *block.totalPulses != block.pulses.size()) {
    deck.Report(tag, 1, "Expected " + std::to_string(*block.totalPulses) +
                            " pulses after decompression, but got " +
                            std::to_string(block.pulses.size()));
    // A count of bytes instead of pulses is too high by 4 for each long entry. Nine short entries
    // and one long one are 10 pulses but 14 bytes, a difference of 4 * 1.
    if (*block.totalPulses > block.pulses.size() &&
        *block.totalPulses - block.pulses.size() == 4 * fiveByteEntries) {
      deck.Report(tag, 1, "  This may be due to presence of " + std::to_string(fiveByteEntries) +
                              ", 5-byte pulse entries");
    }
  }
  block.pulses.shrink_to_fit();
  // The inflated bytes are done with before the block is handed over.
  std::vector<uint8_t>().swap(inflated);
  // For a Z-RLE payload the length recorded is the inflated one. It was copied to rleLength, so it
  // outlives the vector emptied above.
  return deck.AddBlock(CassetteBlockType::csw_recording, imageOffset, rleLength,
                       std::move(block));
}

Status CassetteTapeCSW::Parse() {
  const auto& bytes = Bytes();
  const uint64_t size = bytes.size();
  // 32 bytes is the whole version 1 header, so the reads up to byte 28 need no further check.
  if (size < 32) {
    return Malformed("The .csw file is too small (" + std::to_string(size) + " bytes) to be valid");
  }
  if (bytes[22] != 0x1A || std::memcmp(bytes.data(), kCSWSignature, kCSWSignatureLength) != 0) {
    return Malformed("Incorrect .csw file signature");
  }
  CassetteBlock::CSWBlock block;
  block.majorVersion = bytes[23];
  block.minorVersion = bytes[24];
  Report(0, "CSW Version " + std::to_string(block.majorVersion) + "." +
                std::to_string(block.minorVersion));
  uint64_t payloadStart = 0;
  if (block.majorVersion < 2) {
    block.sampleRate = LE16(bytes.data() + 25);
    block.compression = bytes[27];
    block.initialLevel = (bytes[28] & 1) != 0;
    payloadStart = 32;
  } else {
    // The version 2 header has 52 fixed bytes. This test also keeps size - 52 below from wrapping
    // round.
    if (size < 52) {
      return Malformed("The .csw file is too small (" + std::to_string(size) +
                           " bytes) to be a valid CSW v2 file");
    }
    block.sampleRate = LE32(bytes.data() + 25);
    // Only this header states a pulse count. For version 1 the field stays unset and the
    // comparison after decoding is skipped.
    block.totalPulses = LE32(bytes.data() + 29);
    block.compression = bytes[33];
    block.initialLevel = (bytes[34] & 1) != 0;
    const uint64_t extension = bytes[35];
    block.encodingApplication = utils::StringFromFixedField(bytes.data() + 36, 16);
    // The stated extension must lie within the file before it is copied.
    if (extension > size - 52) {
      return Malformed("The .csw file is too small (" + std::to_string(size) +
                           " bytes) to hold its header extension of " + std::to_string(extension) +
                           " bytes");
    }
    block.extensionData.assign(bytes.begin() + 52,
                               bytes.begin() + static_cast<std::ptrdiff_t>(52 + extension));
    // The payload follows the extension: with 8 extension bytes it starts at byte 60.
    payloadStart = 52 + extension;
  }
  return ParseCSWPayload(deck, block, bytes.data() + payloadStart, size - payloadStart, 0);
}

// The reader table finds this entry by its name, which the macro joins from kTapeReader and the
// reader column of the file-type list.
constinit const TapeReader kTapeReaderCSW{ReadTapeAs<CassetteTapeCSW>};
