/*
 * Converts between plain structs and the bytes of SZX blocks. The block encoders build on
 * MakeSZXBlock, which gives a zeroed block with id and size set, and then write fields at fixed
 * offsets counted from the start of the block, so body byte 0 is at offset 8. The decoders take a
 * pointer to that same start and read the fixed fields without a size check, so a caller must
 * first hold the body size against SZXBlockTable::MinimumBodySize. Page, ROM and tape data is
 * stored deflated or raw, with a flag telling which. Nothing is kept between calls; the table is
 * constant and scratch buffers come from the caller.
 */
#include "core/snapshot/formats/szx_blocks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/build_info.h"
#include "core/foundations/compression.h"
#include "core/foundations/formatting.h"
#include "core/snapshot/snapshot_metadata.h"

namespace {

// The rows stand in the order of SZXBlockId, because At uses the enum value as the index; a row
// moved or inserted without the enum would give blocks the sizes of their neighbours. Short ids
// carry their NUL padding here since Find compares all four bytes.
constexpr std::array<SZXBlockTable::Entry, SZXBlockTable::kCount> kTable{{
    {{'C', 'R', 'T', 'R'}, 45},
    {{'Z', '8', '0', 'R'}, 45},
    {{'S', 'P', 'C', 'R'}, 16},
    {{'R', 'O', 'M', 0}, 15},
    {{'R', 'A', 'M', 'P'}, 12},
    {{'A', 'Y', 0, 0}, 26},
    {{'M', 'F', 'C', 'E'}, 11},
    {{'I', 'F', '1', 0}, 49},
    {{'M', 'D', 'R', 'V'}, 21},
    {{'I', 'F', '2', 'R'}, 13},
    {{'Z', 'X', 'P', 'R'}, 10},
    {{'Z', 'X', 'P', 'P'}, 21},
    {{'K', 'E', 'Y', 'B'}, 13},
    {{'J', 'O', 'Y', 0}, 14},
    {{'U', 'S', 'P', 'E'}, 9},
    {{'+', '3', 0, 0}, 10},
    {{'D', 'S', 'K', 0}, 16},
    {{'T', 'A', 'P', 'E'}, 37},
    {{'A', 'M', 'X', 'M'}, 15},
    {{'F', 'L', 'O', 'R'}, 10},
    {{'D', 'R', 'U', 'M'}, 9},
}};

// The system name in the creator record.
const char* HostSystemName() { return "Linux"; }

}  // namespace

// ---- Block ids ------------------------------------------------------------------

const SZXBlockTable::Entry& SZXBlockTable::At(SZXBlockId index) {
  // There is no range check. SZXBlockId::unknown equals kCount and would index one past the last
  // row, so callers must rule it out first.
  return kTable[static_cast<uint32_t>(index)];
}

SZXBlockId SZXBlockTable::Find(const uint8_t* id) {
  for (uint32_t i = 0; i < kCount; ++i) {
    if (std::memcmp(kTable[i].id.data(), id, 4) == 0) return static_cast<SZXBlockId>(i);
  }
  return SZXBlockId::unknown;
}

// RAMP has table size 12, so its variable part begins 12 - 9 = 3 bytes into the body, after the
// flags word and the page number, and its smallest accepted body is 12 - 8 = 4 bytes.
uint64_t SZXBlockTable::DataOffset(SZXBlockId index) { return At(index).tableSize - 9; }

uint64_t SZXBlockTable::MinimumBodySize(SZXBlockId index) {
  // For CRTR this gives 45 - 9 = 36, so a creator record without custom data passes the size
  // check.
  if (index == SZXBlockId::crtr || index == SZXBlockId::if1) return DataOffset(index);
  return At(index).tableSize - 8;
}

bool SZXIdText(const uint8_t* id, std::string& text) {
  text.clear();
  for (int i = 0; i < 4; ++i) {
    // NULs are skipped wherever they stand, so the text can be shorter than four characters and
    // may not map back to the same id bytes; lookups use the raw bytes instead.
    if (id[i] == 0) continue;
    if (id[i] < 32 || id[i] > 127) return false;
    text.push_back(static_cast<char>(id[i]));
  }
  return true;
}

std::vector<uint8_t> MakeSZXBlock(SZXBlockId id, size_t bodySize) {
  std::vector<uint8_t> block(kSZXBlockHeaderSize + bodySize, 0);
  const auto& entry = SZXBlockTable::At(id);
  std::copy(entry.id.begin(), entry.id.end(), block.begin());
  // The size field counts the body alone: for 8 body bytes the vector is 16 bytes long and the
  // field holds 8.
  SZXWrite32(block.data() + 4, static_cast<uint32_t>(bodySize));
  return block;
}

