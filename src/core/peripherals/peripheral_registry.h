#pragma once

// The one table of the peripherals. Each registered peripheral has one line
// in peripheral_list.inc giving its id, its script name, its display name,
// the function that builds it, the machine models that take it, its place
// on those machines' port bus and the snapshot block that carries its own
// state. The factory, the models, the windows, the script constants, the
// console and the snapshot codecs all read this table; every count and bound
// of the peripherals comes from it.
//
// Adding a peripheral: its class (a Peripheral, which must override
// PagesMemory) and its maker (a function of the PeripheralMaker type named in
// the line, defined after including peripheral_makers.h) in files of its own,
// and one line in peripheral_list.inc with the next free id (the README's
// recipe has the details). This header does not read the list, so a new line
// rebuilds only the table, the script constants and the makers' files.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/foundations/enums.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"

// Builds the device for the machine; the option is what the caller of
// Machine::SetPeripheralAttached passes on (only some devices use it). Null
// when the device cannot be built.
using PeripheralMaker = std::unique_ptr<Peripheral> (*)(Machine& machine,
                                                        std::optional<int32_t> option);

// Sets of machine models, bit n for Model n.
namespace peripheral_models {
constexpr uint32_t Bit(Model model) { return 1u << static_cast<uint32_t>(model); }
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t k16And48 = Bit(Model::spectrum_16k) | Bit(Model::spectrum_48k);
inline constexpr uint32_t k128AndPlus2 = Bit(Model::spectrum_128k) | Bit(Model::spectrum_plus2);
inline constexpr uint32_t kPlus2AAndPlus3 = Bit(Model::spectrum_plus2A) | Bit(Model::spectrum_plus3);
inline constexpr uint32_t kSpectrums = k16And48 | k128AndPlus2 | kPlus2AAndPlus3;
inline constexpr uint32_t kZX80 = Bit(Model::zx80);
inline constexpr uint32_t kZX81 = Bit(Model::zx81);
inline constexpr uint32_t kAce = Bit(Model::ace);
}  // namespace peripheral_models

struct PeripheralDescriptor {
  PeripheralId id;
  // The key in the script table velv.peripheral and the name the console's
  // --peripheral option takes.
  std::string_view scriptName;
  // What PeripheralName gives and the windows show.
  std::string_view name;
  PeripheralMaker make;
  // The models that take it (peripheral_models sets).
  uint32_t models;
  // Its place among the attached peripherals a machine offers each port
  // read (write) to: lower first, equal places in id order; 0 for a device
  // that is not offered port reads (writes) in that common round.
  uint8_t readOrder;
  uint8_t writeOrder;
  // The four characters of the SZX block that holds the device's own state
  // block as it is, for a device the SZX format has no block of its own for;
  // empty when it has none (its state is lost or the SZX codec knows it).
  std::string_view snapshotBlock;

  bool TakenBy(Model model) const {
    const auto n = static_cast<uint32_t>(model);
    return n < 32 && (models >> n & 1u) != 0;
  }
};

// Every registered peripheral, in ascending id order.
std::span<const PeripheralDescriptor> RegisteredPeripherals();
// The descriptor of the id; null for an id with none.
const PeripheralDescriptor* FindPeripheralDescriptor(int32_t id);
// The registered peripheral whose script name is `name`; null for none.
const PeripheralDescriptor* FindPeripheralByScriptName(std::string_view name);

// The display name of the id; any other value gives "<Unknown hardware #n>".
std::string PeripheralName(PeripheralId id);

// Whether a machine of the model takes the id.
bool IsPeripheralTakenBy(int32_t id, Model model);

// The attached peripherals of a machine as its port reads and writes reach
// them, in the table's bus order. Rebuild after every change of the
// machine's peripheral list (Machine::OnPeripheralListChanged).
struct PeripheralPortBus {
  std::array<Peripheral*, Machine::kPeripheralSlots> readers{};
  uint32_t readerCount = 0;
  std::array<Peripheral*, Machine::kPeripheralSlots> writers{};
  uint32_t writerCount = 0;

  void Rebuild(const Machine& machine);
};
