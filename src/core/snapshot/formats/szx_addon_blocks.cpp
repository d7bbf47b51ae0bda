/*
 * Translates between the add-on blocks of an SZX file and the peripherals and joysticks of a
 * SnapshotImage, in both directions. When reading, SZXAddOnReader::Read notes the block's id, size
 * and data offset in members, and the handler it picks checks variable-length data against them.
 * Some blocks build on an entry that an earlier one made: a cartridge needs its Interface 1 and a
 * paper roll its printer, so the writing side emits them in that order. Peripherals with a block
 * tag in the descriptor table bypass the handlers, and their bytes are copied unchanged both ways.
 */
#include "core/snapshot/formats/szx_addon_blocks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/foundations/compression.h"
#include "core/foundations/formatting.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/paging_boards.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/peripherals/zx_printer.h"
#include "core/snapshot/formats/szx_codec.h"
#include "core/storage/interface1.h"

namespace {

// The joystick a KEYB keyboard type stands for; none for 6, 7 and above 8.
EmulatedJoystick KeyboardJoystick(uint8_t type) {
  switch (type) {
    // PlayerJoystick passes types 0 to 4 on to this switch, so a change to one of these cases
    // affects both the KEYB and the JOY block.
    case 0: return EmulatedJoystick::kempston;
    case 1: return EmulatedJoystick::fuller;
    case 2: return EmulatedJoystick::cursor;
    case 3: return EmulatedJoystick::sinclair_if2_port_1;
    case 4: return EmulatedJoystick::sinclair_if2_port_2;
    case 5: return EmulatedJoystick::native_cursor_keys;
    default: return EmulatedJoystick::none;
  }
}

// The joystick a JOY player type stands for; nothing for a type this system
// does not have (5, 6, 7, above 8).
std::optional<EmulatedJoystick> PlayerJoystick(uint8_t type) {
  // Tested before the range check, which would turn this value into an unsupported type. The
  // difference matters to ReadPlayerJoystick: none is recorded for the player, nullopt is not.
  if (type == kSZXNoJoystick) return EmulatedJoystick::none;
  // Type 5, the native cursor keys, is valid for a keyboard only and has to stop here, since
  // KeyboardJoystick would accept it.
  if (type > 4) return std::nullopt;
  return KeyboardJoystick(type);
}

void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& block) {
  bytes.insert(bytes.end(), block.begin(), block.end());
}

// The bytes stored for data under the compression rule: deflated (and true)
// only when compressing is asked for and makes the data smaller.
bool Pack(const std::vector<uint8_t>& raw, bool compress, std::vector<uint8_t>& out) {
  // When this does not succeed, the raw bytes replace whatever is in out. The caller therefore
  // gets data to store either way and needs the result only for the block's compression flag.
  if (compress && utils::ZlibDeflate(out, raw.data(), raw.size(), kSZXDeflateLevel)) return true;
  out = raw;
  return false;
}

// Gets the Interface 1 state out of an entry's encoded block. If that does not decode, the state
// is rebuilt from scratch, so nothing of the failed attempt survives, and only the unit count is
// taken from the entry's parameter, with a negative one counting as 0.
Interface1SnapshotState IF1State(const SnapshotPeripheral& entry) {
  Interface1SnapshotState state;
  if (!state.Decode(entry.block)) {
    state = Interface1SnapshotState{};
    state.units = static_cast<uint32_t>(std::max(entry.parameter, 0));
  }
  return state;
}

// The array type admits exactly five characters including the terminator, so a three-letter id
// must be spelled with its padding, as in "JOY\0". All four id bytes are compared, the padding
// included.
bool HasRawBlock(const SnapshotImage& image, const char (&id)[5]) {
  return std::any_of(image.rawBlocks.begin(), image.rawBlocks.end(),
                     [&](const SnapshotRawBlock& raw) { return std::memcmp(raw.id.data(), id, 4) == 0; });
}

}  // namespace

// ---- Printer roll -------------------------------------------------------------------

