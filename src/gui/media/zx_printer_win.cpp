/*
 * Shows a paper roll as a bitmap and turns menu commands into jobs on the printer. A notification
 * sets m_refreshPending, the next idle event takes it, and RefreshFromPrinter copies the roll into
 * m_shownRows, from which RenderRoll builds the bitmap that the paint handler draws. Commands that
 * load, save or clear set the same flag instead of redrawing themselves. Image export and the
 * clipboard bypass that view and work from a fresh copy of the whole roll. Dialogs open between
 * jobs, so a later job looks the printer up again.
 */
#include "media/zx_printer_win.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/rawbmp.h>
#include <wx/statusbr.h>
#include <wx/app.h>
#include <wx/utils.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/foundations/file_utils.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "file_dialogs.h"
#include "gui_texts.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "recent_menus.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

constexpr const char* kRollWildcard = "ZX Printer Roll Files (*.zxprl)|*.zxprl|All Files (*.*)|*";
constexpr const char* kImageWildcard =
    "PNG Image Files (*.png)|*.png|BMP Image Files (*.bmp)|*.bmp|PBM Image Files (*.pbm)|*.pbm";
constexpr unsigned char kPaperGrey = 200;
constexpr int32_t kRecentKey = static_cast<int32_t>(ToolWindowId::ZXPrinterWin);

// The lowest bit of a byte is its leftmost dot: x = 10 reads bit 2 of byte 1.
bool Dot(const ZXPrinter::Row& row, uint32_t x) { return (row[x >> 3] >> (x & 7)) & 1; }

// Only the text is lowered, so the ending has to be given in lower case.
bool EndsWithNoCase(const std::string& text, const char* ending) {
  const std::size_t n = std::strlen(ending);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != ending[i]) return false;
  }
  return true;
}

}  // namespace

wxImage MakePaperRollImage(const std::vector<ZXPrinter::Row>& rows, int32_t exportLines) {
  const uint64_t count = rows.size();
  if (count == 0 || count * ZXPrinter::kLinePixels > ZXPrinterWin::kMaxImagePixels) return wxImage();
  // Rows run down one column and then on to the next. With exportLines 2 the height is 384, so
  // 1000 rows need (1000 + 383) / 384 = 3 columns, and row 400 lands in column 1 at y = 16. A
  // negative setting counts as 0.
  uint64_t height = static_cast<uint64_t>(std::max(exportLines, 0)) * 192;
  if (height == 0 || count < height) height = count;
  const uint64_t columns = (count + height - 1) / height;
  const int width = static_cast<int>(columns * ZXPrinter::kLinePixels);
  wxImage image(width, static_cast<int>(height), false);
  unsigned char* data = image.GetData();
  // The image is created uncleared, so this fill gives the white of blank dots and of the unused
  // end of the last column.
  std::memset(data, 255, static_cast<std::size_t>(width) * height * 3);
  for (uint64_t r = 0; r < count; ++r) {
    const uint64_t x0 = (r / height) * ZXPrinter::kLinePixels;
    unsigned char* line = data + ((r % height) * width + x0) * 3;
    for (uint32_t x = 0; x < ZXPrinter::kLinePixels; ++x) {
      if (Dot(rows[r], x)) std::memset(line + x * 3, 0, 3);
    }
  }
  return image;
}

bool SavePaperRollImage(const wxImage& image, const std::string& path) {
  if (!image.IsOk()) return false;
  wxLogNull quiet;  // the caller reports a failure in its own words
  // The format options are set on a copy, since the caller's image is const.
  wxImage copy = image;
  if (EndsWithNoCase(path, ".bmp")) {
    copy.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_1BPP_BW);
    return SaveImageFile(copy, path, wxBITMAP_TYPE_BMP);
  }
  copy.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY);
  copy.SetOption(wxIMAGE_OPTION_PNG_BITDEPTH, 1);
  return SaveImageFile(copy, path, wxBITMAP_TYPE_PNG);
}