// ---- File header -------------------------------------------------------------------

bool HasSZXMagic(const uint8_t* bytes, size_t length) {
  // The length test comes first so that memcmp cannot read past a buffer shorter than four bytes.
  return length >= 4 && std::memcmp(bytes, "ZXST", 4) == 0;
}

SZXFileHeader DecodeSZXHeader(const uint8_t* bytes) {
  SZXFileHeader h;
  h.major = bytes[4];
  h.minor = bytes[5];
  h.machineId = bytes[6];
  h.flags = bytes[7];
  return h;
}

std::vector<uint8_t> EncodeSZXHeader(const SZXFileHeader& header) {
  return {'Z', 'X', 'S', 'T', header.major, header.minor, header.machineId, header.flags};
}

std::optional<Model> SZXMachineIdToModel(uint8_t machineId, bool substitutePentagon) {
  // The cast relies on the first six Model values being numbered like the machine ids. A change to
  // that enum's order would change which machine a file loads as.
  if (machineId <= 5) return static_cast<Model>(machineId);
  if (machineId == 7 && substitutePentagon) return Model::spectrum_128k;
  return std::nullopt;
}

uint8_t SZXModelToMachineId(Model model) {
  const auto n = static_cast<int32_t>(model);
  return (n >= 0 && n <= 5) ? static_cast<uint8_t>(n) : 0;
}

// ---- CRTR ----------------------------------------------------------------------------

SZXCreator DecodeSZXCreator(const uint8_t* block, uint64_t bodySize) {
  SZXCreator c;
  const uint8_t* name = block + 8;
  // The name field is 32 bytes wide and needs no terminator: find stops at the first NUL or, for a
  // name that fills the field, at its end.
  const auto* end = std::find(name, name + 32, 0);
  c.name.assign(name, end);
  c.major = SZXRead16(block + 40);
  c.minor = SZXRead16(block + 42);
  // Custom data fills the rest of the body after the 36 fixed bytes. A body of 40 gives the 4
  // bytes from offset 44 up to 48; a body of exactly 36 leaves custom empty.
  if (bodySize > 36) c.custom.assign(block + 44, block + 8 + bodySize);
  return c;
}

std::vector<uint8_t> EncodeSZXCreator(const SZXCreator& creator) {
  auto block = MakeSZXBlock(SZXBlockId::crtr, 36 + creator.custom.size());
  // A longer name is cut to its first 32 bytes so it cannot run into the version fields at offset
  // 40; a shorter one keeps the zero fill as its padding.
  std::memcpy(block.data() + 8, creator.name.data(), std::min<size_t>(creator.name.size(), 32));
  SZXWrite16(block.data() + 40, creator.major);
  SZXWrite16(block.data() + 42, creator.minor);
  std::copy(creator.custom.begin(), creator.custom.end(), block.begin() + 44);
  return block;
}

SZXCreator OwnSZXCreator() {
  SZXCreator c;
  c.name = ProductNameText;
  int32_t major = 0;
  int32_t minor = 0;
  GetReleaseVersion(major, minor);
  c.major = static_cast<uint16_t>(major);
  c.minor = static_cast<uint16_t>(minor);
  SnapshotMetadata metadata;
  metadata.Add("Producer", ProductNameText);
  metadata.Add("Version", ReleaseVersionText);
  metadata.Add("ManifestVersion", velv::BuildTag());
  metadata.Add("OS", HostSystemName());
  const std::string xml = metadata.ToXML("Snapshot");
  c.custom.assign(xml.begin(), xml.end());
  return c;
}

// ---- Z80R ----------------------------------------------------------------------------

SZXRegisters DecodeSZXRegisters(const uint8_t* b) {
  SZXRegisters r;
  uint16_t* pairs[] = {&r.af, &r.bc, &r.de, &r.hl, &r.af2, &r.bc2,
                       &r.de2, &r.hl2, &r.ix, &r.iy, &r.sp, &r.pc};
  // The array order is the file order and must match the one in EncodeSZXRegisters. The twelve
  // pairs take offsets 8 to 31, with pc (k = 11) at 30, which is why the single bytes start at 32.
  for (size_t k = 0; k < std::size(pairs); ++k) *pairs[k] = SZXRead16(b + 8 + 2 * k);
  r.i = b[32];
  r.r = b[33];
  r.iff1 = b[34];
  r.iff2 = b[35];
  r.im = b[36];
  r.tstates = SZXRead32(b + 37);
  r.intHold = b[41];
  r.flags = b[42];
  r.memptr = SZXRead16(b + 43);
  return r;
}

