/*
 * Lists the trainers of the loaded poke file and writes the user's choices to the machine's
 * memory. PopulateTrainers copies the host's trainers into m_trainers and their tested state into
 * m_applied, then rebuilds the rows; a row number is the index into both and into the poke
 * manager. OnApply compares the ticks with m_applied, carries out the differences and populates
 * again. An edited value goes to the host first and into the copy only when accepted.
 */
#include "tools/poke_selector_dlg.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/stattext.h>

#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/observer.h"
#include "core/snapshot/poke_manager.h"
#include "host_lock.h"
#include "tool_windows.h"
#include "tools/poke_selector_logic.h"
#include "widgets.h"

namespace {

// For the program's own fixed texts; trainer names come from the poke file and bypass translation.
wxString Text(const std::string& text) { return wxGetTranslation(wxString::FromUTF8(text)); }

}  // namespace

bool TrainerListStore::IsEnabledByRow(unsigned int row, unsigned int) const {
  // The range test comes first, so a row without a trainer counts as disabled instead of reading
  // past the end.
  return row < m_trainers.size() && m_trainers[row].valid;
}

PokeSelectorDlg::PokeSelectorDlg(wxWindow* parent, HostHandle host)
    : PokeSelectorForm(parent, wxID_ANY, wxGetTranslation("Poke Manager"), wxDefaultPosition, wxSize(480, 400)),
      m_host(host) {
  // Path and recording state are read in one job, and the path is returned as a string of its own,
  // so nothing of the source is used outside the job. No source gives an empty path, which selects
  // the other heading.
  const auto [path, recording] = OnHost(host, [](MachineHost& owned) {
    const std::shared_ptr<DataSource>& source = owned.Media().GetPokeManager().GetSource();
    return std::pair(source ? source->GetDisplayPath() : std::string(), owned.IsRZXRecording());
  });
  // Read once at opening; PopulateTrainers and OnApply both rely on this value for as long as the
  // dialog lives.
  m_recording = recording;
  m_headingText->SetLabel(path.empty() ? wxGetTranslation("No poke file has been loaded.")
                                       : Utf8ToWxString(path));

  auto* store = new TrainerListStore(m_trainers);
  m_trainerList->AssociateModel(store);
  // The control took its own reference in AssociateModel. Giving up the one from new leaves the
  // control to free the store.
  store->DecRef();
  // Each column as wide as the larger of its heading and its texts.
  m_trainerList->AppendToggleColumn(wxGetTranslation("Enabled"), wxDATAVIEW_CELL_ACTIVATABLE, wxCOL_WIDTH_AUTOSIZE);
  m_trainerList->AppendTextColumn(wxGetTranslation("Trainer"), wxDATAVIEW_CELL_ACTIVATABLE, wxCOL_WIDTH_AUTOSIZE);
  m_trainerList->AppendTextColumn(wxGetTranslation("Applied"), wxDATAVIEW_CELL_ACTIVATABLE, wxCOL_WIDTH_AUTOSIZE);
  // The only editable column; OnStartEditing narrows editing further, to the rows that take a user
  // value.
  m_trainerList->AppendTextColumn(wxGetTranslation("Value"), wxDATAVIEW_CELL_EDITABLE, wxCOL_WIDTH_AUTOSIZE);

  // Needs the four columns in place, since each row it appends carries four values.
  PopulateTrainers();

  Bind(wxEVT_BUTTON, &PokeSelectorDlg::OnApply, this, wxID_APPLY);
  Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, &PokeSelectorDlg::OnStartEditing, this, kTrainerListId);
  Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, &PokeSelectorDlg::OnEditingDone, this, kTrainerListId);
}

PokeSelectorDlg::~PokeSelectorDlg() = default;

wxString PokeSelectorDlg::GetHeading() const { return m_headingText->GetLabel(); }

void PokeSelectorDlg::PopulateTrainers() {
  // The trainers are copied, and each is tested against the machine's
  // memory as it is now, all in one job.
  std::tie(m_trainers, m_applied) = OnHost(*m_host, [](MachineHost& host) {
    SGDPokeManager& manager = host.Media().GetPokeManager();
    std::vector<Trainer> trainers = manager.GetTrainers();
    std::vector<bool> applied(trainers.size(), false);
    for (std::size_t i = 0; i < trainers.size(); ++i) applied[i] = manager.ApplyTrainer(i, TrainerMode::test);
    return std::pair(std::move(trainers), std::move(applied));
  });
  const std::vector<Trainer>& trainers = m_trainers;
  // Nothing is written while a recording runs.
  m_applyButton->Enable(!trainers.empty() && !m_recording);
  // Read before the rows are deleted, because deleting them loses the selection.
  const int selected = m_trainerList->GetSelectedItemsCount() == 1 ? m_trainerList->GetSelectedRow() : wxNOT_FOUND;

  // Frozen until Thaw, so the emptied and half-filled list is not drawn.
  m_trainerList->Freeze();
  m_trainerList->DeleteAllItems();
  for (std::size_t i = 0; i < trainers.size(); ++i) {
    const Trainer& trainer = trainers[i];
    wxVector<wxVariant> row;
    // The values must follow the order of the columns. The cast is needed because vector<bool>
    // yields a proxy object, not a bool.
    row.push_back(wxVariant(static_cast<bool>(m_applied[i])));
    row.push_back(wxVariant(Utf8ToWxString(poke_selector::TrainerText(trainer))));
    row.push_back(wxVariant(Text(poke_selector::AppliedText(trainer, m_applied[i]))));
    row.push_back(wxVariant(wxString::FromUTF8(poke_selector::UserValueText(trainer))));
    m_trainerList->AppendItem(row);
  }
  if (!trainers.empty()) {
    // Keeps the same row where it still exists: with three trainers a remembered 2 stays, while 5
    // or no selection falls back to 0.
    const int row = selected != wxNOT_FOUND && static_cast<std::size_t>(selected) < trainers.size() ? selected : 0;
    m_trainerList->SelectRow(static_cast<unsigned int>(row));
  }
  m_trainerList->Thaw();
}