ZXPrinterWin::ZXPrinterWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : ZXPrinterForm(parent, wxID_ANY, _("ZX Printer"), wxDefaultPosition, wxSize(-1, -1)),
      m_host(host),
      m_link(host, this, std::move(onClose)) {
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::ZXPrinterWin);
  m_rollBitmap = wxBitmap(kPaperWidth, kPaperHeight, 24);
  // The status bar came after the layout's fit: fit again so that the paper
  // keeps its full 256 x 200.
  SetClientSize(kPaperWidth, kPaperHeight);
  Layout();

  Bind(wxEVT_IDLE, &ZXPrinterWin::OnIdle, this);
  // Destroy only schedules the deletion of a top-level window, so idle events can still arrive;
  // the link is released first and OnIdle checks for that.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    m_link.Release();
    Destroy();
  });
  // Skip lets the frame's own size handling run as well.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    Layout();
  });
  // A paint handler has to create a wxPaintDC even if it draws little, or the system may keep
  // asking for the repaint.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    Draw(dc);
  });
  Bind(wxEVT_MENU_OPEN, &ZXPrinterWin::OnMenuOpen, this);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnSaveAsImage, this, kSaveAsImage);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnCopy, this, wxID_COPY);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnLineFeed, this, kLineFeed);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnCharacterFeed, this, kCharacterFeed);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, kClose);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnSaveRoll, this, kSaveRoll);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnLoadRoll, this, kLoadRoll);
  Bind(wxEVT_MENU, &ZXPrinterWin::OnClearRoll, this, kClearRoll);
  // Bind takes the last id as part of the range, hence the - 1.
  Bind(wxEVT_MENU, &ZXPrinterWin::OnRecentRoll, this, kFirstRecentId,
       kFirstRecentId + static_cast<int>(RecentList::kMaxEntries) - 1);

  // Gives the bitmap its blank sheet before the printer is asked; the link is attached last, when
  // the view is complete.
  RenderRoll();
  RefreshFromPrinter();
  m_link.Attach();
}

ZXPrinterWin::~ZXPrinterWin() {
  // After a normal close this is the second Release; it matters when the window is deleted without
  // a close event.
  m_link.Release();
  m_shownRows.clear();
  m_capture.reset();
}

void ZXPrinterWin::Notify(int code, int) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::ZXPrinterOutput:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::MachineStateChanged:
      // The flag is set before the wake-up so that the idle handler finds it. Several events
      // before the next idle merge into one refresh.
      m_refreshPending.store(true);
      wxWakeUpIdle();
      break;
    default:
      break;
  }
}

ZXPrinter* ZXPrinterWin::FindPrinter(const MachineHost& host) {
  const Machine* machine = host.GetMachine();
  // Null stands for a missing machine as well as for a machine without the printer.
  return machine != nullptr ? GetZXPrinter(*machine) : nullptr;
}

void ZXPrinterWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  // The flag is cleared before the refresh, not after it: a notification that comes in meanwhile
  // sets it again and gets a refresh of its own.
  if (m_link.IsReleased() || !m_refreshPending.exchange(false)) return;
  RefreshFromPrinter();
}

template <class Work>
auto ZXPrinterWin::OnPrinter(Work&& work) const {
  // Both auto returns yield values, not references, so what a job returns is its own copy and
  // doesn't tie the caller to the printer's data. Work is also called when there is no printer,
  // with null.
  return OnHost(m_host, [&work](MachineHost& host) { return work(FindPrinter(host)); });
}

