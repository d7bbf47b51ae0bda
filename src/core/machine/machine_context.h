#pragma once

// What a machine and the parts built around it need from their owner.
//
// A machine, its processor, the tape deck, the snapshot readers and keyboard
// assist sit below whoever owns them, yet each needs a few of the owner's
// services: observers and user messages, the throttle, the tape deck, the
// input recorder, machine creation, the settings. A need that some part has
// alone is a role, one small interface below, and that part takes the role
// as its parameter (the floppy controller takes the observers, the Kempston
// mouse the controllers). MachineContext gathers the roles and declares the
// needs only the machine and its owner's other parts have; the host
// implements it, and every machine, deck and reader is handed a reference
// when it is built (the processors reach it through their machine). Nothing
// here is process-wide: two hosts run side by side with a context each.
//
// NullMachineContext answers as an owner with no observers, no deck and no
// recorder would, with the settings value it was given (the program's
// defaults unless a test hands it others); tests and machines made on their
// own use it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/page_descriptor.h"
#include "core/foundations/status.h"
#include "core/machine/audio_device.h"
#include "core/machine/machine_settings.h"
#include "core/machine/system_variables.h"

namespace utils {
class Evaluator;
}

class ControllerKeyMapView;
class IObserver;
class Machine;
class MachineTapeDeck;
class Peripheral;
struct MouseState;

// Records a GIF file of the machine's display.
class MachineGifRecorder {
 public:
  virtual ~MachineGifRecorder() = default;
  // Starts a file (finishing any open one); 0 frames per second records
  // every frame with no delay.
  virtual Status Begin(Machine& machine, const std::filesystem::path& path,
                       uint32_t framesPerSecond, bool includeBorder) = 0;
  // Adds the current display as one frame.
  virtual Status AddFrame(Machine& machine) = 0;
  // Closes the file; reports whether everything recorded reached it.
  virtual Status Finish() = 0;
};

// Observers and the user's messages: all the floppy controller, the ZX
// Printer and a deck's load notes ask for; the breakpoints take it with the
// debugger.
class ObserverContext {
 public:
  virtual ~ObserverContext() = default;
  // Calls every observer with (code, value), holding the observer lock.
  virtual void NotifyObservers(int32_t code, int32_t value) = 0;
  // Queues a notification sent at the end of the owner's next tick.
  virtual void DeferNotification(int32_t code, int32_t value) = 0;
  // Queues a message for the user; 0 seconds is the configured display time.
  virtual void AddMessageForUser(const std::string& text, MessageStyle style,
                                 uint32_t seconds) = 0;
  // Adds a line to the list of texts reported while a file loads. The caller
  // has logged the line itself; it is only collected here.
  virtual void CollectLoadMessage(const std::string& text) = 0;
  // Registers a listener (a machine that reacts to notifications) unless it
  // is registered already, and takes it off again. An owner without
  // observers ignores both.
  virtual void AddObserver(IObserver* /*observer*/) {}
  virtual void RemoveObserver(IObserver* /*observer*/) {}
};

// The cassette deck and what goes with tapes: a ZX81 writing a program as a
// tape image takes it.
class TapeContext {
 public:
  virtual ~TapeContext() = default;
  // The deck as a machine's frame events drive it; null when there is none.
  virtual MachineTapeDeck* GetTapeDeck() = 0;
  // Whether someone can answer a tape's select block (only the main
  // window's host can).
  virtual bool HasOwner() const = 0;
  // Adds a file the core has just written (a tape image) to the recent list
  // of its file class.
  virtual void AddRecentFile(const std::filesystem::path& path) = 0;
};

// Machine creation, as the snapshot readers and the tape deck ask for it;
// the poke manager, the disassembler and the symbols take it for the owner's
// current machine.
class MachineCreationContext {
 public:
  virtual ~MachineCreationContext() = default;
  // The owner's current machine; null when there is none.
  virtual Machine* GetMachine() = 0;
  // Whether there is a current machine.
  virtual bool HasMachine() { return GetMachine() != nullptr; }
  // Replaces the current machine by one of the model without attaching its
  // configured peripherals; null when that fails.
  virtual Machine* InstantiateMachine(Model model) = 0;
  // Whether InstantiateMachine could build one of the model (a snapshot
  // reader asks while it judges a file); nothing is built. Default: yes.
  virtual bool CanInstantiateMachine(Model /*model*/) { return true; }
  // Replaces the current machine by one of the model with its configured
  // peripherals; null when that fails.
  virtual Machine* CreateMachineWithPeripherals(Model model) = 0;
  // Attaches the peripherals whose bit is set in the mask and, unless
  // addOnly, detaches the others. Answers whether a reset is required.
  virtual bool SetPeripherals(PeripheralSet mask, bool addOnly, bool logResets) = 0;
  // Whether the owner is a private preview (file dialog, RZX tools), whose
  // machines leave the user's controller choices alone.
  virtual bool IsPreview() const = 0;
  // Whether the owner runs read-only (the console's --readonly): it writes
  // no file the user did not ask for, and snapshots leave the controller
  // choices alone as they do in a preview.
  virtual bool IsReadOnly() const { return false; }
};

