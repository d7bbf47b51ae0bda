// The GIF recorder's share of the tick.

#include "core/host/gif_recorder.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"

void HostPartDeleter::operator()(GifRecorder* recorder) const { delete recorder; }

void MachineHost::CountGifFrame() {
  if (m_gifRecorder && m_gifRecorder->IsOpen() && m_machine) m_gifRecorder->CountFrame(*m_machine);
}
