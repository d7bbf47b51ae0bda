// Port FE, the keyboard matrix, the EAR and MIC bits and the ROM SAVE capture.

#include <initializer_list>

#include "core/basic/spectrum_texts.h"
#include "core/models/spectrum/speccy.h"

namespace {

uint16_t K(const char* name) { return ZXKeyFromName(name); }

// The host keys that the Spectrum types as key pairs, by bit of input word 0:
// DELETE and ; . , - = # / '.
struct KeyPair {
  uint16_t bit;
  const char* first;
  const char* second;
};
constexpr KeyPair kSpectrumHostPairs[] = {
    {6, "Caps Shift", "0"},    {7, "Symbol Shift", "O"},  {8, "Symbol Shift", "M"},
    {9, "Symbol Shift", "N"},  {10, "Symbol Shift", "J"}, {11, "Symbol Shift", "L"},
    {12, "Symbol Shift", "3"}, {13, "Symbol Shift", "V"}, {14, "Symbol Shift", "7"},
};

// Keys pressed by the key-pressing joystick kinds: left, right, up, down,
// fire; each one or two keys.
struct JoystickKeys {
  EmulatedJoystick kind;
  const char* keys[5][2];
};
const JoystickKeys kJoystickKeys[] = {
    {EmulatedJoystick::native_cursor_keys,
     {{"Caps Shift", "5"}, {"Caps Shift", "8"}, {"Caps Shift", "7"}, {"Caps Shift", "6"},
      {"Caps Shift", "Symbol Shift"}}},
    {EmulatedJoystick::cursor, {{"5", nullptr}, {"8", nullptr}, {"7", nullptr}, {"6", nullptr}, {"0", nullptr}}},
    {EmulatedJoystick::sinclair_if2_port_1,
     {{"6", nullptr}, {"7", nullptr}, {"9", nullptr}, {"8", nullptr}, {"0", nullptr}}},
    {EmulatedJoystick::sinclair_if2_port_2,
     {{"1", nullptr}, {"2", nullptr}, {"4", nullptr}, {"3", nullptr}, {"5", nullptr}}},
};

}  // namespace

void Speccy::PressKey(KeyboardState& state, uint16_t keyCode) const {
  if (keyCode >= 40) return;  // 0xFF no key, 127 an unknown name, 128 fire
  const uint32_t r = keyCode & 7;
  const uint32_t c = (keyCode >> 3) & 15;
  state.matrix[7 - r] |= static_cast<uint8_t>(1u << (4 - c));
}

void Speccy::SetBorderColour(uint8_t colour) {
  m_lastPortFEWrite = static_cast<uint8_t>((m_lastPortFEWrite & 0xF8) | (colour & 7));
}

void Speccy::SetPortFELatch(uint8_t value) {
  m_lastPortFEWrite = value;
  // What came earlier in the frame is not known: show the whole frame so.
  m_display.RestartBorder(0, value & 7);
}

void Speccy::UpdateKeyboardRows(const KeyboardState& state) {
  KeyboardState effective = state;
  ApplyActiveControllerKeys(effective);

  const uint16_t hostWord = effective.directions[0];
  for (const KeyPair& pair : kSpectrumHostPairs) {
    if (hostWord & (1u << pair.bit)) {
      PressKey(effective, K(pair.first));
      PressKey(effective, K(pair.second));
    }
  }

  for (const JoystickKeys& joystick : kJoystickKeys) {
    const uint16_t word = GetJoystickDirections(effective, joystick.kind);
    for (int bit = 0; bit < 5; ++bit) {
      if (!(word & (1u << bit))) continue;
      for (const char* key : joystick.keys[bit]) {
        if (key != nullptr) PressKey(effective, K(key));
      }
    }
  }
  m_effectiveRows = effective.matrix;
  m_anyKeyRow = effective.matrix != decltype(effective.matrix){};
  m_keyCacheValid = false;
}

void Speccy::UpdatePortHooks() {
  ClearQuickEarRead();  // a peripheral may read the port now
  m_portBus.Rebuild(*this);
  m_portReadSpeech = GetPeripheral(static_cast<int32_t>(PeripheralId::currah_uspeech));
  m_portReadOverride = GetPeripheral(static_cast<int32_t>(PeripheralId::currah_usource));
}

bool Speccy::IsPeripheralSupported(int32_t id) const {
  return IsPeripheralTakenBy(id, static_cast<Model>(m_model));
}

