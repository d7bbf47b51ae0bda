#pragma once

// SnapshotImage: the state of a machine as a snapshot file holds it, with no
// machine attached. Each format decodes bytes into an image and encodes an
// image into bytes; a model family applies an image to its machine and
// captures one from it. Formats and models meet only here, so a format is
// written once for every model and can be exercised on its own.
//
// Fields a format does not carry are left at their "unknown" value (an
// empty optional, an empty list), and applying an image leaves the
// machine's own state there.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundations/enums.h"
#include "core/snapshot/snapshot_media.h"

// The processor. Pairs are stored whole (A in the high byte of AF).
struct SnapshotRegisters {
  uint16_t af = 0, bc = 0, de = 0, hl = 0;
  uint16_t af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
  uint16_t ix = 0, iy = 0, sp = 0, pc = 0;
  uint8_t i = 0;
  uint8_t r = 0;  // all eight bits, bit 7 included
  bool iff1 = false, iff2 = false;
  // As the file gives it; applying a value above 2 picks IM 1 or 2 with a
  // warning.
  uint8_t interruptMode = 0;
  std::optional<uint16_t> wz;   // MEMPTR
  bool q = false;               // the last instruction set the flags
  bool postEI = false;          // the last instruction was EI
  // Empty when the format does not say: the machine then takes a HALT
  // opcode at PC as a halted processor.
  std::optional<bool> halted;
  std::optional<uint32_t> tstates;  // position in the frame
  // T-states the interrupt request is still held from `tstates` on (0: the
  // line is released); empty when the format does not say.
  std::optional<uint8_t> intHeld;

  bool operator==(const SnapshotRegisters&) const = default;
};

// The sound chip's registers. Flags as the SZX "AY" block has them: bit 0
// the chip of a Fuller Box, bit 1 the 128K's chip; 0 the machine's own.
struct SnapshotAY {
  uint8_t flags = 0;
  uint8_t selected = 0;
  std::array<uint8_t, 16> registers{};

  bool operator==(const SnapshotAY&) const = default;
};

// One add-on the file records. `block` is the device's own state in the
// device's own layout, opaque to everything but the device.
struct SnapshotPeripheral {
  int32_t id = 0;           // a PeripheralId
  int32_t parameter = 0;    // microdrive count, Multiface model
  std::optional<bool> pagedIn;
  std::vector<uint8_t> rom;    // a replacement ROM image; empty for none
  std::vector<uint8_t> block;  // the device's own state; empty for none

  bool operator==(const SnapshotPeripheral&) const = default;
};

// A joystick the file asks the host to emulate on one input (0 keyboard,
// 1 and 2 the controllers).
struct SnapshotJoystick {
  EmulatedJoystick type = EmulatedJoystick::none;
  uint32_t input = 0;

  bool operator==(const SnapshotJoystick&) const = default;
};

// A block of a container format kept as it stands: one the reader does not
// act on, written back in place so that a load and save keep it.
struct SnapshotRawBlock {
  std::array<uint8_t, 4> id{};
  std::vector<uint8_t> body;
  // Whether it came before the first memory block (ROM, RAMP), where it is
  // written back.
  bool beforeMemory = true;

  bool operator==(const SnapshotRawBlock&) const = default;
};

// The program that made the file.
struct SnapshotCreator {
  std::string name;
  uint16_t major = 0;
  uint16_t minor = 0;
  std::vector<uint8_t> custom;

  bool operator==(const SnapshotCreator&) const = default;
};

// A replacement ROM: 16 KB images loaded from the machine's image `first` on.
struct SnapshotROM {
  uint32_t first = 0;
  std::vector<uint8_t> bytes;
  // Set on a machine's capture when the bytes came with a snapshot it loaded
  // rather than from the user's own ROM file. A .z80 file written from such
  // an image does not carry them: its ROM page blocks would copy one file's
  // ROM blocks into the next, and many readers refuse those blocks.
  bool fromSnapshot = false;

  bool operator==(const SnapshotROM&) const = default;
};

class SnapshotImage {
 public:
  static constexpr std::size_t kPageSize = 16384;

