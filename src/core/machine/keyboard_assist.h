#pragma once

// Keyboard assist and BASIC spooling.
//
// Keyboard assist types text into a machine by pressing one key at a time in
// its keyboard matrix, at the pace the machine's ROM takes them; spooling
// feeds a whole text, line by line, into the BASIC editor. The operations
// themselves are members of MachineSpooler (machine_spooler.h), which each
// machine owns; what they need of the machine's owner (the throttle, the
// user's message queue and the input-recording playback state) comes
// through its MachineContext.

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/memview.h"


namespace keyboard_assist {

// The longest file SpoolFile accepts (32 MiB).
inline constexpr uint64_t kMaxSpoolFileSize = 33554432;

// Key code meaning "no key".
inline constexpr uint16_t kNoKey = 0xFFFF;

// Spectrum protocol: how many keyboard polls past its hold count the gap
// after a key waits for a machine that is still busy.
inline constexpr int32_t kMaxBusyPolls = 4096;

// A line typed with ENTER counts as taken once the ROM waits for a key with
// the line gone from its editor, or once the ROM has waited this many frames
// in a row with the line still there (a line the editor refused stays).
inline constexpr int32_t kTypedLineSettleFrames = 50;

// ZX81 protocol on a ROM that shows when it takes a key
// (Machine::GetKeyboardScanSigns): a key not taken while the ROM scanned
// the keyboard this many times went by unseen (the ROM was busy when it
// offered it to its editor). It is released until the ROM is ready again
// and pressed anew, at most this many times in all; a key still not taken
// then is given up.
inline constexpr int32_t kScansForKey = 5;
inline constexpr int32_t kMaxKeyPresses = 30;

// An assist the machine does not take ends: when this many emulated seconds
// pass with no key taken (a tape playing counts as the machine busy with
// what was typed), the keys not typed are dropped and the user is told.
inline constexpr uint32_t kGiveUpSeconds = 10;

// States of the keyboard-assist state machine.
enum State : int32_t {
  idle = 0,
  waiting_for_ready = 1,
  pressing = 2,   // Spectrum protocol
  gap = 3,        // the keys up after a key
  holding = 4,    // ZX81 and Jupiter Ace protocol
};

// Splits a text into lines. A line ends at LF, CR LF or a lone CR (the
// terminator is not kept); a last line without terminator is kept; no empty
// line follows a final terminator; empty lines inside the text stay.
std::vector<std::string> SplitLines(memview text);

}  // namespace keyboard_assist
