/*
 * Turns the disk in one drive into coloured boxes and answers the mouse from what was drawn. A
 * paint copies the disk's layout out of the machine in one host job, draws from that copy and
 * records a cell for each sector box or unformatted track. Hover text, context menu and sector
 * dump hit-test those cells, so a pointer to a cell lasts only until the next paint clears the
 * list. Cells hold no sector bytes, so the menu and the dump go back to the live disk through the
 * host.
 */
#include "media/disk_control_map.h"

#include <algorithm>

#include <cstdlib>

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/storage/fdc.h"
#include "host_lock.h"
#include "memory/hex_dump_dlg.h"

const wxColour DiskControlMap::kRestOneCopy(203, 254, 253);
const wxColour DiskControlMap::kRestManyCopies(218, 228, 118);
const wxColour DiskControlMap::kReadHighlight(0, 255, 32);
const wxColour DiskControlMap::kWriteHighlight(255, 63, 12);

namespace {

constexpr int kScrollUnit = 20;
// 50 units of 20 pixels make a virtual area of 1000 by 1000 pixels.
constexpr int kScrollUnits = 50;
// One pixel less than the column step, which leaves a gap between neighbouring tracks.
constexpr int kBoxWidth = 9;
constexpr int kColumnStep = 10;
constexpr int kUnformattedHeight = 90;

const wxColour kFaultyOutline(127, 127, 127);
const wxColour kOneCopyOutline(0, 0, 0);
const wxColour kManyCopiesOutline(20, 178, 48);

// The identity of a sector as the map's menus and titles show it.
wxString SectorIdentity(const DiskMapCell& cell) {
  const uint8_t chrn[4] = {cell.C, cell.H, cell.R, cell.N};
  std::string text;
  FormatCHRN(text, chrn);
  return wxString::FromUTF8(text);
}

// The sector a cell stands for on the disk of a drive, with its track; null
// when the drive holds no disk or the track has no sector of the cell's R.
const DiskSector* SectorOfCell(const FDC& fdc, uint8_t drive, const DiskMapCell& cell,
                               const DiskTrack** trackOut) {
  // The returned sector and track point into the controller's live disk, so callers use them only
  // inside the host job that asked and let nothing but copied values out of it.
  const DiskImage& disk = fdc.GetDrive(drive).disk;
  if (!disk.inserted) return nullptr;
  const DiskTrack* track = disk.FindTrack(cell.C, cell.H);
  if (track == nullptr) return nullptr;
  const auto found = std::find_if(track->sectors.begin(), track->sectors.end(),
                                  [&](const DiskSector& sector) { return sector.R == cell.R; });
  if (found == track->sectors.end()) return nullptr;
  if (trackOut != nullptr) *trackOut = track;
  return &*found;
}

}  // namespace

DiskControlMap::DiskControlMap(wxWindow* parent, HostHandle host, wxStatusBar* statusBar)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxVSCROLL | wxHSCROLL | wxSUNKEN_BORDER, "panel"),
      m_host(host),
      m_timer(this, kTimerId),
      m_statusBar(statusBar) {
  // wxAutoBufferedPaintDC needs this style. It also stops the toolkit from erasing the background
  // before each paint, so Draw has to cover the whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_timer.Start(1000, wxTIMER_CONTINUOUS);
  SetScrollbars(kScrollUnit, kScrollUnit, kScrollUnits, kScrollUnits);

  Bind(wxEVT_PAINT, &DiskControlMap::OnPaint, this);
  for (const wxEventTypeTag<wxMouseEvent>& type : std::initializer_list<wxEventTypeTag<wxMouseEvent>>{
       wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
        wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
        wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK,
        wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY}) {
    Bind(type, &DiskControlMap::OnMouse, this);
  }
  Bind(wxEVT_CONTEXT_MENU, &DiskControlMap::OnContextMenu, this);
  Bind(wxEVT_TIMER, &DiskControlMap::OnTimer, this, kTimerId);
  // One command id per copy: ids 16515 to 16519 stand for copies 0 to 4, and OnViewSectorData gets
  // the copy back by subtracting the first id.
  Bind(wxEVT_MENU, &DiskControlMap::OnViewSectorData, this, kFirstSectorViewId,
       kFirstSectorViewId + kMaxSectorViews - 1);
}

