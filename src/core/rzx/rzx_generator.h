#pragma once

// RZXGenerator: records what a Spectrum reads from its ports, frame by
// frame, as an input recording that replays exactly.
//
// A recording is a list of parts: a Base snapshot first, then runs of input
// frames, with rollback points (snapshots) between them to which the user
// can return. The machine drives the generator: OnInterrupt at every frame
// start and AddPortRead at every port read while it is not idle. The owner
// (the host) starts, stops, rolls back, imports and exports recordings.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "core/foundations/status.h"
#include "core/rzx/rzx_part.h"

class DataSource;
class MachineContext;
class SnapshotReader;
struct MachineSettings;
class SnapshotRZX;

// What the generator needs of the host that owns it.
class RZXGeneratorOwner {
 public:
  virtual ~RZXGeneratorOwner() = default;
  // The owner as its machines see it (machine, observers, messages, pause).
  virtual MachineContext& GetRecorderContext() = 0;
  // The reader of the last loaded file; null when none.
  virtual SnapshotReader* GetCurrentSnapshotReader() = 0;
  // Ends a recording that plays back: drops the reader and the program's
  // symbols.
  virtual void EndRecordingPlayback() = 0;
  // Loads a snapshot (file class snapshot) into the owner's machine.
  virtual Status LoadSnapshotSource(const std::shared_ptr<DataSource>& source) = 0;
  // Loads any file as the owner's load pipeline does.
  virtual Status LoadAnySource(const std::shared_ptr<DataSource>& source) = 0;
  // A private owner of the same kind for trial loads (its own machine and
  // recorder).
  virtual std::unique_ptr<RZXGeneratorOwner> CreateScratchOwner() = 0;
};

class RZXGenerator {
 public:
  enum class State : uint32_t { Idle = 0, Armed = 1, Recording = 2 };

  // The owner's recorder context must be valid already: its settings are
  // kept.
  explicit RZXGenerator(RZXGeneratorOwner& owner);
  ~RZXGenerator();
  RZXGenerator(const RZXGenerator&) = delete;
  RZXGenerator& operator=(const RZXGenerator&) = delete;

  void Reset();
  Status StartRecording();
  Status StartRecordingFromFile(const std::string& path);
  // A recording of its own, from the current machine or from a snapshot
  // file: what the start needs (a machine that can be recorded; a readable
  // snapshot, not a recording, whose machine can be) is checked first, and
  // the current recording is dropped only when the start can go ahead. A
  // start that cannot leaves the recording as it was.
  Status StartNewRecording();
  Status StartNewRecordingFromFile(const std::string& path);
  Status StopRecording();
  void Suspend();
  void DeleteRecording();

  // The machine's hooks (emulation thread, inside the tick).
  void OnInterrupt();
  void AddPortRead(uint8_t value) {
    if (!m_frameOpen) return;
    AddOpenFrameValue(value);
  }
  void CloseCurrentFrame();

  Status AddSnapshotPart(RZXSnapshotKind kind, bool notify, MachineContext& source);
  Status AddRollbackPoint();
  Status Rollback(int32_t n);
  Status RollbackToPart(const RZXPart& part);
  void ResetRollbackTimer();
  int32_t SecondsToNextAutoRollback() const;
  // Whether the automatic rollback timer runs (a recording with automatic
  // rollback points switched on).
  bool IsAutoRollbackArmed() const { return m_rollbackTimerArmed; }
  bool Validate(bool log) const;
  uint64_t GetFrameCount() const;

  // Import and export.
  Status ImportRZXFile(const std::string& path);
  Status ImportRZX(const std::shared_ptr<DataSource>& source);
  void AddInputFrames(const std::vector<uint8_t>& values, uint16_t fetchCount, int32_t startTStates);
  Status AddSnapshotPartFromRZX(const SnapshotRZX& reader);
  Status WriteFile(const std::string& path);
  Status CreatePlaybackRZX(DataSource& target);

  // ---- State ------------------------------------------------------------------------

  State GetState() const { return m_state; }
  bool IsIdle() const { return m_state == State::Idle; }
  std::list<RZXPart>& GetParts() { return m_parts; }
  const std::list<RZXPart>& GetParts() const { return m_parts; }
  const std::string& GetCreator() const { return m_creator; }
  void SetCreator(std::string creator) { m_creator = std::move(creator); }
  int32_t GetNextPartId() const { return m_nextPartId; }
  void SetNextPartId(int32_t id) { m_nextPartId = id; }
  bool IsChanged() const { return m_changed; }
  void SetChanged(bool changed) { m_changed = changed; }
  uint64_t GetRecordedFrameCount() const { return m_recordedFrameCount; }
  bool IsFrameOpen() const { return m_frameOpen; }
  // Why the last recording stopped by itself (rzx_recording_error for a
  // frame too large for the file format); ok otherwise.
  Status GetLastError() const { return m_lastError; }

  // Notifications (RZXRecordingChanged) are held back while raised.
  void SuppressNotifications() { ++m_notificationSuppression; }
  void AllowNotifications() { --m_notificationSuppression; }
  void Notify();

  // The owner's settings (its recorder context's), which the recording
  // goes by.
  const MachineSettings& GetSettings() const { return m_settings; }

  // The steady clock the rollback timer reads (nanoseconds); tests replace it.
  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

 private:
  MachineContext& Context() { return m_owner.GetRecorderContext(); }
  void AddOpenFrameValue(uint8_t value);
  // Closes the open frame; with keepOpen, a frame that is still running is
  // taken out of the recording and returned for a snapshot to carry.
  void CloseFrame();
  std::optional<RZXFrame> DetachOpenFrame();
  // Starts a new input-frames part whose open frame continues `frame`.
  void ReopenFrame(const RZXFrame& frame);
  RZXPart& AppendInputFramesPart(int32_t startTStates);
  // Gives up a recording whose frame cannot be stored.
  void AbortRecording(const std::string& why);
  Status AddRollbackPointAt(bool atInterrupt);
  // The checks of a start from a snapshot file, with a trial load in a
  // private owner; the file's bytes are left in `source`.
  Status CheckStartFile(const std::string& path, std::shared_ptr<DataSource>& source);

  RZXGeneratorOwner& m_owner;
  const MachineSettings& m_settings;  // the owner's, read on every port read
  State m_state = State::Idle;
  int32_t m_nextPartId = 1;
  std::list<RZXPart> m_parts;
  std::string m_creator;
  int64_t m_rollbackTimerStart = 0;
  uint64_t m_recordedFrameCount = 0;
  int32_t m_countdownAtFrameStart = 0;
  int32_t m_notificationSuppression = 0;
  bool m_frameOpen = false;
  bool m_rollbackTimerArmed = false;
  bool m_changed = false;
  Status m_lastError = Status::ok;
  std::function<int64_t()> m_clock;
};
