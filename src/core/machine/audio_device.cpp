/*
 * Works out how many samples each emulated frame gets, passes that timing to the listed devices,
 * and holds the arithmetic that shapes and sums their sound. AudioSampleClock carries the sample
 * fraction between frames, and AudioDeviceList hands one timing to its devices in list order.
 * OffsetBlocker likewise keeps its state between calls, so both must see frames in sequence.
 */
#include "core/machine/audio_device.h"

#include <algorithm>

#include "core/machine/machine_settings.h"

int32_t VolumeSettingForKind(const MachineSettings& config, AudioDeviceKind kind) {
  switch (kind) {
    case AudioDeviceKind::beeper: return config.BeeperVolume;
    case AudioDeviceKind::tape_noise: return config.TapeVolume;
    case AudioDeviceKind::ay: return config.AYVolume;
    case AudioDeviceKind::speech: return config.SpeechVolume;
    case AudioDeviceKind::samples: return config.SamplesVolume;
  }
  return 100;
}

bool IsAudioKindEnabled(const MachineSettings& config, AudioDeviceKind kind) {
  switch (kind) {
    case AudioDeviceKind::beeper: return config.EmulateBeeper;
    case AudioDeviceKind::tape_noise: return config.TapeHearNoises;
    case AudioDeviceKind::ay: return config.EmulateAY;
    case AudioDeviceKind::speech: return config.HearSpeech;
    case AudioDeviceKind::samples: return config.HearSamples;
  }
  return true;
}

bool OffsetBlocker::Run(const int16_t* levels, int16_t* out, std::size_t count) {
  if (count == 0) return false;
  // A held level is skipped only once the decay has reached 0; until then the tail still has to be
  // written out. The state needs no update here, since the last input already equals these levels.
  if (m_output == 0 && std::all_of(levels, levels + count, [rest = m_input](int16_t x) { return x == rest; })) {
    return false;
  }
  int32_t input = m_input;
  int64_t output = m_output;
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t x = levels[i];
    // A step from 0 to 1000 gives 65536000, heard as 1000; holding it gives 65470464, heard as
    // 999. The product with 999 can exceed 32 bits, hence the 64-bit state.
    output = (int64_t{x - input} << 16) + output * 999 / 1000;
    input = x;
    out[i] = static_cast<int16_t>(output / 65536);
  }
  m_input = input;
  m_output = output;
  return true;
}

AudioFrameTiming AudioSampleClock::NextFrame(uint32_t frameLength, uint32_t clockHz) {
  AudioFrameTiming timing;
  if (frameLength == 0 || clockHz == 0) return timing;
  timing.frameLength = frameLength;
  timing.clockHz = clockHz;
  m_remainder %= clockHz;  // the clock may have changed
  timing.phase = static_cast<uint32_t>(m_remainder);
  // With 69888 T-states at 3500000 Hz the first frame gets 880 samples and leaves 2060800; adding
  // that makes the second frame 881 and leaves 621600.
  const uint64_t total = m_remainder + uint64_t{frameLength} * kAudioSampleRate;
  uint64_t samples = total / clockHz;
  m_remainder = total % clockHz;
  if (samples > kMaxAudioFrameSamples) {
    // A frame far longer than any machine's: cut short, and the clock
    // starts again on a boundary.
    samples = kMaxAudioFrameSamples;
    m_remainder = 0;
  }
  timing.samples = static_cast<std::size_t>(samples);
  return timing;
}

void MixFrameInto(std::vector<int16_t>& buffer, const std::vector<int16_t>& frame) {
  if (buffer.size() != frame.size()) return;
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = MixSample(buffer[i], frame[i]);
}

void EmulatedAudioDevice::SetVolume(int32_t volume) {
  // Compared unsigned: negative values count as huge and end at 100 too.
  m_volume = static_cast<uint32_t>(volume) > 100u ? 100 : volume;
}

bool AudioDeviceList::Add(EmulatedAudioDevice* device) {
  if (device == nullptr || Contains(device)) return false;
  // A device listed twice would begin and end each frame twice.
  m_devices.push_back(device);
  return true;
}

bool AudioDeviceList::Remove(EmulatedAudioDevice* device) {
  auto it = std::find(m_devices.begin(), m_devices.end(), device);
  if (it == m_devices.end()) return false;
  m_devices.erase(it);
  return true;
}

bool AudioDeviceList::Contains(const EmulatedAudioDevice* device) const {
  return std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end();
}

void AudioDeviceList::StartFrame(const AudioFrameTiming& timing) {
  // Devices must not add or remove list entries from these calls, as that would invalidate the
  // loop's iterators.
  for (EmulatedAudioDevice* device : m_devices) device->BeginFrame(timing);
}

void AudioDeviceList::EndFrame() {
  for (EmulatedAudioDevice* device : m_devices) device->EndFrame();
}
