#pragma once

// ZXPrinterWin: the "ZX Printer" tool window. It shows the newest 200 rows of
// the paper roll of the ZX Printer attached to the main window's machine,
// feeds and clears the paper, loads and saves roll files, saves the roll as
// a PNG, BMP or PBM image and copies it to the clipboard as a picture.
//
// The window keeps no pointer to the printer: each handler looks it up again
// in the host's current machine, in a job on the host's thread (OnPrinter),
// and shows what the job copied out. The
// printer's changes reach the window as host notifications on whichever
// thread made them; those only set a flag that the idle handler takes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "core/machine/observer.h"
#include "core/peripherals/zx_printer.h"
#include "layouts/zx_printer_form.h"
#include "media/host_link.h"
#include "host_access.h"

class MachineHost;
class WinCapture;
class wxCommandEvent;
class wxIdleEvent;
class wxMenuEvent;

// The picture of a roll for the image files and the clipboard: columns of
// `exportLines` x 192 rows (all rows in one column when 0 or when the roll
// is shorter) side by side, one pixel per dot, black on white. An invalid
// image for an empty roll or one too large to picture.
wxImage MakePaperRollImage(const std::vector<ZXPrinter::Row>& rows, int32_t exportLines);

// Saves the picture as a 1-bit PNG or BMP file: BMP when the path ends in
// ".bmp" (any case), else PNG. False when it cannot be written.
bool SavePaperRollImage(const wxImage& image, const std::string& path);

class ZXPrinterWin : public ZXPrinterForm, public IObserver {
 public:
  static constexpr int kFirstRecentId = 16388;
  // The largest image the window makes, in pixels.
  static constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

  ZXPrinterWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~ZXPrinterWin() override;

  void Notify(int code, int value) override;

  // With the main host's guard held: brings the view up to the printer.
  void RefreshFromPrinter();

  // For the tests and the benchmark: the view and what it was drawn from.
  const wxBitmap& RollBitmap() const { return m_rollBitmap; }
  std::size_t ShownRowCount() const { return m_shownRows.size(); }
  uint32_t RenderCount() const { return m_renders; }
  bool IsRefreshPending() const { return m_refreshPending.load(); }
  void PaintNow();
  // What the paint handler draws, into any drawing context.
  void Draw(wxDC& dc) const;

 private:
  // Owning thread of the host: the printer of its machine, if any.
  static ZXPrinter* FindPrinter(const MachineHost& host);
  // Runs work(FindPrinter()) on the host's thread; returns its result.
  template <class Work>
  auto OnPrinter(Work&& work) const;
  // A copy of the roll's rows; empty when no printer or no rows.
  std::optional<std::vector<ZXPrinter::Row>> RollRows() const;
  void RenderRoll();
  void DrawRoll();
  void SetStatus(const wxString& text);
  bool ConfirmDiscardRollChanges(const std::string& caption);

  void OnIdle(wxIdleEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnLineFeed(wxCommandEvent& event);
  void OnCharacterFeed(wxCommandEvent& event);
  void OnClearRoll(wxCommandEvent& event);
  void OnLoadRoll(wxCommandEvent& event);
  void OnRecentRoll(wxCommandEvent& event);
  void OnSaveRoll(wxCommandEvent& event);
  void OnSaveAsImage(wxCommandEvent& event);
  void OnCopy(wxCommandEvent& event);

  HostHandle m_host;
  HostLink m_link;
  std::unique_ptr<WinCapture> m_capture;
  wxBitmap m_rollBitmap;
  wxString m_lastStatusText;
  std::vector<ZXPrinter::Row> m_shownRows;
  uint32_t m_shownRollId = 0;
  uint32_t m_renders = 0;
  std::atomic<bool> m_refreshPending{false};
};

// Installs the window's maker.
void RegisterZXPrinterWin();
