#pragma once

// The microdrive units of a peripheral that drives them (the Interface 1), as
// the windows, the console and the scripts reach them: through
// Machine::GetMicrodrives, without naming the peripheral's class.

#include <cstdint>
#include <memory>

#include "core/foundations/status.h"

class DataSource;
class Microdrive;

class MicrodriveChain {
 public:
  static constexpr uint32_t kMaxUnits = 8;

  virtual ~MicrodriveChain() = default;
  virtual uint32_t GetMicrodriveCount() const = 0;
  // Unit numbered from 1; null outside the chain.
  virtual Microdrive* GetUnit(uint32_t unit) const = 0;
  // Puts the cartridge into the unit (numbered from 1): 2 for a unit outside
  // the chain, 25 while a motor runs, 18 when another unit holds the same
  // file, else the load's Status.
  virtual Status InsertCartridge(uint32_t unit, const std::shared_ptr<DataSource>& source,
                                 bool writeProtect) = 0;
  // 18 when a unit other than `unit` holds a cartridge from the same path.
  virtual Status IsImageInUse(uint32_t unit, const DataSource& source) const = 0;
  virtual bool AnyMotorOn() const = 0;
};