Status ReadSZXPrinterRoll(const uint8_t* block, std::size_t total, std::vector<uint8_t>& roll) {
  roll.clear();
  // total includes the 8-byte block header, so the roll data starts at offset 20 and a block
  // without a single data byte is malformed. roll was cleared first and is empty on every failure.
  if (total <= 20) return Status::malformed;
  const uint16_t flags = SZXRead16(block + 8);
  if ((flags & 1) == 0) {
    const uint32_t length = SZXRead32(block + 12);
    // The check above keeps total - 20 from wrapping, and comparing this way round avoids adding
    // 20 to a huge length. With a total of 84, at most 64 bytes may be claimed. Bytes beyond the
    // claimed length are ignored.
    if (length > total - 20 || length % kSZXRollRowBytes != 0) return Status::malformed;
    roll.assign(block + 20, block + 20 + length);
    return Status::ok;
  }
  // A compressed roll takes everything after offset 20 as its stream and does not consult the
  // length field. The limit bounds how much a small block can expand to.
  const Status inflated = utils::ZlibInflate(block + 20, total - 20, roll, kSZXRollLimit);
  if (inflated != Status::ok) {
    roll.clear();
    return inflated;
  }
  if (roll.size() % kSZXRollRowBytes != 0) {
    roll.clear();
    return Status::malformed;
  }
  return Status::ok;
}

// ---- Reading ------------------------------------------------------------------------

bool SZXAddOnReader::Handles(SZXBlockId id) {
  // This list has to agree with the switch in Read: an id accepted here without a case there would
  // be dropped with an ok status.
  switch (id) {
    case SZXBlockId::mfce:
    case SZXBlockId::if1:
    case SZXBlockId::mdrv:
    case SZXBlockId::if2r:
    case SZXBlockId::zxpr:
    case SZXBlockId::zxpp:
    case SZXBlockId::keyb:
    case SZXBlockId::joy:
    case SZXBlockId::uspe:
    case SZXBlockId::amxm:
    case SZXBlockId::flor:
    case SZXBlockId::drum:
      return true;
    default:
      return false;
  }
}

void SZXAddOnReader::Message(int32_t severity, const std::string& text) {
  m_listener.Report(szxcodec::kReaderTag, severity, text, true);
}

// Checks that n data bytes follow the block's fixed fields; neither size includes the 8-byte block
// header. With a data offset of 40 and 8192 bytes wanted, the body must have at least 8232. The
// sum is 64 bits wide, so a 32-bit length from the file cannot wrap it. status is written only on
// failure, so callers start it at ok.
bool SZXAddOnReader::CheckBlockSize(uint64_t n, Status& status) {
  if (m_bodySize >= m_dataOffset + n) return true;
  Message(2, "Insufficient data in block " + m_blockId + ". Expected " +
                 std::to_string(m_dataOffset + n) + " bytes, but is only " +
                 std::to_string(m_bodySize));
  status = Status::malformed;
  return false;
}

// The handlers read their fixed fields and subtract the data offset from the body size without
// checking, so the caller must pass a body at least as long as the data offset of its id.
Status SZXAddOnReader::Read(SZXBlockId id, const uint8_t* block, uint64_t bodySize) {
  SZXIdText(block, m_blockId);
  m_bodySize = bodySize;
  m_dataOffset = SZXBlockTable::DataOffset(id);
  switch (id) {
    case SZXBlockId::mfce: return ReadMultiface(block);
    case SZXBlockId::if1: return ReadIF1(block);
    case SZXBlockId::mdrv: return ReadMicrodrive(block);
    case SZXBlockId::if2r: return ReadIF2R(block);
    case SZXBlockId::zxpr: return ReadPrinter(block);
    case SZXBlockId::zxpp: return ReadPrinterRoll(block);
    case SZXBlockId::keyb: return ReadKeyboard(block);
    case SZXBlockId::joy: return ReadJoysticks(block);
    case SZXBlockId::uspe: return ReadSpeech(block);
    case SZXBlockId::amxm: return ReadMouse(block);
    case SZXBlockId::flor:
      m_image.AddPeripheral(PeripheralNumber(PeripheralId::fuller_orator));
      return Status::ok;
    case SZXBlockId::drum: return ReadSpecDrum(block);
    default: return Status::ok;
  }
}

