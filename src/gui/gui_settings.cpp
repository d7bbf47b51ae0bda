#include "gui_settings.h"

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"

namespace gui_settings {

std::recursive_mutex& Lock() {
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

}  // namespace gui_settings
