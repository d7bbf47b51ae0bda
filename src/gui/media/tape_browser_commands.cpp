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
#include "tool_window_owner.h"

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
  return answer == wxID_YES;
}

// ---- Tapes -------------------------------------------------------------------------

bool TapeBrowserWin::ConfirmLoseChanges(const std::string& caption) {
  const bool changed = OnDeck([](const TapeDeck& deck) { return deck.HasTape() && deck.IsModified(); });
  return !changed || ConfirmLoseTapeChanges(this, true, caption);
}

void TapeBrowserWin::OnNewTape(wxCommandEvent&) {
  if (ConfirmLoseChanges("Create Tape")) OnDeck([](TapeDeck& deck) { deck.CreateBlankTape(); });
}

void TapeBrowserWin::OnOpenTape(wxCommandEvent&) {
  if (!ConfirmLoseChanges("Load Tape Image")) return;
  const wxString filter =
      OnHost(m_host, [](MachineHost& host) { return BuildFileDialogFilter(host, FileClass::tape, false); });
  const std::filesystem::path path =
      ChooseFile(this, "Load Tape Image", filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (path.empty()) return;
  // The load puts the tape into the settings' recent list: a job, which the
  // host's own loads are ordered with.
  const Status status =
      OnHost(m_host, [&path](MachineHost& host) { return host.LoadFile(path, true); });
  if (status != Status::ok) {
    ShowError(this, "There was an error loading the tape image\n\r\n\r\n\r" + GuiStatusText(status),
              "Load Tape Image");
  }
}

void TapeBrowserWin::OnRecentTape(wxCommandEvent& event) {
  const std::string path =
      GetSelectedRecentPath(m_menuRecentTapes, kFirstRecentId, event.GetId(), MainWin::s_ctrlHeld(), this);
  if (path.empty()) return;
  // A recent tape replaces a modified one as New and Open do: only when the
  // user agrees to lose the recorded blocks.
  if (!ConfirmLoseChanges("Load Tape Image")) return;
  auto source = std::make_shared<DataSource>();
  source->SetPath(std::filesystem::u8path(path));
  // As in Open.
  const Status status =
      OnHost(m_host, [&source](MachineHost& host) { return host.LoadDataSource(source, true); });
  if (status != Status::ok) {
    ShowError(this, "There was an error loading the tape image\n\r" + path + "\n\r\n\r" + GuiStatusText(status),
              "Load Tape Image");
  }
}

void TapeBrowserWin::OnEject(wxCommandEvent&) {
  if (ConfirmLoseChanges("Eject Tape")) OnDeck([](TapeDeck& deck) { deck.Eject(); });
}

void TapeBrowserWin::OnSaveTape(wxCommandEvent&) { SaveTapeToFile(); }

void TapeBrowserWin::OnSaveTapeAs(wxCommandEvent&) { SaveTapeWithDialog(); }

void TapeBrowserWin::SaveTapeToFile() {
  struct Saved {
    bool toItsFile = false;
    Status status = Status::ok;
    std::string displayPath;
  };
  const Saved saved = OnDeck([](TapeDeck& deck) {
    Saved result;
    if (!deck.GetImageSource() || deck.GetImageSource()->GetPath().empty()) return result;
    result.toItsFile = true;
    result.displayPath = deck.GetImageSource()->GetDisplayPath();
    result.status = deck.SaveTape();
    return result;
  });
  if (!saved.toItsFile) {
    SaveTapeWithDialog();
  } else if (saved.status != Status::ok) {
    ShowError(this,
              "There was an error saving the tape image\n\r" + saved.displayPath + "\n\r\n\r" +
                  GuiStatusText(saved.status),
              "Save Tape Image");
  }
}

void TapeBrowserWin::SaveTapeWithDialog() {
  const std::string caption = "Save Tape Image As";
  const auto failed = [&](Status status) {
    ShowError(this, "There was an error saving the tape image\n\r\n\r\n\r" + GuiStatusText(status), caption);
  };
  const std::optional<std::vector<FileType>> formats =
      OnDeck([](const TapeDeck& deck) -> std::optional<std::vector<FileType>> {
        if (!deck.GetImageSource()) return std::nullopt;
        return deck.GetSaveFormats();
      });
  if (!formats) {
    failed(Status::not_a_file);
    return;
  }
  if (formats->empty()) {
    ShowError(this,
              "Unable to save tape image.\n\rIt may contain block types that Velvane doesn't currently "
              "support saving.",
              caption);
    return;
  }
  const std::set<FileType> types(formats->begin(), formats->end());
  const std::filesystem::path path = ChooseFile(this, "Save Tape Image As", BuildFileTypeFilterList(types),
                                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (path.empty()) return;
  // The deck may have changed while the file was asked for: a tape gone, or
  // one that no longer fits the chosen type, fails as the deck says. The
  // recent list changes in the job, in order with the host's own loads.
  const Status status = OnDeck([&path](TapeDeck& deck) {
    if (!deck.GetImageSource()) return Status::not_a_file;
    const Status result = deck.SaveTapeAs(path);
    if (result == Status::ok) Config::Get().recent_tapes.Add(path);
    return result;
  });
  if (status != Status::ok) failed(status);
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
  const bool record = event.GetInt() != 0;
  // The refusal is decided in the job; its box and the tool bar it puts
  // back are shown from the deck as the job left it.
  const std::optional<DeckLook> refused = OnHost(m_host, [record](MachineHost& host) -> std::optional<DeckLook> {
    TapeDeck& deck = *host.GetTapeDeck();
    if (!record) {
      deck.Stop();
      return std::nullopt;
    }
    const Machine* machine = host.GetMachine();
    const Model model = machine ? static_cast<Model>(machine->GetModel()) : Model::none;
    if (!CanRecordOntoTape(model, deck.GetBlocks())) return LookOf(deck);
    // Blank tape when none is in, the transport stopped, the phase set and
    // the new state reported to every observer.
    if (!deck.IsRecording()) (void)deck.ToggleRecording();
    return std::nullopt;
  });
  if (!refused) return;
  ShowMessageBox(
      "The current tape contains blocks incompatible with the current machine.\nPlease create a new "
      "tape if you wish to record.",
      "Record Tape", wxOK | wxICON_EXCLAMATION, this);
  UpdateToolbar(*refused);
}

void TapeBrowserWin::OnBlockActivated(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= m_rowToBlock.size()) return;
  const int64_t block = m_rowToBlock[static_cast<std::size_t>(row)];
  OnDeck([block](TapeDeck& deck) {
    if (!deck.HasTape() || block < 0 || static_cast<uint64_t>(block) >= deck.GetBlocks().size()) return;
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
  const int64_t selected = SelectedRowBlock();
  const auto savable = [selected](const TapeDeck& deck) {
    const std::optional<uint64_t> block = SelectedBlockOf(deck, selected);
    return block && IsSingleSavableTapeBlock(deck.GetBlocks()[*block].type) ? block : std::nullopt;
  };
  const auto [block, filter] = OnHost(m_host, [&savable](MachineHost& host) {
    return std::pair(savable(*host.GetTapeDeck()), BuildFileDialogFilter(host, FileClass::tape, false));
  });
  if (!block) {
    ShowError(this, "Unable to save the current tape block at this time", caption);
    return;
  }
  const std::filesystem::path path = ChooseFile(this, "Save Tape Image Block", filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (path.empty()) return;
  // The block is checked again: the tape may have changed while the file
  // was asked for.
  const Status status = OnDeck([&savable, &path](const TapeDeck& deck) {
    const std::optional<uint64_t> still = savable(deck);
    return still ? deck.SaveBlockAs(path, *still) : Status::not_found;
  });
  if (status != Status::ok) {
    ShowError(this, "There was an error saving the tape block\n\r\n\r\n\r" + GuiStatusText(status), caption);
  }
}

void TapeBrowserWin::OnViewPrograms(wxCommandEvent&) {
  if (ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent())) owner->OpenToolWindow(ToolWindowId::LogWindow);
  BasicProgramListing listing;
  const std::optional<Status> status = OnHost(m_host, [&listing](MachineHost& host) {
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
