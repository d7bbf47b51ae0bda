// The symbol selector and the breakpoint editor on the real main window's
// host: filtering by text and by regular expression, the Add Breakpoint
// command, the checks of OK, and breakpoints whose type or page the lists
// do not offer keeping them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/srchctrl.h>
#include <wx/textctrl.h>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/edit_breakpoint_dlg.h"
#include "debugger/select_symbol_dlg.h"
#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"

namespace {

using namespace guitest;

// wxCheckBox::SetValue sends no event, so the event a real click would cause is built and given to
// the dialog. Without it the box would change but the dialog's handler would not run.
void Tick(wxWindow& dialog, int id, bool on) {
  auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
  ASSERT_NE(box, nullptr);
  box->SetValue(on);
  wxCommandEvent event(wxEVT_CHECKBOX, id);
  event.SetEventObject(box);
  event.SetInt(on ? 1 : 0);
  dialog.GetEventHandler()->ProcessEvent(event);
}

// Like the check box, wxChoice::SetSelection is silent, so the event is sent by hand. The index is
// the entry's position in the list, not the value that the breakpoint stores.
void ChooseEntry(wxWindow& dialog, int id, int index) {
  auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
  ASSERT_NE(choice, nullptr);
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(choice);
  event.SetInt(index);
  dialog.GetEventHandler()->ProcessEvent(event);
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 0x7F give where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class DebuggerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests change these process-wide settings, so the values found here are put back in
    // TearDown, after the window has closed.
    m_hex = Config::Get().DebuggerResolveInHex;
    m_regex = Config::Get().DebuggerUseRegex;
    m_sysVars = Config::Get().DebuggerExposeSysVars;
    w = OpenMainWindow(Options48());
    host = w->Host();
  }
  void TearDown() override {
    CloseMainWindow(w);
    Config::Get().DebuggerResolveInHex = m_hex;
    Config::Get().DebuggerUseRegex = m_regex;
    Config::Get().DebuggerExposeSysVars = m_sysVars;
  }
  // Adds a breakpoint as a script would; its id.
  uint32_t AddBreakpoint(const Breakpoint& breakpoint) {
    // The guard is held for the whole access to the machine and released on return. The dialogs
    // are run without holding it.
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->Breakpoints().AddBreakpoint(breakpoint);
  }
  Breakpoint Stored(uint32_t id) {
    HostGuard guard(*w->Runner());
    const Breakpoint* found = guard.Host().GetMachine()->Breakpoints().FindBreakpoint(id);
    // A copy is returned so that the result stays usable once the guard is released. A missing
    // breakpoint comes back as a default one with id 0, which is how the delete test recognises
    // removal.
    return found ? *found : Breakpoint{};
  }
  std::vector<std::string> SymbolNames() {
    HostGuard guard(*w->Runner());
    std::vector<std::string> names;
    // The names are copied out under the guard in the collection's own order. The tests rely on
    // that order matching the selector's rows, as when row 0 is compared with names[0].
    guard.Host().Debugger().GetSymbols().ForEachSymbol(
        [&](const PageDescriptor&, const std::string& name) { names.push_back(name); });
    return names;
  }

  MainWin* w = nullptr;
  HostHandle host;

 private:
  bool m_hex = true;
  bool m_regex = false;
  bool m_sysVars = false;
};

