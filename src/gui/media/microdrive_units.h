#pragma once

// What the microdrive windows share: finding the Interface 1 and its units
// on a host's machine, the terms "busy" and "R/O", and the LOAD command a
// Quick Load types for a cartridge file, and the copy of a cartridge the
// windows draw from. Every function runs on the host's thread (in a job).

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// What the windows show of one unit's cartridge, copied in one job: they
// read the copy, never the unit itself.
struct CartridgeRecord {
  std::string displayPath;  // empty for an image not yet saved to a file
  std::vector<MDRSector> sectors;
  MicrodriveFileEntry selectedFile;
  bool hasWriteProtectByte = false;
  bool writeProtectByte = false;
};
// Unit 1..8's cartridge; nullopt when there is no such unit.
std::optional<CartridgeRecord> CopyCartridge(MachineHost* host, int unit);
// The names of the files on the sectors, in order.
std::set<MicrodriveName> FileNames(const std::vector<MDRSector>& sectors);

// A name the host's file system takes as one plain file name: path
// separators and control characters become "_", and a name that is empty,
// "." or ".." gets a leading "_".
std::string PlainFileName(const std::string& name);

}  // namespace microdrive_units