// Makes peripherals by id: the host's factory (the core's table, or a
// test's own) and the context that hands its requests on.
class PeripheralFactory {
 public:
  virtual ~PeripheralFactory() = default;
  // The new peripheral for the machine, or null when it cannot be made. The
  // argument is the Interface 1 microdrive count or the Multiface model.
  virtual std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                                       std::optional<int32_t> argument) = 0;
};

// The user's inputs: the controller profiles selected for the three inputs
// and the emulated mouse (all the Kempston mouse asks for).
class ControllerContext {
 public:
  virtual ~ControllerContext() = default;
  // The joystick the active profile of that input emulates; empty when the
  // input has no active profile.
  virtual std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) = 0;
  // The key bindings of that input's active profile, which a machine's
  // keyboard rows add to the keys held; null when the input has no active
  // profile. Asked only when the input state changed, never per port read.
  virtual ControllerKeyMapView* GetActiveKeyMap(ControllerType input) = 0;
  // The owner's emulated mouse; null when it has none.
  virtual const MouseState* GetMouseState() = 0;
};

// What breakpoints and scripts need of the debugger (the breakpoints take
// it with the observers).
class DebuggerContext {
 public:
  virtual ~DebuggerContext() = default;
  // The evaluator breakpoint conditions run through (its identifier
  // recording gives the condition values).
  virtual utils::Evaluator& GetEvaluator() = 0;
  // Replaces each bracketed expression outside quotes by its value.
  virtual void ExpandText(std::string& text) = 0;
  // Runs Lua code: 0 or 1 success, 2 or more an error. Called with the
  // breakpoint-snippet counter raised.
  virtual int32_t RunScript(const std::string& code) = 0;
  // The Lua code of the user's snippet in a slot (1 to kSnippetCount) that a
  // breakpoint runs; empty for any other slot or without snippets.
  virtual std::string GetSnippetCode(uint32_t slot) = 0;
  // Raise and lower the breakpoint-snippet counter, which keeps the machine
  // from being replaced while a snippet runs.
  virtual void BeginSnippet() = 0;
  virtual void EndSnippet() = 0;
  // The symbol at a page and address; false (name untouched) when none.
  virtual bool FindSymbol(const PageDescriptor& where, std::string& name) = 0;
  // An address typed by the user, optionally behind a page prefix
  // ("RAM03:", "SPEC:").
  virtual bool ParseAddress(PageDescriptor& out, const std::string& text) = 0;
  // Path of the script file last loaded; empty when none.
  virtual std::filesystem::path GetScriptPath() const = 0;
};

// Everything a machine and its parts may ask of their owner: the roles
// above, which the parts that need no more take alone, and what only the
// machine, its deck, its readers and the scripts ask for, declared here.
class MachineContext : public ObserverContext,
                       public TapeContext,
                       public MachineCreationContext,
                       public PeripheralFactory,
                       public ControllerContext,
                       public DebuggerContext {
 public:
  ~MachineContext() override = default;

  // ---- Settings -------------------------------------------------------------------

  // The owner's settings value. The reference stays valid while the owner
  // lives and shows every change the owner applies to it (the host's
  // ApplySettings, on the owning thread, between two of its ticks), so a
  // component may keep it; one that reads a setting on a hot path keeps the
  // reference, never calling this per access.
  virtual const MachineSettings& GetSettings() const = 0;

  // ---- The throttle and the run state ---------------------------------------------

  // The throttle flag (true: paced to real time).
  virtual bool GetThrottle() const = 0;
  // Stores the flag; a change is announced (ThrottleChanged) when the owner
  // has a machine.
  virtual void SetThrottle(bool throttled) = 0;
  // Whether the owner is in the Paused state (single-stepping is not).
  virtual bool IsPaused() const = 0;
  // Switches between running and paused; answers whether it was paused.
  virtual bool SetPaused(bool paused) = 0;

  // ---- The input recorder, and the frame-end hooks of whoever records frames ------

  // Whether an input recording is playing back.
  virtual bool IsPlayingInputRecording() const = 0;
  // While one plays: the recorded answer of the port read, which takes the
  // place of the hardware's.
  virtual uint8_t ReadRecordedPort(uint16_t port) = 0;
  // Whether the input recorder is recording now. Asked on every port read
  // and accepted interrupt: keep it cheap.
  virtual bool IsRZXRecording() const = 0;
  // An accepted maskable interrupt: the recorder closes its current frame.
  virtual void OnRZXInterrupt() = 0;
  // A port read whose value the recorder must store.
  virtual void AddRZXPortRead(uint8_t value) = 0;
  // At every frame end, before the frame is closed: the frame end of the
  // current snapshot reader (RZX playback counts its frames there).
  virtual void OnSnapshotReaderFrameEnd() = 0;
  // The running program asks for a level of a multi-level snapshot (ED FB):
  // the current snapshot reader delivers it to the address. Empty when the
  // current reader is none that holds levels (the request then does
  // nothing); otherwise the reader's answer.
  virtual std::optional<Status> LoadSnapshotLevel(uint16_t address, uint8_t level) = 0;
  // At every frame end, after the frame is closed.
  virtual void OnFrameCompleted() = 0;

  // ---- The seed a new machine fills its RAM from ----------------------------------

  // The next seed, uniform in [0, 2147483647].
  virtual uint32_t DrawRAMFillSeed() = 0;

  // ---- GIF output, the display switch and who listens -----------------------------

  // A new GIF recorder of the caller's own; null when GIF output is not
  // available.
  virtual std::unique_ptr<MachineGifRecorder> CreateGifRecorder() = 0;
  // The display switch (the owner's canvas): while it is off nobody looks
  // at the picture, so the Spectrum leaves its screen copy alone at frame
  // start and the ZX81 does not clear the picture it is about to draw.
  virtual bool IsDisplayOn() const = 0;
  // Whether the owner takes the sound of devices of the kind this frame;
  // an unheard device ends its frame with EndUnheardFrame. Default: heard.
  virtual bool IsSoundHeard(AudioDeviceKind /*kind*/) const { return true; }

  // ---- The system-variable catalogue's choice of tables ---------------------------

  // Fills up to three table slots for the model and the attached-peripheral
  // bit mask; the slots it does not fill are left untouched (null).
  virtual void GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                                       SystemVariableTables& tables) = 0;
};