std::vector<uint8_t> EncodeSZXRegisters(const SZXRegisters& r) {
  auto b = MakeSZXBlock(SZXBlockId::z80r, 37);
  const uint16_t pairs[] = {r.af, r.bc, r.de, r.hl, r.af2, r.bc2,
                            r.de2, r.hl2, r.ix, r.iy, r.sp, r.pc};
  for (size_t k = 0; k < std::size(pairs); ++k) SZXWrite16(b.data() + 8 + 2 * k, pairs[k]);
  b[32] = r.i;
  b[33] = r.r;
  b[34] = r.iff1;
  b[35] = r.iff2;
  b[36] = r.im;
  SZXWrite32(b.data() + 37, r.tstates);
  b[41] = r.intHold;
  b[42] = r.flags;
  SZXWrite16(b.data() + 43, r.memptr);
  return b;
}

// ---- SPCR ----------------------------------------------------------------------------

SZXSpectrumPorts DecodeSZXPorts(const uint8_t* b) {
  return {b[8], b[9], b[10], b[11]};
}

std::vector<uint8_t> EncodeSZXPorts(const SZXSpectrumPorts& p) {
  // The body has 8 bytes but only four are set; the other four stay zero from MakeSZXBlock.
  auto b = MakeSZXBlock(SZXBlockId::spcr, 8);
  b[8] = p.border;
  b[9] = p.last7FFD;
  b[10] = p.last1FFD;
  b[11] = p.lastFE;
  return b;
}

// ---- RAMP ----------------------------------------------------------------------------

std::vector<uint8_t> EncodeSZXRAMPage(uint8_t page, const uint8_t* bytes, bool compress,
                                      std::vector<uint8_t>& scratch) {
  bool deflated = false;
  const uint8_t* data = bytes;
  size_t length = kSZXPageSize;
  if (compress) {
    deflated = utils::ZlibDeflate(scratch, bytes, kSZXPageSize, kSZXDeflateLevel);
    // When deflating does not succeed, data and length still describe the raw page, and the flag
    // below is written as 0 to match.
    if (deflated) {
      data = scratch.data();
      length = scratch.size();
    }
  }
  // The 3 bytes are the flags word and the page number, so a raw page makes a body of 3 + 16384 =
  // 16387 bytes.
  auto block = MakeSZXBlock(SZXBlockId::ramp, 3 + length);
  SZXWrite16(block.data() + 8, deflated ? 1 : 0);
  block[10] = page;
  std::memcpy(block.data() + 11, data, length);
  return block;
}

Status InflateSZXPage(const uint8_t* stream, size_t length, uint8_t* page,
                      std::vector<uint8_t>& scratch) {
  const Status s = utils::ZlibInflate(stream, length, scratch, kSZXPageSize);
  if (s == Status::out_of_memory) return s;
  // The size test catches a stream that ends properly but holds less than a page. Since the copy
  // comes after it, the caller's page changes only on success.
  if (s != Status::ok || scratch.size() != kSZXPageSize) return Status::malformed;
  std::memcpy(page, scratch.data(), kSZXPageSize);
  return Status::ok;
}

// ---- ROM -----------------------------------------------------------------------------

std::vector<uint8_t> EncodeSZXROM(const std::vector<uint8_t>& images, bool compress) {
  std::vector<uint8_t> packed;
  const bool deflated =
      compress && utils::ZlibDeflate(packed, images.data(), images.size(), kSZXDeflateLevel);
  const std::vector<uint8_t>& data = deflated ? packed : images;
  auto block = MakeSZXBlock(SZXBlockId::rom, 6 + data.size());
  SZXWrite16(block.data() + 8, deflated ? 1 : 0);
  // This is the unpacked size even when the data is deflated. A reader needs it as the limit for
  // inflating, and the stored length follows from the block size.
  SZXWrite32(block.data() + 10, static_cast<uint32_t>(images.size()));
  std::copy(data.begin(), data.end(), block.begin() + 14);
  return block;
}

// ---- AY ------------------------------------------------------------------------------

SZXAYRegisters DecodeSZXAY(const uint8_t* b) {
  SZXAYRegisters ay;
  ay.flags = b[8];
  ay.selected = b[9];
  std::copy(b + 10, b + 26, ay.registers.begin());
  return ay;
}

std::vector<uint8_t> EncodeSZXAY(const SZXAYRegisters& ay) {
  auto b = MakeSZXBlock(SZXBlockId::ay, 18);
  b[8] = ay.flags;
  b[9] = ay.selected;
  std::copy(ay.registers.begin(), ay.registers.end(), b.begin() + 10);
  return b;
}

// ---- KEYB and JOY --------------------------------------------------------------------