DiskControlMap::~DiskControlMap() {
  m_timer.Stop();
  m_cells.clear();
}

void DiskControlMap::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DoPrepareDC(dc);
  Draw(dc);
}

// Copies everything a paint needs, so drawing runs without holding up the machine. With no
// machine, no controller or no disk the picture comes back with inserted false, and Draw stops at
// the plain background.
DiskControlMap::DiskPicture DiskControlMap::ReadDisk() const {
  return OnHost(m_host, [drive = m_drive](MachineHost& host) {
    DiskPicture picture;
    Machine* machine = host.GetMachine();
    if (machine == nullptr) return picture;
    FDC* fdc = machine->GetFloppyController();
    if (fdc == nullptr) return picture;
    const DiskImage& disk = fdc->GetDrive(drive).disk;
    if (!disk.inserted) return picture;
    picture.inserted = true;
    picture.paintTime = machine->GetTotalTStates();
    // Counts 50 frames to the second: a frame of 70908 T-states gives 3545400.
    picture.tstatesPerSecond = static_cast<uint64_t>(machine->GetFrameLength()) * 50;
    picture.sides = disk.sides;
    picture.tracks = disk.tracks;
    // One slot per side and track, all empty at first. With 40 tracks, track 3 of side 1 is slot 1
    // * 40 + 3 = 43. A track the disk lacks keeps its slot empty, and Draw shows it as
    // unformatted.
    picture.layout.resize(static_cast<std::size_t>(disk.sides) * disk.tracks);
    for (uint8_t side = 0; side < disk.sides; ++side) {
      for (unsigned t = 0; t < disk.tracks; ++t) {
        const DiskTrack* track = disk.FindTrack(static_cast<uint8_t>(t), side);
        if (track == nullptr) continue;
        DiskPicture::Track& shown = picture.layout[static_cast<std::size_t>(side) * disk.tracks + t].emplace();
        shown.formatted = track->formatted;
        shown.sectors.reserve(track->sectors.size());
        for (const DiskSector& sector : track->sectors) {
          shown.sectors.push_back(MapSector{sector.C, sector.H, sector.R, sector.N, sector.ST1, sector.ST2,
                                            sector.copies, sector.written, sector.lastAccess, sector.data.size()});
        }
      }
    }
    return picture;
  });
}

// Blends from the highlight to the resting colour in proportion to the time since the last access.
// Draw must set m_paintTime first, because the age is an unsigned difference from it.
wxColour DiskControlMap::GetAccessColour(const MapSector& sector, int32_t coldSeconds,
                                         uint64_t tstatesPerSecond) {
  const wxColour& rest = sector.copies > 1 ? kRestManyCopies : kRestOneCopy;
  if (!sector.lastAccess || tstatesPerSecond == 0) return rest;
  const float elapsed = static_cast<float>(m_paintTime - *sector.lastAccess) /
                        static_cast<float>(tstatesPerSecond);
  const float cold = static_cast<float>(coldSeconds);
  // Also catches a cold time of zero or less, so the division in fade never sees a zero divisor.
  if (elapsed >= cold) return rest;
  const wxColour& hot = sector.written ? kWriteHighlight : kReadHighlight;
  // Linear blend, cut to a whole number. For a read sector with one copy, halfway through the cold
  // time, red goes from 0 towards 203 and gives 101, while blue goes from 32 towards 253 and gives
  // 142.
  const auto fade = [&](int hotPart, int restPart) {
    return static_cast<unsigned char>(
        static_cast<int>(static_cast<float>(hotPart) -
                         static_cast<float>(hotPart - restPart) * elapsed / cold));
  };
  // A single fading sector is enough to keep the timer repainting. Draw sets the flag to true
  // before it asks for any colour, so the first paint that finds every drawn sector at rest ends
  // the repaints.
  m_allCold = false;
  return wxColour(fade(hot.Red(), rest.Red()), fade(hot.Green(), rest.Green()),
                  fade(hot.Blue(), rest.Blue()), 255);
}