bool PokeSelectorDlg::IsUserValueRow(int row) const {
  // The negative test must precede the cast, since wxNOT_FOUND is -1 and would become a huge
  // index.
  if (row < 0 || static_cast<std::size_t>(row) >= m_trainers.size()) return false;
  const Trainer& trainer = m_trainers[static_cast<std::size_t>(row)];
  // At least one poke is required because OnEditingDone stores the new value in an element of
  // pokes.
  return trainer.valid && trainer.usesUserValue && !trainer.pokes.empty();
}

void PokeSelectorDlg::OnApply(wxCommandEvent&) {
  if (m_recording) return;
  // The smaller of the two counts, so neither the list nor m_applied is read beyond its end.
  const unsigned int rows = static_cast<unsigned int>(std::min<std::size_t>(m_applied.size(),
                                                                            m_trainerList->GetItemCount()));
  std::vector<bool> ticked(rows, false);
  // The ticks are collected before the job, which keeps widget calls out of it.
  for (unsigned int row = 0; row < rows; ++row) ticked[row] = m_trainerList->GetToggleValue(row, kEnabledColumn);
  // The trainers are written to the memory in one job, every removal before
  // any application: two trainers may share bytes.
  OnHost(*m_host, [this, &ticked](MachineHost& host) {
    SGDPokeManager& manager = host.Media().GetPokeManager();
    for (std::size_t row = 0; row < ticked.size(); ++row) {
      // With row 0 applied but unticked and row 1 ticked but not applied, this loop undoes 0 and
      // the next applies 1. Rows whose tick agrees with m_applied are left alone.
      if (!ticked[row] && m_applied[row]) manager.ApplyTrainer(row, TrainerMode::undo);
    }
    for (std::size_t row = 0; row < ticked.size(); ++row) {
      if (ticked[row] && !m_applied[row]) manager.ApplyTrainer(row, TrainerMode::apply);
    }
    // Lets observers follow the new memory contents; the calculator window, for one, evaluates
    // again on this event. It is sent even when no row changed.
    host.NotifyObservers(ObserverEvent::MemoryEdited, 0);
  });
  // The results of ApplyTrainer are not looked at above; testing the memory again shows what
  // really took effect.
  PopulateTrainers();
}

void PokeSelectorDlg::OnStartEditing(wxDataViewEvent& event) {
  const int row = m_trainerList->ItemToRow(event.GetItem());
  // The veto keeps the editor from opening on rows without a user value.
  if (!IsUserValueRow(row)) event.Veto();
}

void PokeSelectorDlg::OnEditingDone(wxDataViewEvent& event) {
  // A cancelled edit leaves both the host and the copy as they were.
  if (event.IsEditCancelled()) return;
  const int row = m_trainerList->ItemToRow(event.GetItem());
  if (!IsUserValueRow(row)) {
    event.Veto();
    return;
  }
  const wxVariant value = event.GetValue();
  const std::optional<uint8_t> number =
      value.IsNull() ? std::nullopt : poke_selector::ParseUserValue(WxStringToNarrow(value.GetString()));
  const auto index = static_cast<std::size_t>(row);
  // The order matters: the number is dereferenced for the capture only after the first test has
  // found one. Text that does not parse and a value the manager refuses end alike, with a veto
  // that discards the edit.
  if (!number || !OnHost(*m_host, [index, value = *number](MachineHost& host) {
        return host.Media().GetPokeManager().SetUserValue(index, value);
      })) {
    event.Veto();
    return;
  }
  // The copy follows the host's trainer.
  m_trainers[index].pokes[m_trainers[index].userValuePoke].value = *number;
  // Written at the next "Apply" when ticked, even if applied before.
  m_applied[static_cast<std::size_t>(row)] = false;
}

void RegisterPokeManagerDialog() {
  tool_windows::RegisterDialog(tool_windows::kPokeManagerCommand, [](wxWindow* parent, HostHandle host) {
    // Each run builds a new dialog, so the trainers and the recording state are read afresh every
    // time.
    PokeSelectorDlg dialog(parent, host);
    dialog.ShowModal();
  });
}
