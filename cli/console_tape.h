#pragma once

// Playing the loaded tape into the machine (--playtape).

class MachineHost;

// Runs the machine unthrottled while the deck plays, with a progress line,
// until the deck stops, the tape has been silent for seven emulated seconds
// or the time limit is reached. False when there is no tape to play.
bool PlayTape(MachineHost& host);
