#pragma once

#include <cstdint>

class MachineHost;

// The host's cassette deck as a machine's tape frame events drive it. The
// host hands it out (HostServices::GetTapeDeck); TapeDeck implements it.
class MachineTapeDeck {
 public:
  virtual ~MachineTapeDeck() = default;
  virtual uint16_t GetPhase() const = 0;
  virtual bool GetEarLevel() const = 0;
  virtual void SetEarLevel(bool high) = 0;
  virtual void DecrementEdgeCounter() = 0;
  // Expected length of the current pulse in T-states.
  virtual uint32_t GetExpectedPulseLength() const = 0;
  // Total T-state time of the previous edge; 0 for none.
  virtual uint64_t GetPreviousEdgeTime() const = 0;
  virtual void SetPreviousEdgeTime(uint64_t total) = 0;
  virtual void SetEdgeError(uint32_t error) = 0;
  virtual bool IsStartPending() const = 0;
  // Produces the next edge and schedules its "Tape Edge" event.
  virtual void OnEdgeEvent() = 0;
  // Starts or resumes playing.
  virtual void Resume() = 0;
};
