#pragma once

// The SZX container: the file header, the block header, the table of block
// ids the reader knows, and the byte layouts of the machine blocks. These are
// plain functions over bytes; the reader (SnapshotSZX) and the writer
// (SnapshotWriterSZX) add the machine on either side.
//
// An SZX file is an 8-byte header ("ZXST", version, machine id, flags)
// followed by blocks, each an 8-byte header (four id bytes padded with NULs,
// then the body size) and the body. Every number is little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/status.h"

// ---- Block ids ------------------------------------------------------------------

// The index of each known block id in SZXBlockTable; unknown stands for an id
// the table does not hold.
enum class SZXBlockId : uint32_t {
  crtr = 0,
  z80r = 1,
  spcr = 2,
  rom = 3,
  ramp = 4,
  ay = 5,
  mfce = 6,
  if1 = 7,
  mdrv = 8,
  if2r = 9,
  zxpr = 10,
  zxpp = 11,
  keyb = 12,
  joy = 13,
  uspe = 14,
  plus3 = 15,
  dsk = 16,
  tape = 17,
  amxm = 18,
  flor = 19,
  drum = 20,
  unknown = 21,
};

// The 21 block ids with their table sizes: the block's fixed fields plus the
// 8-byte header plus one. The data offset (where a block's variable-length
// part begins, counted from the start of the body) and the minimum body size
// follow from it.
class SZXBlockTable {
 public:
  static constexpr uint32_t kCount = 21;
  // A single block may not claim more than this (32 MiB) of body.
  static constexpr uint64_t kMaxBodySize = 33554432;

  struct Entry {
    std::array<uint8_t, 4> id;
    uint32_t tableSize;
  };

  // The entry of a known id (index below kCount).
  static const Entry& At(SZXBlockId index);
  // The first entry whose four id bytes equal `id`; unknown when none does.
  static SZXBlockId Find(const uint8_t* id);
  static uint64_t DataOffset(SZXBlockId index);
  // DataOffset + 1, except for CRTR and IF1 whose variable part may be empty.
  static uint64_t MinimumBodySize(SZXBlockId index);
};

// The id text of four id bytes: the non-NUL bytes in order. False when a byte
// other than NUL lies outside 32-127 (such a header is refused).
bool SZXIdText(const uint8_t* id, std::string& text);

// ---- Little-endian fields ----------------------------------------------------------

inline uint16_t SZXRead16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t SZXRead32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void SZXWrite16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void SZXWrite32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A zero-filled block of `bodySize` body bytes with its id and size field set.
std::vector<uint8_t> MakeSZXBlock(SZXBlockId id, size_t bodySize);

// ---- File header -------------------------------------------------------------------

inline constexpr size_t kSZXHeaderSize = 8;
inline constexpr size_t kSZXBlockHeaderSize = 8;
// The zlib level of every block body the writer deflates.
inline constexpr int kSZXDeflateLevel = 9;

struct SZXFileHeader {
  uint8_t major = 1;
  uint8_t minor = 5;
  uint8_t machineId = 0;
  uint8_t flags = 0;  // bit 0: late timings

  uint16_t Version() const { return static_cast<uint16_t>(major * 256 + minor); }
};

// True when the bytes start with "ZXST".
bool HasSZXMagic(const uint8_t* bytes, size_t length);
SZXFileHeader DecodeSZXHeader(const uint8_t* bytes);  // at least 8 bytes
std::vector<uint8_t> EncodeSZXHeader(const SZXFileHeader& header);

// The model a machine id names: 0-5 the six Spectrum models; 7 (Pentagon
// 128K) the 128K only when substituting is allowed; nothing otherwise.
std::optional<Model> SZXMachineIdToModel(uint8_t machineId, bool substitutePentagon);
// The machine id written for a model: its number for the Spectrum models,
// 0 for any other.
uint8_t SZXModelToMachineId(Model model);

// ---- CRTR ----------------------------------------------------------------------------

struct SZXCreator {
  std::string name;  // at most 32 bytes are stored
  uint16_t major = 0;
  uint16_t minor = 0;
  std::vector<uint8_t> custom;
};

// From a CRTR block of at least 44 bytes (body 36 or more).
SZXCreator DecodeSZXCreator(const uint8_t* block, uint64_t bodySize);
std::vector<uint8_t> EncodeSZXCreator(const SZXCreator& creator);

// The creator record this program writes: product name, release version and
// an XML element naming producer, version, build and system.
SZXCreator OwnSZXCreator();

// ---- Z80R ----------------------------------------------------------------------------

inline constexpr uint8_t kSZXZ80FlagPostEI = 0x01;
inline constexpr uint8_t kSZXZ80FlagHalted = 0x02;
inline constexpr uint8_t kSZXZ80FlagSetFlags = 0x04;

