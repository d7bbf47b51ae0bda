// ZX80 and ZX81 ports, the keyboard matrix and the tape traps.

#include <string>
#include <vector>

#include "core/basic/character_table.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/host_key_pairs.h"
#include "core/machine/machine_tape_deck.h"
#include "core/models/zx8x/zx81.h"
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
  const uint16_t pc = m_z80.InstructionStartPC;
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

void ZX81::TrapTapeLoad(MachineTapeDeck& deck) {
  if (!deck.HasTape()) return;
  const bool zx80 = IsZX80ROM();
  if (m_z80.InstructionStartPC != (zx80 ? kZX80LoadAddress : kZX81LoadAddress)) return;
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
  for (uint32_t i = 0; i < count; ++i) {
    if (!deck.HasBlockInPlay()) break;
    const uint8_t b = deck.ReadNextByte();
    if (inName) {
      if (b & 0x80) inName = false;
      continue;
    }
    WriteByte(target++, b);
  }
  m_z80.SP = static_cast<uint16_t>(m_z80.SP + (zx80 ? 2 : 4));
  m_z80.PC = zx80 ? kZX80TapeReturn : kZX81TapeReturn;
  deck.NextBlock();
  if (deck.HasBlockInPlay()) deck.Stop();
}
