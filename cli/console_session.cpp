#include "console_session.h"

#include "core/foundations/velvy_log.h"

// The machine host is not part of this build yet: a run that needs a machine
// reports that it cannot make one.
SessionResult RunMachineSession() {
  VelvyLog::Get().Log(2, "[CLI ] Unable to create machine.");
  SessionResult result;
  result.failed = true;
  return result;
}
