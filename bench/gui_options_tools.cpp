// Two pages of the options dialog under a virtual X server, on the main
// window with a 48K running:
//  - the ROM Management page filled for all 21 ROMs (every ROM with a
//    custom image, a symbol file and a listing file set, half of them
//    missing): the page created and loaded, then every listed ROM shown in
//    turn; goal at most 50 ms;
//  - the Logging page's Export of 100,000 stored log rows (the file dialog
//    answered by a hook), against the bare export of the same rows as the
//    peer; goal at most 2 s.
// Prints the median and the slowest of the runs. Run it through
// bench/gui_bench.sh gui_options_tools (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/database/sqlite_db.h"
#include "main_win.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages_tools.h"

namespace {

using bench::RunEvents;
using bench::RunFor;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Print(const char* what, std::vector<double> times, double goal) {
  std::sort(times.begin(), times.end());
  std::printf("  %s: median %.1f ms, slowest %.1f ms (goal <= %.0f ms)\n", what, times[times.size() / 2],
              times.back(), goal);
}

// Answers every file dialog with one path.
class FileAnswer : public wxModalDialogHook {
 public:
  explicit FileAnswer(std::string path) : m_path(std::move(path)) { Register(); }
  ~FileAnswer() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    auto* files = dynamic_cast<wxFileDialog*>(dialog);
    if (files == nullptr) return wxID_CANCEL;
    files->SetPath(wxString::FromUTF8(m_path));
    return wxID_OK;
  }
  void Exit(wxDialog*) override {}

 private:
  std::string m_path;
};

void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvoptionstoolsbench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();

  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);

  // Every ROM with three files; the odd ones name files that do not exist.
  const fs::path files = gui.Base() / "bench_files";
  fs::create_directories(files);
  for (std::size_t t = 0; t < kRomSlotCount; ++t) {
    RomSlotSettings& slot = config.rom_slots[t];
    const std::string stem = fmt::format("rom{}", t);
    slot.use_custom_rom = slot.use_symbol_file = slot.use_listing_file = true;
    slot.custom_rom_file = files / (stem + ".rom");
    slot.symbol_file = files / (stem + ".sym");
    slot.listing_file = files / (stem + ".lst");
    if (t % 2 == 0) {
      for (const fs::path& path : {slot.custom_rom_file, slot.symbol_file, slot.listing_file}) {
        std::ofstream(path) << "x";
      }
    }
  }

  auto dialog = std::make_unique<Options>(window, 0, window->Host());
  std::vector<double> filling;
  for (int i = 0; i < 25; ++i) {
    const auto t0 = Clock::now();
    auto* page = new OptionsPageROMs(dialog->parentPanel);
    page->optionsDialog = dialog.get();
    page->LoadFromConfig();
    for (unsigned entry = 0; entry < page->m_choiceRom->GetCount(); ++entry) {
      page->m_choiceRom->SetSelection(static_cast<int>(entry));
      wxCommandEvent chosen(wxEVT_CHOICE, page->m_choiceRom->GetId());
      chosen.SetEventObject(page->m_choiceRom);
      chosen.SetInt(static_cast<int>(entry));
      page->m_choiceRom->GetEventHandler()->ProcessEvent(chosen);
    }
    filling.push_back(Ms(t0));
    page->Destroy();
    RunEvents(loop);
  }

  // 100,000 log rows, stored in one transaction.
  Database& db = gui.Database().GetDatabase();
  db.Execute("DELETE FROM log;");
  db.Execute("BEGIN;");
  {
    auto insert = db.PrepareSQL("INSERT INTO log VALUES(?,?,?)");
    for (int i = 0; i < 100000; ++i) {
      // Stored newest first, so that the export has to sort.
      const int n = 99999 - i;
      insert->BindInt(1, 2);
      insert->BindString(2, fmt::format("2026-03-01T{:02}:{:02}:{:02}.{:06}Z", n / 3600 % 24, n / 60 % 60, n % 60, n));
      insert->BindString(3, fmt::format("[BNCH] log line number {} with some text to export", n));
      insert->Step();
      insert->Reset();
    }
  }
  db.Execute("COMMIT;");
  std::printf("Stored log rows: %lld\n", static_cast<long long>(gui.Database().GetLogCount()));

  const fs::path exported = gui.Base() / "export.txt";
  std::vector<double> bare;
  std::vector<double> throughPage;
  auto* logging = dynamic_cast<OptionsPageLogging*>(dialog->Page(20));
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    if (gui.Database().ExportDBLog(exported) != Status::ok) std::printf("  the bare export failed\n");
    bare.push_back(Ms(t0));
    FileAnswer answer(exported.string());
    t0 = Clock::now();
    Click(logging->m_buttonLogExport);
    throughPage.push_back(Ms(t0));
    RunEvents(loop);
  }
  std::printf("ROM Management page, 48K running\n");
  Print("created, loaded and every ROM shown", filling, 50);
  std::printf("Logging page Export, 100,000 rows\n");
  Print("Export button (file dialog answered)", throughPage, 2000);
  Print("bare export (peer)", bare, 2000);
  std::printf("  ratio page / peer: %.2f\n", Median(throughPage) / Median(bare));

  dialog.reset();
  return 0;
}
