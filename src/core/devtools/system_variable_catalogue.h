#pragma once

// The system-variable catalogue: the tables of the 48K, Interface 1, 128K,
// +2A/+3, ZX80, ZX81 and Jupiter Ace system variables, and the choice of up
// to three of them for a model and its attached peripherals. Machines ask
// for their tables through their context
// (MachineContext::GetSystemVariableTables), which a host answers from here.

#include <cstdint>
#include <span>

#include "core/machine/peripheral.h"
#include "core/machine/system_variables.h"

namespace sysvars {

// Each table ends with a row whose address is 0 (not part of the span).
std::span<const SystemVariable> Table48K();
std::span<const SystemVariable> TableInterface1();
std::span<const SystemVariable> Table128K();
std::span<const SystemVariable> TablePlus3();
std::span<const SystemVariable> TableZX80();
std::span<const SystemVariable> TableZX81();
std::span<const SystemVariable> TableJupiterAce();

// Bit of the attached-peripheral mask that stands for an Interface 1.
inline constexpr PeripheralSet kInterface1Bit = PeripheralBit(PeripheralId::zx_if1);

// Fills up to three slots in order and sets the others to null: 16K and
// 48K: 48K (+ Interface 1); 128K and +2: 128K, 48K (+ Interface 1); +2A and
// +3: +2A/+3, 48K; ZX80, ZX81, Jupiter Ace: their own; any other model:
// none.
void GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                             SystemVariableTables& tables);

}  // namespace sysvars
