#pragma once

#include <cstdint>

class Machine;

// The owner's cassette deck as a machine's tape frame events and ports use
// it. The owner hands it out (TapeContext::GetTapeDeck); TapeDeck implements
// it.
class MachineTapeDeck {
 public:
  // Deck phases in which the deck is idle or stopped, and in which it
  // records saves.
  static constexpr uint16_t kPhaseIdle = 13;
  static constexpr uint16_t kPhaseStopped = 14;
  static constexpr uint16_t kPhaseRecording = 17;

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

  // ---- What the Spectrum's ULA port asks ------------------------------------

  // Whether a tape is in the deck.
  virtual bool HasTape() const = 0;
  // Whether the transport is paused.
  virtual bool IsPaused() const = 0;
  // Runs on every read of the ULA port while a tape is in the deck (the
  // flash loader and the edge-reader detection); true when it supplied the
  // value read.
  virtual bool OnEARRead(Machine& machine, uint8_t& value) = 0;
  // While recording saves: captures the bytes the ROM's SAVE routine is about
  // to write as a new block; true when it took them.
  virtual bool RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length,
                                  bool isData) = 0;
};
