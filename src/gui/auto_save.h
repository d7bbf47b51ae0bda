#pragma once

// The auto-saved machine: at shutdown the whole machine is kept as a snapshot
// in the application database's blob store (type 0, one row at most), and
// the next start loads it instead of a fresh machine. The "Load Last
// Auto-Save" command loads it on demand, or exports it as a file.

#include <cstdint>

#include "core/foundations/status.h"

class MachineHost;
class Trevix3;

namespace auto_save {

inline constexpr int32_t kBlobType = 0;

// Stores the host's machine in its native snapshot format, replacing the
// stored state. The caller holds the machine lock. Nothing happens without a
// machine; a save that fails anywhere leaves the state stored before and is
// logged.
void SaveAutoSavedState(Trevix3& database, MachineHost& host);
// Deletes every stored state.
void DeleteAutoSavedState(Trevix3& database);
// The blob id of the stored state; false when there is none.
bool FindAutoSavedStateBlob(Trevix3& database, int64_t& id);
// Loads the stored state into the host (export false), or writes it to the
// system's temporary folder under its stored name (export true): ok, the
// host's status, not_found without a stored state, unexpected for a state
// stored without a name, error_saving_file when the file cannot be written.
Status RestoreAutoSavedState(Trevix3& database, MachineHost& host, bool exportFile);

}  // namespace auto_save
