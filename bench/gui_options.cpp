// The options dialog under a virtual X server, on the main window with a
// 48K running: opening it (all 21 pages created, loaded and sized) and OK
// without any question (every page stored, the peripherals applied, the
// settings written, the observers told). Prints the median and the slowest
// of many runs of each, the goals being at most 300 ms and 200 ms. Run it
// through bench/gui_bench.sh gui_options (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "main_win.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"

namespace {

using bench::RunEvents;
using bench::RunFor;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void Print(const char* what, std::vector<double> times, double goal) {
  std::sort(times.begin(), times.end());
  std::printf("  %s: median %.1f ms, slowest %.1f ms (goal <= %.0f ms)\n", what, times[times.size() / 2],
              times.back(), goal);
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvoptionsbench", argc, argv);
  if (!gui.Ok()) return 2;
  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);

  std::vector<double> opening;
  std::vector<double> accepting;
  for (int i = 0; i < 25; ++i) {
    auto t0 = Clock::now();
    auto dialog = std::make_unique<Options>(window, options::kLastPage, window->Host());
    opening.push_back(Ms(t0));
    RunEvents(loop);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog->okButton);
    t0 = Clock::now();
    dialog->okButton->GetEventHandler()->ProcessEvent(ok);
    accepting.push_back(Ms(t0));
    dialog.reset();
    RunEvents(loop);
  }
  std::printf("Options dialog, 48K running\n");
  Print("open (21 pages created, loaded, sized)", opening, 300);
  Print("OK without questions", accepting, 200);

  return 0;
}
