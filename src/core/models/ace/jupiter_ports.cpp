// Jupiter Ace ports, the keyboard matrix, the speaker and the tape traps.

#include <vector>

#include "core/machine/host_key_pairs.h"
#include "core/models/ace/jupiter.h"
#include "core/tape/tape_deck.h"

namespace {

// Key codes (half-row in bits 0-2, column in bits 3-6).
constexpr uint8_t kAceKeyShift = Jupiter::kKeyShift;
constexpr uint8_t kAceKeySymbol = Jupiter::kKeySymbolShift;
constexpr uint8_t kAceKeyV = 0x00, kAceKeyJ = 0x09, kAceKeyN = 0x10, kAceKey3 = 0x14;
constexpr uint8_t kAceKeyM = 0x18, kAceKeyL = 0x19, kAceKeyO = 0x1A;
constexpr uint8_t kAceKey6 = 0x03, kAceKey5 = 0x04, kAceKey7 = 0x0B, kAceKey8 = 0x13, kAceKey0 = 0x23;

// The host's punctuation keys and the two keys each presses.
constexpr HostKeyPair kAceHostPairs[] = {
    {0x40, kAceKeyShift, kAceKey0},    {0x80, kAceKeySymbol, kAceKeyO},
    {0x100, kAceKeySymbol, kAceKeyM},  {0x200, kAceKeySymbol, kAceKeyN},
    {0x400, kAceKeySymbol, kAceKeyJ},  {0x800, kAceKeySymbol, kAceKeyL},
    {0x1000, kAceKeySymbol, kAceKey3}, {0x2000, kAceKeySymbol, kAceKeyV},
    {0x4000, kAceKeySymbol, kAceKey7},
};

// The emulated cursor keys (with SHIFT; fire presses nothing) and the Cursor
// joystick, for left, right, up, down and fire. Up is 6 and down 7 on the
// Ace, the reverse of the Sinclair machines.
constexpr uint8_t kAceCursorKeys[4] = {kAceKey5, kAceKey8, kAceKey6, kAceKey7};
constexpr uint8_t kAceCursorJoystick[5] = {kAceKey5, kAceKey8, kAceKey6, kAceKey7, kAceKey0};

// Clears the data bit of a key when the port selects its half-row.
void ApplyKey(uint8_t key, uint16_t port, uint8_t& value) {
  const uint32_t row = key & 7u;
  const uint32_t column = (key >> 3) & 15u;
  if (column > 4) return;
  if (!(port & (1u << (15 - row)))) value &= static_cast<uint8_t>(~(1u << (4 - column)));
}

}  // namespace

void Jupiter::PressKey(KeyboardState& state, uint16_t keyCode) const {
  const uint32_t row = keyCode & 7u;
  const uint32_t column = (keyCode >> 3) & 15u;
  if (keyCode > 0x7F || column > 4) return;
  state.matrix[7 - row] |= static_cast<uint8_t>(1u << (4 - column));
}

void Jupiter::UpdateKeyboardRows(const KeyboardState& state) {
  KeyboardState effective = state;
  ApplyActiveControllerKeys(effective);

  PressHostKeyPairs(*this, effective, kAceHostPairs);

  const uint16_t cursorWord = GetJoystickDirections(effective, EmulatedJoystick::native_cursor_keys);
  const uint16_t joystickWord = GetJoystickDirections(effective, EmulatedJoystick::cursor);
  for (uint32_t bit = 0; bit < 4; ++bit) {
    if (cursorWord & (1u << bit)) {
      PressKey(effective, kAceKeyShift);
      PressKey(effective, kAceCursorKeys[bit]);
    }
  }
  for (uint32_t bit = 0; bit < 5; ++bit) {
    if (joystickWord & (1u << bit)) PressKey(effective, kAceCursorJoystick[bit]);
  }
  m_effectiveRows = effective.matrix;
  m_anyKeyRow = effective.matrix != decltype(effective.matrix){};
}

void Jupiter::SetSpeaker(bool on) { m_beeper.SetLevel(m_z80.TStates, on); }

uint8_t Jupiter::ReadPort(uint16_t port) {
  if (TakeInputChange()) UpdateKeyboardRows(GetInputState());

  if (port & 1) {
    uint8_t value = 0x20;
    for (uint32_t i = 0; i < m_portBus.readerCount; ++i) m_portBus.readers[i]->Read(port, value);
    return value;
  }

  // Any even port: the keyboard, and the speaker goes off. Bit 5 is the
  // tape's input: while the tape gives a signal (a sampled recording, or any
  // block the load trap does not take) the ROM's loader times its edges
  // there.
  SetSpeaker(false);
  uint8_t value = 0x3F;
  if (const MachineTapeDeck* deck = m_context.GetTapeDeck();
      deck && !deck->IsIdle() && !deck->GetEarLevel()) {
    value = 0x1F;
  }
  const bool assisting = Spooler().GetKeyboardAssistState() != 0;
  if (assisting) {
    const uint16_t assist = Spooler().GetKeyboardAssistKey();
    if (assist != 0xFFFF) {
      for (uint8_t k : {static_cast<uint8_t>(assist >> 8), static_cast<uint8_t>(assist & 0xFF)}) {
        if (k != kNoKey) ApplyKey(k, port, value);
      }
    }
  }
  if (m_anyKeyRow && Spooler().GetKeyboardAssistState() == 0) {
    for (uint32_t row = 0; row < 8; ++row) {
      if (!(port & (1u << (8 + row)))) value &= static_cast<uint8_t>(~m_effectiveRows[row]);
    }
  }

  // The load trap looks only where the ROM's load routine reads the port.
  if (m_z80.InstructionStartPC == kLoadTrapAddress) {
    if (auto* deck = dynamic_cast<TapeDeck*>(m_context.GetTapeDeck())) {
      if (!IsIdleTapePhase(deck->phase)) LoadTrap(*deck);
    }
  }
  return value;
}

