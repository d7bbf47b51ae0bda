// The tape browser and the tape block selection on the real main window:
// the block list against tzxlist's reading of the same tapes, following a
// playing deck, recording a BASIC save, the lost-changes questions, the
// single-block save and the choice at a TZX select block.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_spooler.h"
#include "core/tape/tape_deck.h"
#include "../gui_fixture.h"
#include "layouts/tape_browser_form.h"
#include "machine_run_thread.h"
#include "media/select_tape_block_dlg.h"
#include "media/tape_browser_win.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;
namespace id = tape_browser_id;
using B = CassetteBlock;

// Drives the tape browser by handing it made-up menu, list and button events, then compares what
// its rows, title and status bar show with what the tape deck holds. Commands go straight to the
// window's event handler, while the deck and the machine are reached under a HostGuard. News from
// the machine arrives later, so a check that depends on it first finishes the host's jobs and
// pending events, or polls with WaitFor. The options live in the global Config, which the fixture
// sets before each main window opens. Expected values come from the deck, from tzxlist's output,
// or from tapes recorded or written here.
fs::path TapeFile(const char* name) { return velvtest::SharedDir() / "testdata" / "tapes" / name; }

// Every test gets a main window and a browser of its own. Helpers that return void may use ASSERT
// macros, but those leave only the helper, so callers still check the outcome themselves.
class TapeBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    // Config outlives a single test and some tests switch these options through the browser's own
    // commands. They are set before the main window opens, so that it starts with three list
    // columns, one row per block and an empty recent list.
    config.TapeAutoLoad = false;
    config.TapeAutoShowBrowser = false;
    config.TapeBrowserShowData = false;
    config.TapeBrowserShowMoreInfo = false;
    config.ReopenToolsOnStartup = false;
    config.ShowLogOnStartup = false;
    config.recent_tapes.Clear();
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_main = OpenMainWindow(options);
    PostCommand(m_main, 1028);
    m_win = dynamic_cast<TapeBrowserWin*>(m_main->GetToolWindow(ToolWindowId::TapeBrowserWin));
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use m_win without
    // checking it. TearDown still runs after such a failure.
    ASSERT_NE(m_win, nullptr);
  }
  void TearDown() override {
    if (m_main) CloseMainWindow(m_main);
  }

  // A command as a menu item (value -1) or a check tool (1 pressed, 0 released) sends it.
  void Command(int command, int value = -1) {
    wxCommandEvent event(wxEVT_MENU, command);
    // The int carries the tool's state to the handler. Sending the event leaves the look of the
    // tool itself alone, so a test that imitates a click toggles the tool first.
    event.SetInt(value);
    event.SetEventObject(m_win);
    m_win->GetEventHandler()->ProcessEvent(event);
    // Runs whatever the handler queued, so that callers can check the window straight after the
    // command.
    RunPendingEvents();
  }
  // Only the open event is sent; no menu appears on the screen. Checks of item states and of the
  // recent tapes come after it, as they would for a user opening the menu. The title must be one
  // on the bar, because FindMenu's wxNOT_FOUND would turn into a huge index.
  void OpenMenu(const char* title) {
    wxMenuBar* bar = m_win->GetMenuBar();
    wxMenu* menu = bar->GetMenu(static_cast<std::size_t>(bar->FindMenu(title)));
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
    m_win->GetEventHandler()->ProcessEvent(open);
  }
  bool MenuEnabled(const char* title, int item) {
    OpenMenu(title);
    return m_win->GetMenuBar()->FindItem(item)->IsEnabled();
  }
  void Load(const fs::path& path) {
    {
      // The guard ends with this inner block, before the host's jobs are waited for. The ASSERT
      // returns from Load only, which is why tests go on to assert the row count.
      HostGuard guard(*m_main->Runner());
      ASSERT_EQ(guard.Host().LoadFile(path, false), Status::ok);
    }
    // The machine's news of the tape sent, and run.
    FinishHostJobs(m_main);
    RunPendingEvents();
  }
  template <typename F>
  auto WithDeck(F f) {
    // The guard lives until the callback's result has been made. The plain auto return type drops
    // references, so the caller gets a value of its own; a pointer into the deck should not be
    // returned, as it would be used without the guard.
    HostGuard guard(*m_main->Runner());
    return f(*guard.Host().GetTapeDeck());
  }
  wxString Status(int field) const { return m_win->GetStatusBar()->GetStatusText(field); }
  wxString Cell(long row, int column) const { return m_win->BlockList()->GetItemText(row, column); }
  // Searching from -1 starts at the first row, so this is the lowest selected row, or -1 when none
  // is selected.
  long SelectedRow() const {
    return m_win->BlockList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  }
  void SelectRow(long row) {
    m_win->BlockList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }

  // Records the ROM's SAVE of the program typed as lines: the tape's
  // blocks, the header first.
  std::vector<B::Bytes> RecordSave(const std::vector<std::string>& program, const std::string& name) {
    // As fast as the machine goes: the boot, the typing and the ROM's save.
    {
      HostGuard guard(*m_main->Runner());
      guard.Host().SetThrottle(false);
    }
    // At the Spectrum's 50 frames a second this is about three seconds of machine time, passed
    // quickly with the throttle off. The typing below needs a ROM that has finished starting up.
    EXPECT_TRUE(WaitFor([&] { return m_main->Host().GetStatus().frameCount > 150; }, 60));
    // ToggleTool sends no event, so the pressed look and the command are two steps, together the
    // same as a click.
    m_win->ToolBar()->ToggleTool(id::kRecord, true);
    Command(id::kRecord, 1);
    EXPECT_TRUE(WaitFor([&] { return Status(0) == "Recording"; }, 5));
    EXPECT_EQ(m_win->GetTitle(), "Tape Browser - <Untitled Image>");
    EXPECT_EQ(Status(1), "No Blocks");
    EXPECT_TRUE(m_win->ToolBar()->GetToolState(id::kRecord));
    EXPECT_FALSE(m_win->ToolBar()->GetToolEnabled(id::kPlay));
    EXPECT_FALSE(MenuEnabled("File", wxID_SAVEAS));

    // The guard is taken anew on each poll and released in between, so the machine can go on
    // running. The text has to lie within one screen line to be found.
    const auto screenShows = [&](const std::string& text) {
      HostGuard guard(*m_main->Runner());
      std::vector<std::string> lines;
      guard.Host().GetMachine()->ScreenToText(lines);
      for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    };
    {
      // The program lines go in first and SAVE last, so the ROM has the whole program before it
      // saves. With an empty program only SAVE is typed.
      HostGuard guard(*m_main->Runner());
      Machine& machine = *guard.Host().GetMachine();
      for (const std::string& line : program) {
        EXPECT_EQ(machine.Spooler().QueueKeyboardAssist(line, true), Status::ok);
      }
      EXPECT_EQ(machine.Spooler().QueueKeyboardAssist("SAVE \"" + name + "\"", true), Status::ok);
    }
    // ASSERT macros need a function returning void. Here a failure is added by hand and an empty
    // list returned, which the callers' check for two blocks then catches.
    if (!WaitFor([&] { return screenShows("Start tape"); }, 30)) {
      ADD_FAILURE() << "the ROM never asked to start the tape";
      return {};
    }
    {
      // The ROM's prompt waits for a key before it writes to the tape. This entry has no text of
      // its own and supplies just that key press, so it must follow the prompt.
      HostGuard guard(*m_main->Runner());
      EXPECT_EQ(guard.Host().GetMachine()->Spooler().QueueKeyboardAssist("", true), Status::ok);
    }
    if (!WaitFor([&] { return m_win->BlockList()->GetItemCount() == 2; }, 30)) {
      ADD_FAILURE() << "the save did not make two blocks";
      return {};
    }
    EXPECT_TRUE(Cell(0, 1).Contains(name)) << Cell(0, 1);
    EXPECT_TRUE(WaitFor([&] { return m_win->GetTitle().EndsWith("*"); }, 5));
    EXPECT_TRUE(m_win->ToolBar()->GetToolEnabled(wxID_SAVE));
    EXPECT_TRUE(MenuEnabled("File", wxID_SAVEAS));
    // The bytes are copied out of the deck, because the callers compare them after the tape has
    // been ejected and loaded again.
    const std::vector<B::Bytes> recorded = WithDeck([](TapeDeck& deck) {
      std::vector<B::Bytes> bytes;
      for (const CassetteBlock& block : deck.GetBlocks()) bytes.push_back(*block.GetDataBytes());
      return bytes;
    });
    EXPECT_EQ(recorded.size(), 2u);
    // The size check above does not stop the function, so it is repeated as a condition before
    // indexing. The first byte is the ROM's flag: 0x00 for a header, 0xFF for data.
    if (recorded.size() == 2) {
      EXPECT_EQ(recorded[0][0], 0x00);
      EXPECT_EQ(recorded[1][0], 0xFF);
    }
    return recorded;
  }

  MainWin* m_main = nullptr;
  TapeBrowserWin* m_win = nullptr;
};

