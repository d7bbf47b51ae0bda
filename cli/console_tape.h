#pragma once

// Playing the loaded tape into the machine (--playtape) and listing its
// blocks (--listtape).

class MachineHost;

// Runs the machine unthrottled while the deck plays, with a progress line,
// until the deck stops, the tape has been silent for seven emulated seconds
// or the time limit is reached. False when there is no tape to play.
bool PlayTape(MachineHost& host);
// The tape's blocks, numbered, with their further lines; blocks with an
// error in red. False (said on standard error) without a tape.
bool ListTape(MachineHost& host);