void Jupiter::WritePort(uint16_t port, uint8_t value) {
  if (port & 1) {
    for (uint32_t i = 0; i < m_portBus.writerCount; ++i) m_portBus.writers[i]->Write(port, value);
    return;
  }
  SetSpeaker(true);

  // The ROM's save routine: the bytes go to the deck as one block.
  velvz80::Z80& z = m_z80;
  if (value != 0 || z.IFF1 || (z.C() != 0 && z.C() != 0xFF) || z.B() != 0 || z.L() != 0) return;
  MachineTapeDeck* deck = m_context.GetTapeDeck();
  if (deck == nullptr || !deck->IsRecording()) return;
  // DE counts the bytes still to go plus one: 0 would make a length of
  // 0xFFFF, so only a DE of at least 1 reaching no further than the top of
  // the address space is taken.
  const uint32_t de = z.DE.W;
  if (de == 0 || uint32_t{z.IY.W} + de > 0x10000) return;
  const auto start = static_cast<uint16_t>(z.IY.W + 1);
  const auto length = static_cast<uint16_t>(de - 1);
  if (!deck->RecordJupiterSave(*this, start, length, z.C() != 0)) return;
  z.DE.W = 0xFFFF;
  z.AF.Lo() = static_cast<uint8_t>(z.AF.Lo() & ~1u);
  z.PC = ReadWord(z.SP);
  z.SP = static_cast<uint16_t>(z.SP + 2);
}

void Jupiter::LoadTrap(TapeDeck& deck) {
  if (!deck.HasTape() || m_z80.InstructionStartPC != kLoadTrapAddress) return;
  velvz80::Z80& z = m_z80;
  if (ReadWord(static_cast<uint16_t>(z.SP + 2)) != kLoadTrapCaller) return;
  const std::vector<CassetteBlock>& blocks = deck.GetBlocks();
  if (deck.currentBlock >= blocks.size()) return;
  const CassetteBlock& block = blocks[deck.currentBlock];
  const CassetteBlock::Bytes* bytes = block.GetDataBytes();
  // An Ace TAP block holds the bytes and their checksum. The other byte
  // blocks (TZX above all) hold what the ROM puts on tape: a flag byte (0 a
  // header, 0xFF data) before them, which the ROM compares with the one it
  // was asked for (in H here). A block one byte longer than the count
  // without a flag is taken as an Ace TAP block in a TZX.
  bool flagged = false;
  bool takes = bytes != nullptr;
  if (takes && block.type != CassetteBlockType::jupiter_ace) {
    flagged = bytes->size() != uint32_t{z.DE.W} + 1;
    takes = HoldsFlaggedTapeBytes(block.type) && !(flagged && bytes->empty());
  }
  const bool autoStopStart = m_settings.TapeAutoStopStart;
  if (!takes) {
    // The ROM listens, but the tape holds something else first (a pause, a
    // tone): with automatic stop and start the tape runs on to the block.
    if (autoStopStart && deck.paused) deck.Resume();
    return;
  }
  // A block whose signal has been playing has used up bytes the copy below
  // needs: it is taken from its start again.
  if (deck.GetBytePosition() != 0) deck.MoveToBlock(deck.currentBlock);

  auto leave = [&](uint16_t count, uint8_t checksum, uint8_t last) {
    z.DE.W = count;
    z.SP = static_cast<uint16_t>(z.SP + 4);
    z.PC = kLoadTrapReturn;
    z.HL.W = static_cast<uint16_t>(checksum * 256 + last);
    deck.NextBlock();
    // With automatic stop and start the tape waits at the next block until
    // the ROM listens again (a program that loads in parts reads its next
    // header later, not while the tape has run past it).
    if (autoStopStart && !IsIdleTapePhase(deck.phase)) deck.Pause();
  };
  if (flagged) {
    const uint8_t flag = deck.ReadNextByte();
    const uint8_t wanted = z.HL.Hi();
    // A header where data is wanted, or the other way round: the ROM gives
    // up on the block as on a bad checksum, and the load goes on past it.
    if (flag != wanted) {
      leave(z.DE.W, static_cast<uint8_t>(flag ^ wanted), flag);
      return;
    }
  }

  const bool load = (z.AF_.Lo() & 1) != 0;  // verify otherwise
  uint16_t address = z.IY.W;
  uint16_t count = z.DE.W;
  uint8_t checksum = 0;
  uint8_t last = 0;
  while (!IsIdleTapePhase(deck.phase)) {
    const uint8_t byte = deck.ReadNextByte();
    last = byte;
    if (load) {
      WriteByte(address, byte);
    } else if (ReadByte(address) != byte) {
      break;
    }
    checksum ^= byte;
    ++address;
    --count;
    if (count == 0) {
      if (!IsIdleTapePhase(deck.phase)) checksum ^= deck.ReadNextByte();
      break;
    }
  }
  leave(count, checksum, last);
}
