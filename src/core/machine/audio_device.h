#pragma once

// Sound sources of an emulated machine. Each renders one audio frame per
// emulated frame: signed 16-bit mono samples at 44100 a second of the
// machine's own clock. A frame gets its share of that sample clock, so a
// 48K frame (69888 T-states at 3.5 MHz) has 880 or 881 samples and one of
// the Jupiter Ace (65000 at 3.25 MHz) 882. The machine starts and ends every
// device's frame; afterwards the host adds the frames of the devices that
// are switched on into its own buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

struct MachineSettings;

// Output samples a second.
inline constexpr uint32_t kAudioSampleRate = 44100;
// Samples in a frame of 20 ms: the frame of a device that is not told
// otherwise.
inline constexpr std::size_t kAudioFrameSamples = 882;
// The most samples a frame is given (a frame of up to 40 ms).
inline constexpr std::size_t kMaxAudioFrameSamples = 2 * kAudioFrameSamples;

// Where one emulated frame falls on the sample clock.
struct AudioFrameTiming {
  std::size_t samples = kAudioFrameSamples;  // the frame's share of samples
  uint32_t frameLength = 0;                   // T-states; 0 when not known
  uint32_t clockHz = 0;                       // the machine's clock; 0 when not known
  // How far the last sample boundary before the frame lies behind its first
  // T-state, in units of 1 / kAudioSampleRate T-states (below clockHz).
  uint32_t phase = 0;
};

// A machine's sample clock: gives each frame its share, carrying the
// fraction of a sample from frame to frame.
class AudioSampleClock {
 public:
  // The timing of the next frame of `frameLength` T-states at `clockHz`;
  // without a clock or a length, a frame of kAudioFrameSamples.
  AudioFrameTiming NextFrame(uint32_t frameLength, uint32_t clockHz);

 private:
  uint64_t m_remainder = 0;  // below the clock, in units of 1 / kAudioSampleRate T-states
};

// What a device is; selects its volume setting and its switch in the mix.
enum class AudioDeviceKind : int32_t {
  beeper = 0,      // the speaker: BeeperVolume, EmulateBeeper
  tape_noise = 1,  // the machine's tape signal: TapeVolume, TapeHearNoises
  ay = 2,          // AY-3-8912: AYVolume, EmulateAY
  speech = 3,      // SP0256-AL2: SpeechVolume, HearSpeech
  samples = 4,     // the SpecDrum's DAC: SamplesVolume, HearSamples
};

// The volume setting of the kind (percent); 100 for any other kind.
int32_t VolumeSettingForKind(const MachineSettings& settings, AudioDeviceKind kind);
// Whether the settings switch the kind on in the host's mix; any other kind
// is always mixed.
bool IsAudioKindEnabled(const MachineSettings& settings, AudioDeviceKind kind);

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

// The constant-offset blocker of an AC-coupled output, y[n] = x[n] - x[n-1]
// + 0.999 y[n-1] at the output's 44100 Hz: a tone swings about 0 as it did,
// and a level held returns to 0 in a fraction of a second. It works in
// 1/65536 of a level; the decay and the output truncate toward 0, so a held
// level comes to exactly 0, and the output stays within the input's own
// range either side of 0.
class OffsetBlocker {
 public:
  // Takes the offset out of `count` levels into `out`; false when the output
  // is silence throughout (the blocker at rest on the levels' one value),
  // `out` then left as it was.
  bool Run(const int16_t* levels, int16_t* out, std::size_t count);
  // At rest on `level`: the coupling has settled on it (while nothing was
  // heard, say), and that level held gives silence.
  void Settle(int16_t level) {
    m_input = level;
    m_output = 0;
  }

 private:
  int32_t m_input = 0;   // the last level taken in
  int64_t m_output = 0;  // the last output, in 1/65536
};

class EmulatedAudioDevice {
 public:
  explicit EmulatedAudioDevice(AudioDeviceKind kind) : m_kind(kind) {}
  // Virtual so that a device may be deleted through this base safely.
  virtual ~EmulatedAudioDevice() = default;
  EmulatedAudioDevice(const EmulatedAudioDevice&) = delete;
  EmulatedAudioDevice& operator=(const EmulatedAudioDevice&) = delete;

  // Stores the volume in percent; anything above 100, and any negative
  // value, becomes 100. A device starts at 100; the machine gives it the
  // volume setting of its kind when it is added (Machine::AddAudioDevice)
  // and again when the settings change (ApplyAudioVolumes).
  virtual void SetVolume(int32_t volume);
  // The frame's place on the sample clock, then StartFrame.
  void BeginFrame(const AudioFrameTiming& timing) {
    m_frame = timing;
    StartFrame();
  }
  // Start and end of every emulated frame. A device makes FrameSamples()
  // samples for the frame.
  virtual void StartFrame() = 0;
  virtual void EndFrame() = 0;
  // The end of a frame whose sound nobody takes (the host is muted, or the
  // kind is left out of its mix): the device keeps its own state in step but
  // may leave its frame of samples unfinished. Default: EndFrame.
  virtual void EndUnheardFrame() { EndFrame(); }
  // Adds the finished frame into the host's frame buffer.
  virtual void MixInto(std::vector<int16_t>& buffer) = 0;

  AudioDeviceKind GetKind() const { return m_kind; }
  int32_t GetVolume() const { return m_volume; }
  const AudioFrameTiming& FrameTiming() const { return m_frame; }
  std::size_t FrameSamples() const { return m_frame.samples; }

 protected:
  AudioDeviceKind m_kind;
  int32_t m_volume = 100;
  AudioFrameTiming m_frame;  // of the frame begun last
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

  // BeginFrame / EndFrame of every device, in list order.
  void StartFrame(const AudioFrameTiming& timing);
  void EndFrame();

  std::size_t size() const { return m_devices.size(); }
  bool empty() const { return m_devices.empty(); }
  EmulatedAudioDevice* operator[](std::size_t i) const { return m_devices[i]; }
  std::vector<EmulatedAudioDevice*>::const_iterator begin() const { return m_devices.begin(); }
  std::vector<EmulatedAudioDevice*>::const_iterator end() const { return m_devices.end(); }

 private:
  std::vector<EmulatedAudioDevice*> m_devices;
};
