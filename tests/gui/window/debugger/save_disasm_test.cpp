// The "Save Disassembly" dialog on the real main window's host: its layout
// as built, the previews and checks of the address fields, the options, and
// the file it writes compared with the disassembler's own output.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/save_disasm_dlg.h"
#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace guitest;

// The dialog's control of the identifier; a missing one fails the test.
template <typename T>
T* FoundControl(wxWindow& dialog, int id) {
  // The cast gives null for a missing control and for one of another type. The check is the
  // non-fatal kind because ASSERT_NE cannot be used in a function that returns a value, so null
  // goes back to the caller.
  auto* control = dynamic_cast<T*>(dialog.FindWindow(id));
  EXPECT_NE(control, nullptr) << "control " << id;
  return control;
}

// SetValue sends no event, so the helper follows it with one that carries the new state. The
// dialog has handled it by the time this returns.
void TickOption(wxWindow& dialog, int id, bool on) {
  auto* box = FoundControl<wxCheckBox>(dialog, id);
  box->SetValue(on);
  wxCommandEvent event(wxEVT_CHECKBOX, id);
  event.SetEventObject(box);
  event.SetInt(on ? 1 : 0);
  dialog.GetEventHandler()->ProcessEvent(event);
}

// The file without the line that dates it.
std::string Undated(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  while (std::getline(in, line)) {
    // Both conditions have to hold: the line begins with "; on " and has " at " further on. A code
    // line or another comment that merely contains " at " stays in the comparison.
    if (line.find(" at ") != std::string::npos && line.find("; on ") == 0) continue;
    // getline removes the line end and this puts one back, so a missing newline at the end of one
    // file does not count as a difference.
    out += line + "\n";
  }
  return out;
}

// All tests share one main window, opened once for the suite, so SetUp brings settings, pause
// state and the code in memory back to a known state before each. The tests hand the dialog a
// range in that code and compare against it.
class SaveDisasmTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config::Get().ReopenToolsOnStartup = false;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    s_window = OpenMainWindow(options);
  }
  static void TearDownTestSuite() {
    CloseMainWindow(s_window);
    // SetUp turns this setting off for each test; it is turned on again once the suite is done.
    Config::Get().DebuggerExposeSysVars = true;
  }

  void SetUp() override {
    Config& config = Config::Get();
    config.DebuggerResolveInHex = true;
    config.DebuggerExposeSysVars = false;
    // The window is already open at this point, so the settings changed above are passed on to its
    // host explicitly, after both are set.
    HandSettingsToHost(s_window);
    dir = velvtest::MakeTempDir("disasm");
    HostGuard guard(Runner());
    guard.Host().SetPaused(true);
    Machine& m = *guard.Host().GetMachine();
    // ld a,1 : ld (hl),a : jr $8000 : ret
    const uint8_t code[] = {0x3E, 0x01, 0x77, 0x18, 0xFB, 0xC9};
    // The six bytes fill 0x8000 to 0x8005, the range most tests ask for. The jump at 0x8003 counts
    // from the following address: 0x8005 - 5 = 0x8000, so a labelled disassembly has a target
    // inside the range.
    for (std::size_t i = 0; i < sizeof code; ++i) m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
  }

  static MachineRunThread& Runner() { return *s_window->Runner(); }
  static HostHandle Host() { return Runner().Host(); }

  // Describes the page mapped at the address right now. Slots are 1K, so the address is divided by
  // 1024: 0x8000 and 0x8005 both fall in slot 32.
  PageDescriptor At(uint16_t address) {
    HostGuard guard(Runner());
    const Machine& m = *guard.Host().GetMachine();
    return PageDescriptor{address, m.Memory().GetSlotRAMPage(address >> 10u), m.Memory().GetSlotROMPage(address >> 10u)};
  }

  static inline MainWin* s_window = nullptr;
  fs::path dir;
};

