#pragma once

// The .z80 snapshot layout without a machine: the header fields, the
// ED ED n b run-length code, and the tables that turn a header's hardware
// byte and a memory block's page number into a model and a RAM bank. The
// reader (SnapshotZ80), the writer (SnapshotWriterZ80) and the SLT reader
// share these.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/status.h"

// A read-only view of the first bytes of a .z80 file. Callers check the
// length before they ask for a field beyond it.
struct Z80SnapshotHeader {
  // Offsets of the fields every version has.
  static constexpr std::size_t kCommonLength = 30;
  static constexpr std::size_t kA = 0, kF = 1, kBC = 2, kHL = 4, kPC = 6, kSP = 8, kI = 10,
                               kR = 11, kFlags = 12, kDE = 13, kBC_ = 15, kDE_ = 17,
                               kHL_ = 19, kA_ = 21, kF_ = 22, kIY = 23, kIX = 25, kIFF1 = 27,
                               kIFF2 = 28, kFlags2 = 29;
  // Offsets of the extra header of versions 2 and 3.
  static constexpr std::size_t kExtraLength = 30, kPC2 = 32, kHardware = 34, kLast7FFD = 35,
                               kIF1Paged = 36, kFlags3 = 37, kLastFFFD = 38, kAYRegisters = 39,
                               kTStatesLow = 55, kTStatesHigh = 57, kROMAt0000 = 61,
                               kROMAt2000 = 62, kLast1FFD = 86;
  // Every version 2 or 3 file holds at least the fields up to offset 85.
  static constexpr std::size_t kMinimumV2Length = 86;
  // Extra-header lengths (counted from offset 32) that mark version 3.
  static constexpr uint16_t kV3Length = 54;
  static constexpr uint16_t kV3LengthWith1FFD = 55;

  // Flags-byte bits.
  static constexpr uint8_t kFlagR7 = 0x01;
  static constexpr uint8_t kFlagCompressed = 0x20;
  // Flags-3 bits.
  static constexpr uint8_t kFlags3AY = 0x04;
  static constexpr uint8_t kFlags3MicroSpeech = 0x08;
  static constexpr uint8_t kFlags3FullerAY = 0x40;
  static constexpr uint8_t kFlags3ModelModifier = 0x80;

  const uint8_t* bytes = nullptr;

  uint8_t Byte(std::size_t offset) const { return bytes[offset]; }
  uint16_t Word(std::size_t offset) const {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  }
  // The flags byte at offset 12; very old writers stored 255 there, which
  // stands for 1 (bit 7 of R set, black border, not compressed).
  uint8_t GetFlags() const {
    const uint8_t f = bytes[kFlags];
    return f == 255 ? 1 : f;
  }
  // A non-zero PC in the common header marks version 1.
  bool IsVersion1() const { return Word(kPC) != 0; }
};

namespace z80format {

// A 16 KB memory page, the unit of the memory blocks.
inline constexpr std::size_t kPageSize = 16384;
// The 48 KB a version 1 file stores from 0x4000 upward.
inline constexpr std::size_t kV1DumpSize = 49152;
// A block's length word for a page stored as it is.
inline constexpr uint16_t kStoredLength = 0xFFFF;
// The working area the encoder may fill before it gives up on a page.
inline constexpr std::size_t kEncodeScratchSize = kPageSize + 100;

// Decodes the run-length code: ED ED n b is n copies of b (0 gives none),
// every other byte is itself, and an ED with fewer than four bytes left in the
// source is a plain byte. Stops when either side is exhausted. `consumed` and
// `produced` tell how far each side got, also on failure. A run that would
// pass the end of the destination gives malformed.
Status Decode(const uint8_t* source, std::size_t sourceLength, uint8_t* destination,
              std::size_t destinationLength, std::size_t& consumed, std::size_t& produced);

// Encodes one page into `scratch` (kEncodeScratchSize bytes) and returns the
// encoded length, or 0 when the encoding would not fit there. Runs of five or
// more equal bytes, and of two or more 0xED, become ED ED n b; the byte after
// a lone 0xED is always written plain so that no ED ED pair appears that the
// decoder would take for a run.
std::size_t Encode(const uint8_t* page, std::size_t length, uint8_t* scratch,
                   std::size_t scratchSize);

// The model a version 2 or 3 header names, or Model::none when this system
// cannot load it. `attachInterface1` tells whether the hardware byte brings an
// Interface 1. `substitutePentagon` loads a Pentagon file on a 128K;
// `substituted` says whether that happened.
Model DecideModel(uint8_t hardware, bool version3, bool modelModifier, bool substitutePentagon,
                  bool& attachInterface1, bool& substituted);

// The RAM bank a memory block's page number stands for on the model (in the
// order of the machine's RAM buffer), or 255 when the page is no RAM bank of
// the model (ROM images, the Interface 1 and Multiface ROMs, unknown pages).
uint8_t NativeBank(Model model, uint8_t page);

// Whether the model is one of the 128K family (paged RAM, two ROM images).
bool Is128KFamily(Model model);

// What a version 3 header's two T-state fields stand for: the position in a
// frame of `frameLength` T-states (the counters are described beside
// DecodeTStates). Exact inverse of EncodeTStates over the frame.
uint32_t DecodeTStates(uint16_t low, uint8_t high, uint32_t frameLength);
void EncodeTStates(uint32_t tstates, uint32_t frameLength, uint16_t& low, uint8_t& high);

// Where the messages of a block walk go: severity 0 notice, 1 warning,
// 2 failure; `listed` lines are also shown among the load messages.
using Reporter = std::function<void(int32_t severity, const std::string& text, bool listed)>;
// Takes one decoded 16 KB page that is a ROM image, an add-on ROM or a RAM
// bank of the model. Answers ok to go on.
using PageSink = std::function<Status(uint8_t page, const uint8_t* bytes)>;

// What the block walk does with a block whose code does not expand to
// exactly 16 KB: `keep` warns and hands over what it got (what the block did
// not fill is zero), which salvages what a damaged file still holds;
// `refuse` fails the walk with malformed, which is what loading a file does.
enum class ShortBlocks { keep, refuse };

// Walks the memory blocks of a version 2 or 3 file from offset `first`: each
// block is decoded within its own length into 16 KB and handed to the sink,
// until a block of length 0 or fewer than three bytes remain. `dataEnd` is
// then the offset where the walk stopped. A block longer than the bytes
// left, or a page that is no memory of the model, gives malformed (blocks
// already handed over stay delivered). `verbose` adds a line per block.
Status UnpackBlocks(const uint8_t* file, std::size_t fileLength, std::size_t first, Model model,
                    bool verbose, const Reporter& report, const PageSink& sink,
                    std::size_t& dataEnd, ShortBlocks shortBlocks = ShortBlocks::keep);

}  // namespace z80format