  Model model = Model::none;
  // The timing variant; empty when the format does not name one.
  std::optional<bool> lateTimings;
  SnapshotRegisters registers;
  // False when the file holds no processor state (the machine keeps its own).
  bool hasRegisters = true;

  // RAM pages by the 128K's page numbers; the 16K and 48K hold theirs as
  // pages 5 (0x4000), 2 (0x8000) and 0 (0xC000). Each is 16384 bytes.
  std::map<uint8_t, std::vector<uint8_t>> ram;
  // Replacement ROM images, in the order to load them.
  std::vector<SnapshotROM> roms;

  // Port FE: the whole latch, or with `borderOnly` only the border colour
  // in bits 0-2.
  std::optional<uint8_t> portFE;
  bool borderOnly = false;
  std::optional<uint8_t> port7FFD;
  std::optional<uint8_t> port1FFD;
  std::optional<SnapshotAY> ay;
  // Whether 0x0000-0x1FFF and 0x2000-0x3FFF hold ROM (the .z80 header
  // records it for machines that can page RAM there).
  std::array<bool, 2> romInLowSlots{true, true};

  std::optional<bool> issue2;
  std::vector<SnapshotJoystick> joysticks;
  std::vector<SnapshotPeripheral> peripherals;

  // The 48K SNA layout keeps the program counter on the stack. When the
  // stack reaches into ROM a decoder cannot pop it; the machine then pops it
  // when the image is applied.
  bool pcOnStack = false;

  // Storage media: the +3's drives and their disks, the host's tape.
  std::optional<SnapshotFloppyDrives> floppyDrives;
  std::vector<SnapshotDisk> disks;
  std::optional<SnapshotTape> tape;

  std::optional<SnapshotCreator> creator;
  // Container blocks carried as they stand (the SZX blocks the reader does
  // not act on, in file order).
  std::vector<SnapshotRawBlock> rawBlocks;

  bool operator==(const SnapshotImage&) const = default;

  // The page's 16384 bytes, made (zero-filled) when absent.
  std::vector<uint8_t>& Page(uint8_t page);
  // The page's bytes; null when the image has none.
  const uint8_t* FindPage(uint8_t page) const;
  // The entry of an add-on; null when the image has none.
  SnapshotPeripheral* FindPeripheral(int32_t id);
  const SnapshotPeripheral* FindPeripheral(int32_t id) const;
  // The add-on's entry, added (with the parameter) when absent.
  SnapshotPeripheral& AddPeripheral(int32_t id, int32_t parameter = 0);

  // The RAM page mapped at an address of the 16K or 48K (5, 2, 0 from
  // 0x4000); nothing below 0x4000, nor above 0x7FFF on the 16K.
  static std::optional<uint8_t> SmallModelPage(Model model, uint16_t address);
  // Whether the model has the RAM page: the 16K and 48K pages 5, 2 and 0
  // (the 16K maps only page 5), the 128K family pages 0 to 7.
  static bool ModelHasPage(Model model, uint8_t page);
  static bool Is128KFamily(Model model);
};

// What a decoder tells its caller while it reads. The defaults drop every
// message and accept every model, which is what a decoder run on its own
// (a fuzzer, a converter) wants.
class SnapshotDecodeListener {
 public:
  virtual ~SnapshotDecodeListener() = default;
  // A message behind the format's tag: severity 0 notice, 1 warning,
  // 2 failure. `listed` messages also belong among the user's load messages.
  virtual void Report(std::string_view tag, int32_t severity, const std::string& text,
                      bool listed) {
    (void)tag;
    (void)severity;
    (void)text;
    (void)listed;
  }
  // The creator record, as soon as it is read.
  virtual void OnCreator(const SnapshotCreator& creator) { (void)creator; }
  // A message for the user (a substituted model).
  virtual void WarnUser(const std::string& text) { (void)text; }
  // The model is known, before the state is read: a reader builds its
  // machine here. False stops the decode.
  virtual bool OnModel(Model model) {
    (void)model;
    return true;
  }
  // Decoding choices: a Pentagon file loads on a 128K; one line per block.
  virtual bool SubstitutePentagon() const { return false; }
  virtual bool Verbose() const { return false; }
};