Status SZXAddOnReader::ReadMultiface(const uint8_t* block) {
  const uint8_t modelByte = block[8];
  const uint8_t flags = block[9];
  // The block is skipped before an entry is made, so the snapshot loads without a Multiface.
  if ((flags & 0x20) != 0) {
    Message(1, "16K RAM version of Multiface not supported");
    return Status::ok;
  }
  // The machine decides first: the model byte is consulted only for a 16K or 48K, a +2A or +3 gets
  // the Multiface 3, and any other machine the 128. The image's model must therefore be known
  // before this block is read.
  int32_t model = Multiface::multiface_128;
  const Model machine = m_image.model;
  if (machine == Model::spectrum_16k || machine == Model::spectrum_48k) {
    if (modelByte > 1) {
      Message(1, "Unable to determine which Multiface model to attach");
      return Status::ok;
    }
    model = modelByte == 0 ? Multiface::multiface_1 : Multiface::multiface_128;
  } else if (machine == Model::spectrum_plus2A || machine == Model::spectrum_plus3) {
    model = Multiface::multiface_3;
  }

  Status status = Status::ok;
  std::vector<uint8_t> ram;
  const uint64_t trailing = m_bodySize - m_dataOffset;
  if ((flags & 0x02) != 0) {
    const Status inflated =
        utils::ZlibInflate(block + 8 + m_dataOffset, trailing, ram, kSZXMultifaceRAMSize);
    if (inflated != Status::ok) {
      Message(1, "Unable to expand the Multiface RAM");
      // A stream expanding past the RAM is as damaged as one cut short.
      return inflated == Status::too_big ? Status::malformed : inflated;
    }
    // A longer result has already failed against the limit, so this catches a short one. The
    // Multiface is still attached, but without RAM contents.
    if (ram.size() != kSZXMultifaceRAMSize) {
      Message(1, "Expected to find Multiface RAM length of " +
                     std::to_string(kSZXMultifaceRAMSize) + " bytes, but found " +
                     std::to_string(ram.size()));
      ram.clear();
    }
  } else if (CheckBlockSize(kSZXMultifaceRAMSize, status)) {
    const uint8_t* data = block + 8 + m_dataOffset;
    ram.assign(data, data + kSZXMultifaceRAMSize);
  }

  // An uncompressed block too short for the RAM also gets here: the entry is made without RAM, and
  // the malformed status is returned at the end.
  SnapshotPeripheral& entry = m_image.AddPeripheral(PeripheralNumber(PeripheralId::multiface), model);
  entry.parameter = model;
  const bool pagedIn = (flags & 0x01) != 0;
  entry.pagedIn = pagedIn;
  // The Multiface 1 has its disabling bit at 0x10 and the other models at 0x04, and a set bit
  // means disabled. AppendLate makes the same distinction when it writes the flags.
  const bool enabled = model == Multiface::multiface_1 ? (flags & 0x10) == 0 : (flags & 0x04) == 0;
  const uint8_t state = static_cast<uint8_t>((pagedIn ? Multiface::kStatePagedIn : 0) |
                                             (enabled ? Multiface::kStateVisible : 0) |
                                             ((flags & 0x08) ? Multiface::kStateButtonLatched : 0));
  // AppendLate takes this block apart again: state in byte 0, model in byte 1, RAM from byte 2.
  entry.block = Multiface::MakeSnapshotBlock(state, model, ram);
  return status;
}

Status SZXAddOnReader::ReadIF1(const uint8_t* block) {
  const uint16_t flags = SZXRead16(block + 8);
  // Without bit 0x01 no entry is made, and a Microdrive block that follows is then malformed for
  // want of an interface.
  if ((flags & 0x01) == 0) return Status::ok;
  const uint8_t units = block[10];
  const uint16_t romSize = SZXRead16(block + 46);

  SnapshotPeripheral& entry = m_image.AddPeripheral(PeripheralNumber(PeripheralId::zx_if1), units);
  entry.parameter = units;
  if ((flags & 0x04) != 0) entry.pagedIn = true;
  Interface1SnapshotState state;
  state.units = units;

  Status status = Status::ok;
  // The size field gives the expanded size even when the ROM is deflated, which is why it can
  // serve as the limit for inflating. Zero means that the file carries no custom ROM.
  if (romSize == 8192 || romSize == 16384) {
    const uint8_t* data = block + 8 + m_dataOffset;
    if ((flags & 0x02) != 0) {
      Message(0, "A compressed custom IF1 ROM is present");
      std::vector<uint8_t> rom;
      if (utils::ZlibInflate(data, m_bodySize - m_dataOffset, rom, romSize) != Status::ok) {
        Message(2, "Unable to expand the embedded IF1 ROM image");
        return Status::malformed;
      }
      entry.rom = std::move(rom);
      state.customROM = true;
    } else {
      Message(0, "A custom IF1 ROM is present");
      if (!CheckBlockSize(romSize, status)) return status;
      entry.rom.assign(data, data + romSize);
      state.customROM = true;
    }
  } else if (romSize != 0) {
    Message(2, "Unsupported custom Interface 1 ROM size of " + std::to_string(romSize) + " bytes");
    return Status::malformed;
  }
  // Encoded last, so that the block includes the custom ROM flag. ReadMicrodrive decodes it again
  // to add cartridges.
  entry.block = state.Encode();
  Message(0, std::to_string(units) + " Microdrives are attached to the IF1");
  return Status::ok;
}