// The block kinds tzxlist reports, in order.
std::vector<int> TzxlistKinds(const fs::path& path) {
  std::vector<int> kinds;
  // The quotes keep a path with spaces in one piece. If the tool is missing, the shell's complaint
  // is thrown away and no line matches, so the list stays empty and the test is skipped.
  const std::string command = "tzxlist '" + path.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return kinds;
  char line[512];
  const std::regex kind(R"(Block type 0x([0-9a-fA-F]{2}))");
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::cmatch match;
    // The two digits are hexadecimal: "Block type 0x10" gives 16, the same number as the deck's
    // block type cast to int. Lines without a match are passed over.
    if (std::regex_search(line, match, kind)) kinds.push_back(std::stoi(match[1].str(), nullptr, 16));
  }
  pclose(pipe);
  return kinds;
}

// The steps build on each other: the empty deck comes first, and the Data column is checked on
// fightjump.tzx because it is the last tape loaded. Changing the order of the names would break
// those byte checks.
TEST_F(TapeBrowserTest, EmptyDeckThenTheBlocksOfTzxTapesInTzxlistsOrder) {
  EXPECT_EQ(m_win->GetTitle(), "Tape Browser");
  EXPECT_EQ(m_win->GetSize(), wxSize(500, 300));
  EXPECT_EQ(m_win->BlockList()->GetItemCount(), 0);
  EXPECT_EQ(m_win->BlockList()->GetColumnCount(), 3);
  EXPECT_EQ(Status(0), "No Tape Present");
  EXPECT_EQ(Status(1), "No Blocks");
  wxToolBar* tools = m_win->ToolBar();
  EXPECT_FALSE(tools->GetToolEnabled(id::kPlay));
  EXPECT_FALSE(tools->GetToolEnabled(id::kPause));
  EXPECT_FALSE(tools->GetToolEnabled(id::kEject));
  EXPECT_FALSE(tools->GetToolEnabled(wxID_SAVE));
  EXPECT_FALSE(tools->GetToolEnabled(id::kViewPrograms));
  EXPECT_TRUE(tools->GetToolEnabled(id::kRecord));
  EXPECT_EQ(m_win->RecentTapesMenu()->GetMenuItemCount(), 0u);
  // The pointer resting on a tool (none has a help text for the status bar)
  // leaves the deck's state showing.
  {
    wxUIActionSimulator sim;
    // The first move lands 12 pixels inside the bar's left edge, the second 60 pixels below the
    // bar, so the pointer both enters a tool and leaves it. Input is delivered after each move,
    // before the status is read.
    const wxRect bar = tools->GetScreenRect();
    // A tool's help would show as the pointer enters it, and go as it leaves.
    sim.MouseMove(bar.x + 12, bar.y + bar.height / 2);
    DeliverInput();
    EXPECT_EQ(Status(0), "No Tape Present");
    sim.MouseMove(bar.x + bar.width / 2, bar.GetBottom() + 60);
    DeliverInput();
    EXPECT_EQ(Status(0), "No Tape Present");
  }

  for (const char* name : {"worldspace.tzx", "fightjump.tzx"}) {
    SCOPED_TRACE(name);
    const std::vector<int> kinds = TzxlistKinds(TapeFile(name));
    // The skip returns from the whole test, so the Data column checks further down are not run
    // either.
    if (kinds.empty()) GTEST_SKIP() << "tzxlist (fuse-emulator-utils) is not installed";
    Load(TapeFile(name));
    ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == static_cast<int>(kinds.size()); }, 5));
    WithDeck([&](TapeDeck& deck) {
      // Inside a lambda this leaves only the lambda, but that is enough to keep the loop from
      // indexing past the deck's blocks.
      ASSERT_EQ(deck.GetBlocks().size(), kinds.size());
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(static_cast<int>(deck.GetBlocks()[i].type), kinds[i]) << "block " << i;
        // With the additional rows switched off, row and block index are the same. The first
        // column counts from 1, so block 0 is shown as "1".
        EXPECT_EQ(m_win->RowBlocks()[i], static_cast<int64_t>(i));
        EXPECT_EQ(Cell(static_cast<long>(i), 0), std::to_string(i + 1));
        EXPECT_EQ(Cell(static_cast<long>(i), 2), std::to_string(deck.GetBlocks()[i].imageLength));
      }
    });
    EXPECT_TRUE(Cell(0, 1).Contains("Created with Ramsoft MakeTZX"));
    EXPECT_EQ(m_win->GetTitle(), "Tape Browser - " + TapeFile(name).string());
    EXPECT_EQ(Status(0), "Stopped");
    EXPECT_EQ(Status(1), wxString::Format("Block 1 / %zu", kinds.size()));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(tools->GetToolEnabled(id::kPlay));
    EXPECT_FALSE(tools->GetToolEnabled(wxID_SAVE));
  }

  // The Data column: 20 pairs at most, "..." after them.
  Command(id::kBlockData, 1);
  EXPECT_TRUE(Config::Get().TapeBrowserShowData);
  ASSERT_EQ(m_win->BlockList()->GetColumnCount(), 4);
  WithDeck([&](TapeDeck& deck) {
    const B::Bytes& header = *deck.GetBlocks()[1].GetDataBytes();
    ASSERT_EQ(header.size(), 19u);
    // A ROM header is 19 bytes: the flag, 17 bytes of header and the checksum. Each takes two
    // digits and a space, less the last space: 19 * 3 - 1 = 56 characters.
    EXPECT_EQ(Cell(1, 3).length(), 19u * 3 - 1);
    EXPECT_TRUE(Cell(1, 3).StartsWith("00 00 46 49 47 48 54"));
    EXPECT_TRUE(Cell(2, 3).EndsWith("...")) << Cell(2, 3);
    // A longer block is cut after 20 pairs, 20 * 3 - 1 = 59 characters, and the three dots follow
    // without a space, making 62.
    EXPECT_EQ(Cell(2, 3).length(), 20u * 3 - 1 + 3);
    EXPECT_EQ(Cell(0, 3), "");
  });
  Command(id::kBlockData, 0);
  EXPECT_EQ(m_win->BlockList()->GetColumnCount(), 3);
  OpenMenu("View");
  EXPECT_FALSE(m_win->GetMenuBar()->FindItem(id::kBlockData)->IsChecked());
}

