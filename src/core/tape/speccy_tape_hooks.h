#pragma once

// What the Spectrum asks of the host's cassette deck: whether a tape is held
// and playing, its EAR level, the fast-loading hook on port FE reads and the
// capture of a ROM SAVE into a recording tape. The tape subsystem installs
// its implementation once (Install keeps a pointer only; nullptr restores the
// default); until then the default answers as a host without a tape.

#include <cstdint>

class MachineHost;
class Speccy;

class SpeccyTapeHooks {
 public:
  virtual ~SpeccyTapeHooks() = default;

  // Deck phases in which the deck is idle or stopped, and recording saves.
  static constexpr uint16_t kPhaseIdle = 13;
  static constexpr uint16_t kPhaseStopped = 14;
  static constexpr uint16_t kPhaseRecording = 17;

  virtual bool HasTape(MachineHost* host);
  virtual uint16_t GetPhase(MachineHost* host);
  virtual bool IsPaused(MachineHost* host);
  virtual bool GetEarLevel(MachineHost* host);
  // Runs on every port FE read while a tape is held; may supply the value.
  virtual bool OnEARRead(Speccy& machine, uint8_t& value);
  // While recording saves: captures the bytes as a new Spectrum block.
  virtual bool RecordSpectrumSave(Speccy& machine, uint16_t start, uint16_t length, bool isData);

  static SpeccyTapeHooks& Get();
  static void Install(SpeccyTapeHooks* hooks);
};