struct SZXRegisters {
  uint16_t af = 0, bc = 0, de = 0, hl = 0;
  uint16_t af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
  uint8_t i = 0, r = 0;
  uint8_t iff1 = 0, iff2 = 0;
  uint8_t im = 0;
  uint32_t tstates = 0;
  uint8_t intHold = 0;
  uint8_t flags = 0;
  uint16_t memptr = 0;

  bool operator==(const SZXRegisters&) const = default;
};

// From a Z80R block of at least 45 bytes (body 37 or more).
SZXRegisters DecodeSZXRegisters(const uint8_t* block);
std::vector<uint8_t> EncodeSZXRegisters(const SZXRegisters& registers);

// ---- SPCR ----------------------------------------------------------------------------

struct SZXSpectrumPorts {
  uint8_t border = 0;
  uint8_t last7FFD = 0;
  uint8_t last1FFD = 0;
  uint8_t lastFE = 0;

  // The port FE latch a reader sets: lastFE with its colour bits from border.
  uint8_t FELatch() const { return static_cast<uint8_t>((lastFE & 0xF8) | (border & 7)); }
  bool operator==(const SZXSpectrumPorts&) const = default;
};

SZXSpectrumPorts DecodeSZXPorts(const uint8_t* block);  // at least 16 bytes
std::vector<uint8_t> EncodeSZXPorts(const SZXSpectrumPorts& ports);

// ---- RAMP ----------------------------------------------------------------------------

inline constexpr size_t kSZXPageSize = 16384;

// A RAMP block for one 16 KB page: deflated (flag 1) when `compress` is set
// and deflating makes it smaller, raw (flag 0) otherwise. `scratch` is reused
// between pages.
std::vector<uint8_t> EncodeSZXRAMPage(uint8_t page, const uint8_t* bytes, bool compress,
                                      std::vector<uint8_t>& scratch);

// Inflates the zlib stream of a compressed page into `page` (16384 bytes).
// The stream must end and give exactly 16384 bytes: a stream cut short or
// running long gives malformed and leaves the page as it was (the bytes are
// expanded into `scratch` first); a decompressor that cannot be set up gives
// out_of_memory.
Status InflateSZXPage(const uint8_t* stream, size_t length, uint8_t* page,
                      std::vector<uint8_t>& scratch);

// ---- ROM -----------------------------------------------------------------------------

// A ROM block holding the images (a multiple of 16 KB), deflated when
// `compress` is set and that makes them smaller.
std::vector<uint8_t> EncodeSZXROM(const std::vector<uint8_t>& images, bool compress);

// ---- AY ------------------------------------------------------------------------------

inline constexpr uint8_t kSZXAYFullerBox = 0x01;
inline constexpr uint8_t kSZXAY128 = 0x02;

struct SZXAYRegisters {
  uint8_t flags = 0;
  uint8_t selected = 0;
  std::array<uint8_t, 16> registers{};

  bool operator==(const SZXAYRegisters&) const = default;
};

SZXAYRegisters DecodeSZXAY(const uint8_t* block);  // at least 26 bytes
std::vector<uint8_t> EncodeSZXAY(const SZXAYRegisters& ay);

// ---- KEYB and JOY --------------------------------------------------------------------

// The joystick value a KEYB block stores for the keyboard's emulated
// joystick, and the value a JOY block stores for a controller's.
uint8_t SZXKeyboardJoystickValue(EmulatedJoystick joystick);
uint8_t SZXControllerJoystickValue(EmulatedJoystick joystick);
// No joystick, in either block.
inline constexpr uint8_t kSZXNoJoystick = 8;

std::vector<uint8_t> EncodeSZXKeyboard(bool issue2, uint8_t keyboardJoystick);
std::vector<uint8_t> EncodeSZXJoysticks(uint32_t flags, uint8_t player1, uint8_t player2);

// ---- TAPE ----------------------------------------------------------------------------

inline constexpr uint16_t kSZXTapeEmbedded = 0x01;
inline constexpr uint16_t kSZXTapeCompressed = 0x02;

// A TAPE block that links a tape file by its path (UTF-8, no NUL): flags 0,
// no size, no extension.
std::vector<uint8_t> EncodeSZXLinkedTape(uint16_t currentBlock, const std::string& path);
// A TAPE block that embeds the image, deflated when `compress` is set and
// that makes it smaller. The extension is stored without a leading '.',
// cut to 15 characters.
std::vector<uint8_t> EncodeSZXEmbeddedTape(uint16_t currentBlock, std::string extension,
                                           const std::vector<uint8_t>& image, bool compress);

// ---- IF2R ----------------------------------------------------------------------------

// An IF2R block: the cartridge ROM as a zlib stream, the only form the block
// has. The stream is stored even when it is not smaller than the ROM, so a
// cartridge that does not shrink still saves.
std::vector<uint8_t> EncodeSZXIF2R(const uint8_t* rom, size_t length);
