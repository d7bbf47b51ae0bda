#pragma once

// Change notifications from the emulation core to whoever listens (windows,
// the Jupiter Ace machine). A notification is an event code and one integer
// value; receivers ignore codes they do not handle.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The event codes. Values are fixed: they travel as plain integers.
enum class ObserverEvent : int32_t {
  MicrodriveActivity = 1,       // value: the drive information of the Interface 1
  MicrodriveChanged = 2,        // value: the microdrive unit
  MachineCreated = 3,           // value: the model
  ZXPrinterOutput = 4,          // value: 0
  PeripheralAttached = 5,       // value: peripheral id
  PeripheralDetached = 6,       // value: peripheral id
  ExecutionStateChanged = 7,    // value: 1 when now paused, else 0
  MuteChanged = 8,              // value: the mute flag
  ThrottleChanged = 9,          // value: the new throttle flag
  TapeInserted = 10,            // value: as the tape deck passes it
  TapeEjected = 11,             // value: 0
  TapeBlockChanged = 12,        // value: block index
  TapePositionChanged = 13,     // value: progress
  TapeStateChanged = 14,        // value: the deck's state
  MachineStateChanged = 15,     // value: 0
  SingleStepped = 16,           // value: id of the breakpoint that stopped the run; 0 after a step
  RZXRecordingChanged = 17,     // value: 0
  DebuggerDisplayOptionChanged = 18,  // value: 0
  DisassemblyNavigation = 19,   // value: navigation position
  DisassemblyLineChanged = 20,  // value: line
  FloppyMotor = 21,             // value: 1 when the motor bit is set
  DiskChanged = 22,             // value: drive unit
  FloppyAccess = 23,            // value: as the controller passes it
  BreakpointsChanged = 24,      // value: 0
  TZXSelectBlock = 25,          // value: 0
  OptionsChanged = 26,          // value: 0
  FileLoaded = 27,              // value: as the host passes it
  RomSymbolsChanged = 28,       // value: 0
  DebuggerViewOptionChanged = 29,  // value: 0
  GifRecordingChanged = 30,     // value: 1 started, 0 stopped
  // 31 has no name: nothing sends it here; the Jupiter Ace reacts to it.
  MemoryEdited = 32,            // value: 0
  ScriptFailed = 33,            // value: the serial of the script that failed on being resumed
};

// The code 31, which the Jupiter Ace machine handles.
inline constexpr int32_t kObserverEventAceBreakpoint = 31;

inline constexpr int32_t ToCode(ObserverEvent event) { return static_cast<int32_t>(event); }

// The receiving side. Notify runs on the thread that changed the state (the
// thread that owns the host) while it holds the observer lock, so an
// implementation must only record what happened (set a flag, post an event
// to itself) and do the work later on its own thread. It must not block.
class IObserver {
 public:
  virtual void Notify(int code, int value) = 0;

 protected:
  ~IObserver() = default;
};

// The list of observers of one host, with its observer lock and the set of
// deferred notifications.
//
// Delivery is under the observer lock, in registration order. Calls that
// would need the lock again on the thread that is delivering (an observer
// adding or removing observers, or notifying, from inside Notify) would
// dead-lock on the plain lock: adding and removing are refused instead, and a
// nested notification is delivered to everyone right after the current one,
// keeping the order in which they were sent.
class ObserverList {
 public:
  ObserverList() = default;
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  // Appends the observer unless it is registered already. False when it was
  // already there, is null, or the call came from inside a notification.
  bool AddObserver(IObserver* observer);
  // Removes the observer if present; the others keep their order. False when
  // it was not registered or the call came from inside a notification.
  bool RemoveObserver(IObserver* observer);

  // Calls Notify of every observer in registration order. A no-op without
  // observers.
  void NotifyObservers(int code, int value);
  void NotifyObservers(ObserverEvent event, int value) { NotifyObservers(ToCode(event), value); }

  // Records a notification to be sent by the next flush: one pending value
  // per code, a later deferral replacing the earlier value. Only the thread
  // that owns the host defers and flushes, so the set has no lock.
  void Defer(int code, int value) {
    // The same notification again (a script's every poke) is pending
    // already.
    if (m_lastDeferred != std::pair(code, value)) DeferAnew(code, value);
  }
  void Defer(ObserverEvent event, int value) { Defer(ToCode(event), value); }
  // Sends the deferred notifications in ascending order of code, then empties
  // the set.
  void FlushDeferredNotifications();
  // Drops the deferred notifications unsent (when the machine is destroyed).
  void ClearDeferred() {
    m_deferred.clear();
    m_lastDeferred.reset();
  }
  const std::map<int, int>& GetDeferred() const { return m_deferred; }

  std::size_t Count() const;
  bool Contains(const IObserver* observer) const;

 private:
  bool DeliveringOnThisThread() const;
  void DeferAnew(int code, int value);

  mutable std::mutex m_mutex;
  std::vector<IObserver*> m_observers;
  // The thread delivering under m_mutex (none when idle), so that a nested
  // call can be told from a call of another thread, which simply waits.
  std::atomic<std::thread::id> m_deliveringThread{};
  std::vector<std::pair<int, int>> m_nested;
  std::map<int, int> m_deferred;
  // What the last Defer wrote, still pending as it stands; none after a
  // flush.
  std::optional<std::pair<int, int>> m_lastDeferred;
};