TEST_F(TapeBrowserTest, PlayingSelectsTheCurrentBlockAndShowsItsProgress) {
  Load(TapeFile("worldspace.tzx"));
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 7; }, 5));
  Command(id::kPlay);  // the menu item
  // Block 0 is the tape's "Created with" text, which has nothing to play, so the deck moves on and
  // block 1 is the first to be highlighted.
  ASSERT_TRUE(WaitFor([&] { return m_win->HighlightedBlock() == 1u; }, 5));
  EXPECT_EQ(SelectedRow(), 1);
  ASSERT_TRUE(WaitFor([&] { return Status(2).EndsWith("%") && Status(2) != "0%"; }, 20)) << Status(2);
  EXPECT_EQ(Status(0), "Playing");
  // A slow or busy machine may have reached a later block by now.
  const wxString block = Status(1);
  EXPECT_TRUE(block.StartsWith("Block ") && block.EndsWith(" / 7") && block != "Block 1 / 7") << block;
  EXPECT_TRUE(m_win->ToolBar()->GetToolState(id::kPlay));
  EXPECT_TRUE(m_win->ToolBar()->GetToolEnabled(id::kPause));

  // Pressing Pause pauses, releasing it resumes.
  Command(id::kPause, 1);
  EXPECT_TRUE(WaitFor([&] { return Status(0) == "Paused"; }, 5));
  Command(id::kPause, 0);
  EXPECT_TRUE(WaitFor([&] { return Status(0) == "Playing"; }, 5));

  // Activating a row plays from its block.
  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, id::kBlockList);
  // The event is built by hand, so the row goes straight into its index field. Row 5 is also block
  // 5 here, as each block has one row.
  activate.m_itemIndex = 5;
  activate.SetEventObject(m_win->BlockList());
  m_win->BlockList()->GetEventHandler()->ProcessEvent(activate);
  EXPECT_TRUE(WaitFor([&] { return m_win->HighlightedBlock() == 5u && SelectedRow() == 5; }, 5));
  EXPECT_EQ(WithDeck([](TapeDeck& deck) { return deck.GetCurrentBlock(); }), 5u);

  // Releasing the Play tool stops the tape.
  Command(id::kPlay, 0);
  EXPECT_TRUE(WaitFor([&] { return Status(0) == "Stopped"; }, 5));
  EXPECT_FALSE(m_win->ToolBar()->GetToolState(id::kPlay));
}