Status SZXAddOnReader::ReadMicrodrive(const uint8_t* block) {
  SnapshotPeripheral* if1 = m_image.FindPeripheral(PeripheralNumber(PeripheralId::zx_if1));
  if (if1 == nullptr) {
    Message(2, "A Microdrive cartridge block " + m_blockId + " was encountered before an IF1 block");
    return Status::malformed;
  }
  const uint16_t flags = SZXRead16(block + 8);
  if ((flags & 0x02) != 0) {
    Message(1, "Unsupported embedded Microdrive cartridge image");
    return Status::ok;
  }
  const uint8_t unit = block[10];
  if (unit == 0 || unit > Interface1::kMaxUnits) {
    Message(1, "Ignoring Microdrive cartridge as its drive number is out of range (1-8) : " +
                   utils::HexByte(unit));
    return Status::ok;
  }
  Interface1SnapshotState state = IF1State(*if1);
  // The factory gives an Interface 1 asked for more than eight units none.
  const uint32_t units = state.units <= Interface1::kMaxUnits ? state.units : 0;
  // An interface with 2 units refuses a cartridge for unit 3. One that claims 9 units counts as
  // having 0 here and refuses every cartridge.
  if (unit > units) {
    Message(1, "Ignoring Microdrive cartridge as the IF1 has no unit " + utils::HexByte(unit) +
                   " (it has " + std::to_string(units) + ")");
    return Status::ok;
  }
  // A repeated unit is only reported. Reading goes on, and the later block wins.
  if (!m_unitsSeen.insert(unit).second) {
    Message(1, "Have already processed a ZXSTMCART block for Microdrive unit " +
                   utils::HexByte(unit));
  }
  Status status = Status::ok;
  const uint32_t length = SZXRead32(block + 16);
  if (!CheckBlockSize(length, status)) return status;
  std::string path(reinterpret_cast<const char*>(block + 20), length);
  // The writer counts the path's terminating NUL; the path itself has none.
  while (!path.empty() && path.back() == '\0') path.pop_back();
  Message(0, "Cartridge file for unit #" + std::to_string(unit) + ": " + path);

  // Removing the unit's earlier cartridge keeps at most one per unit in the list.
  std::erase_if(state.cartridges,
                [unit](const Interface1SnapshotState::Cartridge& c) { return c.unit == unit; });
  Interface1SnapshotState::Cartridge cartridge;
  cartridge.unit = unit;
  cartridge.motorOn = block[11] != 0;
  cartridge.headSector = SZXRead16(block + 12);
  cartridge.preambleWait = SZXRead16(block + 14);
  cartridge.path = std::move(path);
  state.cartridges.push_back(std::move(cartridge));
  // The cartridges exist only inside the interface's encoded block, so the changed state must be
  // written back or the new one is lost.
  if1->block = state.Encode();
  return Status::ok;
}

Status SZXAddOnReader::ReadIF2R(const uint8_t* block) {
  Message(0, "ZX Interface 2 ROM Present");
  Status status = Status::ok;
  const uint32_t length = SZXRead32(block + 8);
  if (!CheckBlockSize(length, status)) return status;
  std::vector<uint8_t> rom;
  // The limit is the exact ROM size. A stream that expands further fails here and attaches no
  // interface, while one that falls short goes on and attaches an interface without a ROM. Both
  // load with a warning.
  if (utils::ZlibInflate(block + 12, length, rom, kSZXIF2ROMSize) != Status::ok) {
    Message(1, "Unable to inflate the IF2 ROM image");
    return Status::ok;
  }
  SnapshotPeripheral& entry = m_image.AddPeripheral(PeripheralNumber(PeripheralId::zx_if2));
  if (rom.size() != kSZXIF2ROMSize) {
    Message(1, "The embedded ZX Interface 2 ROM Present has expanded to " +
                   std::to_string(rom.size()) + " not the expected " +
                   std::to_string(kSZXIF2ROMSize) + " bytes");
    Message(1, "Unable to insert the IF2 ROM");
    // AppendInterfaces writes a ROM block only for a block of exactly the full ROM size, so an
    // empty one is left out on saving.
    entry.block.clear();
    return Status::ok;
  }
  entry.block = std::move(rom);
  return Status::ok;
}

