// Recording input: frames, snapshot parts, rollback points and the timer.

#include "core/rzx/rzx_generator.h"

#include <chrono>
#include <cstdio>

#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/z80/z80.h"

namespace {

constexpr const char* kGeneratorTag = "[RZXG] ";

// The steady clock never goes back or jumps when the system time is set, so the rollback interval
// keeps its length.
int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RZXGenerator::RZXGenerator(RZXGeneratorOwner& owner)
    : m_owner(owner), m_settings(owner.GetRecorderContext().GetSettings()), m_clock(SteadyNanoseconds) {}

RZXGenerator::~RZXGenerator() = default;

// A notice that falls while the suppression count is raised is dropped, not queued. Whoever raises
// the count must call Notify after lowering it, as ImportRZXFile does after ImportRZX.
void RZXGenerator::Notify() {
  if (m_notificationSuppression != 0) return;
  Context().NotifyObservers(ToCode(ObserverEvent::RZXRecordingChanged), 0);
}

// Drops the parts without closing an open frame and without notifying; DeleteRecording does both
// around it. Part ids start at 1 again, so an id kept from before can name a different part
// afterwards.
void RZXGenerator::Reset() {
  m_parts.clear();
  m_creator.clear();
  m_state = State::Idle;
  m_frameOpen = false;
  m_nextPartId = 1;
  m_changed = false;
}

// ---- Frames ------------------------------------------------------------------------------

RZXPart& RZXGenerator::AppendInputFramesPart(int32_t startTStates) {
  m_parts.emplace_back(RZXPartType::InputFrames, m_nextPartId++);
  m_parts.back().startTStates = startTStates;
  m_changed = true;
  return m_parts.back();
}

// Closes the frame that has just ended and then opens the next one. An armed recording first takes
// its base snapshot here, so that part #0 holds the machine as it is at the start of the first
// recorded frame. Both AddRollbackPointAt and CloseFrame can stop the recording without this
// method seeing a status, hence the repeated tests of m_state.
void RZXGenerator::OnInterrupt() {
  bool skipRollbackCheck = false;
  if (m_state == State::Armed) {
    if (AddSnapshotPart(RZXSnapshotKind::Base, true, Context()) != Status::ok) {
      (void)StopRecording();
      return;
    }
    // Taken at this interrupt: a rollback to the base records the frame
    // that the interrupt starts.
    m_parts.back().openFrame = RZXFrame{};
    m_state = State::Recording;
    ResetRollbackTimer();
    // The timer has only just been started. With an interval of 0 minutes the check below would
    // put a rollback point right behind the base snapshot.
    skipRollbackCheck = true;
  }
  // The clock is read only when the count of closed frames is a multiple of 50, about once a
  // second at the Spectrum's 50 frames a second. The frame that ends at this interrupt is still
  // open and not in the count yet.
  if (!skipRollbackCheck && m_state == State::Recording && m_recordedFrameCount % 50 == 0) {
    if (m_rollbackTimerArmed) {
      if (SecondsToNextAutoRollback() <= 0) (void)AddRollbackPointAt(true);
    } else {
      // Picks up automatic rollbacks that were switched on while recording; the interval then
      // counts from now. With the setting still off the timer stays unarmed.
      ResetRollbackTimer();
    }
  }
  if (m_state != State::Recording) return;
  Machine* machine = Context().GetMachine();
  if (machine == nullptr) return;
  velvz80::Z80& z80 = machine->GetZ80();
  if (m_parts.empty() || m_parts.back().type != RZXPartType::InputFrames) {
    // With interrupts disabled the frame starts at the end of the frame
    // before, before the count has moved on: it is counted into the new
    // frame, as the snapshot that heads the part gives it.
    const uint32_t frameLength = machine->GetFrameLength();
    // With 69888 T-states in a frame, a count of 69890 makes the part start at 2. A frame length
    // of 0 would divide by zero, so the count is then used as it stands.
    const uint32_t t = frameLength != 0 ? z80.TStates % frameLength : z80.TStates;
    AppendInputFramesPart(static_cast<int32_t>(t));
  }
  CloseFrame();
  if (m_state != State::Recording) return;  // the frame could not be stored
  // Must be read after CloseFrame, which sets the countdown to 0: a mark taken before that would
  // give the new frame a wrong fetch count.
  m_countdownAtFrameStart = z80.Countdown;
  m_parts.back().frames.emplace_back();
  m_frameOpen = true;
}

// Relies on m_frameOpen, which AddPortRead tests first: while it is set, the last part holds input
// frames and its last frame is the running one. The 65535th value of a frame stops the recording,
// because an IN count of 0xFFFF means a repeated frame in the file.
void RZXGenerator::AddOpenFrameValue(uint8_t value) {
  RZXFrame& frame = m_parts.back().frames.back();
  if (frame.inValues.size() >= RZXFrames::kMaxInValues) {
    AbortRecording("a frame holds more port reads than a recording can store");
    return;
  }
  if (m_settings.HardwareLogLevel >= 3) {
    VelvyLog::Get().Log(0, std::string(kGeneratorTag) + "Adding port read value " + utils::HexByte(value) +
                               " to RZX frame #" + std::to_string(m_parts.back().frames.size()));
  }
  frame.inValues.push_back(value);
}

// Gets the fetch count from how far the Z80 countdown has fallen since the frame was opened: a
// mark of 0 and a countdown of -17000 give 17000 fetches. Counts above 65535 do not fit the 16-bit
// field and abort the recording. There is no return value, so callers that go on recording must
// test m_state afterwards.
void RZXGenerator::CloseFrame() {
  if (!m_frameOpen) return;
  Machine* machine = Context().GetMachine();
  if (machine == nullptr || m_parts.empty() || m_parts.back().frames.empty()) {
    m_frameOpen = false;
    return;
  }
  velvz80::Z80& z80 = machine->GetZ80();
  const int64_t fetches = static_cast<int64_t>(m_countdownAtFrameStart) - z80.Countdown;
  RZXPart& part = m_parts.back();
  if (fetches > 0xFFFF) {
    AbortRecording("a frame ran more instructions than a recording can store");
    return;
  }
  // A frame without any fetch is dropped together with its port values. Its part stays in the list
  // even if it is now empty, and OnInterrupt puts the next frame into it.
  if (fetches <= 0) {
    part.frames.pop_back();
  } else {
    part.frames.back().fetchCount = static_cast<uint16_t>(fetches);
    ++m_recordedFrameCount;
  }
  m_frameOpen = false;
  z80.Countdown = 0;
  z80.CountdownActive = false;
}

void RZXGenerator::CloseCurrentFrame() {
  if (m_state == State::Recording) CloseFrame();
}

// Clears the way for a snapshot that may fall in the middle of a frame. A frame still running is
// taken out and returned with its fetches and port values so far; the caller stores it with the
// snapshot and can continue it through ReopenFrame. An empty result means that there is no frame
// to continue, either because it was closed, none was open, or the recording was aborted.
std::optional<RZXFrame> RZXGenerator::DetachOpenFrame() {
  Machine* machine = Context().GetMachine();
  const bool open = machine != nullptr && m_frameOpen && !m_parts.empty() &&
                    m_parts.back().type == RZXPartType::InputFrames && !m_parts.back().frames.empty();
  const int64_t fetches =
      open ? static_cast<int64_t>(m_countdownAtFrameStart) - machine->GetZ80().Countdown : 0;
  // Between two frames the frame has run whole: it is closed as usual, and
  // the interrupt that ends it is taken when the machine runs on. With
  // interrupts disabled the frame end itself has opened the next frame,
  // which has run nothing yet: that one goes on after the snapshot, as a
  // frame paused in its middle does.
  if (machine == nullptr || (machine->GetScheduler().GetNextDueIndex() == 0 && (!open || fetches > 0))) {
    CloseFrame();
    if (!m_parts.empty() && m_parts.back().type == RZXPartType::InputFrames &&
        m_parts.back().frames.empty()) {
      // An input part without frames must not stay in front of the snapshot that follows: Validate
      // rejects it.
      m_parts.pop_back();
    }
    return std::nullopt;
  }
  if (!open) {
    m_frameOpen = false;
    return std::nullopt;
  }
  velvz80::Z80& z80 = machine->GetZ80();
  if (fetches > 0xFFFF) {
    AbortRecording("a frame ran more instructions than a recording can store");
    return std::nullopt;
  }
  RZXPart& part = m_parts.back();
  RZXFrame frame = std::move(part.frames.back());
  frame.fetchCount = static_cast<uint16_t>(fetches < 0 ? 0 : fetches);
  part.frames.pop_back();
  if (part.frames.empty()) m_parts.pop_back();
  m_frameOpen = false;
  z80.Countdown = 0;
  z80.CountdownActive = false;
  return frame;
}

void RZXGenerator::ReopenFrame(const RZXFrame& frame) {
  Machine* machine = Context().GetMachine();
  if (machine == nullptr) return;
  velvz80::Z80& z80 = machine->GetZ80();
  AppendInputFramesPart(static_cast<int32_t>(z80.TStates)).frames.push_back(frame);
  // The mark is set ahead by the fetches already made, so that CloseFrame counts the frame as a
  // whole. With 3000 fetches before the snapshot and the countdown at 0 the mark is 3000; after
  // 2000 more the countdown is -2000 and the frame closes with 5000.
  m_countdownAtFrameStart = z80.Countdown + frame.fetchCount;
  m_frameOpen = true;
}

void RZXGenerator::AbortRecording(const std::string& why) {
  // The frame cannot be written without its count wrapping: it is dropped
  // and the recording stops with the frames before it.
  if (!m_parts.empty() && m_parts.back().type == RZXPartType::InputFrames) {
    RZXPart& part = m_parts.back();
    if (m_frameOpen && !part.frames.empty()) part.frames.pop_back();
    if (part.frames.empty()) m_parts.pop_back();
  }
  m_frameOpen = false;
  m_state = State::Idle;
  // The machine's hooks return no status, so the failure is kept for GetLastError until a
  // recording is started or rolled back again.
  m_lastError = Status::rzx_recording_error;
  m_changed = true;
  const std::string text = "The RZX recording has been stopped: " + why;
  VelvyLog::Get().Log(2, kGeneratorTag + text);
  Context().AddMessageForUser(text, MessageStyle::error, 0);
  Notify();
}

// ---- Starting and stopping ------------------------------------------------------------------

Status RZXGenerator::StartRecording() {
  SnapshotReader* reader = m_owner.GetCurrentSnapshotReader();
  if (reader != nullptr && reader->IsPlaying() && reader->GetFileType() == FileType::rzx) {
    m_owner.EndRecordingPlayback();
  }
  if (m_state != State::Idle) return Status::recording_in_progress;
  m_lastError = Status::ok;
  // Without parts the recording is only armed, and the next OnInterrupt takes the base snapshot.
  // With parts it resumes from the last one, which must be a snapshot: input frames, such as
  // Suspend can leave at the end, give no machine state to load.
  if (m_parts.empty()) {
    Machine* machine = Context().GetMachine();
    if (machine == nullptr || !machine->SupportsRZXRecording()) return Status::unsupported_by_snapshot;
    m_state = State::Armed;
  } else {
    RZXPart& last = m_parts.back();
    if (last.type != RZXPartType::Snapshot) return Status::incomplete_rzx;
    const std::optional<RZXFrame> open = last.openFrame;
    const Status loaded = m_owner.LoadSnapshotSource(last.snapshot);
    if (loaded != Status::ok) {
      VelvyLog::Get().Log(2, std::string(kGeneratorTag) +
                                 "Unable to resume recording from last snapshot part of the recording");
      return loaded;
    }
    // Set only after the load has succeeded, so that a failure leaves the generator idle. If the
    // snapshot carries no open frame, the first new frame is opened by the next OnInterrupt.
    m_state = State::Recording;
    if (open) ReopenFrame(*open);
  }
  Notify();
  return Status::ok;
}

// Refuses unsuitable types from the path alone, before the file is read. On success the caller
// passes the same `source` on to the real load, so what is loaded is what passed the trial.
Status RZXGenerator::CheckStartFile(const std::string& path, std::shared_ptr<DataSource>& source) {
  const FileType type = FileTypeFromPath(utils::UTF8ToPath(path));
  if (type == FileType::none) return Status::unsupported;
  if (type == FileType::rzx) return Status::nested_rzx;
  source = std::make_shared<DataSource>(path);
  const Status read = source->Load(kDataSourceDefaultLimit);
  if (read != Status::ok) return read;
  // A trial load in a private owner: the file must give a machine that can
  // be recorded before anything of the owner's changes.
  std::unique_ptr<RZXGeneratorOwner> scratch = m_owner.CreateScratchOwner();
  const Status trial = scratch->LoadSnapshotSource(source);
  if (trial != Status::ok) return trial;
  Machine* trialMachine = scratch->GetRecorderContext().GetMachine();
  if (trialMachine == nullptr || !trialMachine->SupportsRZXRecording()) {
    return Status::unsupported_by_snapshot;
  }
  return Status::ok;
}

Status RZXGenerator::StartRecordingFromFile(const std::string& path) {
  CloseCurrentFrame();
  std::shared_ptr<DataSource> source;
  const Status checked = CheckStartFile(path, source);
  if (checked != Status::ok) return checked;
  const Status loaded = m_owner.LoadSnapshotSource(source);
  if (loaded == Status::ok) m_state = State::Armed;
  return loaded;
}

Status RZXGenerator::StartNewRecording() {
  Machine* machine = Context().GetMachine();
  if (machine == nullptr || !machine->SupportsRZXRecording()) return Status::unsupported_by_snapshot;
  Reset();
  return StartRecording();
}

Status RZXGenerator::StartNewRecordingFromFile(const std::string& path) {
  std::shared_ptr<DataSource> source;
  const Status checked = CheckStartFile(path, source);
  if (checked != Status::ok) return checked;
  Reset();
  const Status loaded = m_owner.LoadSnapshotSource(source);
  if (loaded == Status::ok) m_state = State::Armed;
  return loaded;
}

// An armed recording has nothing to keep and just goes idle. A running one ends with a rollback
// point, which is the snapshot StartRecording needs to resume.
Status RZXGenerator::StopRecording() {
  switch (m_state) {
    case State::Idle:
      return Status::ok;
    case State::Armed:
      m_state = State::Idle;
      return Status::ok;
    case State::Recording:
      break;
  }
  // The frame running now goes on when recording resumes from the final
  // snapshot: a frame closed here would force an interrupt the machine
  // never had. A file written now ends with what ran of that frame; when it
  // is the recording's only frame, its input block starts where it did.
  const bool framesBefore = !m_parts.empty() && m_parts.back().type == RZXPartType::InputFrames;
  // Read before DetachOpenFrame, which removes the whole part when the running frame is its only
  // one.
  const int32_t frameStart = framesBefore ? m_parts.back().startTStates : 0;
  std::optional<RZXFrame> open = DetachOpenFrame();
  // Idle comes before the snapshot because AddSnapshotPart notifies, and observers then find the
  // recording stopped. It stays stopped even if the capture fails.
  m_state = State::Idle;
  const Status captured = AddSnapshotPart(RZXSnapshotKind::RollbackPoint, true, Context());
  if (captured == Status::ok && open) {
    m_parts.back().openFrame = std::move(open);
    m_parts.back().startTStates = frameStart;
  }
  return captured;
}

// Stops without a final snapshot, for callers that drop the end of the recording or all of it. If
// input frames are left as the last part, StartRecording answers incomplete_rzx.
void RZXGenerator::Suspend() {
  if (m_state == State::Idle) return;
  CloseFrame();
  m_state = State::Idle;
}

void RZXGenerator::DeleteRecording() {
  Suspend();
  if (m_parts.empty()) return;
  Reset();
  // Set after Reset, which clears it: the deletion itself counts as a change.
  m_changed = true;
  Notify();
}

// ---- Snapshot parts and rollback ------------------------------------------------------------

Status RZXGenerator::AddSnapshotPart(RZXSnapshotKind kind, bool notify, MachineContext& source) {
  // The part is filled outside the list, so a failed capture leaves m_parts as it was. The id is
  // used up all the same, so ids rise but can skip numbers.
  RZXPart part(RZXPartType::Snapshot, m_nextPartId++);
  const Status captured = part.CaptureSnapshot(kind, source);
  if (captured != Status::ok) return captured;
  m_parts.push_back(std::move(part));
  m_changed = true;
  if (notify) Notify();
  return Status::ok;
}

Status RZXGenerator::AddRollbackPoint() { return AddRollbackPointAt(false); }

// At an interrupt the running frame is over and gets closed. In mid-frame it is detached, stored
// with the snapshot and reopened in a new part: the stored copy ends at the snapshot, while the
// reopened one goes on growing.
Status RZXGenerator::AddRollbackPointAt(bool atInterrupt) {
  if (m_state == State::Idle) return Status::not_recording;
  std::optional<RZXFrame> open;
  if (atInterrupt) {
    CloseFrame();
  } else {
    open = DetachOpenFrame();
  }
  if (m_state == State::Idle) return Status::rzx_recording_error;
  // Two rollback points in a row are refused. This is also met when the only frame since the last
  // point is the one just detached: its part went with it, so the point is last again. Reopening
  // the frame restores that part, and nothing recorded is lost.
  if (!m_parts.empty() && m_parts.back().type == RZXPartType::Snapshot &&
      m_parts.back().kind == RZXSnapshotKind::RollbackPoint) {
    if (open) ReopenFrame(*open);
    return Status::prohibited;
  }
  const Status added = AddSnapshotPart(RZXSnapshotKind::RollbackPoint, true, Context());
  if (added == Status::ok) {
    // Recording resumed from the point goes on in the frame running there:
    // at an interrupt the one it starts, none of it run yet.
    m_parts.back().openFrame = atInterrupt ? std::optional<RZXFrame>(RZXFrame{}) : open;
    // A point set by hand restarts the interval too, so the next automatic one is due a full
    // interval later.
    ResetRollbackTimer();
  }
  // Done whether or not the capture succeeded: without it the detached frame would be missing from
  // the recording.
  if (open && m_state == State::Recording) ReopenFrame(*open);
  return added;
}

// Picks a snapshot by position, counting snapshots only. From 2 up, n counts from the start;
// negative values count back from the end. With four snapshots, 2 gives the second, -1 the fourth
// and -3 the second, while 5 and -4 answer not_found. The first snapshot cannot be reached this
// way.
Status RZXGenerator::Rollback(int32_t n) {
  if (m_parts.empty()) return Status::not_recording;
  if (n == 0 || n == 1) return Status::bad_param;
  std::vector<const RZXPart*> snapshots;
  for (const RZXPart& p : m_parts) {
    if (p.type == RZXPartType::Snapshot) snapshots.push_back(&p);
  }
  const int64_t count = static_cast<int64_t>(snapshots.size());
  const RZXPart* target = nullptr;
  if (n >= 2) {
    if (n > count) return Status::not_found;
    target = snapshots[static_cast<size_t>(n - 1)];
  } else {
    // Widened before the sign is changed, as the lowest int32_t has no positive counterpart in 32
    // bits.
    const int64_t m = -static_cast<int64_t>(n);
    if (m >= count) return Status::not_found;
    target = snapshots[static_cast<size_t>(count - m)];
  }
  const RZXPart copy = *target;
  return RollbackToPart(copy);
}

// Finds the part by its id, so `target` can be a copy, as the one Rollback passes. The snapshot
// itself stays in the list as the last part, and recording goes on behind it. Recording is
// suspended first and stays so on any failure.
Status RZXGenerator::RollbackToPart(const RZXPart& target) {
  if (m_parts.empty()) return Status::not_recording;
  Suspend();
  auto it = m_parts.begin();
  while (it != m_parts.end() && it->id != target.id) ++it;
  if (it == m_parts.end()) return Status::not_found;
  if (it->type != RZXPartType::Snapshot) return Status::bad_param;
  // The snapshot is loaded before anything is thrown away: a failure keeps
  // the recording whole.
  const std::optional<RZXFrame> open = it->openFrame;
  const Status loaded = m_owner.LoadSnapshotSource(it->snapshot);
  if (loaded != Status::ok) {
    VelvyLog::Get().Log(2, std::string(kGeneratorTag) + "Unable to roll back to part #" +
                               std::to_string(target.id) + ": " + StatusToString(loaded));
    return loaded;
  }
  if (std::next(it) != m_parts.end()) {
    m_parts.erase(std::next(it), m_parts.end());
    m_changed = true;
  }
  m_state = State::Recording;
  m_lastError = Status::ok;
  // A snapshot taken at an interrupt carries an empty open frame, so port reads are recorded at
  // once instead of from the next interrupt on.
  if (open) ReopenFrame(*open);
  ResetRollbackTimer();
  Notify();
  return Status::ok;
}

void RZXGenerator::ResetRollbackTimer() {
  if (!m_settings.RZXAutoRollbacks) {
    m_rollbackTimerArmed = false;
    return;
  }
  m_rollbackTimerStart = m_clock();
  m_rollbackTimerArmed = true;
}

// Answers the full interval while the timer is not running. With 5 minutes set and 60 seconds gone
// it gives 240. Fractions are cut off, so 0.9 seconds left count as 0 and OnInterrupt already sets
// the point.
int32_t RZXGenerator::SecondsToNextAutoRollback() const {
  const int64_t interval = static_cast<int64_t>(m_settings.RZXAutoRollbackMinutes) * 60;
  if (!m_rollbackTimerArmed || !m_settings.RZXAutoRollbacks) return static_cast<int32_t>(interval);
  const int64_t left = interval * 1000000000 + m_rollbackTimerStart - m_clock();
  return static_cast<int32_t>(left / 1000000000);
}

// Checks the shape of the list: a base snapshot first, then only snapshots and input parts that
// hold frames. An empty list passes unless recording is in progress. All faults are gathered
// before answering, so that the log names each bad part.
bool RZXGenerator::Validate(bool log) const {
  const auto fault = [log](const std::string& text) {
    if (log) VelvyLog::Get().Log(2, kGeneratorTag + text);
  };
  bool ok = true;
  if (m_state == State::Recording && m_parts.empty()) {
    fault("The RZXGenerator is indicating recording is in progress, but m_parts is empty");
    ok = false;
  }
  std::vector<std::pair<size_t, const RZXPart*>> noted;
  size_t k = 0;
  for (const RZXPart& p : m_parts) {
    bool bad = false;
    if (k == 0) {
      if (p.type != RZXPartType::Snapshot || p.kind != RZXSnapshotKind::Base) {
        fault("Recording part #0 is not a base snapshot");
        bad = true;
      }
    } else if (p.type == RZXPartType::InputFrames) {
      const size_t n = p.frames.size();
      if (n == 0) {
        fault("Recording part #" + std::to_string(k) + " is an InputFrames type but without any frames stored");
        bad = true;
      }
      // The last frame is left out, since a frame just opened has a count of 0 until CloseFrame
      // fills it in. Writing j + 1 < n also keeps an empty part from wrapping the unsigned bound.
      for (size_t j = 0; j + 1 < n; ++j) {
        if (p.frames[j].fetchCount == 0) {
          fault("Recording part #" + std::to_string(k) + ", frame #" + std::to_string(j) + " (of " +
                std::to_string(n) + ") doesn't contain any R register changes");
          bad = true;
        }
      }
    } else if (p.type != RZXPartType::Snapshot) {
      fault("Recording part #" + std::to_string(k) + " is neither a snapshot or input frames (type = " +
            utils::HexDword(static_cast<uint32_t>(p.type)) + ")");
      bad = true;
    }
    if (bad) noted.emplace_back(k, &p);
    ++k;
  }
  for (const auto& [index, p] : noted) {
    std::string line = "Invalid Part " + std::to_string(index) + ": Type: " +
                       std::to_string(static_cast<int32_t>(p->type));
    if (p->type == RZXPartType::InputFrames) {
      line += ", Num Frames:" + std::to_string(p->frames.size());
      if (p->needsSaving) line += ". Modified: yes";
    }
    fault(line);
  }
  return ok && noted.empty();
}

// Counts the frames held now, the open one included, so a rollback lowers it; m_recordedFrameCount
// is a running total that a rollback leaves alone. Frames carried by snapshots as openFrame are
// not counted.
uint64_t RZXGenerator::GetFrameCount() const {
  uint64_t total = 0;
  for (const RZXPart& p : m_parts) {
    if (p.type == RZXPartType::InputFrames) total += p.frames.size();
  }
  return total;
}
