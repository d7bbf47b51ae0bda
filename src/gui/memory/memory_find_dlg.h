#pragma once

// DebuggerMemoryFind: the modal "Find Memory", "Find and Replace Memory"
// and "Write Memory" dialog over a view that can be searched from (the
// disassembly view, a memory tab's dump). It searches the address space as
// the current memory map shows it for a byte list, quoted text or an
// assembled instruction, moves the view to each match, writes a
// replacement over it, or writes a pattern a number of times from an
// address. Its texts are kept in the view's memory-tab settings entry and
// saved when the dialog is closed.
//
// The fields are read from the controls, then one job on the host's thread
// evaluates them with the host's evaluator and searches or writes; the
// dialog shows what the job found once it is over.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/foundations/page_descriptor.h"
#include "debugger/find_replace_host.h"
#include "layouts/memory_find_form.h"
#include "memory/memory_find_logic.h"
#include "host_access.h"

class MachineHost;
class HostAccess;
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

  // The texts of the fields, as the controls hold them.
  struct Fields {
    std::array<std::string, kFieldCount> texts;
    bool caseSensitive = false;
  };
  // What one visit to the host made of them.
  struct Outcome {
    std::array<bool, kFieldCount> valid{};  // of the fields the mode uses
    bool symbols = false;                   // the host has symbols
    bool acted = false;                     // the search or the writing ran
    std::optional<PageDescriptor> match;    // found, with its pages as mapped
    uint16_t next = 0;                      // written: the address after the bytes
    bool tooLong = false;                   // written: more than 64 KB asked for
  };

  void OnRadio(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnAction(wxCommandEvent& event);
  void OnSymbol(wxCommandEvent& event);

  Fields ReadFields() const;
  // One job: the fields the mode uses evaluated, every one of them, and
  // with `act` (and all valid) the search, the replacement or the writing.
  Outcome Visit(const Fields& fields, bool act);
  // On the host's thread: the fields into m_address, m_find, m_replace and
  // m_count, the validity of each in `outcome`; true when all are valid.
  bool Evaluate(HostAccess& access, const Fields& fields, Outcome& outcome);
  // Marks the fields the job evaluated; true when all are valid.
  bool ShowValidity(const Outcome& outcome);
  void SetFieldValidity(Field field, bool valid);
  void FocusFirstInvalidField();
  wxTextCtrl* FieldControl(Field field) const;
  bool UsesField(Field field) const;

  // What the search or the writing came to: the message line, the view and
  // the address field; the text of a message box, empty for none.
  wxString ShowFound(const Outcome& outcome);
  wxString ShowWritten(const Outcome& outcome);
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
  // Made in the first job with the host's evaluator, used in jobs only.
  std::unique_ptr<velvz80::Z80Instruction> m_assembler;
};