Status SZXAddOnReader::ReadPrinter(const uint8_t* block) {
  // ReadPrinterRoll looks for this entry, so the printer block has to come before the roll block.
  if ((block[8] & 0x01) != 0) m_image.AddPeripheral(PeripheralNumber(PeripheralId::zx_printer));
  return Status::ok;
}

Status SZXAddOnReader::ReadPrinterRoll(const uint8_t* block) {
  // The line count is used for the message alone; the rows restored come from the data.
  Message(0, "ZX Printer roll is present containing " + std::to_string(SZXRead16(block + 10)) +
                 " lines of print-out");
  SnapshotPeripheral* printer = m_image.FindPeripheral(PeripheralNumber(PeripheralId::zx_printer));
  std::vector<uint8_t> roll;
  // ReadSZXPrinterRoll expects a total that includes the block header, which m_bodySize leaves
  // out. A roll without a printer ends in the same warning as a damaged one.
  const Status status = printer == nullptr
                            ? Status::hardware_not_present
                            : ReadSZXPrinterRoll(block, m_bodySize + kSZXBlockHeaderSize, roll);
  if (status != Status::ok) {
    Message(1, "Unable to restore the ZX Printer paper roll");
    return status;
  }
  printer->block = std::move(roll);
  return Status::ok;
}

Status SZXAddOnReader::ReadKeyboard(const uint8_t* block) {
  const bool issue2 = (SZXRead32(block + 8) & 1) != 0;
  // False is stored as well as true. A set value, whichever it is, makes AppendSZXInputBlocks
  // write a keyboard block.
  m_image.issue2 = issue2;
  if (issue2) Message(0, "Issue 2 hardware (16k/48k)");
  const uint8_t type = block[12];
  const EmulatedJoystick joystick = KeyboardJoystick(type);
  Message(0, "Keyboard type " + std::to_string(type) + " -> " + EmulatedJoystickToString(joystick));
  // Input 0 is the keyboard's joystick; inputs 1 and 2 belong to the two players.
  if (joystick != EmulatedJoystick::none) m_image.joysticks.push_back({joystick, 0});
  return Status::ok;
}

Status SZXAddOnReader::ReadJoysticks(const uint8_t* block) {
  const bool port31 = (SZXRead32(block + 8) & 1) != 0;
  Message(0, std::string("ZXSTJOYF_ALWAYSPORT31: ") + (port31 ? "1" : "0"));
  if (port31) m_image.AddPeripheral(PeripheralNumber(PeripheralId::kempston_joystick));
  ReadPlayerJoystick(0, block[12]);
  ReadPlayerJoystick(1, block[13]);
  return Status::ok;
}

void SZXAddOnReader::ReadPlayerJoystick(uint32_t player, uint8_t type) {
  const std::optional<EmulatedJoystick> joystick = PlayerJoystick(type);
  Message(0, "Joystick #" + std::to_string(player + 1) + " type " + std::to_string(type) + " -> " +
                 (joystick ? EmulatedJoystickToString(*joystick) : std::string("Unsupported")));
  // Unlike the keyboard, a player with no joystick is recorded too, which makes
  // AppendSZXInputBlocks write a joystick block. Only an unsupported type leaves no entry.
  if (joystick) m_image.joysticks.push_back({*joystick, player + 1});
}

Status SZXAddOnReader::ReadSpeech(const uint8_t* block) {
  m_image.AddPeripheral(PeripheralNumber(PeripheralId::currah_uspeech)).pagedIn = block[8] != 0;
  return Status::ok;
}

Status SZXAddOnReader::ReadMouse(const uint8_t* block) {
  const uint8_t type = block[8];
  Message(0, "Mouse type " + std::to_string(type) + " present");
  // Other mouse types are mentioned in the message but attach nothing.
  if (type == 2) m_image.AddPeripheral(PeripheralNumber(PeripheralId::kempston_mouse));
  return Status::ok;
}