TEST_F(TapeBrowserTest, RecordCapturesABasicSaveAndSaveAsWritesATapThatLoadsBack) {
  const std::vector<B::Bytes> recorded = RecordSave({"10 REM tape"}, "prog");
  ASSERT_EQ(recorded.size(), 2u);
  const fs::path file = velvtest::MakeTempDir("tapebrowser") / "recorded.tap";
  {
    DialogScript script;
    script.ExpectFile("Save Tape Image As", file.string());
    Command(wxID_SAVEAS);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(WaitFor([&] { return m_win->GetTitle() == "Tape Browser - " + file.string(); }, 5))
      << m_win->GetTitle();
  EXPECT_EQ(Config::Get().recent_tapes.Items().front(), file);
  // Save on a tape with a file writes it there without asking.
  fs::remove(file);
  // With the file removed and the tape marked as changed, the file can only be there again if Save
  // wrote it.
  WithDeck([](TapeDeck& deck) { deck.MarkModified(); });
  {
    DialogScript script;
    Command(wxID_SAVE);
    EXPECT_TRUE(script.Shown().empty());
  }
  EXPECT_TRUE(fs::exists(file));

  // Unmodified now: Eject asks nothing.
  Command(id::kRecord, 0);
  Command(id::kEject);
  // The list has to be seen empty first. The reloaded tape has two blocks as well, so the wait for
  // two rows below could otherwise be met by the old list.
  EXPECT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 0; }, 5));
  Load(file);
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 2; }, 5));
  WithDeck([&](TapeDeck& deck) {
    EXPECT_EQ(deck.GetFileType(), FileType::tap);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(deck.GetBlocks()[i].type, CassetteBlockType::zx_spectrum);
      EXPECT_EQ(*deck.GetBlocks()[i].GetDataBytes(), recorded[i]);
    }
  });
}