TEST_F(DebuggerDialogs, SymbolSelectorFiltersByTextAndByExpression) {
  Config::Get().DebuggerExposeSysVars = true;
  Config::Get().DebuggerUseRegex = false;
  Config::Get().DebuggerResolveInHex = true;
  // The settings must reach the host before the names are read, since the system variables are the
  // symbols this test filters.
  HandSettingsToHost(w);
  const std::vector<std::string> names = SymbolNames();
  ASSERT_GT(names.size(), 20u);
  // Expected counts are computed from the names actually present, with separate matching code, so
  // the test does not depend on how many symbols there are.
  const auto count = [&](const std::function<bool(const std::string&)>& keep) {
    return static_cast<unsigned>(std::count_if(names.begin(), names.end(), keep));
  };
  const unsigned all = static_cast<unsigned>(names.size());
  const auto showing = [all](unsigned n) {
    return wxString::Format("Showing %u of %u symbols", n, all);
  };

  // The dialog writes its answer through pointers to these two variables, so they are declared
  // before it and outlive it.
  PageDescriptor location;
  std::string name;
  SelectSymbolDlg dialog(*host, &location, &name, w);
  EXPECT_EQ(dialog.GetTitle(), "Select Symbol");
  auto* list = Control<wxListBox>(dialog, 1001);
  auto* search = Control<wxSearchCtrl>(dialog, 1003);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(list->GetCount(), all);
  EXPECT_EQ(dialog.GetStatusLine(), showing(all));
  // Rows read "name (page:$address)"; the first is pre-selected and taken.
  EXPECT_EQ(list->GetString(0).utf8_string(), names[0] + " (" + PageDescriptorToString(dialog.GetItemLocations()[0]) + ")");
  EXPECT_NE(list->GetString(0).Find(":$"), wxNOT_FOUND);
  EXPECT_EQ(list->GetSelection(), 0);
  // The name is filled in as soon as the dialog is built, before any button is pressed.
  EXPECT_EQ(name, names[0]);

  // Plain text: any letter case, blanks around it ignored.
  search->SetValue("  fLaG ");
  // No event is built by hand for the search field: its SetValue sends a text event itself, so the
  // list is already filtered when it is counted.
  const unsigned flags = count([](const std::string& n) { return Upper(n).find("FLAG") != std::string::npos; });
  ASSERT_GT(flags, 1u);
  EXPECT_EQ(list->GetCount(), flags);
  EXPECT_EQ(dialog.GetStatusLine(), showing(flags));
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    EXPECT_NE(Upper(list->GetString(i).utf8_string()).find("FLAG"), std::string::npos);
  }
  // As plain text an expression matches nothing: Select still answers.
  search->SetValue("^fl");
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_EQ(dialog.GetStatusLine(), showing(0));
  // An empty filter result leaves the Select button enabled. It is disabled when there are no
  // symbols at all, as a later test shows.
  EXPECT_TRUE(Control<wxButton>(dialog, 1005)->IsEnabled());

  // The same text as a regular expression, and the setting follows the box.
  Tick(dialog, 1004, true);
  // Ticking the box filters again with the "^fl" still in the field, and the setting is written at
  // once, without waiting for OK.
  EXPECT_TRUE(Config::Get().DebuggerUseRegex);
  // Calling rfind with position 0 can match only at the start of the name, which is the plain
  // equivalent of "^fl" when letter case is ignored.
  const unsigned startsFl = count([](const std::string& n) { return Upper(n).rfind("FL", 0) == 0; });
  ASSERT_GT(startsFl, 0u);
  EXPECT_EQ(list->GetCount(), startsFl);
  EXPECT_EQ(dialog.GetStatusLine(), showing(startsFl));

  // A pattern the engine refuses: an empty list and its message, no throw.
  const std::string before = name;
  search->SetValue("[abc");
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_FALSE(dialog.GetStatusLine().StartsWith("Showing"));
  EXPECT_FALSE(dialog.GetStatusLine().empty());
  // A list emptied by a bad pattern does not wipe the earlier choice: the name taken before is
  // still there.
  EXPECT_EQ(name, before);

  // Cleared by the search field's cancel button: every symbol again.
  search->SetValue("");
  EXPECT_EQ(list->GetCount(), all);

  // Decimal addresses once Hexadecimal is unticked; the setting stays.
  Tick(dialog, 1002, false);
  EXPECT_FALSE(Config::Get().DebuggerResolveInHex);
  EXPECT_EQ(list->GetString(0).Find(":$"), wxNOT_FOUND);
}

