#pragma once

// MachineSpooler: keyboard assist and BASIC spooling of one machine, reached
// as machine.Spooler().
//
// Owns: the queue of keyboard-assist requests and the state machine that
// presses their keys one at a time at the pace the ROM takes them, the line
// typed with ENTER the ROM has not taken yet, and the spooling state (the
// lines of a text fed into the BASIC editor one by one, where it stands,
// whether commands are typed too, the result of the last spool, the
// throttle spooling turned off). The protocol and the constants are in
// keyboard_assist.h.
//
// Hot path: the models' keyboard port reads ask GetKeyboardAssistState()
// (inline; the object is a member of the machine) and poll
// GetKeyboardAssistKey() only while it is not idle.
//
// Callers: the model's keyboard reads (the key polls), the machine's frame
// end (TrackTypedLine), the host once per tick (ContinueSpooling), and the
// host, the scripts, the media and the windows (through the host) to queue
// text or to spool, all on the machine's thread. Needs the machine it
// belongs to: the model's keyboard-assist hooks (GetKeyboardAssistMode,
// TextToKeystrokes, IsReadyForKeystroke, the hold and release counts,
// GetEditorState, the error codes and reports), its clock and T-state
// count, its settings and, through its context, the throttle, the user's
// messages, the observers and the input-recording playback state.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/memview.h"
#include "core/foundations/status.h"
#include "core/machine/keyboard_state.h"

class Machine;

class MachineSpooler {
 public:
  explicit MachineSpooler(Machine& machine) : m_machine(machine) {}

  MachineSpooler(const MachineSpooler&) = delete;
  MachineSpooler& operator=(const MachineSpooler&) = delete;

  // ---- Keyboard assist ----------------------------------------------------------

  // Queues text to be typed; the model converts it into key codes.
  // unsupported when the model has no keyboard assist, else the model's
  // conversion status.
  Status QueueKeyboardAssist(const std::string& text, bool sendEnter);
  // Whether a new keyboard-assist request may be started now.
  bool CanStartKeyboardAssist() const;
  // Whether typing is under way: spooling, queued keys, or a line typed with
  // ENTER that the ROM has not taken yet (a tape's LOAD "" still running).
  bool IsKeyboardAssistBusy() const {
    return m_spoolingActive || !m_assistRequests.empty() || m_typedLinePending;
  }
  std::size_t GetKeyboardAssistQueueLength() const { return m_assistRequests.size(); }
  // keyboard_assist::State; inline, the keyboard reads ask it per poll.
  int32_t GetKeyboardAssistState() const { return m_assistState; }
  // Polled by the model's keyboard reads: the key to hold down now, 0xFFFF
  // for none.
  uint16_t GetKeyboardAssistKey();
  // At the end of a frame while a typed line is pending: whether the ROM
  // has taken it.
  void TrackTypedLine();
  // At the end of a frame while keys are queued: gives them up, telling the
  // user, once the machine has taken none for keyboard_assist::kGiveUpSeconds.
  void CheckAssistProgress();
  // Stops spooling and the typing that belongs to it; does nothing when no
  // spooling is active.
  void StopKeyboardAssist();
  // Drops the queued keyboard-assist requests unless spooling is active
  // (stopping that is StopKeyboardAssist's job); sends no notification.
  void ClearKeyboardAssist();

  // ---- Spooling -----------------------------------------------------------------

  // Types a text into the BASIC editor, line by line.
  Status Spool(memview text, bool spoolCommands);
  Status SpoolFile(const std::filesystem::path& path, bool spoolCommands);
  // Replaces the lines to spool (callers that split the text themselves).
  void SetSpoolLines(std::vector<std::string> lines);
  Status StartSpooling(bool spoolCommands);
  // One step of spooling; the host calls it once per tick.
  void ContinueSpooling();
  Status GetLastSpoolResult() const { return m_lastSpoolResult; }
  // What went wrong in the last spool, naming its lines; empty when nothing
  // did.
  const std::string& GetLastSpoolMessage() const { return m_lastSpoolMessage; }
  bool IsSpoolingActive() const { return m_spoolingActive; }
  const std::vector<std::string>& GetSpoolLines() const { return m_spoolLines; }
  // Lines handed to the editor so far (0 before the first).
  uint64_t GetSpoolIndex() const { return m_spoolIndex; }

