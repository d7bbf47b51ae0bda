/*
 * Answers the dialog's questions from arguments and constant tables alone, keeping no state, so
 * the functions can be called in any order. Stored numbers are brought into range here before a
 * control or a setting uses them. The two reset functions compare the settings before and after an
 * edit and return reason bits, which ResetPromptText turns into the lines of one question.
 */
#include "options/options_logic.h"

#include <algorithm>

#include "core/peripherals/peripheral_registry.h"

namespace options {

unsigned InitialPage(unsigned requested, uint64_t lastPage) {
  // Only 22 reads the stored page; 21 is merely out of range and gives 0. The check is made in 64
  // bits, so a huge stored value cannot wrap into a valid page when narrowed.
  const uint64_t page = requested == kLastPage ? lastPage : requested;
  return page < kPageCount ? static_cast<unsigned>(page) : 0u;
}

std::string ResetPromptText(uint32_t reasons, std::string (*translate)(const char*)) {
  auto text = [translate](const char* piece) { return translate ? translate(piece) : std::string(piece); };
  std::string prompt = text(kResetQuestion);
  for (std::size_t bit = 0; bit < kResetReasonLines.size(); ++bit) {
    if ((reasons & (1u << bit)) != 0) prompt += text(kResetReasonLines[bit]);
  }
  return prompt;
}

std::string RestartPromptText() {
  return "Would you like to restart Velvane for the requested changes to take effect?";
}

// Division drops the remainder, so the result is a multiple of ten: 100 gives 90, 105 also gives
// 90, and 10 gives 0, raised to 1.
int32_t SpeedDown(int32_t value) { return std::max<int32_t>(1, ((value - 10) / 10) * 10); }

int32_t SpeedUp(int32_t value) { return std::min<int32_t>(1000, ((value + 10) / 10) * 10); }

int32_t ClampValue(int64_t value, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

int AacRateIndex(int32_t rate) {
  for (std::size_t i = 0; i < kAacRates.size(); ++i) {
    if (kAacRates[i] == rate) return static_cast<int>(i);
  }
  return 0;
}

int32_t AacRateOfIndex(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= kAacRates.size()) return kDefaultAacRate;
  return kAacRates[static_cast<std::size_t>(index)];
}

int ChoiceIndex(int64_t stored, int count) {
  return stored >= 0 && stored < count ? static_cast<int>(stored) : 0;
}

uint32_t SpectrumResetReasons(const SpectrumHardware& before, const SpectrumHardware& after,
                              Model model, bool multifaceAttached, bool kempstonAttached) {
  if (model == Model::none) return 0;
  const bool small = model == Model::spectrum_16k || model == Model::spectrum_48k;
  bool reset = false;
  if (before.lateTimings != after.lateTimings) {
    // Late timings count only on the 16K, 48K and 128K; the same change on a +3 asks for nothing.
    reset |= small || model == Model::spectrum_128k;
  }
  if (before.issue2 != after.issue2) reset |= small;
  if (before.plus3DriveB != after.plus3DriveB) reset |= model == Model::spectrum_plus3;
  if (before.multiface128 != after.multiface128) reset |= small && multifaceAttached;
  if (before.multiface1Visible != after.multiface1Visible) reset |= multifaceAttached;
  if (before.genuineKempston != after.genuineKempston) reset |= kempstonAttached;
  return reset ? MachineConfig : 0u;
}

uint32_t Zx8xResetReasons(const Zx8xHardware& before, const Zx8xHardware& after, Model model) {
  uint32_t reasons = 0;
  // Only the running model's own settings count: new ZX81 RAM while a ZX80 runs gives 0.
  switch (model) {
    case Model::zx80:
      if (before.zx80UseZX81ROM != after.zx80UseZX81ROM) reasons |= MachineConfig;
      if (before.zx80RAM != after.zx80RAM) reasons |= RamSize;
      break;
    case Model::zx81:
      if (before.zx81RAM != after.zx81RAM) reasons |= RamSize;
      break;
    case Model::ace:
      if (before.jupiterRAM != after.jupiterRAM) reasons |= RamSize;
      break;
    default: break;
  }
  return reasons;
}

bool IsPeripheralSupportedByModel(int32_t id, Model model) { return IsPeripheralTakenBy(id, model); }

}  // namespace options
