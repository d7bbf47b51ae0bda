#pragma once

// MicrodriveSectors: the modal list of every sector of one unit's
// cartridge in image order, with the raw fields of its header and record
// descriptor, its checksums coloured good or bad, a count of the bad ones,
// and the 512 data bytes of a chosen sector as a hex dump. The list is read
// at construction and when "Show In-Use Sectors Only" changes; it does not
// follow the cartridge while the dialog is open.

#include <cstdint>
#include <string>
#include <vector>

#include "layouts/microdrive_map_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;

class MicrodriveSectors : public MicrodriveDetails {
 public:
  MicrodriveSectors(wxWindow* parent, HostHandle host, int unit);
  ~MicrodriveSectors() override;

  // The summary's counts of the rows shown.
  struct Counts {
    int header = 0;
    int record = 0;
    int data = 0;
  };
  const Counts& GetCounts() const { return m_counts; }
  const std::vector<uint64_t>& RowSectors() const { return m_rowSectors; }

 private:
  void OnInUseOnly(wxCommandEvent& event);
  void OnViewSectorData(wxCommandEvent& event);
  // Fills the grid from a copy of the cartridge taken in one job.
  void FillGrid();

  HostHandle m_host;
  int m_unit;
  bool m_inUseOnly = false;
  std::vector<uint64_t> m_rowSectors;
  Counts m_counts;

  wxDECLARE_EVENT_TABLE();
};