// The save of an empty program is a header and a data block of the flag and
// checksum alone: both are recorded, and the saved tape loads back whole.
TEST_F(TapeBrowserTest, AnEmptyProgramsSaveKeepsItsDataBlock) {
  const std::vector<B::Bytes> recorded = RecordSave({}, "x");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].size(), 19u);
  // The checksum is the XOR of all the bytes before it. With no data that is the flag alone, so
  // 0xFF is followed by 0xFF.
  EXPECT_EQ(recorded[1], (B::Bytes{0xFF, 0xFF}));
  const fs::path file = velvtest::MakeTempDir("tapebrowser") / "empty.tap";
  {
    DialogScript script;
    script.ExpectFile("Save Tape Image As", file.string());
    Command(wxID_SAVEAS);
    EXPECT_TRUE(script.AllAnswered());
  }
  // TAP puts a two-byte length before each block: 2 + 19 for the header and 2 + 2 for the data
  // block, 25 bytes in all.
  EXPECT_EQ(velvtest::ReadFileBytes(file).size(), 2u + 19 + 2 + 2);
  Command(id::kRecord, 0);
  Command(id::kEject);
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 0; }, 5));
  Load(file);
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 2; }, 5));
  EXPECT_TRUE(Cell(0, 1).Contains("x")) << Cell(0, 1);
  WithDeck([&](TapeDeck& deck) {
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(*deck.GetBlocks()[i].GetDataBytes(), recorded[i]);
  });
}

// The main machine is a 48K Spectrum, so a single ZX81 block on an otherwise blank tape is enough
// for Record to be refused.
TEST_F(TapeBrowserTest, RecordingOntoAnotherMachinesBlocksIsRefused) {
  WithDeck([](TapeDeck& deck) {
    deck.CreateBlankTape();
    EXPECT_EQ(deck.GetBlockList().AddBlock(CassetteBlockType::zx81, 0, 3, B::ZX81Block{{1, 2, 3}, "X"}), Status::ok);
  });
  FinishHostJobs(m_main);
  RunPendingEvents();
  // The tool as a click leaves it: pressed.
  m_win->ToolBar()->ToggleTool(id::kRecord, true);
  {
    DialogScript script;
    script.Expect("The current tape contains blocks incompatible with the current machine.", wxID_OK);
    Command(id::kRecord, 1);
    EXPECT_TRUE(script.AllAnswered());
  }
  // The click had already pressed the tool, so the refusal has to release it again, or it would
  // show a recording that never began.
  EXPECT_FALSE(m_win->ToolBar()->GetToolState(id::kRecord));
  EXPECT_NE(WithDeck([](TapeDeck& deck) { return deck.GetPhase(); }), TapePhase::Recording);
}

