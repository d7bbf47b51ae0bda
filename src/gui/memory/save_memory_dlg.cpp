/*
 * Moves bytes between an area of machine memory and a file, with one dialog class serving both
 * directions. PopulateAreas reads the RAM layout into m_range, and the list index chosen by the
 * user is later interpreted against that same layout by the read and write calls. Saving checks
 * the fields, copies the bytes out and then asks for a file; loading checks, asks for the file,
 * decodes it and writes last. Machine access goes through OnHost jobs, while message boxes and
 * file dialogs run between those jobs. The button handlers close the dialog only when the transfer
 * reports ok.
 */
#include "memory/save_memory_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "debugger/select_symbol_dlg.h"
#include "file_dialogs.h"
#include "gui_texts.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "message_boxes.h"
#include "tool_windows.h"
#include "widgets.h"

namespace {

constexpr int kLoadMemoryCommand = 1006;
constexpr int kSaveMemoryCommand = 1011;

// Pairs of description and pattern, as wxFileDialog expects them. The chosen filter is not passed
// on: saving and loading get just the path.
constexpr const char kMemoryFileWildcard[] =
    "BIN Files (*.bin)|*.bin|RAW Files (*.raw)|*.raw|DAT Files (*.dat)|*.dat|"
    "Intel Hex Files (*.hex)|*.hex|All Files (*.*)|*.*";

// Returns the translation as UTF-8, so texts built from it must go back to wxString through
// FromUTF8.
std::string MemoryDialogText(const char* text) { return wxGetTranslation(text).utf8_string(); }

std::string ShownPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace

// The controls of both directions exist in the form; the save flag decides which of them are
// visible.
SaveMemoryDlg::SaveMemoryDlg(wxWindow* parent, HostHandle host, bool save)
    : SaveMemoryForm(parent), m_host(host), m_save(save) {
  // Taken before PopulateAreas reads the machine and released when the dialog is destroyed.
  m_pause = std::make_unique<ScopedMachinePause>(*host);

  m_title = MemoryDialogText(save ? "Save Memory" : "Load Memory");
  m_promptText->SetLabel(
      wxGetTranslation(save ? "Select the area of memory to save" : "Select the area of memory to load to"));
  if (!save) {
    m_lengthLabel->Hide();
    m_lengthField->Hide();
  }
  SetTitle(wxString::FromUTF8(m_title));
  // The fields accept debugger expressions, not just numbers, which is why they allow far more
  // characters than an address needs.
  m_startField->SetMaxLength(128);
  m_lengthField->SetMaxLength(128);
  m_saveButton->Show(save);
  m_loadButton->Show(!save);
  m_hexStartBox->Show(!save);
  PopulateAreas();

  Bind(wxEVT_BUTTON, &SaveMemoryDlg::OnSave, this, wxID_SAVE);
  Bind(wxEVT_BUTTON, &SaveMemoryDlg::OnLoad, this, kLoadButtonId);
  Bind(wxEVT_BUTTON, &SaveMemoryDlg::OnSymbol, this, kSymbolButtonId);
  Bind(wxEVT_CHOICE, &SaveMemoryDlg::OnAreaChanged, this, kAreaChoiceId);

  // Fitted last, so that the size follows from the controls that are left visible and from the
  // filled-in texts.
  GetSizer()->Fit(this);
}

// Defined here because the header only declares ScopedMachinePause, and unique_ptr needs the
// complete type to delete it.
SaveMemoryDlg::~SaveMemoryDlg() = default;

wxString SaveMemoryDlg::GetRangeText() const { return m_rangeValue->GetLabel(); }
wxString SaveMemoryDlg::GetPagedRAMText() const { return m_pagedValue->GetLabel(); }
bool SaveMemoryDlg::IsPagedRAMShown() const { return m_pagedLabel->IsShown() && m_pagedValue->IsShown(); }
bool SaveMemoryDlg::IsAreaChoiceShown() const { return m_areaLabel->IsShown() && m_areaChoice->IsShown(); }

// Reads layout and symbol state in one job, so they belong to the same machine, then fills the
// controls from that copy. The page address and the area list are shown only when the layout has
// RAM pages.
void SaveMemoryDlg::PopulateAreas() {
  const auto [hasMachine, range, symbols] = OnHost(*m_host, [](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    return std::tuple(machine != nullptr, machine != nullptr ? memory_file::GetRAMRange(*machine) : memory_file::RAMRange{},
                      host.Debugger().GetSymbols().HasSymbols());
  });
  m_hasMachine = hasMachine;
  m_range = range;

  m_rangeValue->SetLabel(wxString::FromUTF8(FormatWord(m_range.firstAddress) + " - " +
                                             FormatWord(m_range.lastAddress)));
  const bool paged = m_range.pageCount > 0;
  if (paged) m_pagedValue->SetLabel(wxString::FromUTF8(FormatWord(m_range.pagedAddress)));
  m_pagedLabel->Show(paged);
  m_pagedValue->Show(paged);

  m_symbolButton->Enable(m_hasMachine && symbols);
  m_startField->ChangeValue(wxString::FromUTF8(FormatWord(m_range.firstAddress)));
  // Both ends are inclusive, hence the + 1: 0x4000 to 0xFFFF gives 0xC000 bytes. The sum is kept
  // in 32 bits because 0x0000 to 0xFFFF gives 0x10000, which does not fit in 16.
  const uint32_t length = static_cast<uint32_t>(m_range.lastAddress) - m_range.firstAddress + 1;
  m_lengthField->ChangeValue(wxString::FromUTF8(FormatDword(length)));

  m_areaChoice->Clear();
  // The order of the names matters, since the position in this list is the area number given to
  // ReadArea and WriteArea.
  for (const std::string& name : memory_file::AreaNames(m_range)) {
    m_areaChoice->Append(wxGetTranslation(wxString::FromUTF8(name)));
  }
  // Set even when the list is hidden, because saving and loading take the area from this
  // selection.
  m_areaChoice->SetSelection(0);
  m_areaLabel->Show(paged);
  m_areaChoice->Show(paged);

  // Nothing can be moved without a machine.
  if (!m_hasMachine) {
    m_startField->Enable(false);
    m_lengthField->Enable(false);
    m_areaChoice->Enable(false);
    m_saveButton->Enable(false);
    m_loadButton->Enable(false);
  }
}

// Value is written only on success; on failure the caller's variable keeps what it had.
bool SaveMemoryDlg::ParseAddressField(wxTextCtrl* field, uint32_t& value, bool report) {
  const std::string text = WxStringToNarrow(field->GetValue());
  const char* error = "";
  const std::optional<int64_t> result = OnHost(*m_host, [&text, &error](MachineHost& host) -> std::optional<int64_t> {
    DebuggerEvalExpr& evaluator = host.Debugger().GetDebuggerEvaluator();
    int64_t evaluated = 0;
    if (evaluator.Evaluate(text, evaluated)) return evaluated;
    // The result code is fetched in the same job as the evaluation, before another evaluation can
    // replace it.
    error = utils::Evaluator::ResultToString(evaluator.LastResult());
    return std::nullopt;
  });
  if (result) {
    // The 64-bit result is cut to 32 bits, so -1 arrives as 0xFFFFFFFF. Whether the number makes
    // sense is left to CheckRange.
    value = static_cast<uint32_t>(*result);
    return true;
  }
  if (report) {
    ShowMessageBox(MemoryDialogText(error),
                   MemoryDialogText("Address Error"), wxOK | wxICON_WARNING, this);
  }
  return false;
}

// Stops at the first problem, so the user sees one message at a time. Start may already be written
// when the length fails, so the outputs count only after true.
bool SaveMemoryDlg::ValidateRange(uint32_t& start, uint32_t& length) {
  if (!ParseAddressField(m_startField, start, true)) return false;
  if (!ParseAddressField(m_lengthField, length, true)) return false;
  switch (memory_file::CheckRange(start, length)) {
    case memory_file::RangeProblem::start:
      ShowError(MemoryDialogText("Invalid start address"));
      return false;
    case memory_file::RangeProblem::length:
      ShowError(MemoryDialogText("Invalid length value"));
      return false;
    case memory_file::RangeProblem::none:
      break;
  }
  return true;
}

void SaveMemoryDlg::ShowError(const std::string& text) {
  ShowMessageBox(text, m_title, wxOK | wxICON_ERROR, this);
}

// The caller gets the status only to decide about closing: a bad field or a failed write has
// already been reported to the user here, while no_machine is returned without a message.
Status SaveMemoryDlg::SaveMemory() {
  if (!OnHost(*m_host, [](MachineHost& host) { return host.GetMachine() != nullptr; })) return Status::no_machine;
  const int area = m_areaChoice->GetSelection();
  uint32_t start = 0;
  uint32_t length = 0;
  // Only addressable memory uses the two fields; for the other areas start and length stay 0.
  if (area == memory_file::kAddressableArea && !ValidateRange(start, length)) return Status::bad_param;
  // The bytes of this moment: the machine runs on while the file is asked for.
  const std::optional<std::vector<uint8_t>> read =
      OnHost(*m_host, [this, area, start, length](MachineHost& host) -> std::optional<std::vector<uint8_t>> {
        const Machine* machine = host.GetMachine();
        // Checked again because this is a separate job from the one at the top, and the machine
        // could have gone in between.
        if (machine == nullptr) return std::nullopt;
        return memory_file::ReadArea(*machine, m_range, area, static_cast<uint16_t>(start), length);
      });
  if (!read) return Status::no_machine;
  const std::vector<uint8_t>& bytes = *read;

  const std::string message = m_title + " - " + FormatDword(static_cast<uint32_t>(bytes.size())) + " " +
                              MemoryDialogText("bytes");
  wxFileDialog dialog(this, wxString::FromUTF8(message), wxEmptyString, wxEmptyString,
                      wxString::FromUTF8(MainWin::ToolFileFilter(kMemoryFileWildcard)),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return Status::ok;

  const Status status = memory_file::SaveFile(path, bytes, static_cast<uint16_t>(start));
  if (status != Status::ok) {
    ShowError(MemoryDialogText("Unable to write memory to file:") + "\n\n" + ShownPath(path) + "\n\r\n\r" +
              GuiStatusText(status));
  }
  return status;
}

// Nothing is written to the machine until the file has been read and decoded in full, so a
// cancelled or failed load leaves memory as it was.
Status SaveMemoryDlg::LoadMemory() {
  if (!OnHost(*m_host, [](MachineHost& host) { return host.GetMachine() != nullptr; })) return Status::no_machine;
  const int area = m_areaChoice->GetSelection();
  uint32_t start = 0;
  if (area == memory_file::kAddressableArea) {
    uint32_t length = 0;
    if (!ValidateRange(start, length)) return Status::bad_param;
  }

  wxFileDialog dialog(this, wxString::FromUTF8(m_title), wxEmptyString, wxEmptyString,
                      wxString::FromUTF8(MainWin::ToolFileFilter(kMemoryFileWildcard)),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  const std::filesystem::path path = ShowFileDialog(dialog);
  if (path.empty()) return Status::cancelled;

  memory_file::LoadedFile file = memory_file::LoadFile(path);
  // Tested before the general status, since a decoding failure needs its own message and would
  // otherwise be reported as a read error.
  if (file.decodeFailed) {
    ShowError(MemoryDialogText("Unable to decode the file as Intel hex:") + " " + ShownPath(path) + " (" +
              StatusToString(file.status) + ")");
    return file.status;
  }
  if (file.status != Status::ok) {
    ShowError(MemoryDialogText("Unable to load memory from file:") + "\n\n" + ShownPath(path) + "\n\r\n\r" +
              GuiStatusText(file.status));
    return file.status;
  }
  // An address found in the file wins over the typed one only while the box is ticked: with 0x4000
  // typed and 0x8000 in the file, the bytes go to 0x8000.
  if (file.firstAddress && m_hexStartBox->GetValue()) start = *file.firstAddress;
  WriteMemory(file.bytes, area, static_cast<uint16_t>(start));
  return Status::ok;
}

// An empty file changes nothing and sends no notification.
void SaveMemoryDlg::WriteMemory(const std::vector<uint8_t>& bytes, int area, uint16_t start) {
  OnHost(*m_host, [this, &bytes, area, start](MachineHost& host) {
    Machine* machine = host.GetMachine();
    if (machine == nullptr || bytes.empty()) return;
    memory_file::WriteArea(*machine, m_range, area, start, bytes);
    // Sent after the write, so that observers such as the memory window redraw with the new bytes.
    host.NotifyObservers(ObserverEvent::MemoryEdited, 0);
  });
}

void SaveMemoryDlg::OnSave(wxCommandEvent&) {
  // Any status but ok keeps the dialog open for another try. EndModal may be called only on a
  // dialog that is running modally.
  if (SaveMemory() == Status::ok && IsModal()) EndModal(wxID_OK);
}

void SaveMemoryDlg::OnLoad(wxCommandEvent&) {
  if (LoadMemory() == Status::ok && IsModal()) EndModal(wxID_OK);
}

void SaveMemoryDlg::OnSymbol(wxCommandEvent&) {
  uint32_t value = 0;
  // A start field that cannot be evaluated is no error here; the symbol selector simply opens at
  // address 0.
  if (!ParseAddressField(m_startField, value, false)) value = 0;
  PageDescriptor where{static_cast<uint16_t>(value), RAMPage::any, ROMType::any};
  std::string name;
  SelectSymbolDlg selector(*m_host, &where, &name, this);
  if (selector.ShowModal() != wxID_OK) return;
  m_startField->ChangeValue(wxString::FromUTF8(FormatWord(where.address)));
}

// These controls matter only for addressable memory; whole pages need neither a start nor a
// length.
void SaveMemoryDlg::EnableAddressFields(bool enable) {
  m_startField->Enable(enable);
  m_lengthField->Enable(enable);
  m_symbolButton->Enable(enable);
}

void SaveMemoryDlg::OnAreaChanged(wxCommandEvent& event) {
  EnableAddressFields(event.GetSelection() == memory_file::kAddressableArea);
}

void RegisterSaveMemoryDialogs() {
  for (const int command : {kSaveMemoryCommand, kLoadMemoryCommand}) {
    // The command is captured by value because the callback outlives the loop. The dialog lives on
    // the stack, so its machine pause ends when the callback returns.
    tool_windows::RegisterDialog(command, [command](wxWindow* parent, HostHandle host) {
      SaveMemoryDlg dialog(parent, host, command == kSaveMemoryCommand);
      dialog.ShowModal();
    });
  }
}
