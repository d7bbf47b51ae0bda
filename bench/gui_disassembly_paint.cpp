// The debugger's disassembly view under a virtual X server: a paused 48K
// with a program of calls whose targets and every other instruction carry
// symbols, the view 60 rows high in a frame. Prints the time of one full
// paint (median and 99th percentile of many): the rows drawn into a memory
// drawing context as the paint handler draws them, and a real repaint of
// the window; the goal is at most 5 ms. Run it through
// bench/gui_bench.sh gui_disassembly_paint (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/disassembly_model.h"
#include "debugger/disassembly_view.h"
#include "host_lock.h"

namespace {

using bench::RunEvents;

std::pair<double, double> Summary(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvdisasmbench", argc, argv);
  if (!gui.Ok()) return 2;

  Config& config = Config::Get();
  config.DebuggerShowSymbols = true;
  config.DebuggerShowSource = true;
  config.DebuggerShowOpcodes = true;
  config.DebuggerPeekDisasm = false;

  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  if (!machine) {
    std::fprintf(stderr, "No 48K machine (ROMs?)\n");
    return 2;
  }
  host.SetPaused(true);
  // 40 calls (3 bytes each) to named subroutines, every other one labelled.
  const std::filesystem::path symbols = gui.Base() / "bench.sym";
  {
    std::ofstream out(symbols);
    for (int i = 0; i < 40; ++i) {
      const uint16_t at = static_cast<uint16_t>(0x8000 + 3 * i);
      const uint16_t target = static_cast<uint16_t>(0x9000 + 16 * i);
      machine->WriteByte(at, 0xCD);
      machine->WriteByte(static_cast<uint16_t>(at + 1), static_cast<uint8_t>(target & 0xFF));
      machine->WriteByte(static_cast<uint16_t>(at + 2), static_cast<uint8_t>(target >> 8));
      char line[64];
      std::snprintf(line, sizeof line, "sub_%02d: EQU 0x%08X\n", i, target);
      out << line;
      if (i % 2 == 0) {
        std::snprintf(line, sizeof line, "here_%02d: EQU 0x%08X\n", i, at);
        out << line;
      }
    }
  }
  host.Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::sjasmplus,
                                symbols);
  machine->GetZ80().PC = 0x8000;

  wxEventLoop& loop = gui.Loop();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Disassembly");
  auto* view = new wxDisassemblerWindow(frame, HostHandle(host), PageDescriptor{0x8000}.Packed());
  const int width = 600;
  const int height = 60 * view->GetLineHeight();
  frame->SetClientSize(width, height);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Layout();
  frame->Show();
  for (int i = 0; i < 50; ++i) RunEvents(loop);

  wxBitmap bitmap(width, height);
  std::vector<double> drawTimes;
  for (int i = 0; i < 400; ++i) {
    wxMemoryDC dc(bitmap);
    const auto t0 = std::chrono::steady_clock::now();
    view->Draw(dc, width, height);
    drawTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // The rows alone, without drawing (the bench's host has no thread: its
  // lock is the token).
  std::vector<double> rowTimes;
  HostLock lock{HostHandle(host)};
  for (int i = 0; i < 400; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    view->Model().Paint(lock.Access(), nullptr);
    rowTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const std::size_t rows = view->Model().GetRows().size();
  std::vector<double> paintTimes;
  for (int i = 0; i < 200; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    view->Refresh(false);
    view->Update();
    paintTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (i % 20 == 0) RunEvents(loop);
  }
  const auto draw = Summary(drawTimes);
  const auto paint = Summary(paintTimes);
  std::printf("Disassembly view, %zu rows with symbols, %dx%d (goal <= 5 ms)\n", rows, width, height);
  std::printf("  draw into memory: median %.3f ms, p99 %.3f ms\n", draw.first, draw.second);
  std::printf("  window repaint:   median %.3f ms, p99 %.3f ms\n", paint.first, paint.second);
  const auto model = Summary(rowTimes);
  std::printf("  rows without drawing: median %.3f ms, p99 %.3f ms\n", model.first, model.second);

  frame->Destroy();
  for (int i = 0; i < 50; ++i) RunEvents(loop);
  return 0;
}
