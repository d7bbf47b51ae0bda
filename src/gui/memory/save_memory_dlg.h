#pragma once

// SaveMemoryDlg: the modal "Save Memory" and "Load Memory" dialog of the
// main window. Copies an area of the machine's memory (addressable memory
// from a start address, all RAM pages or one RAM page) into a raw or Intel
// HEX file, or a file into that area. The machine stays paused while the
// dialog exists. Without a machine there is nothing to move: the fields
// and the transfer buttons are disabled.

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundations/status.h"
#include "layouts/save_memory_form.h"
#include "memory/memory_file.h"
#include "host_access.h"

class MachineHost;
class ScopedMachinePause;
class wxCommandEvent;

class SaveMemoryDlg : public SaveMemoryForm {
 public:
  SaveMemoryDlg(wxWindow* parent, HostHandle host, bool save);
  ~SaveMemoryDlg() override;

  // What the dialog shows, for its callers and tests.
  wxString GetRangeText() const;
  wxString GetPagedRAMText() const;
  bool IsPagedRAMShown() const;
  bool IsAreaChoiceShown() const;
  const memory_file::RAMRange& GetRange() const { return m_range; }

 private:
  void PopulateAreas();
  // Evaluates a field with the host's debugger expressions; with report a
  // failure is shown.
  bool ParseAddressField(wxTextCtrl* field, uint32_t& value, bool report);
  bool ValidateRange(uint32_t& start, uint32_t& length);
  Status SaveMemory();
  Status LoadMemory();
  void WriteMemory(const std::vector<uint8_t>& bytes, int area, uint16_t start);
  void ShowError(const std::string& text);
  void EnableAddressFields(bool enable);

  void OnSave(wxCommandEvent& event);
  void OnLoad(wxCommandEvent& event);
  void OnSymbol(wxCommandEvent& event);
  void OnAreaChanged(wxCommandEvent& event);

  HostHandle m_host;
  std::unique_ptr<ScopedMachinePause> m_pause;
  memory_file::RAMRange m_range;
  std::string m_title;
  bool m_save;
  bool m_hasMachine = false;
};

// Installs the main window's "Save Memory" (1011) and "Load Memory" (1006)
// commands.
void RegisterSaveMemoryDialogs();
