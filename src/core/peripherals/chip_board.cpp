/*
 * Links one chip's audio device to the machine; the pointer AddAudio saves makes RemoveAudio
 * harmless when repeated or never preceded by AddAudio.
 */
#include "core/peripherals/chip_board.h"

#include "core/machine/machine.h"

ChipBoardBase::ChipBoardBase(Machine& machine, PeripheralId id)
    : Peripheral(&machine, id), m_machine(machine) {}

void ChipBoardBase::AddAudio(EmulatedAudioDevice* device) {
  m_machine.AddAudioDevice(device);
  m_audio = device;
}

void ChipBoardBase::RemoveAudio() {
  if (!m_audio) return;
  m_machine.RemoveAudioDevice(m_audio);
  m_audio = nullptr;
}
