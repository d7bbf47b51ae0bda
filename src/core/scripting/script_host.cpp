#include "core/scripting/script_host.h"

#if __has_include("core/host/machine_host.h")
#error "bind script_host to MachineHost"
#else

// Until the host exists every state is hostless: no machine, nothing queued,
// and the flags a script sets are remembered here for the process.
#include "core/foundations/velvy_log.h"

namespace script_host {
namespace {
bool g_throttle = true;
bool g_paused = true;
}  // namespace

void AddMessageForUser(MachineHost*, const std::string& text, MessageStyle, uint32_t) {
  VelvyLog::Get().Log(0, "[LUAI] " + text);
}
std::filesystem::path GetScriptPath(MachineHost*) { return {}; }
Machine* GetMachine(MachineHost*) { return nullptr; }
bool SetThrottle(MachineHost*, bool throttle) {
  const bool old = g_throttle;
  g_throttle = throttle;
  return old;
}
bool SetPaused(MachineHost*, bool pause) {
  const bool old = g_paused;
  g_paused = pause;
  return old;
}
bool IsPaused(MachineHost*) { return g_paused; }
bool ParseAddress(MachineHost*, PageDescriptor&, const std::string&) { return false; }
uint32_t DrawRandom31(MachineHost*) { return 0; }
void NoteMemoryEdited(MachineHost*) {}

}  // namespace script_host
#endif
