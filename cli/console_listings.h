#pragma once

// What the emulated machine holds, printed for the user: the BASIC program,
// its variables, the system variables, and the Microdrive cartridge
// commands.

#include <cstdint>

class MachineHost;
class Microdrive;
class BasicProgramListing;
#include "core/foundations/status.h"

// The tape's BASIC, the first Microdrive cartridge's BASIC and the program in
// memory, in that order. False when a listing failed.
bool ListBasicProgram(MachineHost& host);
// Prints one listing, or "Unable to dump BASIC listing: " and the status
// text on standard error.
void ListBasicProgramText(Status status, const BasicProgramListing& listing);
// The variables in memory as name=value lines; false when the area is not
// valid (said on standard error).
bool ListBasicVariables(MachineHost& host);
// One tab-separated line per system variable of the model and its
// peripherals.
void ListSystemVariables(MachineHost& host);

// Unit `unit` (from 1) of the machine's Interface 1; null (with a warning
// when there is a machine) when there is none.
Microdrive* MicrodriveCartridgeAccess(MachineHost& host, uint32_t unit);
// The cartridge's volume name, file count and one line per file. False when
// there was nothing to list.
bool ListMicrodriveCartridge(MachineHost& host, uint32_t unit);
// Runs the cartridge's integrity check (its findings go to the log). False
// when there was no cartridge to check.
bool CheckMicrodriveCartridge(MachineHost& host, uint32_t unit);