void ZXPrinterWin::RefreshFromPrinter() {
  // The rows are copied only when the roll is not the one shown.
  struct Seen {
    bool present = false;
    bool changed = false;
    bool modified = false;
    uint32_t rollId = 0;
    std::size_t length = 0;
    std::vector<ZXPrinter::Row> rows;
  };
  Seen seen = OnPrinter([this](const ZXPrinter* printer) {
    Seen out;
    if (printer == nullptr) return out;
    const std::vector<ZXPrinter::Row>& roll = printer->GetRoll();
    out.present = true;
    out.modified = printer->IsRollModified();
    out.rollId = printer->GetRollId();
    out.length = roll.size();
    // Equal id and length count as the same roll. A roll growing from 40 to 41 rows is copied
    // whole; while the shown id is still 0, each refresh copies. The modified mark stays out of
    // this test, so saving changes only the status text.
    out.changed = m_shownRollId == 0 || m_shownRollId != out.rollId || m_shownRows.size() != roll.size();
    if (out.changed) out.rows = roll;
    return out;
  });
  wxString status;
  if (seen.present) {
    if (seen.changed) {
      m_shownRows = std::move(seen.rows);
      m_shownRollId = seen.rollId;
      RenderRoll();
      DrawRoll();
    }
    status = seen.length == 0 ? wxString(_("Roll empty"))
                              : wxString::Format("%s%zu", _("Roll Length "), seen.length);
    if (seen.modified) status += "*";
  } else {
    // The shown id is kept, but the row count drops to 0: if the same roll comes back with 41
    // rows, the lengths differ and it is copied again. If it comes back empty, the blank sheet is
    // already right.
    m_shownRows.clear();
    RenderRoll();
    DrawRoll();
    status = _("ZX Printer Not Present");
  }
  SetStatus(status);
}

void ZXPrinterWin::SetStatus(const wxString& text) {
  // Refreshes often end in the same text; the status bar is then left alone.
  if (text == m_lastStatusText) return;
  m_lastStatusText = text;
  if (m_statusBar != nullptr) m_statusBar->SetStatusText(text, 0);
}

void ZXPrinterWin::RenderRoll() {
  ++m_renders;
  wxImage image(kPaperWidth, kPaperHeight, false);
  unsigned char* data = image.GetData();
  std::memset(data, kPaperGrey, static_cast<std::size_t>(kPaperWidth) * kPaperHeight * 3);
  const std::size_t count = m_shownRows.size();
  const std::size_t visible = std::min<std::size_t>(count, kPaperHeight);
  for (std::size_t i = 0; i < visible; ++i) {
    const ZXPrinter::Row& row = m_shownRows[count - 1 - i];
    unsigned char* line = data + static_cast<std::size_t>(kPaperHeight - 1 - i) * kPaperWidth * 3;
    // Needs kLinePixels to be no more than kPaperWidth, or dots would run into the next line.
    for (uint32_t x = 0; x < ZXPrinter::kLinePixels; ++x) {
      if (Dot(row, x)) std::memset(line + x * 3, 0, 3);
    }
  }
  m_rollBitmap = wxBitmap(image, 24);
}

void ZXPrinterWin::Draw(wxDC& dc) const { dc.DrawBitmap(m_rollBitmap, 0, 0, false); }

void ZXPrinterWin::DrawRoll() {
  // Draws at once instead of waiting for a paint event. During construction the frame is still
  // hidden, so its first picture comes from the paint handler.
  if (!IsShown()) return;
  wxClientDC dc(this);
  Draw(dc);
}

void ZXPrinterWin::PaintNow() {
  Refresh(false);
  // Update carries out the pending repaint before it returns, so the window is drawn when PaintNow
  // ends.
  Update();
}

bool ZXPrinterWin::ConfirmDiscardRollChanges(const std::string& caption) {
  // With no printer or an unmodified roll there is nothing to lose, and the answer is true without
  // a question. Otherwise only Yes gives true.
  if (!OnPrinter([](const ZXPrinter* printer) { return printer != nullptr && printer->IsRollModified(); })) {
    return true;
  }
  // Asked without holding the machine: the emulation runs on meanwhile.
  return ShowMessageBox(
             "This operation will discard the changes made to the paper roll.\n\nDo you wish to continue?",
             caption, wxYES_NO | wxICON_QUESTION, this) == wxID_YES;
}

void ZXPrinterWin::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  // Both answers come from one job, so they describe the same moment.
  const auto [present, hasRows] = OnPrinter([](const ZXPrinter* printer) {
    return std::pair(printer != nullptr, printer != nullptr && !printer->GetRoll().empty());
  });
  wxMenu* menu = event.GetMenu();
  if (menu == m_menuFile) {
    m_menuFile->Enable(kLoadRoll, present);
    m_menuFile->Enable(kSaveRoll, hasRows);
    m_menuFile->Enable(kClearRoll, hasRows);
    m_menuFile->Enable(kSaveAsImage, hasRows);
    RecentList& recent = Config::Get().recent_printer_rolls;
    // The submenu is refilled only when it is out of date, and stamped after the refill under this
    // window's key.
    if (recent.NeedsMenuRefresh(kRecentKey, m_menuRecentRolls)) {
      Freeze();
      FillRecentMenu(recent, m_menuRecentRolls, kFirstRecentId);
      Thaw();
      recent.StampMenu(kRecentKey, m_menuRecentRolls);
    }
  } else if (menu == m_menuEdit) {
    m_menuEdit->Enable(kLineFeed, present);
    m_menuEdit->Enable(kCharacterFeed, present);
    m_menuEdit->Enable(wxID_COPY, hasRows);
  }
}