TEST_F(SaveDisasmTest, LayoutAsBuilt) {
  // The form is built by itself, without a host or a range, so what is checked here is the bare
  // layout: the dialog used in the other tests sets some of it differently.
  DebuggerDisasmForm form(s_window, wxID_ANY, "Save Disassembly");
  EXPECT_FALSE(form.HasFlag(wxRESIZE_BORDER));
  for (int id : {DebuggerDisasmForm::kStartTextId, DebuggerDisasmForm::kEndTextId}) {
    auto* field = FoundControl<wxTextCtrl>(form, id);
    EXPECT_TRUE(field->IsEmpty());
    // Fills the field exactly to its limit, so the one character that follows shows whether the
    // limit holds.
    field->AppendText(wxString('7', 64));
    field->AppendText("7");
    EXPECT_EQ(field->GetValue().length(), 64u) << "the 65th character is refused";
  }
  EXPECT_FALSE(FoundControl<wxCheckBox>(form, DebuggerDisasmForm::kHexCheckId)->GetValue());
  EXPECT_TRUE(FoundControl<wxCheckBox>(form, DebuggerDisasmForm::kAddressColumnCheckId)->GetValue());
  EXPECT_FALSE(FoundControl<wxCheckBox>(form, DebuggerDisasmForm::kLabelledCheckId)->GetValue());
  // The option boxes belong to the static box; the rest to the dialog.
  EXPECT_NE(FoundControl<wxCheckBox>(form, DebuggerDisasmForm::kLabelledCheckId)->GetParent(), &form);
  EXPECT_EQ(FoundControl<wxButton>(form, DebuggerDisasmForm::kEndSymbolId)->GetParent(), &form);
  auto* save = FoundControl<wxButton>(form, wxID_SAVE);
  EXPECT_EQ(save->GetLabel(), "Save");
  EXPECT_EQ(form.GetDefaultItem(), save);
  EXPECT_EQ(FoundControl<wxButton>(form, wxID_CANCEL)->GetLabel(), "Cancel");
  int placeholders = 0;
  // GetChildren lists direct children and does not descend, so texts inside the static box are not
  // counted.
  for (wxWindow* child : form.GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child); text != nullptr && text->GetLabel() == "65535") {
      ++placeholders;
    }
  }
  EXPECT_EQ(placeholders, 2);
}