uint8_t SZXKeyboardJoystickValue(EmulatedJoystick joystick) {
  switch (joystick) {
    case EmulatedJoystick::native_cursor_keys: return 5;
    case EmulatedJoystick::cursor: return 2;
    case EmulatedJoystick::sinclair_if2_port_1: return 3;
    case EmulatedJoystick::sinclair_if2_port_2: return 4;
    case EmulatedJoystick::kempston: return 0;
    case EmulatedJoystick::fuller: return 1;
    // Joystick kinds without a value of their own are stored as no joystick instead of failing the
    // save.
    default: return kSZXNoJoystick;
  }
}

uint8_t SZXControllerJoystickValue(EmulatedJoystick joystick) {
  // The JOY block has no value for the native cursor keys.
  if (joystick == EmulatedJoystick::native_cursor_keys) return kSZXNoJoystick;
  return SZXKeyboardJoystickValue(joystick);
}

std::vector<uint8_t> EncodeSZXKeyboard(bool issue2, uint8_t keyboardJoystick) {
  auto b = MakeSZXBlock(SZXBlockId::keyb, 5);
  SZXWrite32(b.data() + 8, issue2 ? 1 : 0);
  b[12] = keyboardJoystick;
  return b;
}

std::vector<uint8_t> EncodeSZXJoysticks(uint32_t flags, uint8_t player1, uint8_t player2) {
  auto b = MakeSZXBlock(SZXBlockId::joy, 6);
  SZXWrite32(b.data() + 8, flags);
  b[12] = player1;
  b[13] = player2;
  return b;
}

// ---- TAPE ----------------------------------------------------------------------------

namespace {

// The 28 fixed body bytes are block number (2), flags (2), raw size (4), stored length (4) and
// extension (16). The extension thus spans offsets 20 to 35 and the data begins at 36. Copying at
// most 15 characters leaves a NUL at its end.
std::vector<uint8_t> TapeBlock(uint16_t currentBlock, uint16_t flags, uint32_t rawSize,
                               const std::string& extension, const uint8_t* data, size_t length) {
  auto block = MakeSZXBlock(SZXBlockId::tape, 28 + length);
  SZXWrite16(block.data() + 8, currentBlock);
  SZXWrite16(block.data() + 10, flags);
  SZXWrite32(block.data() + 12, rawSize);
  SZXWrite32(block.data() + 16, static_cast<uint32_t>(length));
  std::memcpy(block.data() + 20, extension.data(), std::min<size_t>(extension.size(), 15));
  // An empty vector may hand over a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) std::memcpy(block.data() + 36, data, length);
  return block;
}

}  // namespace

std::vector<uint8_t> EncodeSZXLinkedTape(uint16_t currentBlock, const std::string& path) {
  return TapeBlock(currentBlock, 0, 0, {}, reinterpret_cast<const uint8_t*>(path.data()),
                   path.size());
}

std::vector<uint8_t> EncodeSZXEmbeddedTape(uint16_t currentBlock, std::string extension,
                                           const std::vector<uint8_t>& image, bool compress) {
  // The dot goes before the cut, so it does not use up one of the 15 characters.
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  if (extension.size() > 15) extension.resize(15);
  std::vector<uint8_t> packed;
  const bool deflated =
      compress && utils::ZlibDeflate(packed, image.data(), image.size(), kSZXDeflateLevel);
  const std::vector<uint8_t>& data = deflated ? packed : image;
  // The raw size passed on is that of the original image, while the stored length is that of the
  // data chosen above. A 1000-byte image packed to 400 gives flags 3, raw size 1000 and length
  // 400.
  const uint16_t flags = kSZXTapeEmbedded | (deflated ? kSZXTapeCompressed : 0);
  return TapeBlock(currentBlock, flags, static_cast<uint32_t>(image.size()), extension,
                   data.data(), data.size());
}

// ---- IF2R ----------------------------------------------------------------------------

std::vector<uint8_t> EncodeSZXIF2R(const uint8_t* rom, size_t length) {
  std::vector<uint8_t> packed;
  if (!utils::ZlibDeflate(packed, rom, length, kSZXDeflateLevel)) {
    // Incompressible: a stream of stored blocks is still a valid stream.
    uLongf size = compressBound(static_cast<uLong>(length));
    packed.assign(size, 0);
    // On entry size is the room in the buffer, on return the bytes used, hence the resize after
    // it. An empty vector tells the caller that no block could be made.
    if (compress2(packed.data(), &size, rom, static_cast<uLong>(length), kSZXDeflateLevel) != Z_OK) {
      return {};
    }
    packed.resize(size);
  }
  auto block = MakeSZXBlock(SZXBlockId::if2r, 4 + packed.size());
  SZXWrite32(block.data() + 8, static_cast<uint32_t>(packed.size()));
  std::copy(packed.begin(), packed.end(), block.begin() + 12);
  return block;
}
