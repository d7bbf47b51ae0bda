/*
 * Builds the constant peripheral table from the included list, checks it at compile time and
 * answers lookups from it. Lookup by id is a binary search and relies on the ascending order that
 * the static assertion enforces. The port bus takes its reader and writer order from the same
 * table, then keeps the devices the machine has.
 */
#include "core/peripherals/peripheral_registry.h"

#include <algorithm>

#include "core/peripherals/peripheral_makers.h"

namespace {

using namespace peripheral_models;

constexpr PeripheralDescriptor kPeripherals[] = {
#define VELV_PERIPHERAL(id, scriptName, name, maker, models, read, write, block) \
  {PeripheralId{id}, #scriptName, name, &maker, models, read, write, block},
#include "core/peripherals/peripheral_list.inc"
#undef VELV_PERIPHERAL
};

constexpr bool IdsAscendAndFitTheSets() {
  int32_t last = -1;
  for (const PeripheralDescriptor& d : kPeripherals) {
    const auto id = static_cast<int32_t>(d.id);
    // Starting from -1 admits id 0 and refuses negative ids; the strict comparison also refuses
    // duplicates.
    if (id <= last || id >= kPeripheralIdLimit || id == kPeripheralNone) return false;
    last = id;
  }
  return true;
}
static_assert(IdsAscendAndFitTheSets(),
              "peripheral_list.inc: ids must ascend, stay below kPeripheralIdLimit and skip "
              "kPeripheralNone");

constexpr bool BlockIdsHaveFourCharacters() {
  for (const PeripheralDescriptor& d : kPeripherals) {
    // An empty id is allowed.
    if (!d.snapshotBlock.empty() && d.snapshotBlock.size() != 4) return false;
  }
  return true;
}
static_assert(BlockIdsHaveFourCharacters(), "peripheral_list.inc: a snapshot block id has four characters");

// The ids that take part in the common port round, in bus order.
struct BusOrder {
  std::array<int32_t, Machine::kPeripheralSlots> ids{};
  uint32_t count = 0;
};

// The member pointer lets one function serve both the read and the write order. Place 0 keeps a
// device out. Ids 3, 5 and 8 with places 2, 1 and 1 come out as 5, 8, 3.
BusOrder MakeBusOrder(uint8_t PeripheralDescriptor::*place) {
  BusOrder order;
  for (const PeripheralDescriptor& d : kPeripherals) {
    if (d.*place != 0) order.ids[order.count++] = static_cast<int32_t>(d.id);
  }
  // The table is in id order, so a stable sort keeps equal places so.
  std::stable_sort(order.ids.begin(), order.ids.begin() + order.count, [place](int32_t a, int32_t b) {
    // The ids came from the table, so neither lookup can return null.
    return FindPeripheralDescriptor(a)->*place < FindPeripheralDescriptor(b)->*place;
  });
  return order;
}

}  // namespace

std::span<const PeripheralDescriptor> RegisteredPeripherals() { return kPeripherals; }

const PeripheralDescriptor* FindPeripheralDescriptor(int32_t id) {
  const auto* end = std::end(kPeripherals);
  const auto* found = std::lower_bound(std::begin(kPeripherals), end, id,
                                       [](const PeripheralDescriptor& d, int32_t wanted) {
                                         return static_cast<int32_t>(d.id) < wanted;
                                       });
  // The search stops at the first id not below the wanted one, which may be a higher id or the
  // end, hence both tests.
  return found != end && static_cast<int32_t>(found->id) == id ? found : nullptr;
}

const PeripheralDescriptor* FindPeripheralByScriptName(std::string_view name) {
  for (const PeripheralDescriptor& d : kPeripherals) {
    if (d.scriptName == name) return &d;
  }
  return nullptr;
}

std::string PeripheralName(PeripheralId id) {
  if (const PeripheralDescriptor* d = FindPeripheralDescriptor(static_cast<int32_t>(id))) {
    return std::string(d->name);
  }
  return "<Unknown hardware #" + std::to_string(static_cast<int32_t>(id)) + ">";
}

bool IsPeripheralTakenBy(int32_t id, Model model) {
  const PeripheralDescriptor* d = FindPeripheralDescriptor(id);
  return d != nullptr && d->TakenBy(model);
}

void PeripheralPortBus::Rebuild(const Machine& machine) {
  // Each order is computed once, on the first call, as the table is constant.
  static const BusOrder kReads = MakeBusOrder(&PeripheralDescriptor::readOrder);
  static const BusOrder kWrites = MakeBusOrder(&PeripheralDescriptor::writeOrder);
  const auto collect = [&machine](const BusOrder& order, auto& list, uint32_t& count) {
    count = 0;
    for (uint32_t i = 0; i < order.count; ++i) {
      // Empty slots are skipped, so the list has no gaps. Entries past count keep old pointers and
      // must not be read.
      if (Peripheral* p = machine.GetPeripheral(order.ids[i])) list[count++] = p;
    }
  };
  collect(kReads, readers, readerCount);
  collect(kWrites, writers, writerCount);
}