// An owner with nothing but its settings value: no observers, no messages
// kept, no deck, no recorder, no machine creation, no peripherals, no
// profiles, no tables and no scripts. RAM-fill seeds come from its own generator and GIF files from
// the core's own recorder, so a machine made on its own still works whole.
// Tests derive from it and override what they watch.
class NullMachineContext : public MachineContext {
 public:
  // With the program's default settings, or with the ones given.
  NullMachineContext() = default;
  explicit NullMachineContext(const MachineSettings& settings) : m_settings(settings) {}

  const MachineSettings& GetSettings() const override { return m_settings; }
  // The value itself: a test changes it before it builds what reads it (or
  // between two steps, as a host's ApplySettings would).
  MachineSettings& Settings() { return m_settings; }

  void NotifyObservers(int32_t code, int32_t value) override;
  void DeferNotification(int32_t code, int32_t value) override;
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t seconds) override;
  void CollectLoadMessage(const std::string& text) override;

  // Throttle off, never paused.
  bool GetThrottle() const override;
  void SetThrottle(bool throttled) override;
  bool IsPaused() const override;
  bool SetPaused(bool paused) override;

  // No deck, no owner, keyboard assist unsupported.
  MachineTapeDeck* GetTapeDeck() override;
  bool HasOwner() const override;
  void AddRecentFile(const std::filesystem::path& path) override;

  bool IsPlayingInputRecording() const override;
  uint8_t ReadRecordedPort(uint16_t port) override;
  bool IsRZXRecording() const override;
  void OnRZXInterrupt() override;
  void AddRZXPortRead(uint8_t value) override;
  void OnSnapshotReaderFrameEnd() override;
  // No reader: empty.
  std::optional<Status> LoadSnapshotLevel(uint16_t address, uint8_t level) override;
  void OnFrameCompleted() override;

  // Drawn from this context's own generator.
  uint32_t DrawRAMFillSeed() override;

  // The core's own recorder; the display is on.
  std::unique_ptr<MachineGifRecorder> CreateGifRecorder() override;
  bool IsDisplayOn() const override;

  // No machine, and none can be made.
  Machine* GetMachine() override;
  Machine* InstantiateMachine(Model model) override;
  Machine* CreateMachineWithPeripherals(Model model) override;
  bool SetPeripherals(PeripheralSet mask, bool addOnly, bool logResets) override;
  bool IsPreview() const override;

  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override;
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override;
  ControllerKeyMapView* GetActiveKeyMap(ControllerType input) override;
  // No mouse.
  const MouseState* GetMouseState() override;
  void GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                               SystemVariableTables& tables) override;

  // A plain evaluator per thread (numbers and operators, no identifiers);
  // texts stay as they are; scripts fail (2); no snippets; no symbols;
  // addresses refused.
  utils::Evaluator& GetEvaluator() override;
  void ExpandText(std::string& text) override;
  int32_t RunScript(const std::string& code) override;
  std::string GetSnippetCode(uint32_t slot) override;
  void BeginSnippet() override;
  void EndSnippet() override;
  bool FindSymbol(const PageDescriptor& where, std::string& name) override;
  bool ParseAddress(PageDescriptor& out, const std::string& text) override;
  std::filesystem::path GetScriptPath() const override;

 private:
  MachineSettings m_settings;
  std::mutex m_seedLock;
  std::mt19937 m_seedGenerator;
};
