#pragma once

// The host services the script functions use, in one place. They go through
// the host's MachineContext, so the scripting code needs nothing of
// MachineHost's own members; where a script function needs the state before
// a change (the previous throttle or pause state) it is taken here. A null
// context (a state no interface built) answers as an owner with nothing.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/page_descriptor.h"

class Machine;
class MachineContext;
class MachineHost;
class SnapshotReader;

namespace script_host {

// The host itself when the context is a MachineHost (loading, saving, the
// test harness and the counters live there); null for stand-ins.
MachineHost* GetMachineHost(MachineContext* host);

// Queues a message for the user (seconds 0: the default display time).
void AddMessageForUser(MachineContext* host, const std::string& text, MessageStyle style,
                       uint32_t seconds);
// Path of the script file last loaded into the host; empty when none.
std::filesystem::path GetScriptPath(MachineContext* host);
// The host's current machine, or null.
Machine* GetMachine(MachineContext* host);
// Sets the throttle flag and returns the previous one; a change is announced
// to the observers when the host has a machine.
bool SetThrottle(MachineContext* host, bool throttle);
// Pauses or resumes; returns whether the host was paused before.
bool SetPaused(MachineContext* host, bool pause);
// True only in the Paused state (not while single-stepping).
bool IsPaused(MachineContext* host);
// An address typed by the user, optionally with a page prefix.
bool ParseAddress(MachineContext* host, PageDescriptor& out, const std::string& text);
// The next value of the host's uniform 0..2147483647 random draw (0 without
// a context).
uint32_t DrawRandom31(MachineContext* host);
// The reader of the snapshot the host loaded last; null when none (or when
// the host keeps no readers).
SnapshotReader* GetSnapshotReader(MachineContext* host);
// Records that memory was edited; observers hear of it after the next tick.
void NoteMemoryEdited(MachineContext* host);

}  // namespace script_host
