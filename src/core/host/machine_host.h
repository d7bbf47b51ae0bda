#pragma once

// MachineHost: one emulated machine and everything that lives around it.
//
// A host owns its machine and four parts, each with one concern and its
// contract in its own header: the media (the cassette deck, the reader of the
// last loaded snapshot, disks, cartridges and trainers: host_media.h), the
// recorders (host_recording.h), the debugger's support (host_debugger.h) and
// the script engine (host_scripting.h), reached as Media(), Recording(),
// Debugger() and Scripting(). The host itself keeps the machine's lifetime,
// the tick and its pacing, the jobs and the published state, the queue of
// messages for the user, the list of observers, the settings value and the
// load report.
// Every front end drives the emulation through it: it creates machines,
// runs the tick (Update) and loads and saves files. Several hosts may exist
// at once (the file-dialog preview, the RZX tools, the console's workers),
// each with its own machine.
//
// Threads: one thread owns a host and its machine, the one that runs its
// ticks (the windowed program's emulation thread, the console's main loop, a
// preview's timer, a worker with a private host). Only that thread calls the
// host's operations and reads or changes its state and its machine; the
// script engine is part of it (a script's Lua thread is a coroutine that the
// tick or a load resumes on the owning thread), and so are the observers,
// which are notified on it. Every other thread (a window, a console worker)
// has four ways in, all marked "Any thread" below:
//   - Post a job: it runs at the start of the next tick, in the order posted,
//     on the owning thread, with the host to itself.
//   - Read published state: the last finished frame (after asking for it),
//     the status record, both as of the end of the last tick.
//   - The queue of user messages.
//   - Wake, which ends the owning thread's sleep between ticks.
// The owning thread may change while no tick runs (a host built on one
// thread and then handed to its emulation thread). Because nothing else
// touches the machine, the host has no machine lock. The observer, message,
// job and published-state locks are plain locks, each held only inside the
// host's own operations; observers are called with the observer lock held
// and must only record what changed. Between ticks the owning thread may
// sleep in WaitForNextTick (or in WaitUntil, which touches no other state,
// once it has handed the host over); a posted job, a queued message or Wake
// ends that sleep early.
//
// All the host's state is private: the front ends, the scripts and the
// tests read it through getters and change it through commands. The parts
// are the host's members and follow its thread rule.
//
// The host is the MachineContext of everything it builds: its machines, its
// tape deck, its snapshot readers and its script engine are handed a
// reference to it and reach it through that alone; where the context asks
// for what a part keeps (the deck, the recorded port, the evaluator), the
// host answers from the part.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/foundations/interrupt_flag.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/page_descriptor.h"
#include "core/foundations/status.h"
#include "core/host/host_debugger.h"
#include "core/host/host_media.h"
#include "core/host/host_part.h"
#include "core/host/host_recording.h"
#include "core/host/host_scripting.h"
#include "core/machine/audio_device.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/rzx/rzx_generator.h"
#include "core/tape/tape_deck.h"

enum class TapeDeckStatus : uint8_t;
class DataSource;
class DebuggerEvalExpr;
class DebuggerEvalOwner;
class DisassemblerWrapper;
class GifRecorder;
class LuaInterface;
class Machine;
class RecentList;
class SGDPokeManager;
class SnapshotReader;
class SymbolCollection;
class TestHarness;
class BasicProgramListing;
class VideoRecorder;
class WavRecorder;
struct AVRecordingOptions;
struct KeyboardState;
struct MouseState;
struct Z80Registers;
namespace utils {
class Evaluator;
}
namespace velvz80 {
class Z80Assembler;
struct AssemblyRequest;
struct BreakDirective;
}  // namespace velvz80
struct Breakpoint;

// The host's run state.
enum class ExecutionState : int32_t {
  Running = 0,
  Paused = 1,
  SingleStep = 2,
};

// "Running", "Paused", "Single-Step"; "<bad ExecutionState>" for any other
// value.
std::string ExecutionStateToString(ExecutionState state);

