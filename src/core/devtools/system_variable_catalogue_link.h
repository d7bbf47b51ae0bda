#pragma once

// The system-variable catalogue as the machine framework reaches it. The
// debugger support installs its implementation once at start-up (Install
// keeps the pointer only); until then no tables are known.

#include <cstdint>

#include "core/machine/system_variables.h"

// The system-variable catalogue's choice of tables.
class SystemVariableCatalogueLink {
 public:
  virtual ~SystemVariableCatalogueLink() = default;
  // Fills up to three table slots for the model and the attached-peripheral
  // bit mask; other slots are left null. The default knows no tables.
  virtual void GetTables(int32_t model, uint32_t peripheralMask, SystemVariableTables& tables);

  static SystemVariableCatalogueLink& Get();
  static void Install(SystemVariableCatalogueLink* link);
};