TEST_F(TapeBrowserTest, ModifiedTapesAskBeforeNewOpenEjectOrARecentTape) {
  // Without changes nothing is asked (an unexpected box fails the test).
  {
    DialogScript script;
    Command(wxID_NEW);
    EXPECT_TRUE(script.Shown().empty());
  }
  // The tape's id is kept to prove that the No answers below leave this very tape in the deck, and
  // not another one that is also empty and modified.
  const uint32_t tape = WithDeck([](TapeDeck& deck) {
    deck.MarkModified();
    return deck.GetTapeId();
  });
  ASSERT_NE(tape, 0u);
  Config::Get().recent_tapes.Add(TapeFile("worldspace.tzx"));
  OpenMenu("File");
  ASSERT_EQ(m_win->RecentTapesMenu()->GetMenuItemCount(), 1u);

  {
    DialogScript script;
    // One question for each of the four commands below: New, Open, Eject and the recent tape.
    // After No, Open must not go on to its file box either.
    for (int i = 0; i < 4; ++i) script.Expect("Continuing will lose the changes made to the tape so far.", wxID_NO);
    Command(wxID_NEW);
    Command(wxID_OPEN);
    Command(id::kEject);
    Command(16408);
    EXPECT_TRUE(script.AllAnswered());
  }
  WithDeck([&](TapeDeck& deck) {
    EXPECT_TRUE(deck.HasTape());
    EXPECT_TRUE(deck.IsModified());
    EXPECT_EQ(deck.GetTapeId(), tape);
    EXPECT_TRUE(deck.GetBlocks().empty());
  });

  // Yes to the recent tape loads it.
  {
    DialogScript script;
    script.Expect("Continuing will lose the changes made to the tape so far.", wxID_YES);
    Command(16408);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 7; }, 5));

  // A recent entry whose file is gone: the load error names it.
  const fs::path gone = velvtest::MakeTempDir("tapebrowser") / "gone.tap";
  // The directory is made but the file never is. The newest entry goes to the front, so the
  // command that loaded worldspace.tzx now stands for this file, once the menu has been opened
  // again. The tape just loaded is unmodified, so the load error is the only box.
  Config::Get().recent_tapes.Add(gone);
  OpenMenu("File");
  {
    DialogScript script;
    script.Expect("There was an error loading the tape image\n\r" + gone.string(), wxID_OK);
    Command(16408);
    EXPECT_TRUE(script.AllAnswered());
  }
}

TEST_F(TapeBrowserTest, SaveIndividualTapeBlockTakesOnlyTapBlocks) {
  Load(TapeFile("worldspace.tzx"));
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 7; }, 5));
  SelectRow(1);
  EXPECT_FALSE(MenuEnabled("Tools", id::kSaveBlock));
  {
    DialogScript script;
    script.Expect("Unable to save the current tape block at this time", wxID_OK);
    // The event goes directly to the handler, past the disabled menu item, which shows that the
    // command checks the block itself.
    Command(id::kSaveBlock);
    EXPECT_TRUE(script.AllAnswered());
  }

  Load(TapeFile("sierpinsky.tap"));
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() > 1; }, 5));
  SelectRow(1);
  EXPECT_TRUE(MenuEnabled("Tools", id::kSaveBlock));
  const fs::path file = velvtest::MakeTempDir("tapebrowser") / "block.tap";
  {
    DialogScript script;
    script.ExpectFile("Save Tape Image Block", file.string());
    Command(id::kSaveBlock);
    EXPECT_TRUE(script.AllAnswered());
  }
  const std::size_t size = WithDeck([](TapeDeck& deck) { return deck.GetBlocks()[1].GetDataBytes()->size(); });
  ASSERT_TRUE(fs::exists(file));
  // The saved block is a TAP file of its own: the two-byte length, then the flag, data and
  // checksum that GetDataBytes counts.
  EXPECT_EQ(fs::file_size(file), size + 2);
}