void ZXPrinterWin::OnLineFeed(wxCommandEvent&) {
  OnPrinter([](ZXPrinter* printer) {
    if (printer != nullptr) printer->FeedPaper(1);
  });
}

void ZXPrinterWin::OnCharacterFeed(wxCommandEvent&) {
  OnPrinter([](ZXPrinter* printer) {
    // Eight rows are the height of one Spectrum character.
    if (printer != nullptr) printer->FeedPaper(8);
  });
}

void ZXPrinterWin::OnClearRoll(wxCommandEvent&) {
  if (!ConfirmDiscardRollChanges("Clear Paper Roll")) return;
  const bool cleared = OnPrinter([](ZXPrinter* printer) {
    // Looked up anew, since the printer may have gone or its roll emptied while the question was
    // open.
    if (printer == nullptr || printer->GetRoll().empty()) return false;
    // An empty roll in place of the old one tells the observers itself.
    if (printer->SetRoll(memview())) printer->SetRollModified(true);
    return true;
  });
  if (cleared) m_refreshPending.store(true);
}

void ZXPrinterWin::OnLoadRoll(wxCommandEvent&) {
  // Avoids opening a dialog when there is no printer to load into. The job below checks again,
  // because the printer can be detached while the dialog is open.
  if (!OnPrinter([](const ZXPrinter* printer) { return printer != nullptr; })) return;
  wxFileDialog dialog(this, _("Load ZX Printer Roll"), wxEmptyString, wxEmptyString, kRollWildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return;
  const Status status = OnPrinter([&path](ZXPrinter* printer) {
    return printer != nullptr ? zx_printer::LoadRollFile(printer, path) : Status::hardware_not_present;
  });
  // Failures are passed on too, along with their status.
  zx_printer::NoteRollLoad(Config::Get().recent_printer_rolls, path, status);
  m_refreshPending.store(true);
  if (status == Status::ok) return;
  ShowMessageBox("Unable to load paper roll file:\n" + path.string() + "\n\r\n\r" + GuiStatusText(status),
                 "Load ZX Printer Roll", wxOK | wxICON_ERROR, this);
}

void ZXPrinterWin::OnRecentRoll(wxCommandEvent& event) {
  const std::string path = GetSelectedRecentPath(m_menuRecentRolls, kFirstRecentId, event.GetId(),
                                                 wxGetKeyState(WXK_CONTROL), this);
  // An empty path means there is nothing to load, and the roll stays as it is.
  if (path.empty()) return;
  const Status status = OnPrinter([&path](ZXPrinter* printer) { return zx_printer::LoadRollFile(printer, path); });
  zx_printer::NoteRollLoad(Config::Get().recent_printer_rolls, path, status);
  m_refreshPending.store(true);
}

void ZXPrinterWin::OnSaveRoll(wxCommandEvent&) {
  // A roll longer than a roll file's 16-bit row count gives no block.
  const bool compress = Config::Get().CompressSZXSnapshot;
  // The result has three cases: no value for no printer, an empty block for a roll that is too
  // long, else the encoded roll. It is made before the dialog opens, so the file holds the roll as
  // it was when the command was given.
  const std::optional<std::vector<uint8_t>> block = OnPrinter([compress](const ZXPrinter* printer) {
    std::optional<std::vector<uint8_t>> out;
    if (printer == nullptr) return out;
    out.emplace();
    if (printer->GetRoll().size() <= zx_printer::kMaxRollRows) {
      *out = zx_printer::EncodeRollBlock(printer->GetRollBytes(), compress);
    }
    return out;
  });
  if (!block) return;
  wxFileDialog dialog(this, _("Save ZX Printer Roll"), wxEmptyString, wxEmptyString, kRollWildcard,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return;
  // A roll longer than a roll file's 16-bit row count cannot be saved whole.
  if (block->empty() || utils::WriteFileBytes(path, *block) != Status::ok) {
    ShowMessageBox("Unable to save paper roll file:\n" + path.string(), "Save ZX Printer Roll",
                   wxOK | wxICON_ERROR, this);
    return;
  }
  // Reached only after a successful write, so a failed save leaves both the recent list and the
  // modified mark untouched.
  Config::Get().recent_printer_rolls.Add(path);
  OnPrinter([](ZXPrinter* printer) {
    if (printer != nullptr) printer->SetRollModified(false);
  });
  m_refreshPending.store(true);
  wxWakeUpIdle();
}

std::optional<std::vector<ZXPrinter::Row>> ZXPrinterWin::RollRows() const {
  // The copy is made inside the job, so callers can build pictures from it while the printer goes
  // on printing.
  return OnPrinter([](const ZXPrinter* printer) {
    std::optional<std::vector<ZXPrinter::Row>> rows;
    if (printer != nullptr && !printer->GetRoll().empty()) rows = printer->GetRoll();
    return rows;
  });
}

void ZXPrinterWin::OnSaveAsImage(wxCommandEvent&) {
  const std::optional<std::vector<ZXPrinter::Row>> rows = RollRows();
  if (!rows) return;
  const wxImage image = MakePaperRollImage(*rows, Config::Get().ZXPrinterExportLines);
  // Not an error yet: a PBM file doesn't use this picture and can still be saved.
  const bool tooLarge = !image.IsOk();
  wxFileDialog dialog(this, _("Save ZX Printer Roll Image"), wxEmptyString, wxEmptyString, kImageWildcard,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path chosen = ShowFileDialog(dialog);
  if (chosen.empty()) return;
  const std::string path = chosen.string();
  bool saved = false;
  // The typed ending decides the format, not the filter picked in the dialog. PBM text is taken
  // from the printer now, after the dialog, while PNG and BMP use the rows copied before it.
  if (EndsWithNoCase(path, ".pbm")) {
    // The ending is matched in any case here: "ROLL.PBM" is a PBM file too.
    const std::optional<std::string> text = OnPrinter([](const ZXPrinter* printer) {
      return printer != nullptr ? std::optional<std::string>(printer->RollAsPBM()) : std::nullopt;
    });
    if (text) {
      saved = utils::WriteFileBytes(chosen, reinterpret_cast<const uint8_t*>(text->data()), text->size()) ==
              Status::ok;
    }
  } else if (!tooLarge) {
    saved = SavePaperRollImage(image, path);
  }
  // One message covers a printer that has gone, a picture that is too large and a failed write.
  if (!saved) {
    ShowMessageBox("Unable to save printer image:\n\n" + path, "Save ZX Printer Roll Image",
                   wxOK | wxICON_ERROR, this);
  }
}

void ZXPrinterWin::OnCopy(wxCommandEvent&) {
  const std::optional<std::vector<ZXPrinter::Row>> rows = RollRows();
  if (!rows) return;
  const wxImage image = MakePaperRollImage(*rows, Config::Get().ZXPrinterExportLines);
  // The rows are known to be non-empty here, so an invalid image means the roll is too large to
  // picture.
  if (!image.IsOk()) {
    ShowMessageBox("Unable to copy the bitmap to the clipboard", "Copy ZX Printer Image", wxOK | wxICON_ERROR,
                   this);
    return;
  }
  // ConvertToMono keeps pure white and turns everything else black, which suits a bitmap of depth
  // 1.
  CopyBitmapToClipboard(wxBitmap(image.ConvertToMono(255, 255, 255), 1), "Copy ZX Printer Image", this);
}

void RegisterZXPrinterWin() {
  tool_windows::RegisterMaker(ToolWindowId::ZXPrinterWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                // The window deletes itself through Destroy when closed, so a
                                // plain new is enough.
                                return new ZXPrinterWin(parent, host, std::move(onClose));
                              });
}
