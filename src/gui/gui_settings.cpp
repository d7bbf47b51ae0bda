/*
 * Serialises use of the shared Config: changes made through Set and both kinds of database write
 * hold one recursive lock for their whole run, so a write never sees such a change half done.
 */
#include "gui_settings.h"

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/foundations/velvy_log.h"

#include <string>

namespace gui_settings {

std::recursive_mutex& Lock() {
  // Recursive, so a change run by Set may itself call Set or a write on the same thread without
  // deadlocking.
  static std::recursive_mutex lock;
  return lock;
}

void Set(const std::function<void(Config&)>& change) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  change(Config::Get());
}

bool WriteAll() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Config& config = Config::Get();
  if (config.database == nullptr || !config.database->IsOpen()) return false;
  ConfigSerialiser serialiser(config, &config.database->GetDatabase());
  return serialiser.Write(write_reason::kEverything);
}

bool WriteAtExit() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  Config& config = Config::Get();
  // With no open database this returns before the log call below, so only an attempted write that
  // fails is logged.
  if (config.database == nullptr || !config.database->IsOpen()) return false;
  ConfigSerialiser serialiser(config, &config.database->GetDatabase());
  const ExitWriteResult written = serialiser.WriteAtExit();
  if (written.saved) return true;
  std::string what;
  for (const std::string& name : written.unsaved) {
    if (!what.empty()) what += ", ";
    what += name;
  }
  VelvyLog::Get().Log(1, "[GUI ] The settings were not saved (" + written.reason +
                             "). Not saved: " + (what.empty() ? "unknown" : what));
  return false;
}

}  // namespace gui_settings