void DiskControlMap::Draw(wxDC& dc) {
  const wxSize client = GetClientSize();
  const wxSize virtualSize = GetVirtualSize();
  dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, std::max(client.x, virtualSize.x), std::max(client.y, virtualSize.y));

  // Reset before the early returns below, so a drive without a disk leaves no cells to hit and no
  // repaints running. m_hovered points into m_cells and has to be dropped together with them.
  m_allCold = true;
  m_cells.clear();
  m_hovered = nullptr;

  // The cells are made from the disk's tracks and their access times, read
  // in one job.
  if (!m_host) return;
  const DiskPicture disk = ReadDisk();
  if (!disk.inserted) return;
  m_paintTime = disk.paintTime;

  const Config& config = Config::Get();
  const uint64_t tstatesPerSecond = disk.tstatesPerSecond;
  const int32_t coldTime = config.FloppyDiskMapSectorAccessColdTime;
  const bool accessDisplay = config.ShowFloppyDiskMapSectorAccess;
  const bool scaled = config.ShowFloppyDiskMapScaled;
  const int width = client.x;
  const int height = client.y;

  // The boxes are drawn into a picture of the client area (in logical
  // positions, where every box starts) that goes to the context in one
  // piece: thousands of single rectangles through the toolkit cost far more.
  const int pictureWidth = width + 2 * kColumnStep;
  // The margins give room to boxes that start inside the client area and reach past its edge. The
  // last column starts at x = width at most and is 9 pixels wide, well within the extra 20.
  const int pictureHeight = height + kUnformattedHeight;
  // The image is created uncleared, so the fill that follows must cover all of it.
  wxImage picture(pictureWidth, pictureHeight, false);
  const wxColour background = GetBackgroundColour();
  picture.SetRGB(wxRect(0, 0, pictureWidth, pictureHeight), background.Red(), background.Green(),
                 background.Blue());
  unsigned char* pixels = picture.GetData();
  const auto plot = [&](int px, int py, const wxColour& colour) {
    // Keeps writes inside the image buffer, whatever position or size a box has.
    if (px < 0 || py < 0 || px >= pictureWidth || py >= pictureHeight) return;
    unsigned char* at = pixels + (static_cast<size_t>(py) * pictureWidth + px) * 3;
    at[0] = colour.Red();
    at[1] = colour.Green();
    at[2] = colour.Blue();
  };
  const auto drawBox = [&](int bx, int by, int bh, const wxColour& outline, const wxColour& inside) {
    // The outline takes the box's edge pixels, as a 1-pixel pen draws it.
    const int right = bx + kBoxWidth - 1;
    const int bottom = by + bh - 1;
    // Limits the work for very tall boxes. The edge test still uses the true bottom, so a box cut
    // off by the picture shows no false lower outline.
    const int lastRow = std::min(bottom, pictureHeight - 1);
    for (int py = std::max(by, 0); py <= lastRow; ++py) {
      const bool edgeRow = py == by || py == bottom;
      for (int px = bx; px <= right; ++px) {
        plot(px, py, edgeRow || px == bx || px == right ? outline : inside);
      }
    }
  };
  const auto drawLine = [&](int x0, int y0, int x1, int y1, const wxColour& colour) {
    // Every pixel from the start up to, but not including, the end.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's line with integer error terms: each pass steps x, y or both towards the end, for
    // any direction and slope. Equal start and end points draw nothing.
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      plot(x0, y0, colour);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  };
  // With access display off this fill stays for all sectors, and only the outline tells several
  // copies from one. GetAccessColour is then never called, so m_allCold stays true.
  wxColour fill = kRestOneCopy;
  m_cells.reserve(static_cast<size_t>(disk.sides) * disk.tracks * 10);

  int32_t runningMax = 0;
  for (uint8_t side = 0; side < disk.sides; ++side) {
    int32_t x = 2;
    // runningMax is never above the lower edge of a sector box drawn so far, so the next side
    // starts below them. Nine sectors 10 pixels high end at 92, which puts the next side at 94.
    const int32_t top = side == 0 ? 2 : runningMax + 2;
    for (unsigned t = 0; t < disk.tracks; ++t) {
      const std::optional<DiskPicture::Track>& track = disk.layout[static_cast<std::size_t>(side) * disk.tracks + t];
      if (!track || !track->formatted) {
        drawLine(x, top, x + kBoxWidth, top, *wxBLACK);
        DiskMapCell cell;
        cell.x = x;
        cell.y = top;
        // Only a line is drawn at the top, but the cell reaches 90 pixels down so that the empty
        // column below it answers the mouse too.
        cell.height = kUnformattedHeight;
        cell.C = static_cast<uint8_t>(t);
        cell.H = side;
        m_cells.push_back(cell);
      } else {
        int32_t y = top;
        for (const MapSector& sector : track->sectors) {
          const bool faulty = (sector.ST1 & 0x25) != 0 || (sector.ST2 & 0x21) != 0;
          // Faulty comes before the number of copies: a faulty sector with two copies gets the
          // grey outline, not the green one.
          const wxColour& outline =
              faulty ? kFaultyOutline : sector.copies >= 2 ? kManyCopiesOutline : kOneCopyOutline;
          if (accessDisplay) fill = GetAccessColour(sector, coldTime, tstatesPerSecond);
          int32_t h = 10;
          if (scaled) {
            // 10 pixels per 512 bytes, rounded to the nearest step and counting the bytes of all
            // copies: 512 gives 10, 1024 gives 20. 128 bytes round to 0 and are raised to 10, or
            // the box would vanish and the next one would cover it.
            h = 10 * static_cast<int32_t>((sector.size + 256) / 512);
            if (h == 0) h = 10;
          }
          // One pixel less than the cell's height, which leaves the gap to the next sector.
          drawBox(x, y, h - 1, outline, fill);
          // The end point lies just outside the box and is not drawn, so the diagonal stops within
          // the outline.
          if ((sector.ST2 & 0x40) != 0) drawLine(x, y, x + kBoxWidth, y + h - 1, outline);
          DiskMapCell cell;
          cell.x = x;
          cell.y = y;
          cell.height = h;
          cell.C = sector.C;
          cell.H = sector.H;
          cell.R = sector.R;
          cell.N = sector.N;
          cell.ST1 = sector.ST1;
          cell.ST2 = sector.ST2;
          cell.formatted = 1;
          cell.copies = sector.copies;
          m_cells.push_back(cell);
          y += h;
          if (y > runningMax) runningMax = y + 20;
          if (y >= height) break;
        }
      }
      x += kColumnStep;
      if (x > width) break;
    }
  }
  dc.DrawBitmap(wxBitmap(picture), 0, 0, false);
}

