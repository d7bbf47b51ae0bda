#pragma once

// The GUI test fixture: the real main window built in-process on the X
// server of xvfb-run. Commands are posted by identifier, modal dialogs are
// answered from a script (an unexpected one fails the test), conditions are
// waited on with deadlines, and screenshots come from the X server.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <wx/image.h>
#include <wx/modalhook.h>

#include "core/host/machine_host.h"
#include "core/machine/observer.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "startup_options.h"

namespace guitest {

// Runs the toolkit's events for the time given. Only for what must not
// happen, watched over a time: anything that should happen is waited for.
void Pump(int milliseconds);
// Runs events until the condition holds; false when the deadline passed.
// Told what is awaited, a wait that runs out fails the test (at the line of
// the call), naming it.
bool WaitFor(const std::function<bool()>& condition, double seconds, std::string_view what = {},
             std::source_location where = std::source_location::current());
// Runs the events waiting now (the toolkit's, the program's queued ones, an
// idle round) and those they queue in turn, without waiting for more: what
// an event handler left for later has been done.
void RunPendingEvents();
// Brings in what the X server has sent the program so far and runs it: the
// simulated keys, clicks and pointer moves made before (the simulator waits
// until the server has taken each) have reached their windows, and a focus
// asked for has come.
void DeliverInput();
// Waits until the X server shows the top-level window (mapped, no longer
// withdrawn) and it has been laid out; fails the test when it does not.
bool WaitForShown(wxWindow* window, std::source_location where = std::source_location::current());
// Gives the top-level window the keyboard, as a window manager does when the
// user clicks it (the tests' X server has none), and waits until it has it.
void Activate(wxWindow* window, std::source_location where = std::source_location::current());
// Has the window painted afresh (refreshed whole) and waits until it has
// been, and the X server has drawn what it painted.
void Repaint(wxWindow* window, std::source_location where = std::source_location::current());
// Posts a menu command to the window and runs what it leaves queued.
void PostCommand(wxWindow* window, int id);
// The screen's pixels under a window's client rectangle (or a part of it).
wxImage Screenshot(wxWindow* window, const wxRect& part);

// A .tap image of code files, one per name (up to ten characters): each a
// header and a data block of one byte, with their lengths and checksums.
std::vector<uint8_t> CodeTape(const std::vector<std::string>& names);

// Answers the modal dialogs shown while it lives, in order, each by the
// text it must contain; a dialog it does not expect is cancelled and
// fails the test.
class DialogScript : public wxModalDialogHook {
 public:
  DialogScript();
  ~DialogScript() override;
  void Expect(const std::string& text, int answer);
  // A file dialog whose title holds the text: the path is chosen and the
  // dialog answered OK.
  void ExpectFile(const std::string& text, const std::string& path);
  bool AllAnswered() const { return m_expected.empty(); }
  const std::vector<std::string>& Shown() const { return m_shown; }
  // The titles of the dialogs shown, in the same order.
  const std::vector<std::string>& Titles() const { return m_titles; }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}

 private:
  struct Answer {
    std::string text;
    int answer;
    std::string path;
  };
  std::deque<Answer> m_expected;
  std::vector<std::string> m_shown;
  std::vector<std::string> m_titles;
};

// Shows the dialog modally and runs the script inside its modal loop; a
// message box the script does not expect fails instead of waiting, and a
// script that leaves the dialog open fails the test and closes it.
int RunModal(wxDialog& dialog, const std::function<void(wxDialog&)>& script);

// Records the codes of the host's notifications while it lives.
class HostEventRecorder : public IObserver {
 public:
  explicit HostEventRecorder(HostHandle host) : m_host(host) { m_host.AddObserver(this); }
  ~HostEventRecorder() { m_host.RemoveObserver(this); }
  void Notify(int code, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes.push_back(code);
  }
  int Count(ObserverEvent event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (int code : m_codes) n += code == static_cast<int>(event) ? 1 : 0;
    return n;
  }

 private:
  HostHandle m_host;
  std::mutex m_mutex;
  std::vector<int> m_codes;
};

// Counts the host's notifications that the memory was edited while it lives.
class EditCounter : public IObserver {
 public:
  explicit EditCounter(HostHandle host) : m_host(host) { m_host.AddObserver(this); }
  ~EditCounter() { m_host.RemoveObserver(this); }
  void Notify(int code, int) override {
    if (code == static_cast<int>(ObserverEvent::MemoryEdited)) ++m_count;
  }
  int Count() const { return m_count.load(); }

 private:
  HostHandle m_host;
  std::atomic<int> m_count{0};
};

// A file's whole text.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets the pixel to colour number c as the display draws it: blue bit 0,
// red bit 1, green bit 2, each at 216, or 255 with BRIGHT.
inline void PutColour(wxImage& image, int x, int y, uint32_t c, bool bright) {
  const unsigned char level = bright ? 255 : 216;
  image.SetRGB(x, y, (c & 2) ? level : 0, (c & 4) ? level : 0, (c & 1) ? level : 0);
}

// Holds the window's emulation thread off while it lives, as the program
// does when it changes what the thread reads (the settings, the controller
// profiles); null for a window without one.
std::unique_ptr<HostGuard> HoldMachine(MainWin* window);

// The window's host through its lock, as the program reaches it: the lock
// lives as long as the returned value (to the end of the expression for
// Held(w).Host().IsPaused()).
inline HostLock Held(MainWin* window) { return HostLock(window->Host()); }

// Returns once the jobs handed to the window's emulation thread before have
// run there and the tick that ran them has ended, its notifications sent and
// its state published (jobs queued after them have run, the last in the next
// tick); at once for a window without one. The windows' part of those
// notifications is queued then: RunPendingEvents runs it.
void FinishHostJobs(MainWin* window, std::source_location where = std::source_location::current());

// The machine paused (and showing no FLASH): waits until the last frame its
// emulation thread made is on the screen, drawn by the X server.
void WaitForLastFrameShown(MainWin* window, std::source_location where = std::source_location::current());

// Hands the program's settings on to the window's host, as the options
// dialog does once the user has changed them: a test that sets a setting
// the machine reads calls it afterwards.
void HandSettingsToHost(MainWin* window);

// The options of a window on a 48K.
StartupOptions Options48();

// Builds a main window with the options and waits for its first frame.
MainWin* OpenMainWindow(const StartupOptions& options);
// Closes the window for good (answering the question Yes) and waits until
// it is gone; an input recording is dropped first, so that the next window
// does not find it.
void CloseMainWindow(MainWin* window);

}  // namespace guitest
