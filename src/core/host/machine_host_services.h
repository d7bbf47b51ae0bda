#pragma once

// The host's side of the process-wide links through which the machine, the
// tape deck and the Spectrum's tape hooks reach the MachineHost they belong
// to. One implementation serves every host: each call carries the host it
// concerns, and a null host gets the answers of a machine without one.

// Installs the host's implementations of HostServices and
// SpeccyTapeHooks. Idempotent; every MachineHost calls it when it is built.
void InstallMachineHostServices();