const DiskMapCell* DiskControlMap::HitTest(int32_t x, int32_t y) const {
  for (const DiskMapCell& cell : m_cells) {
    const int32_t dx = x - cell.x;
    const int32_t dy = y - cell.y;
    // Ten pixels wide, box and gap together, so neighbouring columns meet without overlapping.
    if (dx >= 0 && dx <= 9 && dy >= 0 && dy < cell.height) return &cell;
  }
  return nullptr;
}

wxString DiskControlMap::HoverText(const DiskMapCell* cell) {
  if (cell == nullptr) return wxString();
  wxString text;
  if (cell->formatted != 0) {
    // The size comes from N, not from the stored bytes: N = 2 gives 128 << 2 = 512. The cap at 8
    // keeps the shift in range for odd N values.
    text << wxGetTranslation("Track ") << static_cast<int>(cell->C) << wxGetTranslation(", Sector ")
         << static_cast<int>(cell->R) << wxGetTranslation(", Size ")
         << (128u << std::min<unsigned>(cell->N, 8));
    if (cell->copies > 1) text << " x " << static_cast<int>(cell->copies);
    text << wxGetTranslation(",Head ") << static_cast<int>(cell->H);
    if ((cell->ST2 & 0x40) != 0) text << wxGetTranslation(", Deleted");
  } else {
    text << wxGetTranslation("Track ") << static_cast<int>(cell->C) << wxGetTranslation(", Head ")
         << static_cast<int>(cell->H) << wxGetTranslation(" unformatted");
  }
  return text;
}

void DiskControlMap::OnMouse(wxMouseEvent& event) {
  if (event.GetEventType() == wxEVT_MOTION || event.GetEventType() == wxEVT_ENTER_WINDOW) {
    const wxPoint start = GetViewStart();
    // Kept as logical positions, the system the cells use: with the view scrolled by 3 units,
    // client x 15 becomes 75.
    m_mouseX = event.GetX() + start.x * kScrollUnit;
    m_mouseY = event.GetY() + start.y * kScrollUnit;
    UpdateHoverText();
  }
  // Lets the toolkit go on with its own handling, such as scrolling by wheel.
  event.Skip();
}

