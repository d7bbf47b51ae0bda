#pragma once

// What the windowed program's benchmarks share: an application object that
// does nothing of its own, the toolkit started with its messages on
// standard error (a message box would stop the run), the PNG pictures
// readable as the program makes them, and the database and settings opened
// from the private folders.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app.h"
#include "core/database/config.h"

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

}  // namespace bench