// The picture of a finished frame as the host renders it for the media
// recorders (core/machine/display_render.h): one palette index per pixel, row
// by row, with the border when it was asked for and the model has one.
struct PublishedFrame {
  uint64_t serial = 0;  // counts the publications of one host; 0 is none
  uint64_t frameCount = 0;  // the host's m_frameCount when it was taken
  uint32_t width = 0;
  uint32_t height = 0;
  bool includesBorder = false;
  std::vector<uint8_t> pixels;
};

// What a window's status bar shows of a host, as of the end of a tick.
struct HostStatus {
  ExecutionState executionState = ExecutionState::Paused;
  Model model = Model::none;
  uint64_t frameCount = 0;
  bool throttle = true;
  bool tapePresent = false;
  TapeDeckStatus tapeStatus{};
};

// Writes a BASIC listing of a tape or cartridge to the log, one notice per
// line behind the host's tag: the header, each program's name and lines, the
// footer.
void LogHostReport(const BasicProgramListing& listing);

// The settings' recent list that files of a class go into: snapshots,
// tapes, cartridges, disks, POK files, assembler sources and screenshots
// each have their own; everything else (scripts) the scripts list.
RecentList& RecentListForClass(FileClass fileClass);
// The one form a recent list keeps of a file's path, whichever way it was
// named: absolute, its folder resolved as the system names it (dot elements
// and links to folders), the file's own name kept. A path whose folder does
// not exist is only made absolute.
std::filesystem::path RecentPathForm(const std::filesystem::path& path);
// Puts a path at the front of the recent list of the class of its
// extension (in RecentPathForm); nothing for a name without a known
// extension.
void AddRecentFile(const std::filesystem::path& path);

class MachineHost final : public MachineContext, public RZXGeneratorOwner, private HostMediaOwner {
 public:
  // Queued user messages beyond which a new one is dropped.
  static constexpr std::size_t kMaxQueuedMessages = 10;
  // Largest archive member or snapshot the host reads (32 MiB).
  static constexpr uint64_t kMaxLoadSize = 33554432;
  // The sound of a frame of 20 ms at 44100 Hz: the frame of sound before
  // the first mix and without a machine. A machine's frame has its share of
  // the sample clock (880 or 881 samples on the 48K).
  static constexpr std::size_t kAudioFrameSamples = ::kAudioFrameSamples;
  // The longest WaitForNextTick sleeps (nanoseconds), also with nothing due.
  static constexpr int64_t kMaxTickWait = 1000000000;

  // The emulated mouse may be null (a host without one). The keys come
  // through SetKeyboardState.
  explicit MachineHost(MouseState* mouseState = nullptr);
  ~MachineHost() override;
  MachineHost(const MachineHost&) = delete;
  MachineHost& operator=(const MachineHost&) = delete;

  // ---- The host's parts ------------------------------------------------------
  //
  // Each keeps one concern of the host, with its contract in its own header;
  // all follow the host's thread rule above.

  // The deck, the snapshot readers, disks, cartridges and POK trainers
  // (host_media.h).
  HostMedia& Media() { return m_media; }
  const HostMedia& Media() const { return m_media; }
  // The GIF, WAV, MP4 and input (RZX) recorders (host_recording.h).
  HostRecording& Recording() { return m_recording; }
  const HostRecording& Recording() const { return m_recording; }
  // The debugger's evaluator, symbols, run to, step timing, registers and
  // watches (host_debugger.h).
  HostDebugger& Debugger() { return m_debugger; }
  const HostDebugger& Debugger() const { return m_debugger; }
  // The script engine, the scripts' test harness and snippets
  // (host_scripting.h).
  HostScripting& Scripting() { return m_scripting; }
  const HostScripting& Scripting() const { return m_scripting; }

  // ---- Lifecycle, model, sound switches, user messages ----------------------

