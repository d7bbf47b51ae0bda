// The GIF recorder's share of the tick.

#include "core/host/machine_host.h"

void HostPartDeleter::operator()(GifRecorder* recorder) const {
  // No recorder can be made before GIF recording is part of the build.
  (void)recorder;
}

void MachineHost::CountGifFrame() {}
