#pragma once

// PokeSelectorDlg: the modal "Poke Manager" dialog. Lists the trainers of
// the poke file the host has loaded, ticked when their pokes are in memory
// now. "Apply" takes out the trainers the user unticked, then writes those
// the user ticked; a user-value trainer's value is edited in its row and
// reaches memory at the next "Apply". Invalid trainers are shown disabled
// and never written. "Apply" stays disabled while an RZX recording runs.
//
// The trainers are the host's (its poke manager): the dialog shows a copy
// read in a job and hands every change to the host as a job.

#include <cstddef>
#include <vector>

#include <wx/dataview.h>

#include "core/snapshot/poke_manager.h"
#include "layouts/poke_selector_form.h"
#include "host_access.h"

class MachineHost;

// The list's rows, over the dialog's copy of the trainers: an invalid
// trainer's cells are disabled.
class TrainerListStore : public wxDataViewListStore {
 public:
  explicit TrainerListStore(const std::vector<Trainer>& trainers) : m_trainers(trainers) {}
  bool IsEnabledByRow(unsigned int row, unsigned int column) const override;

 private:
  const std::vector<Trainer>& m_trainers;
};

class PokeSelectorDlg : public PokeSelectorForm {
 public:
  enum Column : unsigned int { kEnabledColumn = 0, kTrainerColumn, kAppliedColumn, kValueColumn };

  PokeSelectorDlg(wxWindow* parent, HostHandle host);
  ~PokeSelectorDlg() override;

  wxDataViewListCtrl* GetTrainerList() const { return m_trainerList; }
  wxString GetHeading() const;

 private:
  void PopulateTrainers();
  bool IsUserValueRow(int row) const;

  void OnApply(wxCommandEvent& event);
  void OnStartEditing(wxDataViewEvent& event);
  void OnEditingDone(wxDataViewEvent& event);

  HostHandle m_host;
  std::vector<Trainer> m_trainers;  // as the host's manager holds them
  std::vector<bool> m_applied;
  bool m_recording = false;
};

// Installs the main window's "Poke Manager" command.
void RegisterPokeManagerDialog();
