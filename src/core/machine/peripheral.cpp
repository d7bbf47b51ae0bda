/*
 * Supplies the behaviour a device falls back on when it overrides nothing, plus the feature, ROM
 * and paging bookkeeping. Three bit masks share one numbering: supported features are listed,
 * switchable ones may change, and the state mask holds which are on. Paging and settings go
 * through the owner, and both cope with a null owner. DumpInfo writes the common lines first, then
 * hands the same list to the virtual DumpState.
 */
#include "core/machine/peripheral.h"

#include <algorithm>
#include <array>

#include "core/foundations/formatting.h"
#include "core/machine/machine.h"

namespace {

// Indexed by the numeric value of PeripheralFeature, so the order must follow the enum.
constexpr std::array<const char*, 3> kFeatureNames = {
    "Activation Button",
    "Character Generator",
    "Colour Board",
};

}  // namespace

std::string PeripheralFeatureName(PeripheralFeature feature) {
  const int32_t n = static_cast<int32_t>(feature);
  // The signed comparison sends negative values to the fallback too; 3 gives "<Unknown feature
  // 3>".
  if (n >= 0 && n < static_cast<int32_t>(kFeatureNames.size())) {
    return kFeatureNames[static_cast<std::size_t>(n)];
  }
  return "<Unknown feature " + std::to_string(n) + ">";
}

Peripheral::Peripheral(PeripheralOwner* owner, PeripheralId id) : m_owner(owner), m_id(id) {}

const MachineSettings& Peripheral::GetSettings() const {
  if (const Machine* machine = m_owner != nullptr ? m_owner->GetMachine() : nullptr) {
    return machine->GetSettings();
  }
  // Static because a reference is returned: it must outlive the call.
  static const MachineSettings defaults;  // never changed
  return defaults;
}

Peripheral::~Peripheral() = default;

std::string Peripheral::GetName() const {
  if (!m_displayName.empty()) return std::string(m_displayName);
  return "<Unknown hardware #" + std::to_string(static_cast<int32_t>(m_id)) + ">";
}

bool Peripheral::Initialise() {
  m_initialised = true;
  return true;
}

bool Peripheral::Read(uint16_t, uint8_t&) { return false; }

bool Peripheral::Write(uint16_t, uint8_t) { return false; }

void Peripheral::SetPagedIn(bool on) {
  if (on == m_pagedIn) return;
  // Set before the rebuild, which lays out the maps of the peripherals that are paged in at that
  // moment.
  m_pagedIn = on;
  if (m_owner) m_owner->ApplyMemoryMaps();
}

void Peripheral::DumpState(std::vector<std::string>&) {}

void Peripheral::OnFeatureStateChanged(PeripheralFeature, bool) {}

uint32_t Peripheral::FeatureBit(PeripheralFeature feature) {
  const int32_t n = static_cast<int32_t>(feature);
  // Shifting a 32-bit value by 32 or more is undefined, so such numbers give an empty mask, which
  // every test reads as "not present". Feature 2 gives 4.
  return (n >= 0 && n < 32) ? (uint32_t{1} << n) : 0;
}

std::vector<PeripheralFeature> Peripheral::GetSupportedFeatures() const {
  std::vector<PeripheralFeature> features;
  for (int32_t n = 0; n < 32; ++n) {
    if (m_supportedFeatures & (uint32_t{1} << n)) features.push_back(static_cast<PeripheralFeature>(n));
  }
  return features;
}

bool Peripheral::HasCapability(PeripheralFeature feature) const {
  return (m_switchableFeatures & FeatureBit(feature)) != 0;
}

void Peripheral::SetFeatureState(PeripheralFeature feature, bool on) {
  if (!HasCapability(feature)) return;
  if (on) {
    m_featureState |= FeatureBit(feature);
  } else {
    m_featureState &= ~FeatureBit(feature);
  }
  // Runs even when the bit already had this value, so overrides must tolerate repeats.
  OnFeatureStateChanged(feature, on);
}

bool Peripheral::GetFeatureState(PeripheralFeature feature) const {
  return (m_featureState & FeatureBit(feature)) != 0;
}

void Peripheral::LoadCustomROM(const std::vector<uint8_t>& image) {
  if (!m_rom.loaded) return;
  // Overwrite in place: the memory map points into these bytes, so the ROM
  // keeps its length (a short image leaves the rest of the ROM as it was).
  const std::size_t count = std::min(image.size(), m_rom.bytes.size());
  std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(count), m_rom.bytes.begin());
  m_rom.custom = true;
}

void Peripheral::DumpInfo(std::vector<std::string>& lines) {
  lines.push_back(GetName());
  if (PagesMemory()) lines.push_back(std::string("  Paged in: ") + utils::BoolText(m_pagedIn));
  lines.push_back(std::string("  Requires Hard Reset On Attach/Detach: ") + utils::BoolText(RequiresHardReset()));
  if (m_supportedFeatures != 0) {
    lines.push_back("Features:");
    for (PeripheralFeature feature : GetSupportedFeatures()) {
      std::string line = "  " + PeripheralFeatureName(feature);
      // A supported feature that cannot be switched is listed by name alone.
      if (HasCapability(feature)) line += std::string(", state ") + utils::BoolText(GetFeatureState(feature));
      lines.push_back(line);
    }
  }
  DumpState(lines);
}

bool Peripheral::SaveSnapshotBlock(std::vector<uint8_t>&) const { return false; }

bool Peripheral::LoadSnapshotBlock(const std::vector<uint8_t>&) { return false; }