Status SZXAddOnReader::ReadSpecDrum(const uint8_t* block) {
  m_image.AddPeripheral(PeripheralNumber(PeripheralId::cheetah_specdrum));
  Message(0, "SpecDrum volume " + std::to_string(static_cast<int8_t>(block[8])));
  return Status::ok;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

Status AppendInterfaces(const SnapshotImage& image, const SZXAddOnOptions& options,
                        std::vector<uint8_t>& bytes) {
  if (const SnapshotPeripheral* if1 = image.FindPeripheral(PeripheralNumber(PeripheralId::zx_if1))) {
    const Interface1SnapshotState state = IF1State(*if1);
    const std::size_t romSize = if1->rom.size();
    // The size test admits just the two sizes that ReadIF1 accepts. A ROM of any other size is
    // left out and the size field becomes 0.
    const bool custom = state.customROM && (romSize == 8192 || romSize == 16384);
    std::vector<uint8_t> data;
    const bool deflated = custom && Pack(if1->rom, options.compress, data);
    if (!custom) data.clear();
    auto block = MakeSZXBlock(SZXBlockId::if1, 40 + data.size());
    const uint16_t flags = static_cast<uint16_t>(0x01 | (deflated ? 0x02 : 0) |
                                                 (if1->pagedIn.value_or(false) ? 0x04 : 0));
    SZXWrite16(block.data() + 8, flags);
    const auto units = static_cast<uint8_t>(state.units);
    // A unit count of 0 is stored as 1, so it reads back as one drive.
    block[10] = units == 0 ? 1 : units;
    // This is the size before compression, which ReadIF1 needs as its limit for inflating.
    SZXWrite16(block.data() + 46, custom ? static_cast<uint16_t>(romSize) : 0);
    std::copy(data.begin(), data.end(), block.begin() + 48);
    Append(bytes, block);

    std::vector<Interface1SnapshotState::Cartridge> cartridges = state.cartridges;
    // Sorts a copy by unit. Stability matters if a unit occurs twice: the later entry stays later
    // in the file, and ReadMicrodrive keeps the last one it meets.
    std::stable_sort(cartridges.begin(), cartridges.end(),
                     [](const auto& a, const auto& b) { return a.unit < b.unit; });
    for (const Interface1SnapshotState::Cartridge& c : cartridges) {
      if (c.unit < 1 || c.unit > Interface1::kMaxUnits) continue;
      // The path and its terminating NUL, counted in the length.
      auto mdrv = MakeSZXBlock(SZXBlockId::mdrv, 12 + c.path.size() + 1);
      mdrv[10] = c.unit;
      mdrv[11] = c.motorOn ? 1 : 0;
      SZXWrite16(mdrv.data() + 12, c.headSector);
      SZXWrite16(mdrv.data() + 14, c.preambleWait);
      SZXWrite32(mdrv.data() + 16, static_cast<uint32_t>(c.path.size() + 1));
      // Only the path is copied. A path of 10 characters has a stored length of 11 and a body of
      // 23 bytes, and its terminating NUL, like the flags word at offset 8, relies on MakeSZXBlock
      // returning zeroed bytes.
      std::memcpy(mdrv.data() + 20, c.path.data(), c.path.size());
      Append(bytes, mdrv);
    }
  }
  if (const SnapshotPeripheral* if2 = image.FindPeripheral(PeripheralNumber(PeripheralId::zx_if2))) {
    if (if2->block.size() == kSZXIF2ROMSize) {
      const std::vector<uint8_t> block = EncodeSZXIF2R(if2->block.data(), if2->block.size());
      // An empty result is the encoder's failure. Interface 1 blocks may already be in bytes by
      // then, so its contents are incomplete on this return.
      if (block.empty()) return Status::out_of_memory;
      Append(bytes, block);
    }
  }
  if (const SnapshotPeripheral* printer = image.FindPeripheral(PeripheralNumber(PeripheralId::zx_printer))) {
    auto block = MakeSZXBlock(SZXBlockId::zxpr, 2);
    SZXWrite16(block.data() + 8, 1);
    Append(bytes, block);
    if (options.printerRoll) {
      // Rounds down to whole rows, because ReadSZXPrinterRoll rejects data that ends in a partial
      // row.
      const std::size_t whole = printer->block.size() / kSZXRollRowBytes * kSZXRollRowBytes;
      Append(bytes, zx_printer::EncodeRollBlock(memview(printer->block.data(), whole),
                                                options.compress));
    }
  }
  return Status::ok;
}

void AppendLate(const SnapshotImage& image, std::vector<uint8_t>& bytes) {
  if (image.FindPeripheral(PeripheralNumber(PeripheralId::kempston_mouse)) != nullptr) {
    auto block = MakeSZXBlock(SZXBlockId::amxm, 7);
    // Type 2 is the one for which ReadMouse attaches a Kempston mouse.
    block[8] = 2;
    Append(bytes, block);
  }
  if (const SnapshotPeripheral* mf = image.FindPeripheral(PeripheralNumber(PeripheralId::multiface))) {
    const std::vector<uint8_t>& own = mf->block;
    // The first two bytes are state and model. A shorter block has neither, so the entry's paging
    // flag and parameter stand in for them.
    const bool known = own.size() >= 2;
    const uint8_t state = known ? own[0]
                                : static_cast<uint8_t>(mf->pagedIn.value_or(false)
                                                           ? Multiface::kStatePagedIn : 0);
    const int32_t model = known ? own[1] : mf->parameter;
    // The file gets a full RAM in any case, filled with zeros if the entry has no RAM of the exact
    // size, since ReadMultiface expects that length.
    std::vector<uint8_t> ram(kSZXMultifaceRAMSize, 0);
    if (own.size() == 2 + kSZXMultifaceRAMSize) {
      std::copy(own.begin() + 2, own.end(), ram.begin());
    }
    // The RAM is deflated whenever that makes it smaller.
    std::vector<uint8_t> data;
    const bool deflated = Pack(ram, true, data);
    auto block = MakeSZXBlock(SZXBlockId::mfce, 2 + data.size());
    const bool small = image.model == Model::spectrum_16k || image.model == Model::spectrum_48k;
    // The model byte is 1 only for a 128 on a 16K or 48K. On other machines ReadMultiface derives
    // the model from the machine and ignores the byte.
    block[8] = small && model == Multiface::multiface_128 ? 1 : 0;
    uint8_t flags = 0;
    if (state & Multiface::kStatePagedIn) flags |= 0x01;
    if (deflated) flags |= 0x02;
    if (state & Multiface::kStateButtonLatched) flags |= 0x08;
    if ((state & Multiface::kStateVisible) == 0) {
      flags |= model == Multiface::multiface_1 ? 0x10 : 0x04;
    }
    block[9] = flags;
    std::copy(data.begin(), data.end(), block.begin() + 10);
    Append(bytes, block);
  }
  if (image.FindPeripheral(PeripheralNumber(PeripheralId::fuller_orator)) != nullptr) {
    Append(bytes, MakeSZXBlock(SZXBlockId::flor, 2));
  }
  if (const SnapshotPeripheral* drum = image.FindPeripheral(PeripheralNumber(PeripheralId::cheetah_specdrum))) {
    auto block = MakeSZXBlock(SZXBlockId::drum, 1);
    block[8] = drum->block.size() == 1 ? drum->block[0] : 0;
    Append(bytes, block);
  }
}

}  // namespace

