#pragma once

// SaveDisasmDlg: the modal "Save Disassembly" dialog. Writes a disassembly
// of a range of the host's memory to a text file through the host's
// disassembler. Start and end are debugger expressions (previewed while
// typed, or picked from the symbol list); the start's ROM and RAM page, as
// the opener gives them, choose the memory that is read. The options are
// the number style (the debugger-wide hexadecimal setting, changed at once),
// the address column and a labelled disassembly. A running machine stays
// paused while the dialog is open.

#include <memory>

#include "core/foundations/page_descriptor.h"
#include "layouts/debugger_disasm_form.h"
#include "host_access.h"

class MachineHost;
class ScopedMachinePause;
class wxCommandEvent;

class SaveDisasmDlg : public DebuggerDisasmForm {
 public:
  // The longest expression an address field takes.
  static constexpr unsigned kExpressionLength = 10;

  SaveDisasmDlg(wxWindow* parent, HostHandle host, const PageDescriptor* start, const PageDescriptor* end);
  ~SaveDisasmDlg() override;

  // What the tests look at.
  const PageDescriptor& GetStart() const { return m_start; }
  const PageDescriptor& GetEnd() const { return m_end; }
  bool IsStartValid() const { return m_startValid; }
  bool IsEndValid() const { return m_endValid; }
  wxString GetStartPreview() const;
  wxString GetEndPreview() const;

 private:
  void InitialiseControls();
  // The field's expression evaluated; the caller holds the machine lock.
  bool EvaluateField(const wxTextCtrl* field, uint16_t& value);
  // Evaluates a field into its address, flag and preview (lock held).
  void UpdateAddress(wxTextCtrl* field, PageDescriptor& where, bool& valid, wxStaticText* preview);
  void UpdateStartAddress();
  void UpdateEndAddress();
  void PickSymbol(wxTextCtrl* field, bool start);
  wxString FormatAddress(uint16_t address) const;

  void OnStartAddressText(wxCommandEvent& event);
  void OnEndAddressText(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnStartSymbol(wxCommandEvent& event);
  void OnEndSymbol(wxCommandEvent& event);
  void OnHexadecimal(wxCommandEvent& event);
  void OnLabelled(wxCommandEvent& event);

  HostHandle m_host;
  std::unique_ptr<ScopedMachinePause> m_pause;
  PageDescriptor m_start;
  PageDescriptor m_end;
  bool m_startValid = false;
  bool m_endValid = false;
};
