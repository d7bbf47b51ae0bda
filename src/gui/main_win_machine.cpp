// The Machine menu: pause, mute, throttle, resets and the machine models.

#include "main_win.h"

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "gui_settings.h"
#include "machine_run_thread.h"

namespace mainwin_id {

int32_t ModelOfCommand(int id) {
  constexpr int32_t kModels[] = {6, 7, 0, 1, 2, 3, 4, 5, 8};
  return (id >= 1045 && id <= 1053) ? kModels[id - 1045] : -1;
}

int CommandOfModel(int32_t model) {
  for (int id = 1045; id <= 1053; ++id) {
    if (ModelOfCommand(id) == model) return id;
  }
  return -1;
}

}  // namespace mainwin_id

bool MainWin::IsMachineCommandBuilt(int id) {
  return id == 1041 || id == 1042 || id == 1044 || (id >= 1045 && id <= 1053) || id == 1055 ||
         id == 1056;
}

bool MainWin::OnMachineCommand(int id) {
  if (const int32_t model = mainwin_id::ModelOfCommand(id); model >= 0) {
    SelectMachine(model);
    return true;
  }
  switch (id) {
    case 1041: {
      HostGuard guard(*m_runner);
      const bool muted = !guard.Host().IsMuted();
      guard.Host().SetMute(muted);
      gui_settings::Set([muted](Config& c) { c.Muted = muted; });
      return true;
    }
    case 1042: {
      HostGuard guard(*m_runner);
      guard.Host().SetPaused(!guard.Host().IsPaused());
      return true;
    }
    case 1044: {
      HostGuard guard(*m_runner);
      guard.Host().SetThrottle(!guard.Host().GetThrottle());
      return true;
    }
    case 1055:
    case 1056: {
      HostGuard guard(*m_runner);
      guard.Host().ResetMachine(id == 1056);
      return true;
    }
    default:
      return false;
  }
}
