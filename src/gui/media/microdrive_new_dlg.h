#pragma once

// MicrodriveNewImageDlg: "Create Microdrive Cartridge", the description of
// a new blank cartridge: its size in sectors, its volume name, how it is
// formatted, a CAT afterwards, and the image file's read-only marker byte.
// It edits the caller's request in place on "Create" and creates nothing
// itself; "Cancel" leaves the request as it was.

#include "core/storage/microdrive.h"
#include "layouts/microdrive_form.h"

class wxCommandEvent;
class wxSpinEvent;

class MicrodriveNewImageDlg : public MicrodriveNewForm {
 public:
  // The FORMAT-typing methods are offered only when typing is allowed.
  MicrodriveNewImageDlg(wxWindow* parent, NewCartridgeOptions& request, bool typingAllowed);
  ~MicrodriveNewImageDlg() override;

  // "Capacity of %.1f KiB" for the sector count.
  static wxString CapacityText(int sectors);

 private:
  void OnSectorsChanged(wxSpinEvent& event);
  void OnFormatMethod(wxCommandEvent& event);
  void OnDate(wxCommandEvent& event);
  void OnCreate(wxCommandEvent& event);
  void UpdateCapacity();

  NewCartridgeOptions* m_request;
  bool m_typingAllowed;

  wxDECLARE_EVENT_TABLE();
};