uint8_t Speccy::ReadPort(uint16_t port) {
  // While an RZX recording plays, its recorded values answer every read.
  if (m_context.IsPlayingInputRecording()) return m_context.ReadRecordedPort(port);

  if (TakeInputChange()) UpdateKeyboardRows(GetInputState());

  uint8_t value = 0xFF;
  bool handled = false;
  // The peripherals in their order, then the 128K family's built-in AY,
  // then the speech cartridge.
  for (uint32_t i = 0; i < m_portBus.readerCount; ++i) handled |= m_portBus.readers[i]->Read(port, value);
  if (m_builtInAY && (port & ay_ports::kSpectrum128.readMask) == ay_ports::kSpectrum128.readAt) {
    value = m_builtInAY->GetChip().ReadRegister();
    handled = true;
  }
  if (m_portReadSpeech) handled |= m_portReadSpeech->Read(port, value);
  if (m_portReadOverride && m_portReadOverride->Read(port, value)) return value;
  if (handled) return value;
  if (port & 1) return ReadFloatingBus(port);

  // The ULA. Bit 6 is the EAR input; with nothing on it, it follows the EAR
  // output (and, on an issue 2 board, the MIC output too).
  value = 0xBF;
  const bool smallModel = m_model <= static_cast<int32_t>(Model::spectrum_48k);
  if ((m_lastPortFEWrite & 0x10) || (m_issue2 && smallModel && (m_lastPortFEWrite & 0x08))) {
    value = 0xFF;
  }

  MachineTapeDeck* tape = m_context.GetTapeDeck();
  if (tape && tape->ReadEar(*this, value)) return value;
  // A read the deck holds quiet, which nothing else here wants (no
  // peripheral or cartridge reads ports, the sound chip does not decode this
  // one, no key is down, no keyboard assist types, no recording is made):
  // the processor answers its next ones from the deck's level alone.
  if (tape && tape->HoldsReadQuiet(this, m_z80.InstructionStartPC) &&
      m_portBus.readerCount == 0 && !m_portReadSpeech && !m_portReadOverride &&
      !m_anyKeyRow && Spooler().GetKeyboardAssistState() == 0 && !m_context.IsRZXRecording()) {
    SetQuickEarRead({tape, m_z80.InstructionStartPC, port, static_cast<uint8_t>(value & 0xBF)});
  }

  // Keyboard assist is asked only while it types.
  const uint16_t assist = Spooler().GetKeyboardAssistState() != 0 ? Spooler().GetKeyboardAssistKey() : 0xFFFF;
  if (assist != 0xFFFF) {
    for (uint16_t k : {static_cast<uint16_t>(assist >> 8), static_cast<uint16_t>(assist & 0xFF)}) {
      if (k >= 40) continue;
      if (!(port & (1u << (15 - (k & 7))))) value &= static_cast<uint8_t>(~(1u << (4 - ((k >> 3) & 15))));
    }
  }

  // While keyboard assist types, the front end's keys are not read.
  if (!m_anyKeyRow || Spooler().GetKeyboardAssistState() != 0) return value;

  // The row cache holds only what the keyboard matrix gives for one high
  // address byte; everything else (EAR, keyboard assist) is applied afresh on
  // every read, so a key typed by keyboard assist never lingers in the cache.
  const uint8_t high = static_cast<uint8_t>(port >> 8);
  if (!m_keyCacheValid || m_cachedHighByte != high) {
    uint8_t bits = 0x1F;
    for (int i = 0; i < 8; ++i) {
      if (!(high & (1u << i))) bits &= static_cast<uint8_t>(~m_effectiveRows[static_cast<std::size_t>(i)]);
    }
    m_cachedKeyBits = bits & 0x1F;
    m_cachedHighByte = high;
    m_keyCacheValid = true;
  }
  return static_cast<uint8_t>(value & (0xE0 | m_cachedKeyBits));
}

void Speccy::WritePort(uint16_t port, uint8_t value) {
  // IsPortWriteDecoded tells which writes reach anything here: keep the two
  // in step.
  bool handled = false;
  for (uint32_t i = 0; i < m_portBus.writerCount; ++i) handled |= m_portBus.writers[i]->Write(port, value);
  // The 128K family's built-in AY: register select and data write end the
  // write.
  if (m_builtInAY && m_builtInAY->WriteAt(ay_ports::kSpectrum128, port, value, m_z80.TStates)) return;
  if (handled || (port & 1)) return;

  const uint32_t now = m_z80.TStates;
  m_lastPortFEWrite = value;
  if (m_beeper) m_beeper->SetEarMic(now, (value & 0x10) != 0, (value & 0x08) != 0);
  m_display.AddBorderChange(now, value & 7);
  TryCaptureROMSave(port, value);
}

bool Speccy::TryCaptureROMSave(uint16_t port, uint8_t value) {
  if ((port & 0xFF) != 0xFE || (value & 0x08) != 0) return false;
  MachineTapeDeck* tape = m_context.GetTapeDeck();
  if (!tape || !tape->IsRecording()) return false;
  velvz80::Z80& z = m_z80;
  const uint8_t aAlt = z.AF_.Hi();
  if (z.IFF1 || (aAlt != 0x00 && aAlt != 0xFF) || z.B() != 0) return false;
  // DE counts the bytes still to go plus one: 0 would make a length of
  // 0xFFFF, so only a DE of at least 1 within the address space is taken.
  const uint32_t de = z.DE.W;
  if (de == 0 || uint32_t{z.IX.W} + de > 0x10000) return false;
  const uint16_t start = static_cast<uint16_t>(z.IX.W + 1);
  const uint16_t length = static_cast<uint16_t>(de - 1);
  if (!tape->RecordSpectrumSave(*this, start, length, (aAlt & 0x80) != 0)) return false;
  // Finish the ROM's SAVE routine in the processor's place.
  std::swap(z.AF, z.AF_);
  z.DE.W = 0xFFFF;
  z.IX.W = static_cast<uint16_t>(start + length);
  z.PC = ReadWord(z.SP);
  z.SP = static_cast<uint16_t>(z.SP + 2);
  return true;
}
