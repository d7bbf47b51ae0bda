/*
 * Ties the speech add-ons to their SP0256-AL2 chip and makes the boards. The chip joins the audio
 * only once Initialise has found an allophone pack; from then on PortSpeechBoard decodes the ports
 * and hands writes and status reads to the shared methods here. Both bring the chip up to the
 * machine's time first, so the queue they see is that of the moment of access.
 */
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
  // A pack with a sample rate of 0 counts as no pack: the chip stays out of the audio and
  // m_initialised keeps its value.
  if (loaded && SP0256AL2::GetPackSampleRate() != 0) {
    AddChipToAudio();
    m_initialised = true;
  }
  return m_initialised;
}

void SpeechBoard::OnDetach() { m_chip->ReleaseWait(); }

void SpeechBoard::WriteAllophone(uint8_t value, bool strobe) {
  m_chip->CatchUp();
  m_chip->WriteAllophone(value, strobe);
}

uint8_t SpeechBoard::ReadStatus(SpeechStatus status) {
  m_chip->CatchUp();
  const std::size_t waiting = m_chip->QueueLength();
  switch (status) {
    // With one code waiting, roomInQueue gives 0x80 and queueFull 0x00; with two the answers swap.
    case SpeechStatus::roomInQueue: return waiting < 2 ? 0x80 : 0x00;
    case SpeechStatus::queueFull: return waiting >= 2 ? 0x80 : 0x00;
    case SpeechStatus::idle: return (!m_chip->IsPlaying() && waiting == 0) ? 1 : 0;
    case SpeechStatus::none: break;
  }
  return 0xFF;
}

// ---- Construction -----------------------------------------------------------------

// Their Initialise loads the allophone pack and fails without one.
std::unique_ptr<Peripheral> MakeFullerOrator(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<PortSpeechBoard<PeripheralId::fuller_orator>>(machine);
}

std::unique_ptr<Peripheral> MakeDKSpeechSynth(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<PortSpeechBoard<PeripheralId::dk_speech_synth>>(machine);
}

std::unique_ptr<Peripheral> MakeBigMouth(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<PortSpeechBoard<PeripheralId::big_mouth>>(machine);
}

std::unique_ptr<Peripheral> MakeCheetahSweetTalker(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<PortSpeechBoard<PeripheralId::cheetah_sweet_talker>>(machine);
}

std::unique_ptr<Peripheral> MakeDatelVoxBox(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<PortSpeechBoard<PeripheralId::datel_vox_box>>(machine);
}

std::unique_ptr<Peripheral> CreateSpeechBoard(Machine& machine, PeripheralId id) {
  // An id without a row in kSpeechBoards stops here, before the factory could make another kind of
  // peripheral for it.
  if (!board_table::Holds(kSpeechBoards, id)) return nullptr;
  return CorePeripheralFactory::Instance().Create(machine, static_cast<int32_t>(id), {});
}
