// The tape browser under a virtual X server, on a 48K: the time to list a
// tape of 2,000 blocks (goal at most 100 ms), and the processor time the
// GUI thread spends while a tape plays in real time, with the browser open
// and, side by side, closed; the difference is what following the deck
// costs (goal at most 1% of one core). Run it through
// bench/gui_bench.sh gui_tape_browser (xvfb-run).

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/evtloop.h>
#include <wx/listctrl.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/tape/tape_deck.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "media/tape_browser_win.h"
#include "tool_windows.h"

namespace {

using bench::RunEvents;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the events for the time given; the GUI thread's processor seconds.
double RunFor(wxEventLoopBase& loop, double seconds) {
  const double cpu0 = ThreadSeconds();
  bench::RunFor(loop, seconds);
  return ThreadSeconds() - cpu0;
}

// A TAP of `pairs` header and data blocks, short data blocks so that the
// deck moves on often while it plays.
std::shared_ptr<DataSource> LongTape(int pairs) {
  std::vector<uint8_t> bytes;
  const auto block = [&bytes](std::vector<uint8_t> data) {
    uint8_t sum = 0;
    for (uint8_t b : data) sum ^= b;
    data.push_back(sum);
    bytes.push_back(static_cast<uint8_t>(data.size()));
    bytes.push_back(static_cast<uint8_t>(data.size() >> 8));
    bytes.insert(bytes.end(), data.begin(), data.end());
  };
  for (int i = 0; i < pairs; ++i) {
    std::vector<uint8_t> header = {0x00, 0x03};
    const std::string name = "BLOCK" + std::to_string(i) + "     ";
    header.insert(header.end(), name.begin(), name.begin() + 10);
    header.insert(header.end(), {32, 0, 0, 0x80, 0, 0});
    block(header);
    std::vector<uint8_t> data(33, static_cast<uint8_t>(i));
    data[0] = 0xFF;
    block(data);
  }
  auto source = std::make_shared<DataSource>();
  source->SetNameAndData("long.tap", bytes);
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvtapebench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();
  config.TapeAutoLoad = false;
  config.TapeAutoShowBrowser = false;
  config.TapeFlashLoad = false;
  config.TapeBrowserShowData = false;
  config.TapeBrowserShowMoreInfo = false;

  tool_windows::RegisterBuiltIns();
  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  {
    HostGuard guard(*window->Runner());
    if (guard.Host().LoadDataSource(LongTape(1000), false) != Status::ok) {
      std::fprintf(stderr, "The tape did not load\n");
      return 1;
    }
  }
  window->OpenTapeBrowser();
  auto* browser = dynamic_cast<TapeBrowserWin*>(window->GetToolWindow(ToolWindowId::TapeBrowserWin));
  if (browser == nullptr) {
    std::fprintf(stderr, "No tape browser\n");
    return 1;
  }
  RunFor(loop, 0.5);
  const int rows = browser->BlockList()->GetItemCount();

  // The list as the settings first show it (no Data column), then with it.
  for (bool data : {false, true}) {
    config.TapeBrowserShowData = data;
    browser->ConfigureColumns(false);
    RunEvents(loop);
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      browser->RebuildBlockList();
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      RunEvents(loop);
    }
    std::sort(times.begin(), times.end());
    std::printf("Listing a tape of %d blocks, %s the Data column (goal <= 100 ms)\n", rows,
                data ? "with" : "without");
    std::printf("  median %.1f ms, best %.1f ms, worst %.1f ms\n", times[times.size() / 2], times.front(),
                times.back());
  }

  // Following the deck: the GUI thread's time with the browser open and
  // closed in turns, the tape playing in real time all along; then the
  // browser open on a stopped tape, for the cost of the window alone.
  constexpr double kSeconds = 3.0;
  constexpr int kRounds = 3;
  {
    HostGuard guard(*window->Runner());
    guard.Host().GetTapeDeck()->Play();
  }
  double open = 0;
  double closed = 0;
  uint64_t highlights = 0;
  for (int round = 0; round < kRounds; ++round) {
    window->OpenTapeBrowser();
    browser = dynamic_cast<TapeBrowserWin*>(window->GetToolWindow(ToolWindowId::TapeBrowserWin));
    RunFor(loop, 0.5);
    const uint64_t before = browser->ProgressUpdates();
    open += RunFor(loop, kSeconds);
    highlights += browser->ProgressUpdates() - before;
    window->CloseToolWindow(ToolWindowId::TapeBrowserWin);
    RunFor(loop, 0.5);
    closed += RunFor(loop, kSeconds);
  }
  uint64_t block = 0;
  {
    HostGuard guard(*window->Runner());
    block = guard.Host().GetTapeDeck()->GetCurrentBlock();
    guard.Host().GetTapeDeck()->Stop();
  }
  window->OpenTapeBrowser();
  RunFor(loop, 0.5);
  const double stopped = RunFor(loop, kSeconds * kRounds);
  window->CloseToolWindow(ToolWindowId::TapeBrowserWin);
  RunFor(loop, 0.5);
  const double stoppedClosed = RunFor(loop, kSeconds * kRounds);
  const double total = kSeconds * kRounds;
  std::printf("GUI thread while the tape plays, %.0f s open and %.0f s closed in turns\n", total, total);
  std::printf("  (reached block %llu, %llu progress updates shown)\n", static_cast<unsigned long long>(block + 1),
              static_cast<unsigned long long>(highlights));
  std::printf("  browser open %.2f%%, closed %.2f%% of one core: following costs %.2f%% (goal <= 1%%)\n",
              100.0 * open / total, 100.0 * closed / total, 100.0 * (open - closed) / total);
  std::printf("  tape stopped: open %.2f%%, closed %.2f%%: the idle window costs %.2f%%\n", 100.0 * stopped / total,
              100.0 * stoppedClosed / total, 100.0 * (stopped - stoppedClosed) / total);

  return 0;
}
