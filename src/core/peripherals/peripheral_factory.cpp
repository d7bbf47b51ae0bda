/*
 * Turns an id into an initialised device, returning null at the first step that fails.
 */
#include "core/peripherals/peripheral_factory.h"

#include "core/peripherals/peripheral_registry.h"

std::unique_ptr<Peripheral> CorePeripheralFactory::Create(Machine& machine, int32_t id,
                                                          std::optional<int32_t> option) {
  const PeripheralDescriptor* descriptor = FindPeripheralDescriptor(id);
  if (descriptor == nullptr) return nullptr;
  std::unique_ptr<Peripheral> device = descriptor->make(machine, option);
  if (!device) return nullptr;
  // The name is set before Initialise runs; a device that fails there is destroyed on return.
  device->SetDisplayName(descriptor->name);
  if (!device->Initialise()) return nullptr;
  return device;
}

CorePeripheralFactory& CorePeripheralFactory::Instance() {
  static CorePeripheralFactory factory;
  return factory;
}
