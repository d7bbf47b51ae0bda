// ZX80 and ZX81 ports, the keyboard matrix and the tape traps.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/basic/character_table.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/host_key_pairs.h"
#include "core/machine/machine_tape_deck.h"
#include "core/models/zx8x/zx81.h"
#include "core/models/zx8x/zx81_keys.h"
#include "core/peripherals/sound_boards.h"
#include "core/tape/cassette_block.h"

namespace {

constexpr int32_t kHardwareLogVerbose = 3;

// Key indices (row x 5 + bit).
constexpr uint8_t kZX81KeyShift = 0;
constexpr uint8_t kZX81KeyX = 2;
constexpr uint8_t kZX81KeyV = 4;
constexpr uint8_t kZX81Key5 = 19;
constexpr uint8_t kZX81Key0 = 20;
constexpr uint8_t kZX81Key8 = 22;
constexpr uint8_t kZX81Key7 = 23;
constexpr uint8_t kZX81Key6 = 24;
constexpr uint8_t kZX81KeyEnter = 30;
constexpr uint8_t kZX81KeyL = 31;
constexpr uint8_t kZX81KeyJ = 33;
constexpr uint8_t kZX81KeyDot = 36;
constexpr uint8_t kZX81NoKey = 0xFF;

// The ZX81 ROM's LOAD: the routine and the byte and bit readers it calls
// (NAME follows at 0x03A8), where the bit reader's IN comes back to after
// the byte reader was called for a byte of the name (0x034A, 0x0369) or of
// the program (0x037F).
constexpr uint16_t kZX81LoadStart = 0x0340;
constexpr uint16_t kZX81LoadEnd = 0x03A8;
constexpr uint16_t kZX81ProgramByteReturn = 0x037F;
// The ROMs' system variable E_LINE, where the saved memory ends.
constexpr uint16_t kZX80ELine = 0x400A;
constexpr uint16_t kZX81ELine = 0x4014;

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The ZX81 codes of a name that ends at the first code with bit 7 set, as
// text; nullopt when none ends within the bytes.
std::optional<std::string> NameBeforeBit7(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> codes;
  for (uint8_t b : bytes) {
    codes.push_back(static_cast<uint8_t>(b & 0x7F));
    if (b & 0x80) return ZXBytesToText(*GetZX81CharacterTable(), memview(codes.data(), codes.size()));
  }
  return std::nullopt;
}

// The name of the ZX81 program a block holds: a .p81 block's own, a .p or .81
// file's name without its extension, the name at the front of a TZX block;
// nullopt for a block that is no ZX81 program.
std::optional<std::string> ProgramName(const CassetteBlock& block, const DataSource* tape) {
  if (block.type == CassetteBlockType::zx81) {
    const std::string& own = block.Payload<CassetteBlock::ZX81Block>().name;
    if (!own.empty()) return own;
    if (!tape) return std::nullopt;
    const std::filesystem::path file =
        tape->GetMember().empty() ? tape->GetPath() : std::filesystem::path(tape->GetMember());
    return file.stem().string();
  }
  if (block.type == CassetteBlockType::tzx_generalised_data) {
    if (const CassetteBlock::Bytes* data = block.GetDataBytes()) return NameBeforeBit7(*data);
  }
  return std::nullopt;
}

// The program files of a name in a folder: NAME.p or NAME.81, any letter
// case, in name order.
std::vector<std::filesystem::path> ProgramFilesNamed(const std::filesystem::path& folder,
                                                     const std::string& name) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::filesystem::path file = it->path().filename();
    const std::string extension = file.extension().string();
    if (!SameTextIgnoringCase(extension, ".p") && !SameTextIgnoringCase(extension, ".81")) continue;
    if (SameTextIgnoringCase(file.stem().string(), name)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The host's punctuation keys and the key pairs they press.
constexpr HostKeyPair kZX81HostPairs[] = {
    {0x40, kZX81KeyShift, kZX81Key0},  {0x80, kZX81KeyShift, kZX81KeyX},
    {0x200, kZX81KeyShift, kZX81KeyDot}, {0x400, kZX81KeyShift, kZX81KeyJ},
    {0x800, kZX81KeyShift, kZX81KeyL},  {0x2000, kZX81KeyShift, kZX81KeyV},
};

// Keys of the emulated cursor keys and Cursor joystick: left, right, up,
// down, fire.
constexpr uint8_t kZX81CursorKeys[5][2] = {
    {kZX81KeyShift, kZX81Key5}, {kZX81KeyShift, kZX81Key8},    {kZX81KeyShift, kZX81Key7},
    {kZX81KeyShift, kZX81Key6}, {kZX81KeyShift, kZX81KeyEnter}};
constexpr uint8_t kZX81CursorJoystick[5] = {kZX81Key5, kZX81Key8, kZX81Key7, kZX81Key6, kZX81Key0};

}  // namespace

void ZX81::PressKey(KeyboardState& state, uint16_t keyCode) const {
  if (keyCode >= 40) return;
  state.matrix[keyCode / 5] |= static_cast<uint8_t>(1u << (keyCode % 5));
}

void ZX81::UpdateKeyboardRows(const KeyboardState& state) {
  KeyboardState effective = state;
  ApplyActiveControllerKeys(effective);

  PressHostKeyPairs(*this, effective, kZX81HostPairs);

  const uint16_t cursorWord = GetJoystickDirections(effective, EmulatedJoystick::native_cursor_keys);
  const uint16_t joystickWord = GetJoystickDirections(effective, EmulatedJoystick::cursor);
  for (int bit = 0; bit < 5; ++bit) {
    if (cursorWord & (1u << bit)) {
      // The ZX80 ROM has no key for fire.
      if (bit == 4 && IsZX80ROM()) continue;
      PressKey(effective, kZX81CursorKeys[bit][0]);
      PressKey(effective, kZX81CursorKeys[bit][1]);
    }
    if (joystickWord & (1u << bit)) PressKey(effective, kZX81CursorJoystick[bit]);
  }
  m_effectiveRows = effective.matrix;
  m_anyKeyRow = effective.matrix != decltype(effective.matrix){};
}

uint8_t ZX81::ReadPort(uint16_t port) {
  uint8_t value = 0xFF;
  if (TakeInputChange()) UpdateKeyboardRows(GetInputState());

  for (uint32_t i = 0; i < m_portBus.readerCount; ++i) m_portBus.readers[i]->Read(port, value);
  if (port & 1) return value;
  const uint16_t pc = m_z80.InstructionStartPC;
  // The ROM's LOAD without a tape in the deck, or waiting for a named
  // program, hears no signal on bit 7 (and tests BREAK as it waits).
  if (m_loadWaiting || (pc >= kZX81LoadStart && pc < kZX81LoadEnd)) {
    if (HearsNoTape(pc)) value &= 0x7F;
  }
  if (pc == zx81_keys::kZX81KeyboardScan && m_knownEditorWait) NoteKeyboardScan();

  // The ULA's port: any even address.
  if (!m_nmiGeneratorOn && !m_vsyncActive) SetVSync(true);

  const bool assisting = Spooler().GetKeyboardAssistState() != 0;
  const uint16_t assist = assisting ? Spooler().GetKeyboardAssistKey() : 0xFFFF;
  if (assist != 0xFFFF) {
    for (uint8_t k : {static_cast<uint8_t>(assist >> 8), static_cast<uint8_t>(assist & 0xFF)}) {
      if (k >= 40) continue;
      if (!(port & (1u << (8 + k / 5)))) value &= static_cast<uint8_t>(~(1u << (k % 5)));
    }
  }
  if (m_anyKeyRow && Spooler().GetKeyboardAssistState() == 0) {
    for (uint32_t row = 0; row < 8; ++row) {
      if (!(port & (1u << (8 + row)))) value &= static_cast<uint8_t>(~m_effectiveRows[row]);
    }
  }

  // The traps are looked at only where the ROM's tape routines read the
  // keyboard port.
  const bool saveAt = IsZX80ROM() ? pc == kZX80SaveAddress
                                  : !m_z80.IFF1 && ReadWord(m_z80.SP) == kZX81SaveReturnOnStack;
  const bool loadAt = pc == (IsZX80ROM() ? kZX80LoadAddress : kZX81LoadAddress);
  if (saveAt || loadAt) {
    if (MachineTapeDeck* deck = m_context.GetTapeDeck()) {
      if (saveAt) TrapTapeSave(*deck);
      if (loadAt) {
        TrapTapeLoad(*deck);
      }
    }
  }
  return value;
}

void ZX81::WritePort(uint16_t port, uint8_t value) {
  if (IsTracingPorts()) TracePortWrite(port, value);
  if (m_settings.HardwareLogLevel >= kHardwareLogVerbose) {
    VelvyLog::Get().Log(0, std::string(kTag) +
                               "Stopping VSYNC due to writing to any port. m _linecntr = " +
                               std::to_string(GetLineCounter()) +
                               ". ts = " + std::to_string(m_z80.TStates));
  }
  SetVSync(false);

  for (uint32_t i = 0; i < m_portBus.writerCount; ++i) {
    Peripheral* device = m_portBus.writers[i];
    // A write the Chroma 81 takes may change the colour mode.
    if (device->Write(port, value) && device == m_chroma) UpdateColourMode();
  }

  if (IsZX80Model()) return;
  if (!(port & 2)) {
    if (m_settings.HardwareLogLevel >= kHardwareLogVerbose) {
      VelvyLog::Get().Log(0, std::string(kTag) + "Disabling NMI generator");
    }
    SetNMIGenerator(false);
  }
  if (!(port & 1)) {
    if (m_settings.HardwareLogLevel >= kHardwareLogVerbose) {
      VelvyLog::Get().Log(0, std::string(kTag) + "Enabling NMI generator");
    }
    SetNMIGenerator(true);
  }
}

uint8_t ZX81::ReadQSBoardRegister() {
  return m_qsBoard ? static_cast<AYBoard*>(m_qsBoard)->GetChip().ReadRegister() : 0xFF;
}

void ZX81::WriteQSBoardRegister(uint8_t value, uint32_t tstate) {
  if (m_qsBoard) static_cast<AYBoard*>(m_qsBoard)->GetChip().WriteRegister(value, tstate);
}

void ZX81::SelectQSBoardRegister(uint8_t reg) {
  if (m_qsBoard) static_cast<AYBoard*>(m_qsBoard)->GetChip().SelectRegister(reg);
}

void ZX81::TrapTapeSave(MachineTapeDeck& deck) {
  if (m_z80.IFF1) return;
  if (IsZX80ROM()) {
    if (m_z80.InstructionStartPC != kZX80SaveAddress) return;
    const uint16_t length = static_cast<uint16_t>(ReadWord(0x400A) - 0x4000);
    if (!deck.RecordZX80Save(*this, length)) return;
    m_z80.SP = static_cast<uint16_t>(m_z80.SP + 2);
    m_z80.PC = kZX80TapeReturn;
    return;
  }
  if (ReadWord(m_z80.SP) != kZX81SaveReturnOnStack) return;
  const uint16_t eLine = ReadWord(0x4014);
  if (eLine < 0x4100) return;
  // The name: the bytes from HL up to the one with bit 7 set (the whole
  // address space at most).
  std::vector<uint8_t> codes;
  uint16_t a = m_z80.HL.W;
  for (uint32_t n = 0; n < 0x10000; ++n, ++a) {
    const uint8_t b = ReadByte(a);
    codes.push_back(static_cast<uint8_t>(b & 0x7F));
    if (b & 0x80) break;
  }
  const std::string name =
      ZXBytesToText(*GetZX81CharacterTable(), memview(codes.data(), codes.size()));
  if (!deck.RecordZX81Save(*this, static_cast<uint16_t>(eLine - 0x4009), name)) return;
  m_z80.SP = static_cast<uint16_t>(m_z80.SP + 2);
  m_z80.PC = kZX81TapeReturn;
}

std::optional<std::string> ZX81::GetLoadName() const {
  // The bit reader has pushed DE, the name's address with bit 15 set for no
  // name, above the byte reader's return address. NAME marked the name's
  // last code with bit 7.
  if (ReadWord(static_cast<uint16_t>(m_z80.SP + 2)) == kZX81ProgramByteReturn) return std::nullopt;
  const uint16_t name = ReadWord(m_z80.SP);
  if (name & 0x8000) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (uint16_t a = name; bytes.size() < 256; ++a) {
    bytes.push_back(ReadByte(a));
    if (bytes.back() & 0x80) break;
  }
  return NameBeforeBit7(bytes);
}

bool ZX81::FindNamedProgram(MachineTapeDeck& deck, const std::string& name) {
  // The tape's next program of the name, from the block in play or next
  // round to the one before it (as if the tape were wound back).
  const std::shared_ptr<const DataSource> tape = deck.GetImageSource();
  const std::vector<CassetteBlock>& blocks = deck.GetBlocks();
  const uint64_t count = blocks.size();
  const uint64_t current = deck.GetCurrentBlock();
  for (uint64_t n = 0; n < count; ++n) {
    const uint64_t index = (current + n) % count;
    const std::optional<std::string> own = ProgramName(blocks[index], tape.get());
    if (!own || !SameTextIgnoringCase(*own, name)) continue;
    if (index == current && deck.HasBlockInPlay()) return true;
    return deck.MoveToBlock(index);
  }
  // The file of the name beside the tape (beside the archive it came from).
  if (!tape || tape->GetKind() == DataSourceKind::Memory || tape->GetPath().empty()) return false;
  std::filesystem::path folder = tape->GetPath().parent_path();
  if (folder.empty()) folder = ".";
  for (const std::filesystem::path& file : ProgramFilesNamed(folder, name)) {
    auto source = std::make_shared<DataSource>();
    source->SetPath(file);
    const Status inserted = deck.InsertTape(source);
    const std::string loading = std::string(kTag) + "LOAD \"" + name + "\": " + file.string();
    if (inserted == Status::ok) {
      VelvyLog::Get().Log(0, loading + " goes into the deck");
      return true;
    }
    VelvyLog::Get().Log(1, loading + " cannot be read (" + StatusToString(inserted) + ")");
  }
  return false;
}

bool ZX81::HearsNoTape(uint16_t pc) {
  const bool inLoad = !IsZX80ROM() && pc >= kZX81LoadStart && pc < kZX81LoadEnd;
  const MachineTapeDeck* deck = m_context.GetTapeDeck();
  const bool tapeIn = deck && deck->HasTape();
  if (m_loadWaiting) {
    const std::shared_ptr<const DataSource> tape = tapeIn ? deck->GetImageSource() : nullptr;
    if (!inLoad || tape != m_loadWaitTape) {
      m_loadWaiting = false;
      m_loadWaitTape.reset();
    }
  }
  return inLoad && (!tapeIn || m_loadWaiting);
}

void ZX81::TrapTapeLoad(MachineTapeDeck& deck) {
  if (!deck.HasTape()) return;
  const bool zx80 = IsZX80ROM();
  if (m_z80.InstructionStartPC != (zx80 ? kZX80LoadAddress : kZX81LoadAddress)) return;
  if (!zx80) {
    // The bit reader goes on reading after the IN that found nothing, told
    // of once.
    if (m_loadWaiting) return;
    if (const std::optional<std::string> name = GetLoadName(); name && !FindNamedProgram(deck, *name)) {
      const std::shared_ptr<const DataSource> tape = deck.GetImageSource();
      std::string where = "the tape";
      if (tape && tape->GetKind() != DataSourceKind::Memory && !tape->GetPath().empty()) {
        std::filesystem::path folder = tape->GetPath().parent_path();
        where += " nor its folder " + (folder.empty() ? std::string(".") : folder.string()) + " (as " +
                 *name + ".p or " + *name + ".81)";
      }
      const std::string text = "LOAD \"" + *name + "\": neither " + where + " holds the program; the " +
                               GetModelName() + " waits for the tape (BREAK stops it)";
      VelvyLog::Get().Log(1, std::string(kTag) + text);
      m_context.AddMessageForUser(text, MessageStyle::warning, 0);
      if (deck.HasBlockInPlay()) deck.Stop();
      m_loadWaiting = true;
      m_loadWaitTape = tape;
      return;
    }
  }
  if (!deck.HasBlockInPlay()) {
    deck.Play();
  } else if (deck.GetBytePosition() != 0) {
    // The block's signal has been playing and has used up bytes that the
    // copy below needs: the block is taken from its start again.
    deck.MoveToBlock(deck.GetCurrentBlock());
  }
  const std::vector<CassetteBlock>& blocks = deck.GetBlocks();
  const uint64_t current = deck.GetCurrentBlock();
  if (current >= blocks.size()) return;
  const CassetteBlock& block = blocks[current];
  const CassetteBlock::Bytes* data = block.GetDataBytes();
  if (data == nullptr) return;

  const uint16_t count = static_cast<uint16_t>(data->size());
  bool inName = !zx80 && block.type == CassetteBlockType::tzx_generalised_data;
  uint16_t target = zx80 ? 0x4000 : 0x4009;
  // The ROM stops once the address reaches E_LINE, which comes in with the
  // bytes: a file longer than that loads no further.
  const uint16_t eLine = zx80 ? kZX80ELine : kZX81ELine;
  for (uint32_t i = 0; i < count; ++i) {
    if (!deck.HasBlockInPlay()) break;
    const uint8_t b = deck.ReadNextByte();
    if (inName) {
      if (b & 0x80) inName = false;
      continue;
    }
    WriteByte(target++, b);
    if (target > eLine + 1 && target >= ReadWord(eLine)) break;
  }
  m_z80.SP = static_cast<uint16_t>(m_z80.SP + (zx80 ? 2 : 4));
  m_z80.PC = zx80 ? kZX80TapeReturn : kZX81TapeReturn;
  deck.NextBlock();
  if (deck.HasBlockInPlay()) deck.Stop();
}