TEST_F(DebuggerDialogs, SymbolSelectorPreselectsAndReturnsTheChosenSymbol) {
  Config::Get().DebuggerExposeSysVars = true;
  Config::Get().DebuggerUseRegex = true;
  HandSettingsToHost(w);
  const std::vector<std::string> names = SymbolNames();
  ASSERT_GT(names.size(), 3u);
  PageDescriptor wanted;
  {
    HostGuard guard(*w->Runner());
    // The third symbol is used because the first row is the default selection. Landing on the
    // third shows that the given location was looked up.
    ASSERT_TRUE(guard.Host().Debugger().GetSymbols().FindAddress(names[2], wanted));
  }
  // A location without a page: the row with that address.
  PageDescriptor location{wanted.address, RAMPage::any, ROMType::any};
  std::string name;
  SelectSymbolDlg dialog(*host, &location, &name, w);
  EXPECT_TRUE(Control<wxCheckBox>(dialog, 1004)->GetValue());
  // The callback runs while the dialog is modal and has to end it with a click, or RunModal would
  // not return.
  const int result = RunModal(dialog, [&](wxDialog& d) {
    auto* list = Control<wxListBox>(d, 1001);
    // A row's text continues with a blank and the location in brackets, so what precedes the first
    // blank is the name.
    EXPECT_EQ(list->GetString(static_cast<unsigned>(list->GetSelection())).BeforeFirst(' ').utf8_string(),
              names[2]);
    // The anchors keep the pattern from matching longer names that contain this one. The single
    // row left is taken by Select without being picked by hand.
    Control<wxSearchCtrl>(d, 1003)->SetValue(wxString::FromUTF8("^" + names[1] + "$"));
    EXPECT_EQ(list->GetCount(), 1u);
    Click(d, 1005);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(name, names[1]);
  PageDescriptor expected;
  {
    HostGuard guard(*w->Runner());
    ASSERT_TRUE(guard.Host().Debugger().GetSymbols().FindAddress(names[1], expected));
  }
  EXPECT_EQ(location.address, expected.address);
}

TEST_F(DebuggerDialogs, SymbolSelectorWithoutSymbolsOnlyCancels) {
  // With the system variables hidden and no symbol file loaded, the collection is empty.
  Config::Get().DebuggerExposeSysVars = false;
  HandSettingsToHost(w);
  PageDescriptor location;
  std::string name = "untouched";
  SelectSymbolDlg dialog(*host, &location, &name, w);
  EXPECT_EQ(dialog.GetStatusLine(), "Showing 0 of 0 symbols");
  EXPECT_FALSE(Control<wxButton>(dialog, 1005)->IsEnabled());
  EXPECT_EQ(RunModal(dialog, [](wxDialog& d) { Click(d, wxID_CANCEL); }), wxID_CANCEL);
  // With no row to pre-select, nothing is written, so the caller's text survives both opening and
  // cancelling.
  EXPECT_EQ(name, "untouched");
}

TEST_F(DebuggerDialogs, AddBreakpointCommandAddsOnAPausedMachine) {
  RegisterEditBreakpointDialog();
  Config::Get().DebuggerResolveInHex = true;
  Config::Get().DebuggerExposeSysVars = false;
  HandSettingsToHost(w);
  bool checked = false;
  // This is queued before the command is posted because the command opens a modal dialog and
  // returns only when it ends. The modal loop runs the queued function, and the captured locals
  // are still alive then.
  wxTheApp->CallAfter([&] {
    EditBreakpointDlg* dialog = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* d = dynamic_cast<EditBreakpointDlg*>(window)) dialog = d;
    }
    // A fatal assertion in a lambda leaves only the lambda. The checked flag then stays false, so
    // the test fails after the command as well.
    ASSERT_NE(dialog, nullptr);
    checked = true;
    // The machine is paused only while the dialog is up; once the command has returned, the test
    // expects it to be running again.
    EXPECT_TRUE(HostLock(host).Host().IsPaused());
    EXPECT_EQ(dialog->GetTitle(), "Add Breakpoint");
    EXPECT_EQ(Control<wxChoice>(*dialog, 1001)->GetStringSelection(), "Op-code Read");
    EXPECT_EQ(Control<wxTextCtrl>(*dialog, 1002)->GetValue(), "$0000");
    EXPECT_EQ(Control<wxTextCtrl>(*dialog, 1004)->GetValue(), "$FFFF");
    EXPECT_EQ(Control<wxChoice>(*dialog, 1005)->GetStringSelection(), "Any");
    EXPECT_EQ(Control<wxChoice>(*dialog, 1007)->GetSelection(), 0);
    EXPECT_EQ(Control<wxChoice>(*dialog, 1008)->GetStringSelection(), "Always break");
    EXPECT_TRUE(Control<wxCheckBox>(*dialog, 1012)->GetValue());
    EXPECT_FALSE(Control<wxCheckBox>(*dialog, 1011)->GetValue());
    EXPECT_EQ(dialog->GetHitCountText(), "Current Hit Count: 0");
    // There are no hits to reset yet. The two hidden buttons that follow, Delete and Go To, make
    // sense only for a breakpoint that already exists.
    EXPECT_FALSE(Control<wxButton>(*dialog, 1010)->IsEnabled());
    EXPECT_FALSE(dialog->FindWindow(wxID_DELETE)->IsShown());
    EXPECT_FALSE(dialog->FindWindow(1013)->IsShown());
    EXPECT_FALSE(Control<wxButton>(*dialog, 1003)->IsEnabled());  // no symbols

    // A port type uses the address but no page; DI/HALT uses neither.
    ChooseEntry(*dialog, 1001, 4);
    EXPECT_TRUE(Control<wxTextCtrl>(*dialog, 1002)->IsEnabled());
    EXPECT_FALSE(Control<wxChoice>(*dialog, 1005)->IsEnabled());
    ChooseEntry(*dialog, 1001, 8);
    EXPECT_FALSE(Control<wxTextCtrl>(*dialog, 1002)->IsEnabled());
    EXPECT_FALSE(Control<wxTextCtrl>(*dialog, 1004)->IsEnabled());
    // The first entry is chosen again after the trials above, so the breakpoint is stored as an
    // op-code read. Entry 1 of the next list becomes hit mode 1.
    ChooseEntry(*dialog, 1001, 0);
    ChooseEntry(*dialog, 1008, 1);

    // A bad address keeps the dialog open with its message.
    Control<wxTextCtrl>(*dialog, 1002)->SetValue("nowhere+");
    {
      // The script must be waiting before OK is clicked, because the message box is modal and the
      // click would otherwise not return. Its scope ends before the second OK, which should raise
      // no message.
      DialogScript script;
      script.Expect("Invalid Address", wxID_OK);
      Click(*dialog, wxID_OK);
      EXPECT_TRUE(script.AllAnswered());
    }
    EXPECT_TRUE(dialog->IsModal());
    // The field takes expressions, not just numbers: $8000+2 is stored as 0x8002.
    Control<wxTextCtrl>(*dialog, 1002)->SetValue("$8000+2");
    Click(*dialog, wxID_OK);
  });
  PostCommand(w, 1060);
  EXPECT_TRUE(checked);
  HostGuard guard(*w->Runner());
  EXPECT_FALSE(guard.Host().IsPaused());
  const auto& list = guard.Host().GetMachine()->Breakpoints().GetBreakpoints();
  // Exactly one entry shows that the refused OK stored nothing and the accepted one stored once.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].address, 0x8002);
  EXPECT_EQ(list[0].type, 16u);
  EXPECT_EQ(list[0].hitMode, 1);
  EXPECT_EQ(list[0].ramPage, RAMPage::any);
  EXPECT_EQ(list[0].rom, ROMType::any);
}