void DiskControlMap::UpdateHoverText() {
  const DiskMapCell* cell = HitTest(m_mouseX, m_mouseY);
  // Avoids writing the status bar again for each movement within the same box.
  if (cell == m_hovered) return;
  m_hovered = cell;
  if (m_statusBar != nullptr && m_statusBar->GetFieldsCount() > 1) {
    m_statusBar->SetStatusText(HoverText(cell), 1);
  }
}

// Offers one entry per stored copy, at most five, for the box under the last tracked mouse
// position. The count is read from the live disk, and a controller that is not idle yields 0 and
// so no menu.
void DiskControlMap::OnContextMenu(wxContextMenuEvent&) {
  const DiskMapCell* cell = HitTest(m_mouseX, m_mouseY);
  if (cell == nullptr || cell->formatted == 0) return;
  if (m_host == nullptr) return;
  const int copies = OnHost(m_host, [this, cell](MachineHost& host) {
    Machine* machine = host.GetMachine();
    FDC* fdc = machine != nullptr ? machine->GetFloppyController() : nullptr;
    if (fdc == nullptr || fdc->GetPhase() != FDCPhase::Idle) return 0;
    const DiskSector* found = SectorOfCell(*fdc, m_drive, *cell, nullptr);
    return found != nullptr ? std::min<int>(found->copies, kMaxSectorViews) : 0;
  });
  if (copies == 0) return;
  // The menu's command looks the sector up again, so the emulation need not
  // wait while the menu is open.
  wxMenu menu;
  for (int k = 0; k < copies; ++k) {
    wxString label = wxGetTranslation("&View Sector Data - ") + SectorIdentity(*cell);
    if (k >= 1) label += wxString::Format(wxGetTranslation(" (copy #%d)"), k + 1);
    menu.Append(kFirstSectorViewId + k, label);
  }
  const wxPoint start = GetViewStart();
  // PopupMenu takes client positions, so the scroll offset added in OnMouse comes off again.
  PopupMenu(&menu, m_mouseX - start.x * kScrollUnit, m_mouseY - start.y * kScrollUnit);
}

void DiskControlMap::OnViewSectorData(wxCommandEvent& event) {
  const int copy = event.GetId() - kFirstSectorViewId;
  // Hit-tests afresh instead of keeping the menu's cell, since a repaint while the menu was open
  // may have rebuilt the list.
  const DiskMapCell* cell = HitTest(m_mouseX, m_mouseY);
  if (cell == nullptr || copy < 0 || copy >= kMaxSectorViews) return;
  const wxString identity = SectorIdentity(*cell);
  if (m_host == nullptr) return;
  const std::optional<std::vector<uint8_t>> bytes =
      OnHost(m_host, [this, cell, copy](MachineHost& host) -> std::optional<std::vector<uint8_t>> {
        Machine* machine = host.GetMachine();
        const FDC* fdc = machine != nullptr ? machine->GetFloppyController() : nullptr;
        if (fdc == nullptr) return std::nullopt;
        const DiskTrack* track = nullptr;
        const DiskSector* sector = SectorOfCell(*fdc, m_drive, *cell, &track);
        if (sector == nullptr) return std::nullopt;
        // Each stored copy takes the track's sector length.
        const std::size_t length = track->sectorSize;
        const auto k = static_cast<std::size_t>(copy);
        // The disk may have changed since the menu was built, so the copy is checked again before
        // slicing. With 512-byte sectors copy 1 is bytes 512 to 1023 and needs at least 1024 bytes
        // of data.
        if (length == 0 || copy >= sector->copies || sector->data.size() < (k + 1) * length) return std::nullopt;
        return std::vector<uint8_t>(sector->data.begin() + static_cast<std::ptrdiff_t>(k * length),
                                    sector->data.begin() + static_cast<std::ptrdiff_t>((k + 1) * length));
      });
  if (!bytes) return;
  // The dialog shows a copy: the emulation goes on while it is open.
  wxString title = wxString::Format(wxGetTranslation("Drive %d, Sector %s"), static_cast<int>(m_drive), identity);
  if (copy >= 1) title += wxString::Format(wxGetTranslation(" (copy #%d)"), copy + 1);
  OpenHexDumpDialog(this, title.utf8_string(), *bytes);
}

void DiskControlMap::OnTimer(wxTimerEvent&) {
  if (!m_allCold) Refresh();
}
