#pragma once

// AssemblerMemoryDlg: the modal "Poke Memory" dialog. Writes either the
// single byte of its value field or the machine code of the statements in
// its mnemonic field (separated by ':') at an address of the host's
// machine, through the current memory map, and tells every observer that
// memory was edited. The preview shows what "Poke" writes, or the first
// statement's error; a text with an error writes nothing. "Poke" stays
// disabled while an RZX recording is armed or running.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundations/page_descriptor.h"
#include "layouts/assembler_form.h"
#include "host_access.h"

class MachineHost;
class wxCommandEvent;
class wxSpinEvent;
namespace velvz80 {
class Z80Instruction;
}

class AssemblerMemoryDlg : public AssemblerForm {
 public:
  // start: the address to begin at; null to take the one the dialog ended
  // with the last time it was opened without one.
  AssemblerMemoryDlg(wxWindow* parent, HostHandle host, const PageDescriptor* start);
  ~AssemblerMemoryDlg() override;

  // What "Poke" would write now.
  const std::vector<uint8_t>& GetPendingBytes() const { return m_bytes; }

 private:
  uint8_t ReadMemory(uint16_t address);
  void ShowByteAtAddress();
  void SetBase(int base);
  void ApplyMode(bool assembleNow);
  void SetSingleByte(int value);
  void AssembleText();
  bool IsAssembleMode() const;

  void OnMnemonicChanged(wxCommandEvent& event);
  void OnAddressChanged(wxSpinEvent& event);
  void OnValueChanged(wxSpinEvent& event);
  void OnSymbol(wxCommandEvent& event);
  void OnPoke(wxCommandEvent& event);
  void OnAssembleMode(wxCommandEvent& event);
  void OnPokeMode(wxCommandEvent& event);
  void OnToggleHex(wxCommandEvent& event);

  HostHandle m_host;
  const PageDescriptor* m_start;
  std::unique_ptr<velvz80::Z80Instruction> m_assembler;
  std::vector<uint8_t> m_bytes;
};

// Installs the main window's "Poke Memory" command, which opens the dialog
// at the address it ended with the last time.
void RegisterPokeMemoryDialog();
