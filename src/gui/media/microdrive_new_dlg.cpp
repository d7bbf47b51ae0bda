#include "media/microdrive_new_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "widgets.h"

namespace {
constexpr int kNameLength = 10;
}  // namespace

wxBEGIN_EVENT_TABLE(MicrodriveNewImageDlg, MicrodriveNewForm)
  EVT_SPINCTRL(microdrive_form_id::kSectors, MicrodriveNewImageDlg::OnSectorsChanged)
  EVT_RADIOBOX(microdrive_form_id::kFormatting, MicrodriveNewImageDlg::OnFormatMethod)
  EVT_BUTTON(microdrive_form_id::kDate, MicrodriveNewImageDlg::OnDate)
  EVT_BUTTON(wxID_OK, MicrodriveNewImageDlg::OnCreate)
wxEND_EVENT_TABLE()

MicrodriveNewImageDlg::MicrodriveNewImageDlg(wxWindow* parent, NewCartridgeOptions& request, bool typingAllowed)
    : MicrodriveNewForm(parent, wxID_ANY, wxGetTranslation("Create Microdrive Cartridge")),
      m_request(&request),
      m_typingAllowed(typingAllowed) {
  m_spinSectors->SetRange(128, 254);
  m_spinSectors->SetValue(static_cast<int>(request.sectors));
  m_textName->SetMaxLength(kNameLength);
  m_textName->ChangeValue(Utf8ToWxString(request.cartname));
  m_checkReadWriteByte->SetValue(request.add_rw_marker);
  const int method = static_cast<int>(request.formatter);
  if (method >= 0 && method < 4) m_radioFormatting->SetSelection(method);
  m_radioFormatting->Enable(2, typingAllowed);
  m_radioFormatting->Enable(3, typingAllowed);
  m_checkCat->SetValue(request.cat);
  UpdateCapacity();
  Fit();
}

MicrodriveNewImageDlg::~MicrodriveNewImageDlg() = default;

wxString MicrodriveNewImageDlg::CapacityText(int sectors) {
  return wxString::Format(wxGetTranslation("Capacity of %.1f KiB"), sectors * 0.5);
}

void MicrodriveNewImageDlg::UpdateCapacity() { m_staticCapacity->SetLabel(CapacityText(m_spinSectors->GetValue())); }

void MicrodriveNewImageDlg::OnSectorsChanged(wxSpinEvent&) { UpdateCapacity(); }

void MicrodriveNewImageDlg::OnFormatMethod(wxCommandEvent& event) {
  const int method = event.GetSelection();
  m_textName->Enable(method != 0);
  m_buttonDate->Enable(method != 0);
  m_checkCat->Enable(method == 1 || method == 2);
}

void MicrodriveNewImageDlg::OnDate(wxCommandEvent&) {
  const wxDateTime today = wxDateTime::Today();
  m_textName->SetValue(wxString::Format("%d-%02d-%02d", today.GetYear(), static_cast<int>(today.GetMonth()) + 1,
                                        static_cast<int>(today.GetDay())));
}

void MicrodriveNewImageDlg::OnCreate(wxCommandEvent&) {
  m_request->sectors = static_cast<uint32_t>(m_spinSectors->GetValue());
  m_request->add_rw_marker = m_checkReadWriteByte->GetValue();
  // The name goes onto the cartridge as 8-bit characters.
  std::string name;
  for (const wxUniChar c : m_textName->GetValue()) {
    name += c.GetValue() < 256 ? static_cast<char>(c.GetValue()) : '?';
  }
  m_request->cartname = name;
  m_request->cat = m_checkCat->GetValue();
  m_request->formatter = static_cast<CartridgeFormatter>(m_radioFormatting->GetSelection());
  EndModal(wxID_OK);
}
