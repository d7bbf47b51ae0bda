#pragma once

// What the breakpoints, the state dump and the machine exports need from
// subsystems built above the machine framework: the host's debugger
// evaluator and Lua interface, its message queue and symbols, the floppy
// controller's drive report and the GIF recorder.
//
// As with the links in machine_links.h, the subsystem that provides the
// service installs its implementation once at start-up; until then a
// conservative default answers. Install keeps a pointer only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/foundations/page_descriptor.h"
#include "core/foundations/status.h"

namespace utils {
class Evaluator;
}

class FDC;
class Machine;
class MachineHost;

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

class MachineDebugLink {
 public:
  virtual ~MachineDebugLink() = default;

  // The host's debugger evaluator, which breakpoint conditions run through
  // (its identifier recording gives the condition values). The default is
  // a plain evaluator per thread: numbers and operators, no identifiers.
  virtual utils::Evaluator& GetEvaluator(MachineHost* host);
  // Replaces each bracketed expression outside quotes by its value. The
  // default leaves the text as it is.
  virtual void ExpandText(MachineHost* host, std::string& text);
  // Runs Lua code in the host's Lua state: 0 or 1 success, 2 or more an
  // error. Called with the host's breakpoint-snippet counter raised. The
  // default has no Lua state and reports an error (2).
  virtual int32_t RunScript(MachineHost* host, const std::string& code);
  // Raise and lower the host's breakpoint-snippet counter, which keeps the
  // machine from being replaced while a snippet runs. Default: nothing.
  virtual void BeginSnippet(MachineHost* host);
  virtual void EndSnippet(MachineHost* host);
  // Queues a message for the user (duration 0: the default). Default:
  // dropped.
  virtual void AddMessageForUser(MachineHost* host, const std::string& text, MessageStyle style,
                                 uint32_t seconds);
  // The symbol at a page and address; false (name untouched) when none.
  // The default knows no symbols.
  virtual bool FindSymbol(MachineHost* host, const PageDescriptor& where, std::string& name);
  // Appends the state lines of each present drive. Default: nothing.
  virtual void DumpFloppyDrives(const FDC& controller, std::vector<std::string>& lines);
  // A new GIF recorder of the caller's own; null when GIF output is not
  // available. The default gives the core's cgif recorder.
  virtual std::unique_ptr<MachineGifRecorder> CreateGifRecorder();

  static MachineDebugLink& Get();
  static void Install(MachineDebugLink* link);
};
