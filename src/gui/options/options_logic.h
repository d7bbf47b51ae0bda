#pragma once

// The arithmetic of the options dialog and its pages, apart from the
// controls so that it can be checked without a display: the choice of the
// first page, the reset prompt, the speed buttons, the RAM size and rate
// lists, the bounds applied when storing, and which reset a change of the
// machine pages asks for.

#include <array>
#include <cstdint>
#include <string>

#include "core/database/config.h"
#include "core/foundations/enums.h"

namespace options {

inline constexpr unsigned kPageCount = 21;
// The page index meaning "the page shown last".
inline constexpr unsigned kLastPage = 22;

// Bits of the dialog's reset reasons, in the order of the prompt's lines.
enum ResetReason : uint32_t {
  RomConfig = 1,
  PeripheralConfig = 2,
  Interface1Config = 4,
  RamSize = 8,
  MachineConfig = 16,
  KeyboardJoystickConfig = 32,
};

// The page a dialog opens on: the requested one, or the stored last page
// for kLastPage; any index not below the page count gives 0.
unsigned InitialPage(unsigned requested, uint64_t lastPage);
inline constexpr const char* kResetQuestion = "Do you wish to reset the machine for changes to take effect?\n";
// The prompt's line of each bit, bit 1 first.
inline constexpr std::array<const char*, 6> kResetReasonLines{
    "\n - ROM configuration changed",        "\n - Peripheral configuration changed",
    "\n - Interface 1 configuration changed", "\n - RAM size changed",
    "\n - Machine configuration changed",    "\n - Keyboard or joystick configuration changed"};
// The question and one line per set bit, in bit order; each piece passes
// through `translate`.
std::string ResetPromptText(uint32_t reasons, std::string (*translate)(const char*) = nullptr);
std::string RestartPromptText();

// The speed buttons of the General page, on the slider's value.
int32_t SpeedDown(int32_t value);
int32_t SpeedUp(int32_t value);
int32_t ClampValue(int64_t value, int32_t low, int32_t high);

struct RamSizeEntry {
  const char* text;
  uint16_t kilobytes;
};
inline constexpr std::array<RamSizeEntry, 2> kZX8xRAMSizes{{{"1k (unexpanded)", 1}, {"16k", 16}}};
inline constexpr std::array<RamSizeEntry, 4> kJupiterRAMSizes{{{"3k (standard)", 3},
                                                               {"19k (16k + standard)", 19},
                                                               {"35k (32k + standard)", 35},
                                                               {"51k (48k + standard)", 51}}};
// The entry of a size; 0 when the list has no such size.
template <std::size_t N>
int RamSizeIndex(const std::array<RamSizeEntry, N>& list, uint32_t kilobytes) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i].kilobytes == kilobytes) return static_cast<int>(i);
  }
  return 0;
}

// The AAC average byte rates a recording may use.
inline constexpr std::array<int32_t, 4> kAacRates = kAacAverageByteRates;
// The entry of a rate; 0 for any other rate.
int AacRateIndex(int32_t rate);
// The rate of an entry; 12000 for an index outside the list.
int32_t AacRateOfIndex(int index);
inline constexpr int32_t kDefaultAacRate = kAacAverageByteRates[0];
inline constexpr int32_t kDefaultVideoBitRate = 800000;
inline constexpr int32_t kMinVideoBitRate = 65536;
inline constexpr int32_t kMaxVideoBitRate = 32000000;
inline constexpr int32_t kMinEncodeWidth = 128;
inline constexpr int32_t kMaxEncodeWidth = 4096;
inline constexpr int32_t kMinEncodeHeight = 64;
inline constexpr int32_t kMaxEncodeHeight = 2048;

// A stored index shown in a choice of `count` entries: itself, or 0 when
// it is outside the choice.
int ChoiceIndex(int64_t stored, int count);

// The settings of the ZX Spectrum page that may ask for a reset.
struct SpectrumHardware {
  bool lateTimings = true;
  bool issue2 = false;
  bool plus3DriveB = false;
  bool multiface128 = false;
  bool multiface1Visible = true;
  bool genuineKempston = true;
};
// The reset reasons of a change from `before` to `after` on a running
// machine of `model` (none: no machine) with the Multiface and the Kempston
// joystick interface attached or not.
uint32_t SpectrumResetReasons(const SpectrumHardware& before, const SpectrumHardware& after,
                              Model model, bool multifaceAttached, bool kempstonAttached);

// The settings of the ZX80, ZX81, Jupiter ACE page that may ask for one.
struct Zx8xHardware {
  bool zx80UseZX81ROM = false;
  uint32_t zx80RAM = 16;
  uint32_t zx81RAM = 16;
  uint32_t jupiterRAM = 19;
};
uint32_t Zx8xResetReasons(const Zx8xHardware& before, const Zx8xHardware& after, Model model);

// Whether the Peripherals page lists a peripheral id for a model: what the
// peripheral table gives, the same as a machine of that model answers.
bool IsPeripheralSupportedByModel(int32_t id, Model model);

}  // namespace options
