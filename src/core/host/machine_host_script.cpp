// The host's script engine: created with the host, resumed by every tick,
// running script files and snippets.

#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"

void HostPartDeleter::operator()(LuaInterface* lua) const {
  // No engine can be made before scripting is part of the build.
  (void)lua;
}

void MachineHost::CreateLuaInterface() {}

void MachineHost::ResumeScript(int64_t now) { (void)now; }

bool MachineHost::RunScriptFile(const std::shared_ptr<DataSource>& source) {
  (void)source;
  NotAvailable("Running scripts is");
  return false;
}

Status MachineHost::RunSnippet(uint32_t index, bool reportErrors) {
  if (index >= 10) {
    AddMessageForUser("RunSnippet - snippet out of range: " + std::to_string(index),
                      MessageStyle::warning, 0);
    return Status::bad_param;
  }
  (void)reportErrors;
  NotAvailable("Running snippets is");
  return Status::script_error;
}
