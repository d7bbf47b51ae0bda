#pragma once

// Sound sources of an emulated machine. Each renders one audio frame per
// emulated frame: 882 signed 16-bit mono samples, 20 ms at 44100 Hz. The
// machine starts and ends every device's frame; afterwards the host adds the
// frames of the devices that are switched on into its own buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

// Samples in one audio frame.
inline constexpr std::size_t kAudioFrameSamples = 882;

// What a device is; selects its volume setting and its switch in the mix.
enum class AudioDeviceKind : int32_t {
  beeper = 0,      // the speaker: BeeperVolume, EmulateBeeper
  tape_noise = 1,  // the machine's tape signal: TapeVolume, TapeHearNoises
  ay = 2,          // AY-3-8912: AYVolume, EmulateAY
  speech = 3,      // SP0256-AL2: SpeechVolume, HearSpeech
  samples = 4,     // the SpecDrum's DAC: SamplesVolume, HearSamples
};

// The volume setting of the kind (percent); 100 for any other kind.
int32_t VolumeSettingForKind(AudioDeviceKind kind);
// Whether the settings switch the kind on in the host's mix; any other kind
// is always mixed.
bool IsAudioKindEnabled(AudioDeviceKind kind);

// a + b, held at the ends of the 16-bit range instead of wrapping round (a
// wrap turns a loud peak into a full-scale click of the other sign).
inline int16_t MixSample(int16_t a, int16_t b) {
  int32_t sum = int32_t{a} + int32_t{b};
  if (sum > INT16_MAX) return INT16_MAX;
  if (sum < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(sum);
}

// Adds `frame` into `buffer` sample by sample with MixSample. Nothing is
// added when the sizes differ.
void MixFrameInto(std::vector<int16_t>& buffer, const std::vector<int16_t>& frame);

class EmulatedAudioDevice {
 public:
  explicit EmulatedAudioDevice(AudioDeviceKind kind) : m_kind(kind) {}
  // Virtual so that a device may be deleted through this base safely.
  virtual ~EmulatedAudioDevice() = default;
  EmulatedAudioDevice(const EmulatedAudioDevice&) = delete;
  EmulatedAudioDevice& operator=(const EmulatedAudioDevice&) = delete;

  // Stores the volume in percent; anything above 100, and any negative
  // value, becomes 100.
  virtual void SetVolume(int32_t volume);
  // Start and end of every emulated frame.
  virtual void StartFrame() = 0;
  virtual void EndFrame() = 0;
  // The end of a frame whose sound nobody takes (the host is muted, or the
  // kind is left out of its mix): the device keeps its own state in step but
  // may leave its frame of samples unfinished. Default: EndFrame.
  virtual void EndUnheardFrame() { EndFrame(); }
  // Adds the finished frame into the host's frame buffer.
  virtual void MixInto(std::vector<int16_t>& buffer) = 0;

  // Passes the volume setting of this device's kind to SetVolume. Every
  // concrete device's constructor calls it once its kind is stored; the host
  // calls it again after the settings change.
  void ApplyVolumeSetting();

  AudioDeviceKind GetKind() const { return m_kind; }
  int32_t GetVolume() const { return m_volume; }

 protected:
  AudioDeviceKind m_kind;
  int32_t m_volume = 100;
};

// The machine's ordered list of its sound devices. It does not own them: each
// belongs to whoever created it, which adds it when it is made and removes it
// before deleting it.
class AudioDeviceList {
 public:
  // Appends the device unless it is in the list already; false then (or for
  // null).
  bool Add(EmulatedAudioDevice* device);
  // Removes the device, closing the gap; false when it was not listed.
  bool Remove(EmulatedAudioDevice* device);
  bool Contains(const EmulatedAudioDevice* device) const;

  // StartFrame / EndFrame of every device, in list order.
  void StartFrame();
  void EndFrame();
  // ApplyVolumeSetting of every device.
  void ApplyVolumeSettings();

  std::size_t size() const { return m_devices.size(); }
  bool empty() const { return m_devices.empty(); }
  EmulatedAudioDevice* operator[](std::size_t i) const { return m_devices[i]; }
  std::vector<EmulatedAudioDevice*>::const_iterator begin() const { return m_devices.begin(); }
  std::vector<EmulatedAudioDevice*>::const_iterator end() const { return m_devices.end(); }

 private:
  std::vector<EmulatedAudioDevice*> m_devices;
};