  // The current machine's model; Model::none without a machine.
  Model GetModel() const;
  // The keys and controllers the front end holds now, handed to the machine
  // (Machine::SetInputState), which keeps the one record of them; a machine
  // that replaces it takes them over. Dropped without a machine.
  void SetKeyboardState(const KeyboardState& state);
  // Deletes the machine (the member is already null while its destructor
  // runs) and drops what refers to it; sends nothing.
  void DestroyMachine();
  // Any thread. Queues a message; dropped (with two log lines) when more
  // than kMaxQueuedMessages already wait.
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t seconds) override;
  // Joins the lines with "\n" and queues them as an error.
  void AddMessageLinesForUser(const std::vector<std::string>& lines);
  // Any thread. Moves the oldest message into `out`; false (out untouched)
  // when none.
  bool PopMessageForUser(MessageForUser& out);
  // Any thread.
  std::size_t GetQueuedMessageCount() const;
  // Any thread. Discards every message still waiting.
  void DeleteUserMessages();
  // The process-wide unique number the host was built with.
  int32_t GetId() const { return m_id; }
  // The mute flag; changing it tells the observers (MuteChanged) when there
  // is a machine.
  void SetMute(bool muted);
  bool IsMuted() const { return m_muted; }
  // The canvas switch (on by default). While it is off the machine leaves
  // its picture alone (the Spectrum takes no screen copy at frame start, the
  // 128K family none at a screen switch); switched on again, the picture is
  // taken from screen memory at once, so that it is not left stale.
  void SetCanvasEnabled(bool enabled);
  bool IsCanvasEnabled() const { return m_canvasEnabled; }
  // Every machine the host builds starts paused (unless tests run).
  void SetPauseOnCreation(bool pause) { m_pauseOnCreation = pause; }
  bool GetPauseOnCreation() const { return m_pauseOnCreation; }
  // What delivers the queued user messages at once (a front end's; none by
  // default), and calling it (nothing without one).
  void SetFlushUserMessages(std::function<void()> flush) { m_flushUserMessages = std::move(flush); }
  void FlushUserMessages();
  // The last frame's sound: the machine's share of samples for the frame.
  const std::vector<int16_t>& GetAudioFrame() const { return m_audioFrame; }
  // After each emulated frame: clears the frame's sound and, unless muted,
  // adds every audio device of the machine whose kind is switched on; then
  // hands the frame to an open WAV recording and the frame's picture and
  // sound to an open MP4 recording. The tick does it for every frame it
  // runs; a front end takes the result and never mixes again.
  void MixAudioFrame();
  // How many frames have been mixed: a front end sends the sound on when it
  // has moved.
  uint64_t GetMixedFrames() const { return m_mixedFrames; }
  // Whether the host's settings switch the kind on in its mix.
  bool IsAudioKindMixed(AudioDeviceKind kind) const;

  // ---- Settings -------------------------------------------------------------

  // The host's settings value: the program's stored settings as they were
  // when the host was made, plus every change applied to it since. The
  // machine and everything the host builds read their settings from it,
  // through the machine context.
  const MachineSettings& GetSettings() const override { return m_settings; }
  // The one way the host's settings change (owning thread): stores the value
  // and has every part that keeps copies of settings take them again (the
  // machine's hot-path copies, the device volumes; the sound switches and
  // the tape switches are read from the value as they are used). A front
  // end that changed the program's settings hands them on as
  // MachineSettings(Config::Get()); a change for this host alone starts from
  // a copy of GetSettings(). What a machine or a device takes from the
  // settings when it is built (the RAM size, the issue, the drive count)
  // changes with the next machine or the next reset, as it always has.
  void ApplySettings(const MachineSettings& settings);

  // ---- Other threads: jobs and published state ---------------------------

  using Job = std::function<void(MachineHost&)>;
  // Any thread. Queues a job for the start of the next tick; jobs run in the
  // order posted, on the owning thread. A job posted by a job runs in the
  // tick after. Jobs still waiting when the host is destroyed never run.
  void Post(Job job);
  // Any thread. Whether posted jobs wait for a tick.
  bool HasPostedJobs() const;
  // Any thread. Asks for the picture of the next finished frame, with its
  // border or without, to be published at the end of a tick; one request
  // gives one picture. The tick renders nothing while nobody asks.
  void RequestFrame(bool includeBorder);
  // Any thread. Copies the last published frame into `out` when it is newer
  // than the one `out` holds (by serial); false, with `out` untouched,
  // otherwise.
  bool GetPublishedFrame(PublishedFrame& out) const;
  // Any thread. The status record as of the end of the last tick (as of
  // construction before the first).
  HostStatus GetStatus() const;

  // ---- The tick and pacing ----------------------------------------------------

  // One tick at steady-clock time `now` (nanoseconds): runs the posted jobs,
  // resumes a waiting script, types the next spooled line, runs a frame when
  // Running and one is due (or blinks FLASH when Paused), sends the deferred
  // notifications and publishes the status and, when asked for, the frame.
  // True when a frame ran or FLASH moved on.
  bool Update(int64_t now);
  // One tick that runs a frame now, throttle switched off for its duration.
  bool UpdateNow();
  // One tick at the steady clock's current time.
  bool UpdateAtCurrentTime();
  // The steady-clock time (nanoseconds) at which the next tick has work, as
  // far as the host's own state tells: `now` while Running unthrottled (or
  // loading a tape unthrottled); otherwise the earliest of the next due frame
  // (Running, or Paused with FLASH to blink), a sleeping script's wake time,
  // one frame period on for a script suspended without a wake time, and
  // now + kMaxTickWait.
  int64_t GetNextTickTime(int64_t now) const;
  // Owning thread. Sleeps until GetNextTickTime, or until a job is posted, a
  // message is queued or Wake is called, whichever comes first; when the next
  // tick already has work it only yields the processor.
  void WaitForNextTick();
  // Any thread: reads nothing of the host but its job queue. WaitForNextTick
  // with the time given (at most kMaxTickWait from now). An owner that lets
  // other threads at the host between its ticks (the windowed program's
  // guard) takes the time from GetNextTickTime before it lets go and sleeps
  // here after: whoever changes the host meanwhile calls Wake.
  void WaitUntil(int64_t until);
  // Any thread. Ends the current WaitForNextTick, or the next one when none
  // is sleeping.
  void Wake();
  // Forgets the frame schedule: the next tick's frame is due at once.
  void ResetFramePacing() { m_nextFrameDue.reset(); }
  // When the next paced frame is due; empty before the first tick.
  std::optional<int64_t> GetNextFrameDue() const { return m_nextFrameDue; }
  // The sound output paces the frames: the next one is due at `due` (steady
  // nanoseconds) instead of a frame period after the last, at most
  // kMaxSoundPacedPeriods periods from `now`. Only while the machine runs
  // paced at 100 % (a machine paused, unthrottled or at another speed keeps
  // its own time).
  void PaceNextFrame(int64_t now, int64_t due);
  static constexpr int64_t kMaxSoundPacedPeriods = 8;
  // When the last frame run began (the time given to RunFrames).
  std::optional<int64_t> GetLastFrameStart() const { return m_lastFrameStart; }
  // Any thread. The average time (seconds) the last frames run took to
  // emulate, at most the last kFrameTimeHistory; 1 when none ran yet.
  float GetAverageFrameExecutionTime() const;
  static constexpr std::size_t kFrameTimeHistory = 50;
  ExecutionState GetExecutionState() const { return m_executionState; }
  // Ticks that ran a frame (or blinked FLASH) since the host was built.
  uint64_t GetFrameCount() const { return m_frameCount; }
  // The pacing decision; moves m_nextFrameDue on.
  bool IsFrameDue(int64_t now);
  // The frame period in nanoseconds at a speed (percent; 100 for one that
  // is not above 0), and at the speed of the host's settings.
  static int64_t FramePeriodNanoseconds(int32_t speedPercent);
  int64_t FramePeriodNanoseconds() const { return FramePeriodNanoseconds(m_settings.EmulationSpeedPercent); }
  // Runs the machine to the end of its frame or until something stops it;
  // false when it ran nothing (an input recording ended as the frame was due).
  bool RunFrames(int64_t now);
  // Executes one instruction and pauses.
  void SingleStep();
  // Switches between Running and Paused; returns whether it was Paused.
  bool SetPaused(bool pause) override;
  bool IsPaused() const override { return m_executionState == ExecutionState::Paused; }
  // Sets the throttle flag, announcing a change when there is a machine.
  void SetThrottle(bool throttle) override;
  bool GetThrottle() const override { return m_throttle; }
  // Steady clock in nanoseconds.
  static int64_t SteadyNow();

  // ---- Machine creation, resets, peripherals ------------------------------

  // Null when refused (a breakpoint snippet is running) or for a model
  // outside 0 to 8, which leaves the current machine in place.
  Machine* CreateMachine(Model model);
  // Builds without the refusals of CreateMachine (snapshot readers).
  Machine* InstantiateMachine(Model model) override;
  // A model that exists and whose ROMs are there (the missing ones said).
  bool CanInstantiateMachine(Model model) override;
  // CreateMachine plus the model's configured peripherals and the joystick
  // interfaces the controllers need.
  Machine* CreateMachineWithPeripherals(Model model) override;
  // CreateMachine plus exactly the given ids; {31} gives a bare machine, an
  // empty set the configured peripherals.
  Machine* CreateMachineWithPeripheralSet(Model model, const std::set<int32_t>& ids);
  // The peripherals the user chose for this run (the console's
  // --peripheral). While set, a machine made with the configured peripherals
  // (a tape's auto-load, a hard reset) carries these in their place, and a
  // machine made for a disk or a cartridge gets them too; {31} stands for
  // none at all. Unset, the stored per-model peripherals apply.
  void SetRunPeripherals(std::optional<std::set<int32_t>> ids) {
    m_runPeripherals = std::move(ids);
  }
  const std::optional<std::set<int32_t>>& GetRunPeripherals() const { return m_runPeripherals; }
  // Attaches the ids whose bit is set and, unless addOnly, detaches the
  // rest; true when one of them needs a hard reset. Never resets.
  bool SetPeripherals(PeripheralSet mask, bool addOnly, bool logResets) override;
  void ResetMachine(bool hard);

  // ---- Loading ------------------------------------------------------------------

  // The flag a signal handler sets when the program is asked to end (null,
  // the default: none). Once it is set a running script stops ("Script
  // interrupted"), and a load or an assembly in progress is cut short
  // (Status::cancelled, said as "Stopped <file>: the program was asked to
  // end").
  void SetInterruptFlag(const InterruptFlag* flag);
  bool InterruptRequested() const { return m_interrupt != nullptr && *m_interrupt != 0; }

  Status LoadFile(const std::filesystem::path& path, bool addToRecent);
  // The member of a ZIP archive that a load takes: the first whose type is
  // supported (not itself an archive) and that is not too large. ok with
  // its name and type; unsupported when none qualifies; error_opening_file
  // when the archive cannot be read; cancelled when the interrupt flag
  // given (if any) is set during the walk. When none qualifies only because
  // the supported ones are over the size a load reads, `tooLarge` (when
  // given) says so, naming the first with its kind and size.
  static Status ChooseArchiveMember(const std::filesystem::path& archive, std::string& member,
                                    FileType& type, std::string* tooLarge = nullptr,
                                    const InterruptFlag* interrupt = nullptr);
  // True when loading `path` would run a script that the load picks out of an
  // archive (a .zip named without a member whose chosen member is a script);
  // `member` is its name.
  static bool PicksScriptFromArchive(const std::filesystem::path& path, std::string& member);
  Status LoadDataSource(std::shared_ptr<DataSource> source, bool addToRecent);
  Status LoadResolvingArchive(const std::shared_ptr<DataSource>& source, bool addToRecent);
  Status LoadSupportedFile(const std::shared_ptr<DataSource>& source, FileClass fileClass);
  Status LoadByFileClass(const std::shared_ptr<DataSource>& source, FileClass fileClass);
  void AddPeripheralsForFile(const std::shared_ptr<DataSource>& source);
  // Appends a load-report line (while collecting) and logs it with the host
  // tag at the severity.
  void AddLoadMessage(const std::string& text, MessageStyle severity = MessageStyle::info);
  // The load report: the lines collected since the start of the last load.
  const std::vector<std::string>& GetLoadMessages() const { return m_loadMessages; }
  void ClearLoadMessages() { m_loadMessages.clear(); }
  // Whether load-report lines are collected (on from construction).
  void SetCollectLoadMessages(bool collect) { m_collectLoadMessages = collect; }
  // The display path, result and file class of the last load.
  const std::filesystem::path& GetLastLoadPath() const { return m_lastLoadPath; }
  Status GetLastLoadStatus() const { return m_lastLoadStatus; }
  FileClass GetLastLoadClass() const { return m_lastLoadClass; }
  Status LoadAssemblerSource(const std::shared_ptr<DataSource>& source);

  // ---- Saving, addresses ---------------------------------------------------------

  Status SaveFile(const std::filesystem::path& path, bool addToRecent);
  // "[PAGE:]expression" -> address (and page when prefixed).
  bool ParseAddress(PageDescriptor& out, const std::string& text) override;

  // ---- Observers ----------------------------------------------------------------

  void AddObserver(IObserver* observer) override;
  void RemoveObserver(IObserver* observer) override;
  void NotifyObservers(int32_t code, int32_t value) override;
  void NotifyObservers(ObserverEvent event, int32_t value) { NotifyObservers(ToCode(event), value); }
  // Keeps one pending value per code for the end of the next tick.
  void DeferNotification(int32_t code, int32_t value) override;
  void DeferNotification(ObserverEvent event, int32_t value);
  void FlushDeferredNotifications();
  // Has the machine read the settings again (ApplySettings does it; the
  // OptionsChanged notification that follows a change only tells the
  // observers).
  void RefreshMachineSettings();

  // ---- The rest of the machine context ------------------------------------------
  //
  // What the machines, the deck, the snapshot readers and the scripts ask of
  // the host beyond the operations above (machine_host_context.cpp).

  // The line goes to the load report while one is collected; not logged (the
  // caller logs its own).
  void CollectLoadMessage(const std::string& text) override;
  // The host's own deck (never null while the host lives).
  TapeDeck* GetTapeDeck() override { return m_media.GetTapeDeck(); }
  // Whether the host has an owner that answers a tape's select block (only
  // the main window's host has one); without it the deck stops there.
  bool HasOwner() const override { return m_hasOwner; }
  void SetHasOwner(bool owner) { m_hasOwner = owner; }
  // Into the recent list of the file's class.
  void AddRecentFile(const std::filesystem::path& path) override;
  bool IsPlayingInputRecording() const override { return m_media.IsPlayingRecording(); }
  // The playing reader's recorded value.
  uint8_t ReadRecordedPort(uint16_t port) override;
  // The host's input recorder while it is not idle.
  bool IsRZXRecording() const override { return m_recording.IsInputRecording(); }
  void OnRZXInterrupt() override { m_recording.GetRZXGenerator().OnInterrupt(); }
  void AddRZXPortRead(uint8_t value) override { m_recording.GetRZXGenerator().AddPortRead(value); }
  void OnSnapshotReaderFrameEnd() override;
  std::optional<Status> LoadSnapshotLevel(uint16_t address, uint8_t level) override;
  void OnFrameCompleted() override {}
  // From the host's own generator, uniform in [0, 2147483647].
  uint32_t DrawRAMFillSeed() override;
  // The host's generator for its users (the library's Lucky Dip): the next
  // value, uniform in [0, 2147483647]; and a fixed start for it.
  int32_t DrawRandom() { return m_randomRange(m_random); }
  void SeedRandom(uint32_t seed) { m_random.seed(seed); }
  // The core's GIF recorder.
  std::unique_ptr<MachineGifRecorder> CreateGifRecorder() override;
  // The canvas switch.
  bool IsDisplayOn() const override { return m_canvasEnabled; }
  // Unmuted, and the kind switched on in the mix: a muted host records
  // silence, so nothing else takes a device's samples.
  bool IsSoundHeard(AudioDeviceKind kind) const override {
    return !m_muted && IsAudioKindMixed(kind);
  }
  Machine* GetMachine() override { return m_machine.get(); }
  const Machine* GetMachine() const { return m_machine.get(); }
  bool IsPreview() const override { return m_isPreview; }
  // Marks a private host of a file preview or an RZX tool (off by default).
  void SetPreview(bool preview) { m_isPreview = preview; }
  bool IsReadOnly() const override { return m_readOnly; }
  // Read-only (off by default): every assembly writes no output file, no
  // SAVESNAP snapshot and no tape image.
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  // Made by the peripheral factory set with SetPeripheralFactory; nothing
  // without one.
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override;
  // The process-wide controller profiles' active joystick of the input.
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override;
  // The process-wide controller profiles' active record of the input.
  ControllerKeyMapView* GetActiveKeyMap(ControllerType input) override;
  const MouseState* GetMouseState() override { return m_mouseState; }
  // The system-variable catalogue's tables for the model.
  void GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                               SystemVariableTables& tables) override;
  // The debugger's evaluator (m_evaluator); a plain per-thread one while
  // there is none (during destruction).
  utils::Evaluator& GetEvaluator() override;
  // The '@' names of a snippet text replaced by their values.
  void ExpandText(std::string& text) override;
  // In the host's Lua state; an error (2) without one.
  int32_t RunScript(const std::string& code) override;
  // From the program's snippets, as the snippet editor keeps them.
  std::string GetSnippetCode(uint32_t slot) override;
  // Breakpoint snippets running: while one does, machine creation, hard
  // resets and loads are refused.
  void BeginSnippet() override;
  void EndSnippet() override;
  int32_t GetMachineChangesProhibited() const { return m_machineChangesProhibited; }
  // The name at a page and address from the debugger's symbol collection.
  bool FindSymbol(const PageDescriptor& where, std::string& name) override;
  std::filesystem::path GetScriptPath() const override { return m_scripting.GetScriptPath(); }

  // The factory the host's machines get their peripherals from (not owned;
  // null for none, the default).
  void SetPeripheralFactory(PeripheralFactory* factory) { m_peripheralFactory = factory; }
  bool HasPeripheralFactory() const { return m_peripheralFactory != nullptr; }

  // ---- Input recording (machine_host_rzx.cpp) --------------------------------

  // What the recorder asks of its host.
  MachineContext& GetRecorderContext() override { return *this; }
  SnapshotReader* GetCurrentSnapshotReader() override { return m_media.GetSnapshotReader(); }
  void EndRecordingPlayback() override;
  Status LoadSnapshotSource(const std::shared_ptr<DataSource>& source) override;
  Status LoadAnySource(const std::shared_ptr<DataSource>& source) override;
  std::unique_ptr<RZXGeneratorOwner> CreateScratchOwner() override;

  // ---- Assembler integration and trainers (machine_host_assembler.cpp) -----

  // What the host adds to the results of the last assembly.
  struct AssemblyOutcome {
    std::vector<std::filesystem::path> filesGenerated;
    std::vector<std::filesystem::path> filesRemoved;
    uint64_t executionStartTStates = 0;  // the machine's count at the transfer
    std::optional<Status> tapeStatus;    // set when a tape image was made
  };

  // Assembles the request and puts the result to work: a machine of the
  // TARGET model with the code, registers and PC, the SAVESNAP snapshots,
  // the SAVETAP tape and the BREAK breakpoints. ok on success; the
  // assembler's status when it failed; post_assembler_error when the output
  // could not be put to work.
  Status Assemble(const velvz80::AssemblyRequest& request);
  Status TransferAssemblerOutput(Model target);
  void SaveSnapFromAssembler();
  Status ApplyBreakDirectives();
  Status AddBreakDirectiveBreakpoint(const velvz80::BreakDirective& directive);
  Status MakeBreakCondition(const velvz80::BreakDirective& directive, Breakpoint& breakpoint,
                            uint32_t types);
  void LogBreakDirectiveError(const velvz80::BreakDirective& directive, const std::string& text,
                              MessageStyle severity);
  // Makes m_assembler, with the message callback, when there is none.
  void CreateAssembler();
  // Runs the code of the last assembly from its start until it leaves its
  // range: the T-states taken, 0 when it did not leave within 50 ticks.
  uint64_t AssembleInlineAndProfile();
  // Starts the user's program on the failing line of the last assembly when
  // the settings ask for it (windowed program only).
  void LaunchExternalEditor();
  // The assembler of the last assembly; null before the first.
  velvz80::Z80Assembler* GetAssembler() const { return m_assembler.get(); }
  const AssemblyOutcome& GetAssemblyOutcome() const { return m_assemblyOutcome; }

 private:
  // What the media part asks of the host alone (HostMediaOwner).
  Machine* CreateMachineForMedia(Model model) override;
  bool AttachMediaPeripheral(int32_t id, int32_t argument) override {
    return AttachPeripheral(id, argument);
  }
  void OnSnapshotApplied() override { FoldFrameTStates(); }

  int32_t m_id = 0;
  // Before everything the host builds: each part keeps a reference to it.
  MachineSettings m_settings;
  MouseState* m_mouseState = nullptr;  // not owned
  // Goes before the machine: its reader of no file outlives it.
  HostMedia m_media;
  std::unique_ptr<Machine> m_machine;
  std::filesystem::path m_lastLoadPath;
  Status m_lastLoadStatus = Status::ok;
  int32_t m_machineChangesProhibited = 0;
  std::optional<std::set<int32_t>> m_runPeripherals;
  bool m_isPreview = false;
  bool m_readOnly = false;
  const InterruptFlag* m_interrupt = nullptr;
  bool m_muted = false;
  bool m_throttle = true;
  bool m_canvasEnabled = true;
  bool m_pauseOnCreation = false;
  std::vector<int16_t> m_audioFrame;
  uint64_t m_mixedFrames = 0;
  std::optional<int64_t> m_nextFrameDue;
  std::optional<int64_t> m_lastFrameStart;
  // How long the last frames took to run (seconds), a ring.
  void RecordFrameExecutionTime(int64_t nanoseconds);
  mutable std::mutex m_frameTimeMutex;
  std::array<float, kFrameTimeHistory> m_frameTimes{};
  std::size_t m_frameTimeNext = 0;
  std::size_t m_frameTimeCount = 0;
  ExecutionState m_executionState = ExecutionState::Paused;
  uint64_t m_frameCount = 0;
  bool m_hasOwner = false;
  HostRecording m_recording;
  HostDebugger m_debugger;
  std::mt19937 m_random;
  std::function<void()> m_flushUserMessages;
  // The queue of user messages and its lock (any thread).
  mutable std::mutex m_messageMutex;
  std::deque<MessageForUser> m_messages;
  // Registered observers, their lock and the deferred notifications.
  ObserverList m_observers;
  HostScripting m_scripting;
  std::vector<std::string> m_loadMessages;
  bool m_collectLoadMessages = true;
  FileClass m_lastLoadClass = FileClass::unknown;
  std::uniform_int_distribution<int32_t> m_randomRange{0, 2147483647};
  HostPart<velvz80::Z80Assembler> m_assembler;
  AssemblyOutcome m_assemblyOutcome;

  // Runs the jobs posted before this call.
  void RunPostedJobs();
  // The end of a tick: the status record, and the frame when one was asked
  // for and the machine stands between two frames.
  void PublishState();

  // Guards the posted jobs and the wake request; WaitForNextTick sleeps on
  // m_wakeCondition under it.
  mutable std::mutex m_jobMutex;
  std::condition_variable m_wakeCondition;
  std::vector<Job> m_jobs;
  bool m_wakeRequested = false;
  bool m_runningJobs = false;  // a batch of posted jobs is running
  // 0 nobody asked for a frame; 1 asked without border, 2 with it.
  std::atomic<int32_t> m_frameRequest{0};
  std::vector<uint8_t> m_renderBuffer;  // the owning thread's, swapped into m_publishedFrame
  mutable std::mutex m_publishMutex;
  PublishedFrame m_publishedFrame;
  HostStatus m_publishedStatus;
  PeripheralFactory* m_peripheralFactory = nullptr;  // not owned

  // Folds whole frames of the processor's counter into the machine's
  // completed-frame total.
  void FoldFrameTStates();
  // Sets Paused (recording the step time) and announces it, unless paused.
  void EnterPaused();
  // Attaches one peripheral when the model supports it and its slot is free.
  bool AttachPeripheral(int32_t id, std::optional<int32_t> argument = {});
  // Rebuilds the memory map once when an attached peripheral is paged in.
  void ApplyPagedPeripheralMaps();
  // Whether every ROM the model's machine runs on can be read (or has its
  // free replacement); when one cannot, says which and where it was looked
  // for, to the log and to the user, and answers false.
  bool CheckModelROMs(Model model);
  // Attaches the run's peripherals (SetRunPeripherals) the machine takes.
  void AttachRunPeripherals();
  // Writes the machine as a snapshot of the type.
  Status WriteSnapshot(FileType type, const std::filesystem::path& path);
};
