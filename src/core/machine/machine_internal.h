#pragma once

// The few places where the machine framework reads the peripherals' and the
// audio devices' own fields, kept together.

#include <cstdint>

#include "core/machine/memory_map.h"
#include "core/machine/beeper.h"
#include "core/machine/peripheral.h"

namespace machine_detail {

inline int32_t IdOf(const Peripheral& p) { return static_cast<int32_t>(p.GetId()); }
inline constexpr int32_t IdOf(PeripheralId id) { return static_cast<int32_t>(id); }
inline const MemoryMapEntries& EntriesOf(const Peripheral& p) { return p.GetMemoryMap(); }
inline bool IsPagedIn(const Peripheral& p) { return p.IsPagedIn(); }
inline uint32_t OfferedFeatures(const Peripheral& p) { return p.GetSupportedFeatureBits(); }
inline uint32_t ActiveFeatures(const Peripheral& p) { return p.GetFeatureStateBits(); }

}  // namespace machine_detail
