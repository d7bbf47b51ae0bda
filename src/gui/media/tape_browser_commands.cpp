// The commands of the tape browser: new, open, recent, play, pause, record,
// eject, save, save as, the view options, saving one block, listing the
// BASIC programs on the tape and playing from a chosen block. The commands
// change the deck only; the deck's notifications bring the list, title,
// status bar and tool bar up to date.

#include <filesystem>
#include <memory>
#include <set>

#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"
#include "file_dialogs.h"
#include "gui_texts.h"
#include "main_win.h"
#include "media/tape_block_rows.h"
#include "media/tape_browser_win.h"
#include "host_lock.h"
#include "message_boxes.h"
#include "recent_menus.h"

namespace {

void ShowError(wxWindow* parent, const std::string& text, const std::string& caption) {
  ShowMessageBox(text, caption, wxOK | wxICON_ERROR, parent);
}

std::filesystem::path ChooseFile(wxWindow* parent, const char* title, const wxString& wildcard, long style) {
  wxFileDialog dialog(parent, wxGetTranslation(title), wxEmptyString, wxEmptyString, wildcard, style);
  return ShowFileDialog(dialog);
}

}  // namespace

bool ConfirmLoseTapeChanges(wxWindow* parent, bool changed, const std::string& caption) {
  if (!changed) return true;
  const int answer = ShowMessageBox(
      "Continuing will lose the changes made to the tape so far. OK to continue and lose changes?",
      caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent);
  return answer != wxID_NO;
}

void SaveTapeToFile(wxWindow* parent, TapeDeck& deck) {
  if (!deck.dataSource || deck.dataSource->GetPath().empty()) {
    SaveTapeWithDialog(parent, deck);
    return;
  }
  const Status status = deck.SaveTape();
  if (status != Status::ok) {
    ShowError(parent,
              "There was an error saving the tape image\n\r" + deck.dataSource->GetDisplayPath() +
                  "\n\r\n\r" + GuiStatusText(status),
              "Save Tape Image");
  }
}

