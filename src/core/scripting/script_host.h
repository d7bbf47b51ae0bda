#pragma once

// The host services the script functions use, in one place. They go through
// HostServices, so the scripting code needs nothing of MachineHost's own
// members; where a script function needs the state before a change (the
// previous throttle or pause state) it is taken here.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/page_descriptor.h"

class Machine;
class MachineHost;

namespace script_host {

// Queues a message for the user (seconds 0: the default display time).
void AddMessageForUser(MachineHost* host, const std::string& text, MessageStyle style,
                       uint32_t seconds);
// Path of the script file last loaded into the host; empty when none.
std::filesystem::path GetScriptPath(MachineHost* host);
// The host's current machine, or null.
Machine* GetMachine(MachineHost* host);
// Sets the throttle flag and returns the previous one; a change is announced
// to the observers when the host has a machine.
bool SetThrottle(MachineHost* host, bool throttle);
// Pauses or resumes; returns whether the host was paused before.
bool SetPaused(MachineHost* host, bool pause);
// True only in the Paused state (not while single-stepping).
bool IsPaused(MachineHost* host);
// An address typed by the user, optionally with a page prefix.
bool ParseAddress(MachineHost* host, PageDescriptor& out, const std::string& text);
// The next value of the host's uniform 0..2147483647 random draw.
uint32_t DrawRandom31(MachineHost* host);
// Records that memory was edited; observers hear of it after the next tick.
void NoteMemoryEdited(MachineHost* host);

}  // namespace script_host