TEST_F(SaveDisasmTest, FieldsPreviewAndCheckTheirExpressions) {
  const PageDescriptor start = At(0x8000);
  const PageDescriptor end = At(0x8005);
  // The dialog is given pointers to the two descriptors, which are declared first and so outlive
  // it.
  SaveDisasmDlg dialog(s_window, Host(), &start, &end);
  EXPECT_EQ(dialog.GetTitle(), "Save Disassembly");
  auto* startText = FoundControl<wxTextCtrl>(dialog, SaveDisasmDlg::kStartTextId);
  auto* endText = FoundControl<wxTextCtrl>(dialog, SaveDisasmDlg::kEndTextId);
  EXPECT_EQ(startText->GetValue(), "$8000");
  EXPECT_EQ(endText->GetValue(), "$8005");
  EXPECT_EQ(dialog.GetStartPreview(), "= $8000");
  EXPECT_EQ(dialog.GetEndPreview(), "= $8005");
  EXPECT_TRUE(dialog.IsStartValid() && dialog.IsEndValid());
  // The bare form has this box clear; here it shows the setting SetUp turned on.
  EXPECT_TRUE(FoundControl<wxCheckBox>(dialog, SaveDisasmDlg::kHexCheckId)->GetValue());
  // No symbols: no pickers.
  EXPECT_FALSE(FoundControl<wxButton>(dialog, SaveDisasmDlg::kStartSymbolId)->IsEnabled());
  EXPECT_FALSE(FoundControl<wxButton>(dialog, SaveDisasmDlg::kEndSymbolId)->IsEnabled());

  // ChangeValue empties the field without a text event. The limit is ten characters here, against
  // 64 in the bare form.
  startText->ChangeValue("");
  startText->AppendText("1234567890");
  startText->AppendText("1");
  EXPECT_EQ(startText->GetValue(), "1234567890") << "ten characters at most";

  // An expression gives the address; the opener's pages stay.
  startText->SetValue("$8000+2");
  EXPECT_EQ(dialog.GetStartPreview(), "= $8002");
  // 0x8002 lies in the same 1K slot as 0x8000, so the pages found for it are also the ones the
  // dialog was opened with.
  EXPECT_EQ(dialog.GetStart(), PageDescriptor(At(0x8002)));
  // One that does not evaluate: "?" at once, the address kept.
  startText->SetValue("1+");
  EXPECT_EQ(dialog.GetStartPreview(), "?");
  EXPECT_FALSE(dialog.IsStartValid());
  // The address remains usable-looking while the field is invalid, so whether the text evaluates
  // has to be asked of IsStartValid, not read from the address.
  EXPECT_EQ(dialog.GetStart().address, 0x8002);

  // Hexadecimal off: the debugger-wide setting at once, the previews in
  // decimal, the texts as typed.
  TickOption(dialog, SaveDisasmDlg::kHexCheckId, false);
  EXPECT_FALSE(Config::Get().DebuggerResolveInHex);
  // 0x8005 is 32768 + 5. The preview changes its base while the typed "$8005" keeps its prefix and
  // still evaluates.
  EXPECT_EQ(dialog.GetEndPreview(), "= 32773");
  EXPECT_EQ(endText->GetValue(), "$8005");

  // A labelled disassembly has no address column to choose.
  auto* column = FoundControl<wxCheckBox>(dialog, SaveDisasmDlg::kAddressColumnCheckId);
  TickOption(dialog, SaveDisasmDlg::kLabelledCheckId, true);
  EXPECT_FALSE(column->IsEnabled());
  TickOption(dialog, SaveDisasmDlg::kLabelledCheckId, false);
  EXPECT_TRUE(column->IsEnabled());

  // Save with a field that does not evaluate: that field's error, its focus,
  // no file dialog; the dialog stays.
  const int result = RunModal(dialog, [](wxDialog& d) {
    {
      DialogScript script;
      // The start field still holds "1+" from above while the end is valid, so the start's error
      // has to be the one shown.
      script.Expect("Please enter a valid start address", wxID_OK);
      Click(d, wxID_SAVE);
      EXPECT_TRUE(script.AllAnswered());
    }
    EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(SaveDisasmDlg::kStartTextId));
    // The start is repaired so that the next Save gets as far as the end field, whose text is a
    // name with no symbol behind it.
    FoundControl<wxTextCtrl>(d, SaveDisasmDlg::kStartTextId)->SetValue("$8000");
    FoundControl<wxTextCtrl>(d, SaveDisasmDlg::kEndTextId)->SetValue("nosuch");
    {
      DialogScript script;
      script.Expect("Please enter a valid end address", wxID_OK);
      Click(d, wxID_SAVE);
      EXPECT_TRUE(script.AllAnswered());
    }
    EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(SaveDisasmDlg::kEndTextId));
    EXPECT_TRUE(d.IsModal());
    Click(d, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_FALSE(Config::Get().DebuggerResolveInHex) << "kept after Cancel";
}

TEST_F(SaveDisasmTest, SavedFileIsTheDisassemblersOutput) {
  // Each row: hexadecimal, address column, labelled.
  struct Case {
    bool hex;
    bool addresses;
    bool labelled;
  };
  for (const Case c : {Case{true, true, false}, Case{false, false, false}, Case{true, true, true}}) {
    // A failure names its row by three digits: 110 is hexadecimal with addresses and no labels.
    SCOPED_TRACE(::testing::Message() << c.hex << c.addresses << c.labelled);
    // Set before the dialog is built, and read again for the wrapper below, so both disassemble
    // under the same settings.
    Config::Get().DebuggerResolveInHex = c.hex;
    const fs::path saved = dir / "out.asm";
    const fs::path expected = dir / "expected.asm";
    // A file left by the row before would otherwise pass for this row's output.
    fs::remove(saved);
    const PageDescriptor start = At(0x8000);
    const PageDescriptor end = At(0x8005);
    SaveDisasmDlg dialog(s_window, Host(), &start, &end);
    const int result = RunModal(dialog, [&](wxDialog& d) {
      // The address column is ticked before the labelled option, because turning that one on
      // disables the column's box.
      TickOption(d, SaveDisasmDlg::kAddressColumnCheckId, c.addresses);
      TickOption(d, SaveDisasmDlg::kLabelledCheckId, c.labelled);
      DialogScript script;
      // One click on Save brings up two dialogs in turn, the file picker and then the message with
      // the path, so both answers are laid out beforehand.
      script.ExpectFile("Save Disassembly", saved.string());
      script.Expect("Disassembled successfully to\n" + saved.string(), wxID_OK);
      Click(d, wxID_SAVE);
      EXPECT_TRUE(script.AllAnswered());
    });
    EXPECT_EQ(result, wxID_OK);
    {
      // The wrapper under the settings the window's dialog goes by.
      HostGuard guard(Runner());
      DisassemblerWrapper wrapper(guard.Host(), DisassemblyOptions::Of(Config::Get()));
      ASSERT_EQ(wrapper.DisassembleToFile(expected, start, 0x8005, c.addresses, c.labelled), Status::ok);
    }
    const std::string text = ReadText(saved);
    // Two empty files would compare equal, so the saved one has to hold something first.
    EXPECT_FALSE(text.empty());
    // The files are written one after the other and may carry different times, so the dated line
    // is left out of both.
    EXPECT_EQ(Undated(text), Undated(ReadText(expected)));
  }
}

TEST_F(SaveDisasmTest, FailuresLeaveTheDialogOpen) {
  const fs::path blocker = dir / "plain";
  // The temporary stream closes at the end of the statement, leaving a plain file. A path that
  // uses it as a directory cannot be created, so the save fails without any change of permissions.
  std::ofstream(blocker) << "x";
  const fs::path unwritable = blocker / "out.asm";
  const PageDescriptor start = At(0x8000);
  const PageDescriptor end = At(0x8005);
  SaveDisasmDlg dialog(s_window, Host(), &start, &end);
  const int result = RunModal(dialog, [&](wxDialog& d) {
    {
      DialogScript script;
      // Cancelling the file picker is not an error: no message is expected after it, and the
      // dialog has to stay up.
      script.Expect("Save Disassembly", wxID_CANCEL);  // the file dialog
      Click(d, wxID_SAVE);
      EXPECT_TRUE(script.AllAnswered());
    }
    EXPECT_TRUE(d.IsModal());
    {
      DialogScript script;
      script.ExpectFile("Save Disassembly", unwritable.string());
      script.Expect("Unable to disassemble to\n" + unwritable.string(), wxID_OK);
      Click(d, wxID_SAVE);
      EXPECT_TRUE(script.AllAnswered());
    }
    EXPECT_TRUE(d.IsModal());
    // Neither attempt may end the dialog, so Cancel is what finally does, as the result below
    // shows.
    Click(d, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_FALSE(fs::exists(unwritable));
}

TEST_F(SaveDisasmTest, RunningMachineIsPausedWhileOpen) {
  {
    HostGuard guard(Runner());
    guard.Host().SetPaused(false);
  }
  const PageDescriptor start = At(0x8000);
  {
    SaveDisasmDlg dialog(s_window, Host(), &start, &start);
    // Declared after the dialog and therefore destroyed before it, so this guard is gone when the
    // dialog's destructor lets the machine run again.
    HostGuard guard(Runner());
    EXPECT_TRUE(guard.Host().IsPaused());
  }
  HostGuard guard(Runner());
  EXPECT_FALSE(guard.Host().IsPaused());
  // Leaves the shared machine paused, the state SetUp puts it in for each test.
  guard.Host().SetPaused(true);
}

}  // namespace