TEST_F(DebuggerDialogs, TypesTheListDoesNotOfferAreKept) {
  // Neither value is among the listed types: 32 is a kind that is not offered, and 16 | 256 = 272
  // combines an op-code read with another bit.
  for (uint32_t type : {32u, 16u | 256u}) {
    SCOPED_TRACE(type);
    Breakpoint breakpoint;
    breakpoint.type = type;
    breakpoint.address = 0x6000;
    breakpoint.condition = "a==1";
    const uint32_t id = AddBreakpoint(breakpoint);
    ASSERT_NE(id, 0u);
    PageDescriptor location;
    EditBreakpointDlg dialog(w, *host, id, &location, true);
    EXPECT_EQ(dialog.GetTitle(), wxString::Format("Edit Breakpoint #%u", id));
    auto* types = Control<wxChoice>(dialog, 1001);
    // Twelve entries are the regular list. The thirteenth, at index 12, is added for the unlisted
    // type and selected, so that OK can hand the same bits back.
    EXPECT_EQ(types->GetCount(), 13u);
    EXPECT_EQ(types->GetSelection(), 12);
    if (type == 32) {
      EXPECT_EQ(types->GetStringSelection(), "R Countdown");
    }
    // Only the comment is edited, so any change in the stored type would come from the dialog
    // itself.
    const int result = RunModal(dialog, [](wxDialog& d) {
      Control<wxTextCtrl>(d, 1009)->SetValue("comment only");
      Click(d, wxID_OK);
    });
    EXPECT_EQ(result, wxID_OK);
    const Breakpoint stored = Stored(id);
    EXPECT_EQ(stored.type, type);
    EXPECT_EQ(stored.text, "comment only");
    EXPECT_EQ(location.address, 0x6000);
  }
  // Picking a listed type replaces the bits.
  Breakpoint breakpoint;
  breakpoint.type = 32;
  const uint32_t id = AddBreakpoint(breakpoint);
  PageDescriptor location;
  EditBreakpointDlg dialog(w, *host, id, &location, true);
  RunModal(dialog, [](wxDialog& d) {
    ChooseEntry(d, 1001, 2);  // "Memory Write"
    Click(d, wxID_OK);
  });
  // The old bits are replaced and not merged: the result is 2, where merging would give 32 | 2 =
  // 34.
  EXPECT_EQ(Stored(id).type, 2u);
}

