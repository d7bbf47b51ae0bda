// The messages window under a virtual X server: 10,000 log lines logged on
// the emulation thread of a running 48K while the window is open. Prints the
// time the emulation thread spent logging them, the time until the window
// shows the last one (goal: at most 1 s) and the emulation's frame rate
// before and while the lines arrive, for lines of one colour and for lines
// whose colour changes every line. Run it through
// bench/gui_bench.sh gui_log_window.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "media/log_window.h"

namespace {

using bench::RunEvents;
using bench::RunFor;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 10000;

double FramesPerSecond(MachineRunThread& runner, wxEventLoopBase& loop, double seconds) {
  const uint64_t before = runner.GetPublishedFrames();
  const auto t0 = Clock::now();
  RunFor(loop, seconds);
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  return static_cast<double>(runner.GetPublishedFrames() - before) / elapsed;
}

struct Result {
  double loggingMs = 0;
  double shownMs = 0;
  double fps = 0;
};

Result Run(MainWin& window, wxTextCtrl& view, wxEventLoopBase& loop, bool alternate) {
  view.Clear();
  RunEvents(loop);
  const int startLines = view.GetNumberOfLines();
  std::atomic<int64_t> loggingNs{-1};
  const uint64_t framesBefore = window.Runner()->GetPublishedFrames();
  const auto t0 = Clock::now();
  window.Host().Post([&loggingNs, alternate](MachineHost&) {
    const auto start = Clock::now();
    for (int i = 0; i < kLines; ++i) {
      const int severity = alternate ? i % 3 : 0;
      VelvyLog::Get().Log(severity, "[BNCH] line " + std::to_string(i) + " of the benchmark");
    }
    loggingNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
  });
  while (loggingNs.load() < 0 || view.GetNumberOfLines() < startLines + kLines) {
    RunEvents(loop);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (Clock::now() - t0 > std::chrono::seconds(60)) break;
  }
  Result result;
  result.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  result.loggingMs = static_cast<double>(loggingNs.load()) / 1e6;
  // The frame rate over two seconds from the start of the burst: a rate
  // over the few milliseconds of the burst alone would count one frame more
  // or less.
  RunFor(loop, 2.0 - std::chrono::duration<double>(Clock::now() - t0).count());
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  result.fps = static_cast<double>(window.Runner()->GetPublishedFrames() - framesBefore) / seconds;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvlogbench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();
  config.MsgWinShowHeaders = true;
  config.MsgWinShowTimestamps = true;
  RegisterLogWindow();

  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  if (!window->OpenToolWindow(ToolWindowId::LogWindow)) return 1;
  auto* messages = dynamic_cast<LogWindow*>(window->GetToolWindow(ToolWindowId::LogWindow));
  auto* view = messages ? dynamic_cast<wxTextCtrl*>(messages->FindWindow(log_form_id::kMessages)) : nullptr;
  if (view == nullptr) return 1;
  RunFor(loop, 0.5);

  const double baseline = FramesPerSecond(*window->Runner(), loop, 2.0);
  std::printf("%d log lines into an open messages window, 48K running (goal: shown <= 1 s)\n", kLines);
  std::printf("  frame rate before: %.1f frames/s\n", baseline);
  for (bool alternate : {false, true}) {
    for (int round = 0; round < 3; ++round) {
      const Result r = Run(*window, *view, loop, alternate);
      std::printf("  %s, round %d: logging on the emulation thread %.1f ms, all shown after %.1f ms, "
                  "%.1f frames/s over the 2 s from the start\n",
                  alternate ? "colour changing every line" : "one colour", round + 1, r.loggingMs, r.shownMs,
                  r.fps);
    }
  }

  return 0;
}
