#pragma once

// DebuggerMemoryFind: the modal "Find Memory", "Find and Replace Memory"
// and "Write Memory" dialog over a view that can be searched from (the
// disassembly view, a memory tab's dump). It searches the address space as
// the current memory map shows it for a byte list, quoted text or an
// assembled instruction, moves the view to each match, writes a
// replacement over it, or writes a pattern a number of times from an
// address. Its texts are kept in the view's memory-tab settings entry and
// saved when the dialog is closed.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/foundations/page_descriptor.h"
#include "layouts/memory_find_form.h"
#include "memory/memory_find_logic.h"
#include "host_access.h"

class IFindReplaceHost;
class MachineHost;
class wxCommandEvent;
class wxTextCtrl;
namespace velvz80 {
class Z80Instruction;
}

class DebuggerMemoryFind : public DebuggerMemFindForm {
 public:
  enum Mode : int32_t { Find = 0, FindReplace = 1, Write = 2 };

  // `cursor` receives the view's cursor location.
  DebuggerMemoryFind(IFindReplaceHost* view, HostHandle host, int mode, PageDescriptor* cursor);
  ~DebuggerMemoryFind() override;

  void SetMode(int mode);
  Mode GetMode() const { return m_mode; }

  // For the tests: the controls and the last search's match.
  wxTextCtrl* AddressField() const { return m_addressText; }
  wxTextCtrl* DataField() const { return m_dataText; }
  wxTextCtrl* ReplaceField() const { return m_replaceText; }
  wxTextCtrl* CountField() const { return m_repeatText; }
  wxString GetMessage() const;
  const std::optional<uint16_t>& LastMatch() const { return m_search.LastMatch(); }

 private:
  // The validated text fields, in the order the focus goes to a bad one.
  enum Field { kAddress, kData, kReplace, kCount, kFieldCount };

  void OnRadio(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnAction(wxCommandEvent& event);
  void OnSymbol(wxCommandEvent& event);

  // Machine lock held.
  bool ValidateAddress();
  bool ValidateCount();
  bool ValidateFindData();
  bool ValidateReplaceData();
  // Validates the fields the mode uses, every one of them; true when all
  // are valid.
  bool ValidateFields();
  void SetFieldValidity(Field field, bool valid);
  void FocusFirstInvalidField();
  wxTextCtrl* FieldControl(Field field) const;

  // Machine lock held; the text of a message box to show once it is
  // released, empty for none.
  wxString FindNext();
  wxString WriteMemory();
  void SetMessage(const wxString& text);

  std::array<int8_t, kFieldCount> m_validity{-1, -1, -1, -1};  // -1 not yet validated
  memory_find::ByteList m_find;
  memory_find::ByteList m_replace;
  IFindReplaceHost* m_view;
  HostHandle m_host;
  Mode m_mode = Find;
  uint16_t m_address = 0;
  uint16_t m_count = 0;
  memory_find::Search m_search;
  std::unique_ptr<velvz80::Z80Instruction> m_assembler;
};

// Opens the dialog modally over the view in a mode (0 find, 1 find and
// replace, 2 write) and destroys it when it closes.
void OpenMemoryFindDialog(IFindReplaceHost& view, HostHandle host, int mode);
