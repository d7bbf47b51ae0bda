#include "media/microdrive_sectors.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include "core/foundations/formatting.h"
#include "core/storage/microdrive.h"
#include "host_lock.h"
#include "media/microdrive_units.h"
#include "memory/hex_dump_dlg.h"
#include "widgets.h"

namespace {

const wxColour kGood(0, 128, 0);
const wxColour kBad(255, 0, 0);
const wxColour kHidden(0, 0, 255);

wxString Hex(uint8_t value) { return wxString::FromUTF8(utils::HexByte(value)); }

// A sector's data in the hex dump dialog.
void ShowSectorBytes(wxWindow* parent, const wxString& title, const std::vector<uint8_t>& bytes) {
  OpenHexDumpDialog(parent, title.utf8_string(), bytes);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MicrodriveSectors, MicrodriveDetails)
  EVT_CHECKBOX(microdrive_map_form_id::kInUseOnly, MicrodriveSectors::OnInUseOnly)
  EVT_BUTTON(microdrive_map_form_id::kViewSector, MicrodriveSectors::OnViewSectorData)
wxEND_EVENT_TABLE()

MicrodriveSectors::MicrodriveSectors(wxWindow* parent, MachineHost* host, int unit)
    : MicrodriveDetails(parent, wxEmptyString), m_host(host), m_unit(unit) {
  SetTitle(wxString::Format(wxGetTranslation("Microdrive %d Cartridge Sectors"), unit));
  FillGrid();
  Layout();
  SetSize(GetBestSize());
}

MicrodriveSectors::~MicrodriveSectors() = default;

void MicrodriveSectors::FillGrid() {
  const std::optional<microdrive_units::CartridgeRecord> unit =
      OnHost(*m_host, [this](MachineHost& host) { return microdrive_units::CopyCartridge(&host, m_unit); });
  Freeze();
  if (m_gridSectors->GetNumberRows() > 0) m_gridSectors->DeleteRows(0, m_gridSectors->GetNumberRows());
  m_rowSectors.clear();
  if (!unit) {
    Thaw();
    return;
  }
  m_counts = Counts{};
  const wxColour normal = m_gridSectors->GetDefaultCellTextColour();
  for (size_t i = 0; i < unit->sectors.size(); ++i) {
    const MDRSector& sector = unit->sectors[i];
    if (m_inUseOnly && !sector.IsInUse()) continue;
    const int row = static_cast<int>(m_rowSectors.size());
    if (m_gridSectors->GetNumberRows() <= row) m_gridSectors->AppendRows(1);
    m_rowSectors.push_back(i);
    const auto set = [&](int column, const wxString& text, const wxColour& colour) {
      m_gridSectors->SetCellValue(row, column, text);
      m_gridSectors->SetCellTextColour(row, column, colour);
    };
    set(0, wxString::Format("%u", sector.hdnum()), normal);
    set(1, YesNoText(sector.IsInUse()), normal);
    set(2, Hex(sector.hdflag()), normal);
    const bool headerGood = sector.HeaderChecksum() == sector.hdchk();
    set(3, Hex(sector.hdchk()), headerGood ? kGood : kBad);
    set(4, Hex(sector.recflag()), sector.recflag() >= 8 ? kBad : normal);
    set(5, Hex(sector.recnum()), normal);
    const bool recordGood = sector.RecordHeaderChecksum() == sector.deschk();
    set(6, Hex(sector.deschk()), recordGood ? kGood : kBad);
    if (sector.IsValidRecord()) {
      const MicrodriveName name = sector.recname();
      set(7, Utf8ToWxString(ZXFileNameToText(name)), name[0] == 0 ? kHidden : normal);
    } else {
      set(7, wxEmptyString, normal);
    }
    set(8, wxString::Format("%u", sector.reclen()), sector.reclen() > 512 ? kBad : normal);
    bool dataBad = false;
    if (sector.HasVerifiableData()) {
      dataBad = !sector.IsDataChecksumValid();
      set(9, Hex(sector.dchk()), dataBad ? kBad : kGood);
    } else {
      set(9, Hex(sector.dchk()), normal);
    }
    m_counts.header += headerGood ? 0 : 1;
    m_counts.record += recordGood ? 0 : 1;
    m_counts.data += dataBad ? 1 : 0;
  }
  m_staticTextHeaderErrors->SetLabel(wxString::Format("%d", m_counts.header));
  m_staticTextRecordErrors->SetLabel(wxString::Format("%d", m_counts.record));
  m_staticTextDataErrors->SetLabel(wxString::Format("%d", m_counts.data));
  if (!unit->hasWriteProtectByte) {
    m_staticTextTag->SetLabel(wxGetTranslation("No"));
  } else {
    m_staticTextTag->SetLabel(unit->writeProtectByte ? wxGetTranslation("Yes - read only")
                                                       : wxGetTranslation("Yes - read / write"));
  }
  // Each column as wide as the larger of its heading and its texts.
  m_gridSectors->AutoSizeColumns(false);
  Thaw();
}

void MicrodriveSectors::OnInUseOnly(wxCommandEvent& event) {
  m_inUseOnly = event.IsChecked();
  FillGrid();
}

void MicrodriveSectors::OnViewSectorData(wxCommandEvent&) {
  const int row = m_gridSectors->GetGridCursorRow();
  if (row < 0 || static_cast<size_t>(row) >= m_rowSectors.size()) return;
  wxString title;
  std::vector<uint8_t> bytes;
  // The bytes are copied on the host's thread; the dialog shows the copy.
  const uint64_t index = m_rowSectors[static_cast<size_t>(row)];
  int formattedAs = 0;
  const bool found = OnHost(*m_host, [this, index, &formattedAs, &bytes](MachineHost&) {
    const Microdrive* unit = microdrive_units::UnitOf(m_host, m_unit);
    if (unit == nullptr || index >= unit->m_sectors.size()) return false;
    const MDRSector& sector = unit->m_sectors[index];
    formattedAs = static_cast<int>(sector.hdnum());
    bytes.assign(sector.data(), sector.data() + mdr::kDataBytes);
    return true;
  });
  if (!found) return;
  title = wxString::Format(wxGetTranslation("View Sector #%d (formatted as #%d)"), static_cast<int>(index), formattedAs);
  ShowSectorBytes(this, title, bytes);
}