TEST_F(DebuggerDialogs, APageOutsideTheListIsKeptUnlessAnotherIsPicked) {
  std::vector<uint8_t> referenced;
  {
    HostGuard guard(*w->Runner());
    // The page list is refreshed before it is read, and copied so that it can be searched after
    // the guard is gone.
    guard.Host().GetMachine()->Memory().UpdateReferencedPages();
    referenced = guard.Host().GetMachine()->Memory().GetReferencedRAMPages();
  }
  // The loop finds the lowest page number that is not in use. If pages 0, 2 and 5 were referenced,
  // it would stop at 1. The assertion after it keeps the number within pages 0 to 7.
  uint8_t page = 0;
  while (std::find(referenced.begin(), referenced.end(), page) != referenced.end()) ++page;
  ASSERT_LT(page, 8);
  Breakpoint breakpoint;
  breakpoint.address = 0xC000;
  breakpoint.ramPage = static_cast<RAMPage>(page);
  const uint32_t id = AddBreakpoint(breakpoint);
  ASSERT_NE(id, 0u);

  {
    PageDescriptor location;
    EditBreakpointDlg dialog(w, *host, id, &location, false);
    auto* pages = Control<wxChoice>(dialog, 1005);
    EXPECT_NE(pages->GetStringSelection(), "Any");
    EXPECT_EQ(pages->GetStringSelection(), wxString::Format("RAM #%u", page));
    RunModal(dialog, [](wxDialog& d) {
      Control<wxTextCtrl>(d, 1009)->SetValue("only the comment");
      Click(d, wxID_OK);
    });
    // The whole location is compared, so losing the page would fail here even though the address
    // is right.
    EXPECT_EQ(location, (PageDescriptor{0xC000, static_cast<RAMPage>(page), ROMType::any}));
    EXPECT_EQ(Stored(id).ramPage, static_cast<RAMPage>(page));
    EXPECT_EQ(Stored(id).text, "only the comment");
  }
  {
    // Picking "Any" widens it, as the user asked.
    PageDescriptor location;
    EditBreakpointDlg dialog(w, *host, id, &location, false);
    RunModal(dialog, [](wxDialog& d) {
      // Entry 0 is "Any". This second dialog opens on the same breakpoint, which the first one
      // left tied to its page.
      ChooseEntry(d, 1005, 0);
      Click(d, wxID_OK);
    });
    EXPECT_EQ(Stored(id).ramPage, RAMPage::any);
  }
}

TEST_F(DebuggerDialogs, GoToResetDeleteAndCancel) {
  Breakpoint breakpoint;
  // In the ROM's character set: never executed, so only the dialogs change
  // the count, however far the machine has booted.
  breakpoint.address = 0x3D00;
  const uint32_t id = AddBreakpoint(breakpoint);
  {
    HostGuard guard(*w->Runner());
    Machine* machine = guard.Host().GetMachine();
    // The count is set on a copy and handed back through AmendBreakpoint, which gives a known
    // value without waiting for real hits.
    Breakpoint counted = *machine->Breakpoints().FindBreakpoint(id);
    counted.hitCount = 5;
    machine->Breakpoints().AmendBreakpoint(counted);
  }
  // Reset then Cancel: the count stays.
  {
    PageDescriptor location;
    EditBreakpointDlg dialog(w, *host, id, &location, true);
    EXPECT_EQ(dialog.GetHitCountText(), "Current Hit Count: 5");
    EXPECT_TRUE(dialog.FindWindow(1010)->IsEnabled());
    EXPECT_EQ(RunModal(dialog, [](wxDialog& d) {
                // Reset changes only the dialog's own state until it is accepted. Cancel therefore
                // leaves 5 stored, and the next block depends on that when it resets again.
                Click(d, 1010);
                Click(d, wxID_CANCEL);
              }),
              wxID_CANCEL);
    EXPECT_EQ(Stored(id).hitCount, 5u);
  }
  // Reset then Go To: the count is cleared and the location written.
  {
    PageDescriptor location;
    EditBreakpointDlg dialog(w, *host, id, &location, true);
    EXPECT_TRUE(dialog.FindWindow(1013)->IsShown());
    EXPECT_EQ(RunModal(dialog, [](wxDialog& d) {
                Click(d, 1010);
                Click(d, 1013);
              }),
              kBreakpointGoToResult);
    EXPECT_EQ(Stored(id).hitCount, 0u);
    EXPECT_EQ(location.address, 0x3D00);
  }
  // Delete removes it.
  {
    PageDescriptor location;
    EditBreakpointDlg dialog(w, *host, id, &location, true);
    EXPECT_EQ(RunModal(dialog, [](wxDialog& d) { Click(d, wxID_DELETE); }), wxID_OK);
    // Id 0 comes from the default breakpoint that Stored returns when nothing is found.
    EXPECT_EQ(Stored(id).id, 0u);
  }
}

