#include "core/machine/machine_settings.h"

MachineSettings::MachineSettings() : MachineSettings(Config::Defaults()) {}

MachineSettings::MachineSettings(const Config& config)
    : rom_slots(config.rom_slots),
      model_peripherals(config.model_peripherals),
      snapshot_customisations(config.snapshot_customisations) {
#define VELV_MACHINE_SETTING_COPY(type, name) name = config.name;
  VELV_MACHINE_SETTING_FIELDS(VELV_MACHINE_SETTING_COPY)
#undef VELV_MACHINE_SETTING_COPY
}