// A TZX of a select block of three entries, each naming one of the three
// standard-speed blocks after it.
fs::path WriteSelectTzx() {
  // The TZX header is the signature, the 0x1A end-of-text byte and the version, here 1.20.
  std::vector<uint8_t> bytes = {'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  const std::vector<std::string> texts = {"One", "Two", "Three"};
  // The body starts with the number of entries. Each entry is a two-byte offset relative to the
  // select block, low byte first, then the text's length and the text, so "Two" becomes 2, 0, 3
  // and its three letters.
  std::vector<uint8_t> body = {static_cast<uint8_t>(texts.size())};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    body.push_back(static_cast<uint8_t>(i + 1));
    body.push_back(0);
    body.push_back(static_cast<uint8_t>(texts[i].size()));
    body.insert(body.end(), texts[i].begin(), texts[i].end());
  }
  bytes.push_back(0x28);
  // The body's length is a two-byte word whose high byte is fixed at 0, so the body must stay
  // under 256 bytes. Now it is 1 + 6 + 6 + 8 = 21.
  bytes.push_back(static_cast<uint8_t>(body.size()));
  bytes.push_back(0);
  bytes.insert(bytes.end(), body.begin(), body.end());
  for (uint8_t n = 1; n <= 3; ++n) {
    // A standard-speed block: a pause of 0x03E8 = 1000 ms, a length of 4, then the flag, n twice
    // and the checksum. The two equal bytes cancel out in the XOR, so the checksum is 0xFF for
    // each n.
    bytes.insert(bytes.end(), {0x10, 0xE8, 0x03, 4, 0, 0xFF, n, n, 0xFF});
  }
  const fs::path file = velvtest::MakeTempDir("tapebrowser") / "select.tzx";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the path is handed back.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  return file;
}

TEST_F(TapeBrowserTest, ASelectBlockHaltsTheDeckAndTheChosenEntryMovesTheTape) {
  Load(WriteSelectTzx());
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 4; }, 5));
  // The result of the wait is not looked at: if no dialog comes, the cast of a null pointer gives
  // null and the caller's ASSERT reports it.
  const auto awaitDialog = [&]() -> SelectTapeBlockDialog* {
    WaitFor([&] { return m_main->TapeBlockSelection() != nullptr; }, 5);
    return dynamic_cast<SelectTapeBlockDialog*>(m_main->TapeBlockSelection());
  };
  Command(id::kPlay);
  SelectTapeBlockDialog* dialog = awaitDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Select Tape Block");
  ASSERT_EQ(dialog->EntryList()->GetCount(), 3u);
  EXPECT_EQ(dialog->EntryList()->GetString(2), "Three");
  EXPECT_EQ(dialog->EntryList()->GetSelection(), 0);
  EXPECT_GE(dialog->EntryList()->GetSize().GetWidth(), 400);
  EXPECT_GE(dialog->EntryList()->GetSize().GetHeight(), 100);
  EXPECT_EQ(dialog->GetClientSize(), dialog->GetSizer()->GetMinSize());
  auto* defaultButton = dynamic_cast<wxButton*>(dialog->GetDefaultItem());
  ASSERT_NE(defaultButton, nullptr);
  EXPECT_EQ(defaultButton->GetId(), wxID_OK);
  EXPECT_EQ(WithDeck([](TapeDeck& deck) { return deck.GetPhase(); }), TapePhase::AwaitingSelection);

  // Cancel leaves the deck halted.
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  // The button's command event travels up from the button to the dialog, so this does what a click
  // would without needing the pointer.
  dialog->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(cancel);
  WaitFor([&] { return m_main->TapeBlockSelection() == nullptr; }, 10, "the selection to close");
  FinishHostJobs(m_main);  // what the answer left to the machine has run
  EXPECT_EQ(m_main->TapeBlockSelection(), nullptr);
  EXPECT_EQ(WithDeck([](TapeDeck& deck) { return deck.GetPhase(); }), TapePhase::AwaitingSelection);

  // The second entry chosen: the tape plays from the second block after.
  WithDeck([](TapeDeck& deck) { return deck.MoveToBlock(0); });
  // Moving the deck back to block 0 puts it on the select block again, which brings up a new
  // dialog. The earlier pointer belongs to the closed one and must not be used.
  dialog = awaitDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->EntryList()->SetSelection(1);
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
  WaitFor([&] { return m_main->TapeBlockSelection() == nullptr; }, 10, "the selection to close");
  FinishHostJobs(m_main);  // what the answer left to the machine has run
  EXPECT_EQ(m_main->TapeBlockSelection(), nullptr);
  WithDeck([](TapeDeck& deck) {
    // Entry 1 is "Two", whose offset is 2, and the select block is block 0, so the tape stands at
    // 0 + 2 = 2.
    EXPECT_EQ(deck.GetCurrentBlock(), 2u);
    EXPECT_NE(deck.GetPhase(), TapePhase::AwaitingSelection);
  });
  EXPECT_TRUE(WaitFor([&] { return m_win->HighlightedBlock() == 2u; }, 5));
}

// Captures the log's lines while it lives.
class LogLines : public VelvyLogEmitter {
 public:
  // The emitter only borrows the vector, which therefore has to outlive its time in the log.
  explicit LogLines(std::vector<std::string>* lines) : VelvyLogEmitter(VelvyLogEmitterType::Capture), m_lines(lines) {}
  void Emit(int32_t, const std::string&, const std::string& text) override { m_lines->push_back(text); }