Status AppendSZXAddOnBlocks(const SnapshotImage& image, SZXAddOnGroup group,
                            const SZXAddOnOptions& options, std::vector<uint8_t>& bytes) {
  // Of the three groups only the interfaces can fail; the other two return ok even when they have
  // nothing to write.
  switch (group) {
    case SZXAddOnGroup::interfaces:
      return AppendInterfaces(image, options, bytes);
    case SZXAddOnGroup::speech:
      if (const SnapshotPeripheral* speech =
              image.FindPeripheral(PeripheralNumber(PeripheralId::currah_uspeech))) {
        auto block = MakeSZXBlock(SZXBlockId::uspe, 1);
        block[8] = speech->pagedIn.value_or(false) ? 1 : 0;
        Append(bytes, block);
      }
      return Status::ok;
    case SZXAddOnGroup::late:
      AppendLate(image, bytes);
      return Status::ok;
  }
  return Status::ok;
}

void AppendSZXInputBlocks(const SnapshotImage& image, std::vector<uint8_t>& bytes) {
  // One raw block of either kind is enough to hold back both of the generated ones.
  if (HasRawBlock(image, "KEYB") || HasRawBlock(image, "JOY\0")) return;
  std::optional<EmulatedJoystick> inputs[3];
  for (const SnapshotJoystick& j : image.joysticks) {
    // If an input occurs more than once, its last entry wins. Inputs above 2 have no place in
    // these blocks and are ignored.
    if (j.input < 3) inputs[j.input] = j.type;
  }
  if (image.issue2 || inputs[0]) {
    Append(bytes, EncodeSZXKeyboard(image.issue2.value_or(false),
                                    SZXKeyboardJoystickValue(inputs[0].value_or(EmulatedJoystick::none))));
  }
  const bool kempston = image.FindPeripheral(PeripheralNumber(PeripheralId::kempston_joystick)) != nullptr;
  if (inputs[1] || inputs[2] || kempston) {
    uint8_t players[2];
    for (int k = 0; k < 2; ++k) {
      players[k] = inputs[k + 1] ? SZXControllerJoystickValue(*inputs[k + 1]) : kSZXNoJoystick;
    }
    // Player type 0 is the Kempston, so the flag is set only if neither player has one. An
    // attached Kempston interface with players 1 and 2 gives 1; with players 0 and 2 it gives 0.
    const uint32_t flags = (kempston && players[0] != 0 && players[1] != 0) ? 1 : 0;
    Append(bytes, EncodeSZXJoysticks(flags, players[0], players[1]));
  }
}

