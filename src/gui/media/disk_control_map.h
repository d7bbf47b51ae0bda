#pragma once

// DiskControlMap: the sector map under the drive list of the floppy disk
// window. One column per track, one box per sector in recorded order, the
// sides one below the other; outlines tell single, multiple-copy and faulty
// sectors apart, a diagonal marks deleted data, and with access display on
// each box fades from its read or write colour back to rest after the
// controller touched it. Hovering a box names the sector in the owner's
// status bar. The map repaints on its own one-second timer only while a box
// is still fading. A paint reads the disk's layout in one job on the host's
// thread (DiskPicture) and draws that.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/colour.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include "host_access.h"

class MachineHost;
class wxContextMenuEvent;
class wxDC;
class wxMouseEvent;
class wxPaintEvent;
class wxStatusBar;

struct DiskMapCell {
  int32_t x = 0;
  int32_t y = 0;
  int32_t height = 0;  // including the 1-pixel gap
  uint8_t C = 0, H = 0, R = 0, N = 0;
  uint8_t ST1 = 0, ST2 = 0;
  uint8_t formatted = 0;
  uint8_t copies = 0;
};

class DiskControlMap : public wxScrolled<wxWindow> {
 public:
  static constexpr int kTimerId = 16385;
  static constexpr int kFirstSectorViewId = 16515;
  static constexpr int kMaxSectorViews = 5;

  // The fixed colours of the map.
  static const wxColour kRestOneCopy;
  static const wxColour kRestManyCopies;
  static const wxColour kReadHighlight;
  static const wxColour kWriteHighlight;

  DiskControlMap(wxWindow* parent, HostHandle host, wxStatusBar* statusBar);
  ~DiskControlMap() override;

  void SetDrive(uint8_t unit) { m_drive = unit; }
  uint8_t GetDrive() const { return m_drive; }

  // Draws the map of the drive shown into the context, rebuilding the cells.
  void Draw(wxDC& dc);

  // A sector as the map draws it.
  struct MapSector {
    uint8_t C = 0, H = 0, R = 0, N = 0;
    uint8_t ST1 = 0, ST2 = 0;
    uint8_t copies = 1;
    bool written = false;
    std::optional<uint64_t> lastAccess;  // T-states
    std::size_t size = 0;                // bytes of data, all copies
  };
  // The drive's disk as a paint reads it: each side's tracks in order,
  // none where the disk has no such track.
  struct DiskPicture {
    bool inserted = false;
    uint64_t paintTime = 0;  // the machine's T-states
    uint64_t tstatesPerSecond = 0;
    uint8_t sides = 0;
    unsigned tracks = 0;
    struct Track {
      bool formatted = false;
      std::vector<MapSector> sectors;
    };
    std::vector<std::optional<Track>> layout;  // side * tracks + track
  };

  // The fill of a sector at the last paint time.
  wxColour GetAccessColour(const MapSector& sector, int32_t coldSeconds, uint64_t tstatesPerSecond);

  const std::vector<DiskMapCell>& GetCells() const { return m_cells; }
  bool IsAllCold() const { return m_allCold; }
  // The cell at a logical position, or null.
  const DiskMapCell* HitTest(int32_t x, int32_t y) const;
  // The status-bar text of a cell (null: empty).
  static wxString HoverText(const DiskMapCell* cell);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnViewSectorData(wxCommandEvent& event);
  void UpdateHoverText();
  DiskPicture ReadDisk() const;

  HostHandle m_host;
  wxTimer m_timer;
  wxStatusBar* m_statusBar;
  uint8_t m_drive = 0;
  uint64_t m_paintTime = 0;
  std::vector<DiskMapCell> m_cells;
  int32_t m_mouseX = 0;
  int32_t m_mouseY = 0;
  const DiskMapCell* m_hovered = nullptr;
  bool m_allCold = true;
};
