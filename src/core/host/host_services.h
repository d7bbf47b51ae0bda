#pragma once

// What the rest of the core asks of the host that owns a machine.
//
// The machine, its processor, the tape deck, keyboard assist and the
// snapshot readers all sit below the host, yet each needs a few of its
// services: observers, the user's message queue, the throttle, the tape
// settings, machine creation, the input recorder. They reach them through
// this one interface, always passing the MachineHost they belong to (which
// may be null: a machine or deck made on its own, as in tests and previews).
//
// The host installs its implementation once at start-up (Install keeps the
// pointer only; the object must outlive every machine). Until then, and for
// every call the installed object does not override, the defaults below
// answer as a host with no observers, no settings and no recorder would.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/page_descriptor.h"
#include "core/foundations/status.h"

namespace utils {
class Evaluator;
}

class Machine;
class MachineHost;
class MachineTapeDeck;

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

class HostServices {
 public:
  virtual ~HostServices() = default;

  // ---- Observers and messages ----------------------------------------------

  // Calls every observer of the host with (code, value), holding the host's
  // observer lock. Default: there are none.
  virtual void NotifyObservers(MachineHost* host, int32_t code, int32_t value);
  // Queues a message for the user; 0 seconds is the configured display time.
  // Default: the message goes nowhere.
  virtual void AddMessageForUser(MachineHost* host, const std::string& text, MessageStyle style,
                                 uint32_t seconds);
  // Adds a line to the host's list of texts reported while a file loads.
  // Default: dropped.
  virtual void AddLoadMessage(MachineHost* host, const std::string& text);

  // ---- The machine ---------------------------------------------------------

  // The host's current machine; null when there is none (the default).
  virtual Machine* GetMachine(MachineHost* host);
  // Whether the host currently has a machine.
  virtual bool HasMachine(MachineHost* host);
  // Replaces the host's machine by one of the model without attaching its
  // configured peripherals; null when that fails (the default).
  virtual Machine* InstantiateMachine(MachineHost* host, Model model);
  // Replaces the host's machine by one of the model with its configured
  // peripherals; null when that fails (the default).
  virtual Machine* CreateMachineWithPeripherals(MachineHost* host, Model model);
  // Attaches the peripherals whose bit is set in the mask and, unless addOnly,
  // detaches the others. Answers whether a reset is required. Default: false.
  virtual bool SetPeripherals(MachineHost* host, uint32_t mask, bool addOnly, bool logResets);
  // Switches between running and paused. Default: nothing.
  virtual void SetPaused(MachineHost* host, bool paused);
  // Whether the host is in the Paused state (single-stepping is not).
  // Default: no.
  virtual bool IsPaused(MachineHost* host);
  // Sets one processor register by the host's register number. Default:
  // nothing.
  virtual void SetRegister(MachineHost* host, int32_t id, uint16_t value);
  // The next RAM-fill seed, uniform in [0, 2147483647]. Default: drawn from
  // one process-wide generator.
  virtual uint32_t DrawRAMFillSeed(MachineHost* host);
  // Whether the host is a private preview host (file dialog, RZX tools).
  virtual bool IsPreview(MachineHost* host);

  // ---- Frames --------------------------------------------------------------

  // At every frame end, before the frame is closed: the frame end of the
  // host's current snapshot reader (RZX playback counts its frames there).
  virtual void OnSnapshotReaderFrameEnd(MachineHost* host);
  // At every frame end, after the frame is closed.
  virtual void OnFrameCompleted(MachineHost* host);

  // ---- Throttle and keyboard assist ------------------------------------------

  // The throttle flag (true: paced to real time). Default: off.
  virtual bool GetThrottle(MachineHost* host);
  // Stores the flag; the host announces a change (ThrottleChanged) when it
  // has a machine.
  virtual void SetThrottle(MachineHost* host, bool throttled);
  // Types the text into the machine when it is ready (ENTER after it when
  // asked). Default: unsupported.
  virtual Status QueueKeyboardAssist(MachineHost* host, Machine& machine, const std::string& text,
                                     bool pressEnter);

  // ---- Tapes -----------------------------------------------------------------

  // The host's tape deck as the frame events drive it; none by default.
  virtual MachineTapeDeck* GetTapeDeck(MachineHost* host);
  // The host's copies of the TapeAutoLoad and TapeFlashLoad settings.
  // Default: both off.
  virtual bool GetTapeAutoLoad(MachineHost* host);
  virtual bool GetTapeFlashLoad(MachineHost* host);
  // Whether someone can answer a tape's select block (only the main window's
  // host can). Default: no.
  virtual bool HasOwner(MachineHost* host);

  // Adds a file the core has just written (a tape image) to the recent list
  // of its file class. Default: no list is kept.
  virtual void AddRecentFile(MachineHost* host, const std::filesystem::path& path);

  // ---- Input recordings --------------------------------------------------------

  // Whether the host is playing back an input recording. Default: no.
  virtual bool IsPlayingInputRecording(MachineHost* host);
  // Whether the host's input recorder is recording now. Default: no.
  virtual bool IsRZXRecording(MachineHost* host);
  // An accepted maskable interrupt: the recorder closes its current frame.
  virtual void OnRZXInterrupt(MachineHost* host);
  // A port read whose value the recorder must store.
  virtual void AddRZXPortRead(MachineHost* host, uint8_t value);

  // ---- Scripts and addresses -------------------------------------------------

  // Path of the script file last loaded into the host. Default: none.
  virtual std::filesystem::path GetScriptPath(MachineHost* host);
  // An address typed by the user, optionally behind a page prefix ("RAM03:",
  // "SPEC:"), as the host's address parsing reads it. Default: refused.
  virtual bool ParseAddress(MachineHost* host, PageDescriptor& out, const std::string& text);
  // Queues a notification the host sends at the end of its next tick.
  // Default: dropped.
  virtual void DeferNotification(MachineHost* host, int32_t code, int32_t value);

  // ---- Debugger: breakpoint conditions, snippets and symbols --------------------

  // The host's debugger evaluator, which breakpoint conditions run through
  // (its identifier recording gives the condition values). Default: a plain
  // evaluator per thread: numbers and operators, no identifiers.
  virtual utils::Evaluator& GetEvaluator(MachineHost* host);
  // Replaces each bracketed expression outside quotes by its value. Default:
  // the text stays as it is.
  virtual void ExpandText(MachineHost* host, std::string& text);
  // Runs Lua code in the host's Lua state: 0 or 1 success, 2 or more an
  // error. Called with the host's breakpoint-snippet counter raised. Default:
  // there is no Lua state, an error (2).
  virtual int32_t RunScript(MachineHost* host, const std::string& code);
  // Raise and lower the host's breakpoint-snippet counter, which keeps the
  // machine from being replaced while a snippet runs. Default: nothing.
  virtual void BeginSnippet(MachineHost* host);
  virtual void EndSnippet(MachineHost* host);
  // The symbol at a page and address; false (name untouched) when none.
  // Default: no symbols.
  virtual bool FindSymbol(MachineHost* host, const PageDescriptor& where, std::string& name);

  // ---- Display -----------------------------------------------------------------

  // A new GIF recorder of the caller's own; null when GIF output is not
  // available. Default: the core's own recorder, so every machine can save
  // its screen whatever host it runs in.
  virtual std::unique_ptr<MachineGifRecorder> CreateGifRecorder();

  // The host's display switch (on by default), which the ZX81 consults
  // before it clears the picture it is about to draw.
  virtual bool IsDisplayOn(MachineHost* host);

  static HostServices& Get();
  // Passing nullptr restores the defaults.
  static void Install(HostServices* services);
};