TEST_F(DebuggerDialogs, SymbolButtonPutsTheChosenAddressInTheField) {
  Config::Get().DebuggerExposeSysVars = true;
  // Hexadecimal is turned off so that the field is filled with plain decimal digits; an address of
  // 0x5C00 would appear as 23552.
  Config::Get().DebuggerResolveInHex = false;
  HandSettingsToHost(w);
  const std::vector<std::string> names = SymbolNames();
  ASSERT_GT(names.size(), 5u);
  PageDescriptor where;
  {
    HostGuard guard(*w->Runner());
    ASSERT_TRUE(guard.Host().Debugger().GetSymbols().FindAddress(names[5], where));
  }
  PageDescriptor location;
  // Id 0 names no existing breakpoint, so the dialog opens as it does for adding one.
  EditBreakpointDlg dialog(w, *host, 0, &location, true);
  EXPECT_TRUE(dialog.FindWindow(1003)->IsEnabled());
  RunModal(dialog, [&](wxDialog& d) {
    // The selector starts at the symbol the field names and is answered
    // with its pre-selection.
    Control<wxTextCtrl>(d, 1002)->SetValue(wxString::FromUTF8(names[5]));
    DialogScript selector;
    // The answer is set up first because the selector runs as a second modal dialog inside the
    // click, which returns only after it has closed.
    selector.Expect("Select Symbol", wxID_OK);
    Click(d, 1003);
    EXPECT_TRUE(selector.AllAnswered());
    EXPECT_EQ(Control<wxTextCtrl>(d, 1002)->GetValue(), wxString::Format("%u", where.address));
    Click(d, wxID_CANCEL);
  });
}

// A host whose machine could not be made: the dialogs open, show nothing
// to pick, and OK stores nothing.
TEST(DebuggerDialogsWithoutMachine, OpenAndEndQuietly) {
  MachineHost host;
  // CreateMachine is not called on this host, so the dialogs have to cope with a null machine
  // throughout.
  ASSERT_EQ(host.GetMachine(), nullptr);
  {
    PageDescriptor location{0x4000, RAMPage::any, ROMType::any};
    EditBreakpointDlg dialog(nullptr, HostHandle(host), 0, &location, true);
    // With no machine there are no pages to list, and the entry that means no particular page is
    // all that remains.
    EXPECT_EQ(Control<wxChoice>(dialog, 1005)->GetCount(), 1u);  // "Any"
    EXPECT_EQ(RunModal(dialog, [](wxDialog& d) { Click(d, wxID_OK); }), wxID_OK);
    // OK still succeeds, and the address passed in comes back unchanged.
    EXPECT_EQ(location.address, 0x4000);
  }
  {
    PageDescriptor location;
    // There is no breakpoint 7. The title simply repeats the id it was given, and Delete ends with
    // OK although there is nothing to remove.
    EditBreakpointDlg dialog(nullptr, HostHandle(host), 7, &location, false);
    EXPECT_EQ(dialog.GetTitle(), "Edit Breakpoint #7");
    EXPECT_EQ(RunModal(dialog, [](wxDialog& d) { Click(d, wxID_DELETE); }), wxID_OK);
  }
  {
    PageDescriptor location;
    std::string name;
    SelectSymbolDlg dialog(HostHandle(host), &location, &name, nullptr);
    EXPECT_EQ(dialog.GetStatusLine(), "Showing 0 of 0 symbols");
  }
}

}  // namespace
