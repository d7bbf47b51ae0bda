/*
 * Passes script requests on to a MachineContext, putting a null check in front of each call so
 * that callers can hand over whatever host they hold. The two setters read the old state before
 * they change it and give it back, which lets a script restore it later. Only the snapshot reader
 * needs the wider MachineHost, and it is reached through a checked cast.
 */
#include "core/scripting/script_host.h"

#include "core/host/machine_host.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"

namespace script_host {

// A null pointer casts to null, so callers need only test the result.
MachineHost* GetMachineHost(MachineContext* host) { return dynamic_cast<MachineHost*>(host); }

void AddMessageForUser(MachineContext* host, const std::string& text, MessageStyle style,
                       uint32_t seconds) {
  if (host) host->AddMessageForUser(text, style, seconds);
}

std::filesystem::path GetScriptPath(MachineContext* host) {
  return host ? host->GetScriptPath() : std::filesystem::path();
}

Machine* GetMachine(MachineContext* host) { return host ? host->GetMachine() : nullptr; }

bool SetThrottle(MachineContext* host, bool throttle) {
  if (!host) return false;
  const bool old = host->GetThrottle();
  // The host announces a change to its observers when it has a machine.
  if (old != throttle) host->SetThrottle(throttle);
  return old;
}

bool SetPaused(MachineContext* host, bool pause) {
  if (!host) return false;
  const bool old = host->IsPaused();
  // Forwarded even when the state is unchanged, unlike SetThrottle.
  host->SetPaused(pause);
  return old;
}

bool IsPaused(MachineContext* host) { return host && host->IsPaused(); }

bool ParseAddress(MachineContext* host, PageDescriptor& out, const std::string& text) {
  return host && host->ParseAddress(out, text);
}

uint32_t DrawRandom31(MachineContext* host) { return host ? host->DrawRAMFillSeed() : 0; }

SnapshotReader* GetSnapshotReader(MachineContext* host) {
  MachineHost* machineHost = GetMachineHost(host);
  return machineHost ? machineHost->GetCurrentSnapshotReader() : nullptr;
}

void NoteMemoryEdited(MachineContext* host) {
  if (host) host->DeferNotification(ToCode(ObserverEvent::MemoryEdited), 0);
}

}  // namespace script_host
