#pragma once

// Playing the loaded tape into the machine (--playtape) and listing its
// blocks (--listtape).

class MachineHost;

// Runs the machine unthrottled while the deck plays, with a progress line,
// until the deck stops (at the tape's end, or a block that stops it), the
// deck has waited paused for seven emulated seconds for the machine to read
// the tape again (a pause of the tape's own plays on), the host pauses or
// the time limit is reached. False when there is no tape to play, and when
// the playback ended with blocks not played (said), unless the time limit
// or a request to end the run ended it.
bool PlayTape(MachineHost& host);
// The tape's blocks, numbered, with their further lines; blocks with an
// error in red. False (said on standard error) without a tape.
bool ListTape(MachineHost& host);