std::vector<std::string> SZXUnsavedState(const SnapshotImage& image) {
  std::vector<std::string> lines;
  if (!image.ay) return lines;
  // These flags tell whose chip the image holds. With 0, an attached Melodik and an attached
  // Fuller Box are both reported as left out; with 2 only the Fuller Box is, and with 1 neither.
  // An image without sound chip state reports nothing.
  const uint8_t saved = image.ay->flags;
  auto left = [&](PeripheralId id) {
    if (image.FindPeripheral(PeripheralNumber(id)) == nullptr) return;
    lines.push_back("The sound chip of the " + PeripheralName(id) +
                    " is not saved: the file holds only one sound chip");
  };
  // The built-in chip (flags 0) is saved before a Didaktik Melodik's
  // (flags 2), which is saved before a Fuller Box's (flags 1).
  if (saved == 0) left(PeripheralId::didaktic_melodik);
  if (saved != kSZXAYFullerBox) left(PeripheralId::fuller_box);
  return lines;
}

// ---- Blocks of the peripherals' own -------------------------------------------------

namespace {

const PeripheralDescriptor* FindByBlock(std::span<const PeripheralDescriptor> table,
                                        std::string_view id) {
  for (const PeripheralDescriptor& d : table) {
    // An empty tag marks a peripheral without a block of its own, which must not match.
    if (!d.snapshotBlock.empty() && d.snapshotBlock == id) return &d;
  }
  return nullptr;
}

const PeripheralDescriptor* FindById(std::span<const PeripheralDescriptor> table, int32_t id) {
  for (const PeripheralDescriptor& d : table) {
    if (static_cast<int32_t>(d.id) == id) return &d;
  }
  return nullptr;
}

}  // namespace

// Stores the body unexamined in the entry of the peripheral whose tag matches and returns its
// name; nullopt tells the caller that no descriptor in the table claims the block. The caller must
// make sure that bodySize bytes follow the header.
std::optional<std::string_view> ReadSZXOwnPeripheralBlock(const uint8_t* block, uint64_t bodySize,
                                                          SnapshotImage& image,
                                                          std::span<const PeripheralDescriptor> table) {
  const PeripheralDescriptor* d =
      FindByBlock(table, std::string_view(reinterpret_cast<const char*>(block), 4));
  if (d == nullptr) return std::nullopt;
  const uint8_t* body = block + kSZXBlockHeaderSize;
  image.AddPeripheral(static_cast<int32_t>(d->id)).block.assign(body, body + bodySize);
  return d->name;
}

void AppendSZXOwnPeripheralBlocks(const SnapshotImage& image, std::vector<uint8_t>& bytes,
                                  std::span<const PeripheralDescriptor> table) {
  for (const SnapshotPeripheral& entry : image.peripherals) {
    const PeripheralDescriptor* d = FindById(table, entry.id);
    // Tags that are not exactly four characters cannot fill the id field, and a peripheral with an
    // empty block gets no block in the file.
    if (d == nullptr || d->snapshotBlock.size() != 4 || entry.block.empty()) continue;
    // Kept as an offset, because resizing may move the buffer. The size written excludes the
    // header: a 10-byte block adds 18 bytes to the file and stores 10.
    const std::size_t at = bytes.size();
    bytes.resize(at + kSZXBlockHeaderSize);
    std::copy(d->snapshotBlock.begin(), d->snapshotBlock.end(), bytes.begin() + static_cast<long>(at));
    SZXWrite32(bytes.data() + at + 4, static_cast<uint32_t>(entry.block.size()));
    bytes.insert(bytes.end(), entry.block.begin(), entry.block.end());
  }
}