 private:
  // No request queued or typing: keyboard assist back at idle.
  void ResetAssistQueue();
  friend class Machine;            // the frame end asks m_typedLinePending
  friend class MachineStateDump;   // lists the queued requests

  // Moves on after a key has been taken.
  void NextKeyboardAssistRequest();
  // Mode 2 on a ROM that shows when it takes a key: the key to hold at this
  // poll, moving on once the ROM has taken it and letting it up to be
  // pressed again when the ROM let it go by.
  uint16_t HoldUntilTaken(uint16_t key, const KeyboardScanSigns& signs);
  // Puts back the throttle that spooling turned off.
  void NotifyKeyboardAssistState();
  // Drops every queued request (and the spooling they belong to) with a
  // message that names what was not typed.
  void GiveUpKeyboardAssist();
  // Whether the editor has held the numbered line spooled last for so long
  // that it must have refused it; starts the wait the first time it is asked.
  bool HasEditorRefusedLine();
  // A spooled line that failed while the spool goes on: said, and kept for
  // the spool's result.
  void FailLine(Status status, const std::string& text);
  // Once the line spooled last has been entered: whether the program holds
  // it as it was typed; a line stored otherwise fails.
  void CheckStoredLine();
  // Names a spooled line that failed (index counted from 0) and tells how
  // many lines after it are dropped, for the message that ends the spool.
  std::string DescribeFailedLine(uint64_t index) const;

  Machine& m_machine;
  std::deque<KeyboardAssistRequest> m_assistRequests;
  uint64_t m_assistRequestCount = 0;
  uint64_t m_assistKeyIndex = 0;
  int32_t m_assistState = 0;
  int32_t m_assistHoldCounter = 0;
  // While a key is held on a ROM that shows when it takes one: the ROM's
  // scan count last seen, the scans since the key went down, and how often
  // the key has been pressed.
  uint16_t m_heldScan = 0;
  bool m_heldScanSet = false;
  int32_t m_heldScans = 0;
  int32_t m_keyPresses = 0;
  // The T-state count at which the machine last took a key (or the queue
  // began, or a tape played).
  uint64_t m_assistProgressAt = 0;
  Status m_lastSpoolResult = Status::not_found;
  std::string m_lastSpoolMessage;
  // Why the model refused the text queued last ("" when it did not).
  std::string m_lastRefusal;
  // The lines of this spool that failed (their messages) and the status of
  // the first.
  std::vector<std::string> m_spoolFailures;
  Status m_firstFailure = Status::ok;
  // The numbered line spooled last, until it has been checked: its index,
  // its number and the codes it should leave.
  struct LineCheck {
    uint64_t index = 0;
    uint32_t number = 0;
    std::vector<uint8_t> codes;
  };
  std::optional<LineCheck> m_lineCheck;
  std::vector<std::string> m_spoolLines;
  uint64_t m_spoolIndex = 0;
  bool m_savedThrottle = false;
  bool m_throttleRestorePending = false;
  bool m_spoolingActive = false;
  bool m_spoolCommands = false;
  // A line typed with ENTER the ROM has not taken yet, and the frames in a
  // row the ROM has waited for a key with the line still in its editor.
  bool m_typedLinePending = false;
  int32_t m_typedLineReadyFrames = 0;
  // The T-state count at which the editor was first seen busy with the line
  // spooled last; empty while it is not.
  std::optional<uint64_t> m_spoolWaitStart;
};
