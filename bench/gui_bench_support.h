#pragma once

// What the windowed program's benchmarks share: an application object that
// does nothing of its own, the toolkit started with its messages on
// standard error (a message box would stop the run), the PNG pictures
// readable as the program makes them, and the database and settings opened
// from the private folders. `GuiBench` is the whole opening and closing of
// such a benchmark in one object.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app.h"
#include "bench_support.h"
#include "core/database/config.h"
#include "main_win.h"

namespace bench {

class BenchApp : public wxApp {
 public:
  bool OnInit() override {
    LimitUpdateUIEvents();  // as the program does
    return true;
  }
};

// False (with a message) when there is no display or no database.
inline bool StartGuiBench(int argc, char** argv, Trevix3& database) {
  wxApp::SetInstance(new BenchApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "No X display\n");
    return false;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr());
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler());
  std::filesystem::path programFolder;
  if (!LocateFoldersAndOpenDatabase(database, false, programFolder)) return false;
  ReadSettings(database);
  return true;
}

// Every event waiting, then the idle processing.
inline void RunEvents(wxEventLoopBase& loop) {
  while (loop.Pending()) loop.Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// Keeps the toolkit's events flowing for a while of the clock.
inline void RunFor(wxEventLoopBase& loop, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    RunEvents(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// No sound source of the machine runs: the figures are the windows' own.
inline void MuteSound(Config& config) {
  config.EmulateBeeper = false;
  config.EmulateAY = false;
  config.TapeHearNoises = false;
  config.HearSpeech = false;
  config.HearSamples = false;
}

// The opening every windowed benchmark makes: private folders, the toolkit,
// the database and the stored settings, the machine's sound muted (unless
// asked otherwise), the CPU model printed and an event loop running. At the
// end the main window it opened is closed, then the database and the
// toolkit. `Ok()` is false (with a message) when there is no display or no
// database: the benchmark then returns 2.
class GuiBench {
 public:
  enum class Sound { muted, as_stored };

  GuiBench(const char* name, int argc, char** argv, Sound sound = Sound::muted)
      : m_folders(name), m_argc(argc) {
    if (!m_folders.Ok() || !StartGuiBench(m_argc, argv, m_database)) return;
    m_started = true;
    if (sound == Sound::muted) MuteSound(Config::Get());
    std::printf("CPU: %s\n", CpuModel().c_str());
    m_loop = std::make_unique<wxEventLoop>();
    m_activate = std::make_unique<wxEventLoopActivator>(m_loop.get());
  }
  ~GuiBench() {
    if (!m_started) return;
    if (m_window != nullptr) {
      m_window->Destroy();
      for (int i = 0; i < 50; ++i) RunEvents(*m_loop);
    }
    m_database.CloseDatabase();
    wxEntryCleanup();
  }
  GuiBench(const GuiBench&) = delete;
  GuiBench& operator=(const GuiBench&) = delete;

  bool Ok() const { return m_started; }
  std::filesystem::path Base() const { return m_folders.Base(); }
  Trevix3& Database() { return m_database; }
  wxEventLoop& Loop() { return *m_loop; }

  // The main window on `model`, shown, after `settle` seconds of events.
  MainWin* OpenWindow(Model model, double settle = 2.0) {
    StartupOptions options;
    options.machine = model;
    m_window = new MainWin(nullptr, options);
    m_window->Show();
    RunFor(*m_loop, settle);
    return m_window;
  }

 private:
  PrivateFolders m_folders;
  int m_argc;
  Trevix3 m_database;
  bool m_started = false;
  std::unique_ptr<wxEventLoop> m_loop;
  std::unique_ptr<wxEventLoopActivator> m_activate;
  MainWin* m_window = nullptr;
};

}  // namespace bench