void SaveTapeWithDialog(wxWindow* parent, TapeDeck& deck) {
  const std::string caption = "Save Tape Image As";
  const auto failed = [&](Status status) {
    ShowError(parent, "There was an error saving the tape image\n\r\n\r\n\r" + GuiStatusText(status), caption);
  };
  if (!deck.dataSource) {
    failed(Status::not_a_file);
    return;
  }
  const std::vector<FileType> formats = deck.GetSaveFormats();
  if (formats.empty()) {
    ShowError(parent,
              "Unable to save tape image.\n\rIt may contain block types that Velvane doesn't currently "
              "support saving.",
              caption);
    return;
  }
  const std::set<FileType> types(formats.begin(), formats.end());
  const std::filesystem::path path = ChooseFile(parent, "Save Tape Image As", BuildFileTypeFilterList(types),
                                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (path.empty()) return;
  const Status status = deck.SaveTapeAs(path);
  if (status == Status::ok) {
    Config::Get().recent_tapes.Add(path);
    return;
  }
  failed(status);
}

// ---- Tapes -------------------------------------------------------------------------

bool TapeBrowserWin::ConfirmLoseChanges(const std::string& caption) {
  const bool changed = OnDeck([](const TapeDeck& deck) { return deck.tapePresent && deck.modified; });
  return !changed || ConfirmLoseTapeChanges(this, true, caption);
}

void TapeBrowserWin::OnNewTape(wxCommandEvent&) {
  if (ConfirmLoseChanges("Create Tape")) OnDeck([](TapeDeck& deck) { deck.CreateBlankTape(); });
}

void TapeBrowserWin::OnOpenTape(wxCommandEvent&) {
  // Held from the question to the load: the load puts the tape into the
  // settings' recent list, which this thread's menus read.
  HostLock lock(FindMainRunner(this));
  TapeDeck& deck = *m_host.GetTapeDeck();
  if (!ConfirmLoseTapeChanges(this, deck.tapePresent && deck.modified, "Load Tape Image")) return;
  const std::filesystem::path path =
      ChooseFile(this, "Load Tape Image", BuildFileDialogFilter(m_host, FileClass::tape, false),
                 wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (path.empty()) return;
  const Status status = m_host.LoadFile(path, true);
  if (status != Status::ok) {
    ShowError(this, "There was an error loading the tape image\n\r\n\r\n\r" + GuiStatusText(status),
              "Load Tape Image");
  }
}

void TapeBrowserWin::OnRecentTape(wxCommandEvent& event) {
  const std::string path =
      GetSelectedRecentPath(m_menuRecentTapes, kFirstRecentId, event.GetId(), MainWin::s_ctrlHeld(), this);
  if (path.empty()) return;
  auto source = std::make_shared<DataSource>();
  source->SetPath(std::filesystem::u8path(path));
  // As in Open: the load changes the settings' recent list.
  HostLock lock(FindMainRunner(this));
  // A recent tape replaces a modified one as New and Open do: only when the
  // user agrees to lose the recorded blocks.
  const TapeDeck& deck = *m_host.GetTapeDeck();
  if (!ConfirmLoseTapeChanges(this, deck.tapePresent && deck.modified, "Load Tape Image")) return;
  const Status status = m_host.LoadDataSource(source, true);
  if (status != Status::ok) {
    ShowError(this, "There was an error loading the tape image\n\r" + path + "\n\r\n\r" + GuiStatusText(status),
              "Load Tape Image");
  }
}

void TapeBrowserWin::OnEject(wxCommandEvent&) {
  if (ConfirmLoseChanges("Eject Tape")) OnDeck([](TapeDeck& deck) { deck.Eject(); });
}

void TapeBrowserWin::OnSaveTape(wxCommandEvent&) {
  // Saving asks for a file between reading the deck's formats and writing
  // its blocks, and puts the file into the settings' recent list.
  HostLock lock(FindMainRunner(this));
  SaveTapeToFile(this, *m_host.GetTapeDeck());
}

void TapeBrowserWin::OnSaveTapeAs(wxCommandEvent&) {
  // As Save.
  HostLock lock(FindMainRunner(this));
  SaveTapeWithDialog(this, *m_host.GetTapeDeck());
}

// ---- Transport ---------------------------------------------------------------------

void TapeBrowserWin::OnPlay(wxCommandEvent& event) {
  const bool play = event.GetInt() != 0;
  OnDeck([play](TapeDeck& deck) {
    if (play) {
      deck.Resume();
    } else {
      deck.Stop();
    }
  });
}

void TapeBrowserWin::OnPause(wxCommandEvent& event) {
  const bool pause = event.GetInt() != 0;
  OnDeck([pause](TapeDeck& deck) {
    if (pause) {
      deck.Pause();
    } else {
      deck.Resume();
    }
  });
}

void TapeBrowserWin::OnRecord(wxCommandEvent& event) {
  // The refusal's box and the tool bar it puts back are shown from the deck
  // the recording was refused for.
  HostLock lock(FindMainRunner(this));
  TapeDeck& deck = *m_host.GetTapeDeck();
  if (event.GetInt() == 0) {
    deck.Stop();
    return;
  }
  const Machine* machine = m_host.GetMachine();
  const Model model = machine ? static_cast<Model>(machine->GetModel()) : Model::none;
  if (!CanRecordOntoTape(model, deck.GetBlocks())) {
    ShowMessageBox(
        "The current tape contains blocks incompatible with the current machine.\nPlease create a new "
        "tape if you wish to record.",
        "Record Tape", wxOK | wxICON_EXCLAMATION, this);
    UpdateToolbar(deck);
    return;
  }
  if (deck.phase == TapePhase::Recording) return;
  // Blank tape when none is in, the transport stopped, the phase set and
  // the new state reported to every observer.
  (void)deck.ToggleRecording();
}

void TapeBrowserWin::OnBlockActivated(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= m_rowToBlock.size()) return;
  const int64_t block = m_rowToBlock[static_cast<std::size_t>(row)];
  OnDeck([block](TapeDeck& deck) {
    if (!deck.tapePresent || block < 0 || static_cast<uint64_t>(block) >= deck.GetBlocks().size()) return;
    if (deck.MoveToBlock(static_cast<uint64_t>(block))) deck.Resume();
  });
}

// ---- View options ------------------------------------------------------------------

void TapeBrowserWin::OnToggleBlockData(wxCommandEvent& event) {
  Config::Get().TapeBrowserShowData = event.IsChecked();
  ConfigureColumns(false);
}

void TapeBrowserWin::OnToggleMoreInfo(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  Config::Get().TapeBrowserShowMoreInfo = on;
  m_toolBar->ToggleTool(tape_browser_id::kMoreInfo, on);
  ConfigureColumns(false);
}

// ---- Tools -------------------------------------------------------------------------

void TapeBrowserWin::OnSaveBlock(wxCommandEvent&) {
  const std::string caption = "Save Tape Image Block";
  // The block chosen stays the one saved while the file is asked for.
  HostLock lock(FindMainRunner(this));
  TapeDeck& deck = *m_host.GetTapeDeck();
  const std::optional<uint64_t> block = SelectedBlock(deck);
  if (!block || !IsSingleSavableTapeBlock(deck.GetBlocks()[*block].type)) {
    ShowError(this, "Unable to save the current tape block at this time", caption);
    return;
  }
  const std::filesystem::path path =
      ChooseFile(this, "Save Tape Image Block", BuildFileDialogFilter(m_host, FileClass::tape, false),
                 wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (path.empty()) return;
  const Status status = deck.SaveBlockAs(path, *block);
  if (status != Status::ok) {
    ShowError(this, "There was an error saving the tape block\n\r\n\r\n\r" + GuiStatusText(status), caption);
  }
}

void TapeBrowserWin::OnViewPrograms(wxCommandEvent&) {
  if (auto* main = dynamic_cast<MainWin*>(GetParent())) main->OpenMessagesWindow();
  BasicProgramListing listing;
  const std::optional<Status> status = OnHost(FindMainRunner(this), m_host, [&listing](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return std::optional<Status>();
    return std::optional<Status>(machine->ListTapeBASIC(*host.GetTapeDeck(), listing, std::nullopt));
  });
  if (!status) return;
  if (*status == Status::ok) {
    LogHostReport(listing);
  } else {
    VelvyLog::Get().Log(0, "[TAPB] Unable to show BASIC program (" + StatusToString(*status) + ")");
  }
}