 private:
  std::vector<std::string>* m_lines;
};

TEST_F(TapeBrowserTest, CheckCommandsAdditionalRowsAndTheProgramListing) {
  wxMenuBar* bar = m_win->GetMenuBar();
  for (int item : {id::kBlockData, id::kMoreInfo}) EXPECT_TRUE(bar->FindItem(item)->IsCheckable());
  // The element type is spelled out because the list mixes wx's own ids with the form's, which
  // leaves the braces no single type to deduce.
  for (int item : std::initializer_list<int>{wxID_NEW, wxID_OPEN, id::kPlay, id::kPause, id::kRecord, wxID_SAVE, wxID_SAVEAS, id::kEject,
                   wxID_CLOSE, id::kSaveBlock, id::kViewPrograms}) {
    EXPECT_FALSE(bar->FindItem(item)->IsCheckable()) << item;
  }
  for (int tool : {id::kPlay, id::kPause, id::kRecord, id::kMoreInfo}) {
    EXPECT_EQ(m_win->ToolBar()->FindById(tool)->GetKind(), wxITEM_CHECK) << tool;
  }
  for (int tool : std::initializer_list<int>{wxID_NEW, wxID_OPEN, wxID_SAVE, id::kEject, id::kViewPrograms}) {
    EXPECT_EQ(m_win->ToolBar()->FindById(tool)->GetKind(), wxITEM_NORMAL) << tool;
  }

  // A select block has a line per entry: "..." after its details, or a
  // row of its own for each line.
  Load(WriteSelectTzx());
  ASSERT_TRUE(WaitFor([&] { return m_win->BlockList()->GetItemCount() == 4; }, 5));
  EXPECT_TRUE(Cell(0, 1).EndsWith("...")) << Cell(0, 1);
  Command(id::kMoreInfo, 1);
  EXPECT_TRUE(Config::Get().TapeBrowserShowMoreInfo);
  EXPECT_TRUE(m_win->ToolBar()->GetToolState(id::kMoreInfo));
  // Four blocks and the three entry lines make seven rows: row 0 is the select block, rows 1 to 3
  // its entries and rows 4 to 6 the blocks after it.
  ASSERT_EQ(m_win->BlockList()->GetItemCount(), 7);
  EXPECT_FALSE(Cell(0, 1).EndsWith("..."));
  for (long row = 1; row <= 3; ++row) {
    EXPECT_EQ(Cell(row, 0), "1");
    EXPECT_TRUE(Cell(row, 1).StartsWith("     ")) << Cell(row, 1);
    EXPECT_EQ(Cell(row, 2), "");
    // An additional row still maps to the block it describes, here block 0, so row and block index
    // no longer agree.
    EXPECT_EQ(m_win->RowBlocks()[static_cast<std::size_t>(row)], 0);
  }
  EXPECT_EQ(Cell(5, 0), "3");
  // The deck's block changes select the block's own row.
  WithDeck([](TapeDeck& deck) { EXPECT_TRUE(deck.MoveToBlock(2)); });
  // Block 2 is now at row 5, after the select block's row, its three entries and block 1.
  EXPECT_TRUE(WaitFor([&] { return SelectedRow() == 5; }, 5));
  EXPECT_EQ(Status(1), "Block 3 / 4");
  Command(id::kMoreInfo, 0);
  EXPECT_EQ(m_win->BlockList()->GetItemCount(), 4);
  EXPECT_FALSE(m_win->ToolBar()->GetToolState(id::kMoreInfo));

  // The BASIC programs on the tape go to the log.
  Load(TapeFile("worldspace.tzx"));
  std::vector<std::string> lines;
  // The log takes ownership of the emitter, so the handle is what is left to remove it by.
  const uint64_t handle = VelvyLog::Get().AddEmitter(std::make_unique<LogLines>(&lines));
  Command(id::kViewPrograms);
  // The emitter goes before the lines are read and before the vector ends with the test, so no
  // later log line can reach it.
  VelvyLog::Get().RemoveEmitter(handle);
  bool start = false;
  bool world = false;
  for (const std::string& line : lines) {
    start = start || line.find("--- START OF TAPE") != std::string::npos;
    world = world || line.find("WORLD") != std::string::npos;
  }
  EXPECT_TRUE(start);
  EXPECT_TRUE(world);
}

}  // namespace
