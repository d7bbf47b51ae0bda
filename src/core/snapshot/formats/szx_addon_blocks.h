#pragma once

// The SZX blocks of the add-ons: the Multiface (MFCE), the Interface 1 and
// its microdrive cartridges (IF1, MDRV), the Interface 2 cartridge (IF2R),
// the ZX Printer and its paper roll (ZXPR, ZXPP), the keyboard and
// joysticks (KEYB, JOY), the Currah MicroSpeech (USPE), the Kempston mouse
// (AMXM), the Fuller Orator (FLOR) and the SpecDrum (DRUM).
//
// Reading turns each block into the image's add-on entries (id, value for
// the factory, paging, ROM, and the device's own snapshot block), which the
// machine applies; writing turns the entries a machine captured back into
// blocks.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/status.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/formats/szx_blocks.h"

// ---- Bounds ---------------------------------------------------------------------

inline constexpr std::size_t kSZXMultifaceRAMSize = 8192;
inline constexpr std::size_t kSZXIF1ROMLimit = 16384;
inline constexpr std::size_t kSZXIF2ROMSize = 16384;
inline constexpr std::size_t kSZXRollRowBytes = 32;
// The line count of a roll is 16 bits wide.
inline constexpr std::size_t kSZXRollLimit = 65535 * kSZXRollRowBytes;

// ---- Printer roll ---------------------------------------------------------------

// (The "ZXPP" block is built by zx_printer::EncodeRollBlock, which roll
// files share.)

// The roll a whole "ZXPP" block (header included) holds. hardware_not_present
// is not this function's business: malformed for a block of 20 bytes or
// less, a raw roll whose length field runs past the block, or a roll that
// is not whole rows; an inflate failure gives its status.
Status ReadSZXPrinterRoll(const uint8_t* block, std::size_t total, std::vector<uint8_t>& roll);

// ---- Reading ------------------------------------------------------------------------

// The add-on blocks of one decode. The decoder hands each such block over
// with its body size, after the block table's minimum size check; the
// reader keeps what it needs between blocks (the microdrive units seen).
class SZXAddOnReader {
 public:
  SZXAddOnReader(SnapshotImage& image, SnapshotDecodeListener& listener)
      : m_image(image), m_listener(listener) {}

  // Whether the id is one of the blocks read here.
  static bool Handles(SZXBlockId id);
  // Reads one block; a status other than ok stops the decode.
  Status Read(SZXBlockId id, const uint8_t* block, uint64_t bodySize);

 private:
  void Message(int32_t severity, const std::string& text);
  bool CheckBlockSize(uint64_t n, Status& status);

  Status ReadMultiface(const uint8_t* block);
  Status ReadIF1(const uint8_t* block);
  Status ReadMicrodrive(const uint8_t* block);
  Status ReadIF2R(const uint8_t* block);
  Status ReadPrinter(const uint8_t* block);
  Status ReadPrinterRoll(const uint8_t* block);
  Status ReadKeyboard(const uint8_t* block);
  Status ReadJoysticks(const uint8_t* block);
  void ReadPlayerJoystick(uint32_t player, uint8_t type);
  Status ReadSpeech(const uint8_t* block);
  Status ReadMouse(const uint8_t* block);
  Status ReadSpecDrum(const uint8_t* block);

  SnapshotImage& m_image;
  SnapshotDecodeListener& m_listener;
  std::string m_blockId;
  uint64_t m_bodySize = 0;
  uint64_t m_dataOffset = 0;
  std::set<uint8_t> m_unitsSeen;
};

// ---- Writing ------------------------------------------------------------------------

// The add-on blocks are written in three groups, in this order around the
// storage blocks and the other raw blocks of the image:
//   interfaces: IF1, MDRV (one per cartridge), IF2R, ZXPR, ZXPP;
//   speech:     USPE;
//   late:       AMXM, MFCE, FLOR, DRUM.
enum class SZXAddOnGroup { interfaces, speech, late };

struct SZXAddOnOptions {
  bool compress = true;     // the Interface 1 ROM and the printer roll
  bool printerRoll = true;  // a ZXPP block after ZXPR
};

// Appends the group's blocks for the image's add-on entries. KEYB and JOY
// are written by AppendSZXInputBlocks. out_of_memory when a block cannot be
// made.
Status AppendSZXAddOnBlocks(const SnapshotImage& image, SZXAddOnGroup group,
                            const SZXAddOnOptions& options, std::vector<uint8_t>& bytes);

// KEYB and JOY from the image's keyboard flag and joysticks, for an image
// that names any of them and whose raw blocks hold neither (a writer that
// builds the two blocks itself adds them as raw blocks).
void AppendSZXInputBlocks(const SnapshotImage& image, std::vector<uint8_t>& bytes);

// What the file cannot keep of the image: one line per add-on state left
// out (a second sound chip).
std::vector<std::string> SZXUnsavedState(const SnapshotImage& image);

// ---- Blocks of the peripherals' own -------------------------------------------------

// A peripheral the format has no block for keeps its own state block (what
// Peripheral::SaveSnapshotBlock wrote) as the body of a block with the id
// its entry in the peripheral table names; other programs skip such a block
// as they skip any they do not know. Both take the table to read (the
// registered peripherals unless a test gives its own).

// For a block whose id the format does not define: when the table names it,
// adds the peripheral to the image with the body as its block and gives its
// name; otherwise nothing.
std::optional<std::string_view> ReadSZXOwnPeripheralBlock(
    const uint8_t* block, uint64_t bodySize, SnapshotImage& image,
    std::span<const PeripheralDescriptor> table = RegisteredPeripherals());
// Appends one block for each peripheral of the image that has a block of its
// own, in the image's order, for those the table names a block for.
void AppendSZXOwnPeripheralBlocks(const SnapshotImage& image, std::vector<uint8_t>& bytes,
                                  std::span<const PeripheralDescriptor> table = RegisteredPeripherals());
