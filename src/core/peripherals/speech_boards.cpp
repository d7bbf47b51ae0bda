#include "core/peripherals/speech_boards.h"

#include "core/machine/machine.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/peripherals/peripheral_makers.h"

// ---- Shared part --------------------------------------------------------------

SpeechBoard::SpeechBoard(Machine& machine, PeripheralId id)
    : ChipBoard(machine, id, std::make_unique<SP0256AL2>(machine)) {}

bool SpeechBoard::Initialise() {
  const bool loaded = SP0256AL2::LoadAllophonePack(GetSettings().AYLogLevel);
  m_chip->SetPitch(100);
  if (loaded && SP0256AL2::GetPackSampleRate() != 0) {
    AddChipToAudio();
    m_initialised = true;
  }
  return m_initialised;
}

void SpeechBoard::OnDetach() { m_chip->ReleaseWait(); }

bool SpeechBoard::WriteAllophoneIf(bool selected, uint8_t value, bool strobe) {
  if (!selected) return false;
  m_chip->CatchUp();
  m_chip->WriteAllophone(value, strobe);
  return true;
}

// ---- Fuller Orator --------------------------------------------------------------

FullerOrator::FullerOrator(Machine& machine) : SpeechBoard(machine, PeripheralId::fuller_orator) {}

bool FullerOrator::Read(uint16_t address, uint8_t& value) {
  if ((address & 0xFF) != 0xBF) return false;
  m_chip->CatchUp();
  value = m_chip->QueueLength() < 2 ? 0x80 : 0x00;
  return true;
}

bool FullerOrator::Write(uint16_t address, uint8_t value) {
  return WriteAllophoneIf((address & 0xFF) == 0x9F, value);
}

// ---- DK'Tronics Speech Synthesizer ---------------------------------------------

DKSpeechSynth::DKSpeechSynth(Machine& machine)
    : SpeechBoard(machine, PeripheralId::dk_speech_synth) {}

bool DKSpeechSynth::Read(uint16_t address, uint8_t& value) {
  if (address != 0x007F) return false;
  m_chip->CatchUp();
  value = m_chip->QueueLength() >= 2 ? 0x80 : 0x00;
  return true;
}

bool DKSpeechSynth::Write(uint16_t address, uint8_t value) {
  return WriteAllophoneIf(address == 0x007F, value);
}

// ---- Big Mouth ------------------------------------------------------------------

BigMouth::BigMouth(Machine& machine) : SpeechBoard(machine, PeripheralId::big_mouth) {
  m_chip->SetStrobeEnable(true);
}

bool BigMouth::Read(uint16_t address, uint8_t& value) {
  if (address != 0x0045) return false;
  m_chip->CatchUp();
  value = (!m_chip->IsPlaying() && m_chip->QueueLength() == 0) ? 1 : 0;
  return true;
}

bool BigMouth::Write(uint16_t address, uint8_t value) {
  if (address == 0x0047) return true;
  return WriteAllophoneIf(address == 0x0043, value, (value & 0x40) != 0);
}

// ---- Cheetah Sweet Talker ---------------------------------------------------------

CheetahSweetTalker::CheetahSweetTalker(Machine& machine)
    : SpeechBoard(machine, PeripheralId::cheetah_sweet_talker) {
  m_chip->SetHoldsWait(true);
}

bool CheetahSweetTalker::Write(uint16_t address, uint8_t value) {
  return WriteAllophoneIf((address & 7) == 7, value);
}

// ---- Datel Vox Box ------------------------------------------------------------------

DatelVoxBox::DatelVoxBox(Machine& machine) : SpeechBoard(machine, PeripheralId::datel_vox_box) {
  m_chip->SetHoldsWait(true);
}

bool DatelVoxBox::Write(uint16_t address, uint8_t value) {
  return WriteAllophoneIf((address & 0xFF) == 0xA1, value);
}

// ---- Construction -----------------------------------------------------------------

// Their Initialise loads the allophone pack and fails without one.
std::unique_ptr<Peripheral> MakeFullerOrator(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<FullerOrator>(machine);
}

std::unique_ptr<Peripheral> MakeDKSpeechSynth(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<DKSpeechSynth>(machine);
}

std::unique_ptr<Peripheral> MakeBigMouth(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<BigMouth>(machine);
}

std::unique_ptr<Peripheral> MakeCheetahSweetTalker(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<CheetahSweetTalker>(machine);
}

std::unique_ptr<Peripheral> MakeDatelVoxBox(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<DatelVoxBox>(machine);
}

std::unique_ptr<Peripheral> CreateSpeechBoard(Machine& machine, PeripheralId id) {
  switch (id) {
    case PeripheralId::fuller_orator:
    case PeripheralId::dk_speech_synth:
    case PeripheralId::big_mouth:
    case PeripheralId::cheetah_sweet_talker:
    case PeripheralId::datel_vox_box:
      return CorePeripheralFactory::Instance().Create(machine, static_cast<int32_t>(id), {});
    default:
      return nullptr;
  }
}
