#include "core/scripting/script_host.h"

#include "core/host/host_services.h"
#include "core/machine/observer.h"

namespace script_host {

void AddMessageForUser(MachineHost* host, const std::string& text, MessageStyle style,
                       uint32_t seconds) {
  HostServices::Get().AddMessageForUser(host, text, style, seconds);
}

std::filesystem::path GetScriptPath(MachineHost* host) {
  return HostServices::Get().GetScriptPath(host);
}

Machine* GetMachine(MachineHost* host) { return HostServices::Get().GetMachine(host); }

bool SetThrottle(MachineHost* host, bool throttle) {
  HostServices& services = HostServices::Get();
  const bool old = services.GetThrottle(host);
  // The host announces every change of its throttle flag itself.
  if (old != throttle) services.SetThrottle(host, throttle);
  return old;
}

bool SetPaused(MachineHost* host, bool pause) {
  HostServices& services = HostServices::Get();
  const bool old = services.IsPaused(host);
  services.SetPaused(host, pause);
  return old;
}

bool IsPaused(MachineHost* host) { return HostServices::Get().IsPaused(host); }

bool ParseAddress(MachineHost* host, PageDescriptor& out, const std::string& text) {
  return HostServices::Get().ParseAddress(host, out, text);
}

uint32_t DrawRandom31(MachineHost* host) { return HostServices::Get().DrawRAMFillSeed(host); }

void NoteMemoryEdited(MachineHost* host) {
  HostServices::Get().DeferNotification(host, ToCode(ObserverEvent::MemoryEdited), 0);
}

}  // namespace script_host
