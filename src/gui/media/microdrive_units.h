#pragma once

// What the microdrive windows share: finding the Interface 1 and its units
// on a host's machine, the terms "busy" and "R/O", and the LOAD command a
// Quick Load types for a cartridge file. Every function is called with the
// machine lock held.

#include <cstdint>
#include <string>

#include "core/storage/mdr_sector.h"

class MachineHost;
class MicrodriveChain;
class Microdrive;

namespace microdrive_units {

// The microdrive units of the Interface 1 attached to the host's current
// machine; null without one.
MicrodriveChain* InterfaceOf(MachineHost* host);
// Unit 1..8 of that Interface 1; null when there is none.
Microdrive* UnitOf(MachineHost* host, int unit);
// Any unit's motor runs.
bool DrivesBusy(const MicrodriveChain* interface1);
// The image is read-only, or its file carries a set read-only flag byte.
bool IsReadOnly(const Microdrive& unit);

// The command that loads the unit's selected file (Microdrive::SelectFile
// filled it): its name without trailing blanks, in the machine's character
// set, and "CODE" after the closing quote for a bytes file.
std::string QuickLoadCommand(MachineHost* host, int unit, const MicrodriveFileEntry& entry);

// A name the host's file system takes as one plain file name: path
// separators and control characters become "_", and a name that is empty,
// "." or ".." gets a leading "_".
std::string PlainFileName(const std::string& name);

}  // namespace microdrive_units
